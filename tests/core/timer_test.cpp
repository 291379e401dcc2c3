/*
 * Times a worker-driven timer and the timer of the program services by catching the messages they
 * post, then checks the high-resolution clock. A hook installed for the length of a test collects
 * messages under a lock, while the test thread waits on a condition variable or sleeps before it
 * looks at the queue. Where a test has a queue, it is created before the timer or the services, so
 * it is destroyed after them and still stands while they wind down.
 */
#include "core/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/high_res_clock.h"
#include "core/message.h"
#include "core/program_services.h"
#include "platform/message_post.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;

// Stands in for the main window's queue while installed.
class QueueHook : public KFX_MessagePostHook {
 public:
  QueueHook() { previous_ = KFX_SetMessagePostHook(this); }
  // The earlier hook goes back first, so no new message is directed here while the queued ones are
  // released. Accepting a message in PostToWindow makes this object responsible for releasing it.
  ~QueueHook() override {
    KFX_SetMessagePostHook(previous_);
    for (KFX_Message* m : queue_) m->Release();
  }
  bool PostToWindow(void*, unsigned message, void* param) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (message != KFX_Message::kWindowMessage) return false;
    queue_.push_back(static_cast<KFX_Message*>(param));
    arrived_.notify_all();
    return true;
  }
  // Waits (generously) until `count` messages have arrived; returns how many did.
  std::size_t WaitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(lock_);
    // The predicate is checked again after each wake-up, so one message does not end a wait for
    // three. After 20 seconds the current count is returned, and the caller's assertion fails
    // instead of the test hanging.
    arrived_.wait_for(lock, 20s, [&] { return queue_.size() >= count; });
    return queue_.size();
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
  }
  KFX_Message* At(std::size_t i) {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.at(i);
  }

 private:
  KFX_MessagePostHook* previous_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<KFX_Message*> queue_;
};

TEST(TimerTest, OneShotPostsExactlyOneMessage) {
  QueueHook queue;
  KFX_Timer timer("Tick", 7);
  timer.Start(5, true);
  ASSERT_EQ(queue.WaitFor(1), 1u);
  // 150 ms is thirty periods of 5 ms, long enough for a second message to show up if the timer
  // repeated.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(queue.Count(), 1u);
  EXPECT_FALSE(timer.IsRunning());

  KFX_Message* m = queue.At(0);
  EXPECT_STREQ(m->sender, "Timer");
  EXPECT_STREQ(m->name, "Tick");
  EXPECT_EQ(m->destination, 7);
  EXPECT_EQ(m->data1, &timer);
  EXPECT_EQ(m->data2, 5);
  EXPECT_TRUE(m->posted);
  EXPECT_TRUE(m->deleteAfterHandling);
  timer.Stop();
}

TEST(TimerTest, RepeatingTimerPostsUntilStopped) {
  QueueHook queue;
  KFX_Timer timer;
  timer.Start(2, false);
  ASSERT_GE(queue.WaitFor(3), 3u);
  EXPECT_TRUE(timer.IsRunning());
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  // Counted after Stop has returned: a post arriving during the next 100 ms, fifty periods of 2
  // ms, would change the number.
  std::size_t after = queue.Count();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(queue.Count(), after);
  EXPECT_STREQ(queue.At(0)->name, "Timeout");

  // Starting again replaces the settings.
  timer.Start(1000000, false);
  EXPECT_EQ(timer.Period(), 1000000u);
  timer.Stop();  // wakes the long wait at once
}

TEST(TimerTest, StopWithoutAWorkerDoesNothing) {
  QueueHook queue;
  KFX_Timer timer;
  timer.Stop();
  timer.Stop();
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(queue.Count(), 0u);
}

TEST(TimerTest, RefusedPostsAreDropped) {
  KFX_Timer timer;  // no window: every post is refused (and freed)
  timer.Start(1, true);
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (timer.IsRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(timer.IsRunning());
}

TEST(TimerTest, ProgramTimerPostsUntilTheServicesStop) {
  fdattest::TempDir dir;
  QueueHook queue;
  KFX_ProgramServices services;
  services.GetConfigFile().SetFileName(dir.file("x.ini").c_str());
  services.StartTimer(2);
  ASSERT_GE(queue.WaitFor(2), 2u);
  services.Stop();
  std::size_t after = queue.Count();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(queue.Count(), after);
  EXPECT_STREQ(queue.At(0)->name, "ProgramTimer");
}

TEST(HighResClockTest, CountsForwardAndConvertsToSeconds) {
  int64_t a = KFX_HighResClock::Now();
  std::this_thread::sleep_for(20ms);
  int64_t b = KFX_HighResClock::Now();
  EXPECT_GT(b, a);
  // The bound leaves 1 ms of slack below the 20 ms sleep.
  EXPECT_GE(KFX_HighResClock::ToSeconds(b - a), 0.019);
  EXPECT_GT(KFX_HighResClock::Frequency(), 0);
  EXPECT_GT(KFX_HighResClock::SinceStart(), 0);
  EXPECT_DOUBLE_EQ(KFX_HighResClock::ToSeconds(KFX_HighResClock::Frequency() * 3), 3.0);
}

}  // namespace
