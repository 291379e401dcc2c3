#pragma once
// DebugFile: the report's trace log, one plain text line per record the
// report interprets. Off unless the setting "Debug.Enable" is on; the file is
// "Debug.LogFile" (default log.txt): a name without a folder part lands beside
// the program, a path with one is used as it is.
//
// Each line is written straight through to the file (no buffering), so the
// trace survives a crash up to the last line. A file error is shown once as
// "Error: <errno>", after which this trace log stops writing.

#include <string>

#include "core/config_file.h"

class DebugFile {
 public:
  // Reads its settings from `settingsPath`, or the program's settings file.
  explicit DebugFile(const char* settingsPath = nullptr);
  virtual ~DebugFile();
  DebugFile(const DebugFile&) = delete;
  DebugFile& operator=(const DebugFile&) = delete;

  // Empties the file (creating it when missing).
  void Truncate();
  // Appends `text` with every line feed written as a blank, then a line end
  // when `newline` is set.
  void Write(const char* text, bool newline = true);

  bool IsEnabled() const { return enabled_; }
  const std::string& Path() const { return path_; }

 private:
  bool EnsureOpen();
  void Fail(int error);

  KFX_ConfigFile config_;
  std::string path_;
  std::string line_;
  int fd_ = -1;
  bool enabled_ = false;
  bool failed_ = false;
};
