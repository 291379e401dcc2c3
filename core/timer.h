#pragma once
// KFX_Timer: posts a message to the main window every period (or once). The
// message comes from the sender "Timer" with the timer's name (default
// "Timeout") and destination, the timer itself as data 1 and the period in
// milliseconds as data 2; it is deleted after handling. A post the window
// refuses is dropped (and freed). The worker only posts, so the message is
// handled on the window's thread. Start, Stop and destruction belong to one
// thread; they must not be called from the post hook.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class KFX_Timer {
 public:
  explicit KFX_Timer(const char* messageName = "Timeout", int32_t destination = 0);
  KFX_Timer(const KFX_Timer&) = delete;
  KFX_Timer& operator=(const KFX_Timer&) = delete;
  // Stops a running timer.
  virtual ~KFX_Timer();

  // Stops a running timer first, then starts anew.
  void Start(uint32_t periodMs, bool oneShot);
  // Stops the worker and waits for it; nothing when no worker exists.
  void Stop();
  // A one-shot timer stops running once it has posted.
  bool IsRunning();
  uint32_t Period() const { return periodMs_; }
  const char* MessageName() const { return name_; }
  int32_t Destination() const { return destination_; }

 private:
  void Run();

  const char* name_;
  int32_t destination_;
  uint32_t periodMs_ = 0;
  bool oneShot_ = false;
  std::mutex lock_;
  std::condition_variable wake_;
  bool running_ = false;  // guarded by lock_
  std::thread worker_;
};
