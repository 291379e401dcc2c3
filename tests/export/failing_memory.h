#pragma once
// Populated memory (the exports' large buffers) whose mapping number
// `failAt` (counted from 1) cannot be had; 0 never fails. For its lifetime it
// stands in for the system's mapping; it counts the mappings of every thread
// and notes whether the one that failed was asked for on a thread other than
// the one that made it.

#include <atomic>
#include <cstddef>
#include <thread>

#include "export/populated_buffer.h"

namespace fdattest {

class RunningOutOfMemory {
 public:
  static inline std::atomic<int> mappings{0};
  static inline std::atomic<bool> failedOffThread{false};

  explicit RunningOutOfMemory(int failAt) {
    mappings = 0;
    failAt_ = failAt;
    failedOffThread = false;
    owner_ = std::this_thread::get_id();
    previous_ = KFX_SetPopulatedMapper(&Map);
  }
  ~RunningOutOfMemory() { KFX_SetPopulatedMapper(previous_); }
  RunningOutOfMemory(const RunningOutOfMemory&) = delete;
  RunningOutOfMemory& operator=(const RunningOutOfMemory&) = delete;

  // The mapping that failed was asked for (there were at least failAt).
  static bool Failed() { return failAt_ > 0 && mappings >= failAt_; }

 private:
  static void* Map(std::size_t size) {
    if (++mappings == failAt_) {
      if (std::this_thread::get_id() != owner_) failedOffThread = true;
      return nullptr;
    }
    return KFX_MapPopulatedPages(size);
  }

  static inline std::atomic<int> failAt_{0};
  static inline std::thread::id owner_;
  KFX_PopulatedMapper previous_;
};

}  // namespace fdattest
