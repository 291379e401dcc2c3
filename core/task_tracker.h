#pragma once
// KFX_DebugTaskTracker: records when tasks begin and end, with
// high-resolution time stamps, into a binary file for later analysis.
//
// The file starts with the counter frequency (counts per second, 64-bit
// little-endian), followed by 32-byte records: the task name (at most 15
// characters, zero-padded to 16 bytes), the counter (64-bit), the code
// (32-bit: 1 begins, 0 ends, 2 a record written after some were lost) and
// four zero bytes; numbers little-endian. Records are written through a
// threaded file; a record that does not fit into its ring at once is
// dropped rather than waited for, and the next record written carries the
// code 2. TrackTask may be called from any thread.
//
// The program has one tracker (TheDebugTaskTracker), configured by the
// program services from the settings ProgramServices.Profiler.*.
// KFX_TaskScope records a task's begin and end around a block.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/threaded_file.h"

class KFX_ConfigFile;

class KFX_DebugTaskTracker {
 public:
  static constexpr uint32_t kRecordSize = 32;

  KFX_DebugTaskTracker(uint32_t ringSize = 32768, uint32_t blockSize = 512);
  KFX_DebugTaskTracker(const KFX_DebugTaskTracker&) = delete;
  KFX_DebugTaskTracker& operator=(const KFX_DebugTaskTracker&) = delete;
  // Closes the file.
  ~KFX_DebugTaskTracker();

  // prefix + ".Enable" (default off; nothing else is read when off),
  // ".LogSwitchboardMessages" (default off) and ".Filename" (default
  // "DebugTaskTracker.XTRK"); enabling opens (and truncates) the file.
  void ReadConfig(KFX_ConfigFile& config, const char* prefix);
  // Enables the tracker and starts a new file with its header; false when
  // the file cannot be opened (the tracker stays enabled and drops records).
  bool Enable(const char* fileName, bool logSwitchboardMessages);
  // Disables the tracker and closes the file (writing what is left).
  bool Close();
  // Writes every buffered record to the file.
  bool Flush();

  void TrackTask(const char* name, int32_t code);

  bool IsEnabled() const { return enabled_; }
  bool LogsSwitchboardMessages() const { return logSwitchboard_; }

 private:
  std::mutex lock_;  // one record at a time, from whatever thread
  KFX_ThreadedFile file_;
  bool open_ = false;
  bool lost_ = false;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> logSwitchboard_{false};
};

KFX_DebugTaskTracker& TheDebugTaskTracker();

class KFX_TaskScope {
 public:
  explicit KFX_TaskScope(const char* name, KFX_DebugTaskTracker& tracker = TheDebugTaskTracker())
      : name_(name), tracker_(tracker) {
    tracker_.TrackTask(name_, 1);
  }
  ~KFX_TaskScope() { tracker_.TrackTask(name_, 0); }
  KFX_TaskScope(const KFX_TaskScope&) = delete;
  KFX_TaskScope& operator=(const KFX_TaskScope&) = delete;

 private:
  const char* name_;
  KFX_DebugTaskTracker& tracker_;
};
