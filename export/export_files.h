#pragma once
// ExportFiles: the files that one export writes. Each file is written as a
// file without a name in the folder of its final one (KFX_ReplaceFile);
// Commit renames them all into place once everything is written, and a set
// that is discarded (or destroyed uncommitted) drops them, so a failed
// export leaves the files of an earlier export as they were, and a killed
// one leaves nothing.
//
// A final path that exists and is not a regular file (a folder, a device,
// a pipe) is refused; a symbolic link is replaced by the new file, never
// written through, so a link that someone else planted in a shared folder
// cannot make the export overwrite the file it points to.
//
// Every create, write and close result counts: the first failure is kept
// (which file, what went wrong) and every later write is refused, so the
// export can stop and say why. All output bytes go through RawWrite, which a
// test replaces to make a given write fail.
//
// Several threads may write their own files of one set at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/replace_file.h"

class ExportFiles {
 public:
  ExportFiles() = default;
  virtual ~ExportFiles();
  ExportFiles(const ExportFiles&) = delete;
  ExportFiles& operator=(const ExportFiles&) = delete;

  // Creates (or empties) the temporary file of `finalPath` and opens it for
  // reading and writing; -1 (failure recorded) when it cannot.
  int Create(const std::string& finalPath);
  // Opens the temporary file of a path created before (for reading, or
  // reading and writing); -1 when `finalPath` was not created here.
  int Reopen(const std::string& finalPath, bool write);
  bool IsCreated(const std::string& finalPath) const;
  // Forgets a created file and removes its temporary file.
  void Remove(const std::string& finalPath);

  // Writes all of `data` at `offset`, or at the file's position when offset
  // is negative. False (failure recorded) when any of it is not written, or
  // after an earlier failure.
  bool Write(int fd, const void* data, std::size_t size, int64_t offset = -1);
  // Appends `size` bytes of the file, read from `from`, at the file's
  // position: a copy within the file (the two ranges must not overlap).
  // False (failure recorded) when any of it is not copied.
  bool CopyWithin(int fd, uint64_t from, std::size_t size);
  // Closes a descriptor from Create or Reopen; a failed close is recorded.
  bool Close(int fd);
  // A small file written whole (Create, Write, Close).
  bool WriteFile(const std::string& finalPath, std::string_view text);

  bool Failed() const { return failed_.load(std::memory_order_acquire); }
  // "<path>: <reason>" of the first failure; empty without one (it does not
  // change once Failed() is true).
  const std::string& Error() const { return error_; }
  // The two parts of that failure: the file, and the system's reason.
  const std::string& ErrorPath() const { return errorPath_; }
  const std::string& ErrorReason() const { return errorReason_; }
  // The first failure was memory running out (Fail with ENOMEM).
  bool OutOfMemory() const { return Failed() && outOfMemory_; }
  // Records a failure found elsewhere (the first one is kept). Never throws,
  // so a writer thread or a file hook called from C may record one.
  void Fail(const std::string& path, int error) noexcept;
  void Fail(const std::string& path, const std::string& reason) noexcept;
  // The same for the file of a descriptor from Create or Reopen.
  void FailFile(int fd, int error) noexcept;

  // Renames every temporary file into place; false after a failure, or when
  // a rename fails (the temporary files left are removed).
  bool Commit();
  // Removes every temporary file.
  void Discard();

 protected:
  // Writes all `size` bytes at `offset` (at the file position when
  // negative); false with errno set when they are not all written.
  virtual bool RawWrite(int fd, const void* data, std::size_t size, int64_t offset);
  // Copies `size` bytes from `from` to the file position (the kernel copies
  // them where it can, else they are read and written through RawWrite);
  // false with errno set when they are not all copied.
  virtual bool RawCopy(int fd, uint64_t from, std::size_t size);

 private:
  struct Staged {
    std::string finalPath;  // as the caller names it
    KFX_ReplaceFile file;
  };
  // With mutex_ held.
  const Staged* Find(const std::string& finalPath) const;
  Staged* Find(const std::string& finalPath);
  std::string PathOf(int fd) const;
  void FailLocked(const std::string& path, std::string_view reason, bool outOfMemory = false) noexcept;
  void DiscardLocked();

  mutable std::mutex mutex_;
  std::vector<Staged> staged_;
  std::vector<std::pair<int, std::string>> open_;  // descriptor, final path
  std::atomic<bool> failed_{false};
  std::string error_, errorPath_, errorReason_;
  bool outOfMemory_ = false;
};
