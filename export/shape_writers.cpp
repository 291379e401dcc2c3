/*
 * Runs posted work on a fixed set of threads, each with its own queue, mutex and condition
 * variable. LeastBusyLane picks a queue, Post appends to it, and Run takes pieces off its front.
 */
#include "export/shape_writers.h"

#include <algorithm>
#include <memory>

namespace TALVO::REPORT {

int ShapeWriters::LanesForThisMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2) return 0;
  return static_cast<int>(std::min(cores, 4u));
}

ShapeWriters::ShapeWriters(int lanes) {
  // A lane that cannot be had (no memory, no thread) is done without; with
  // none the layers are written on the caller's thread.
  try {
    // With the room reserved, push_back cannot throw once a thread has started; destroying a
    // joinable thread would end the program.
    lanes_.reserve(static_cast<std::size_t>(std::max(lanes, 0)));
  } catch (...) {
    return;
  }
  for (int i = 0; i < lanes; ++i) {
    try {
      auto lane = std::make_unique<Lane>();
      Lane& running = *lane;
      running.thread = std::thread([&running] { Run(running); });
      lanes_.push_back(std::move(lane));
    } catch (...) {
      break;
    }
  }
}

ShapeWriters::~ShapeWriters() {
  for (auto& lane : lanes_) {
    {
      std::lock_guard<std::mutex> lock(lane->mutex);
      // Set under the mutex, or a lane between testing its condition and going to sleep could miss
      // the wake-up.
      lane->stopping = true;
    }
    lane->changed.notify_all();
  }
  for (auto& lane : lanes_) lane->thread.join();
}

// Weights only add up and do not drop when work is done: on two idle lanes, weights 2, 1, 1 go to
// lanes 0, 1, 1. There is no lock here, so calls must not overlap.
int ShapeWriters::LeastBusyLane(int weight) {
  if (lanes_.empty()) return -1;
  given_.resize(lanes_.size(), 0);
  const auto least = std::min_element(given_.begin(), given_.end());
  *least += weight;
  return static_cast<int>(least - given_.begin());
}

void ShapeWriters::Post(int lane, std::function<void()> work) {
  Lane& l = *lanes_[static_cast<std::size_t>(lane)];
  std::unique_lock<std::mutex> lock(l.mutex);
  l.changed.wait(lock, [&] { return l.work.size() < kMaxQueued; });
  l.work.push_back(std::move(work));
  lock.unlock();
  l.changed.notify_all();
}

void ShapeWriters::Run(Lane& lane) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(lane.mutex);
      lane.changed.wait(lock, [&] { return !lane.work.empty() || lane.stopping; });
      // An empty queue here means stopping is set; queued work runs first.
      if (lane.work.empty()) return;
      work = std::move(lane.work.front());
      lane.work.pop_front();
    }
    // A poster may be waiting for room.
    lane.changed.notify_all();
    work();
  }
}

}  // namespace TALVO::REPORT
