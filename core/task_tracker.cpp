/*
 * Records task begins and ends as fixed-size, time-stamped records in a binary file, through one
 * tracker shared by the process. Enable opens the file and writes the clock frequency first, so
 * that the later counter values can be turned into time. TrackTask fills its record on the stack
 * and takes the lock only to hand it over; the same lock covers opening, flushing and closing.
 */
#include "core/task_tracker.h"

#include <cstring>

#include "core/config_file.h"
#include "core/high_res_clock.h"

namespace {
void PutLE(uint8_t* to, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) to[i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

KFX_DebugTaskTracker& TheDebugTaskTracker() {
  static KFX_DebugTaskTracker tracker;
  return tracker;
}

KFX_DebugTaskTracker::KFX_DebugTaskTracker(uint32_t ringSize, uint32_t blockSize) : file_(ringSize, blockSize) {}

KFX_DebugTaskTracker::~KFX_DebugTaskTracker() { Close(); }

void KFX_DebugTaskTracker::ReadConfig(KFX_ConfigFile& config, const char* prefix) {
  std::string key(prefix ? prefix : "");
  if (!config.GetBool((key + ".Enable").c_str(), false, true)) {
    Close();
    return;
  }
  bool logSwitchboard = config.GetBool((key + ".LogSwitchboardMessages").c_str(), false, true);
  std::string fileName = config.GetString((key + ".Filename").c_str(), "DebugTaskTracker.XTRK", true);
  Enable(fileName.c_str(), logSwitchboard);
}

bool KFX_DebugTaskTracker::Enable(const char* fileName, bool logSwitchboardMessages) {
  std::lock_guard<std::mutex> guard(lock_);
  open_ = file_.Open(fileName, KFX_BufferedFile::kWrite);
  lost_ = false;
  if (open_) {
    uint8_t header[8];
    PutLE(header, static_cast<uint64_t>(KFX_HighResClock::Frequency()), 8);
    file_.Write(header, sizeof header);
  }
  logSwitchboard_ = logSwitchboardMessages;
  enabled_ = true;
  return open_;
}

bool KFX_DebugTaskTracker::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  enabled_ = false;
  logSwitchboard_ = false;
  bool ok = file_.Close();
  open_ = false;
  return ok;
}

bool KFX_DebugTaskTracker::Flush() {
  std::lock_guard<std::mutex> guard(lock_);
  return open_ && file_.Flush();
}

void KFX_DebugTaskTracker::TrackTask(const char* name, int32_t code) {
  if (!enabled_) return;
  uint8_t record[kRecordSize] = {};
  // The record starts zeroed and at most 15 bytes are copied, so byte 15 stays zero and ends the
  // name.
  if (name) std::memcpy(record, name, strnlen(name, 15));
  PutLE(record + 16, static_cast<uint64_t>(KFX_HighResClock::Now()), 8);
  std::lock_guard<std::mutex> guard(lock_);
  // With the lock held only the file's worker can touch the ring, and it only frees space, so room
  // found here is still there at Write.
  if (!open_ || file_.WouldBlock(kRecordSize)) {
    lost_ = true;
    return;
  }
  if (lost_) {
    // The 2 replaces the caller's code, so this record no longer tells whether its task began or
    // ended.
    code = 2;
    lost_ = false;
  }
  PutLE(record + 24, static_cast<uint32_t>(code), 4);
  file_.Write(record, kRecordSize);
}
