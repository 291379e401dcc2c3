#pragma once
// Plain file checks and whole-file reads, the same for every part of the
// program.

#include <cstddef>
#include <string>

// True when `path` names a regular file (links followed).
bool KFX_IsRegularFile(const std::string& path);

struct KFX_FileText {
  enum class Result {
    Read,        // `text` holds the whole file
    Missing,     // there is no such file
    NotRegular,  // a folder, a FIFO, a device...: not opened for reading
    TooLarge,    // more than the largest size asked for
    Failed,      // it could not be opened or read (`error` says why)
  };
  Result result = Result::Failed;
  std::string text;
  int error = 0;  // the errno of a failure, 0 otherwise
};

// The whole content of the regular file at `path` (links followed), when it
// holds at most `maxSize` bytes. Nothing else is read: a FIFO or a device is
// refused without waiting for a writer, and a file that grows beyond
// `maxSize` while it is read is TooLarge.
KFX_FileText KFX_ReadFileToString(const std::string& path, std::size_t maxSize);
