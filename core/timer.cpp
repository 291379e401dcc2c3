/*
 * Starts a worker thread that waits on a condition variable and posts a message at each timeout.
 * Stop clears running_ under lock_, wakes the worker and joins it. Start calls Stop first, so two
 * workers never overlap.
 */
#include "core/timer.h"

#include <chrono>
#include <system_error>

#include "core/kfx_error.h"
#include "core/message.h"

KFX_Timer::KFX_Timer(const char* messageName, int32_t destination)
    : name_(messageName ? messageName : "Timeout"), destination_(destination) {}

KFX_Timer::~KFX_Timer() { Stop(); }

void KFX_Timer::Start(uint32_t periodMs, bool oneShot) {
  Stop();
  // Needs no lock: Stop has joined the old worker and the new one does not exist yet.
  periodMs_ = periodMs;
  oneShot_ = oneShot;
  {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = true;
  }
  try {
    worker_ = std::thread(&KFX_Timer::Run, this);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = false;
    KFX_Error("Start", NonCritical, "KFX_Timer", __LINE__, "THREAD CREATION FAILURE").Report();
  }
}

void KFX_Timer::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = false;
  }
  wake_.notify_all();
  // Also collects a one-shot worker that has already ended by itself.
  if (worker_.joinable()) worker_.join();
}

bool KFX_Timer::IsRunning() {
  std::lock_guard<std::mutex> guard(lock_);
  return running_;
}

void KFX_Timer::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  while (running_) {
    // The predicate is also tested before waiting, so a Stop made during the unlocked post ends
    // the loop without another period.
    bool stopped = wake_.wait_for(lock, std::chrono::milliseconds(periodMs_), [this] { return !running_; });
    if (stopped) break;
    if (oneShot_) running_ = false;
    lock.unlock();  // the post hook never runs under the timer's lock
    auto* message = new KFX_Message("Timer", name_);
    message->destination = destination_;
    if (!message->Post(this, static_cast<intptr_t>(periodMs_), true)) delete message;
    lock.lock();
  }
}
