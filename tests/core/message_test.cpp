/*
 * Checks how messages travel: sent ones go through a switchboard to its receivers during the call,
 * posted ones go through a hook to a window and are released by whoever handles them. Recording
 * receivers write what they get into one log, which makes the order of delivery visible. The
 * switchboard, the hook and the message window of the program are shared between tests, so a test
 * that registers a receiver or installs a hook there takes it out again.
 */
#include "core/message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/message_switchboard.h"
#include "core/program_services.h"
#include "platform/application.h"
#include "platform/message_post.h"
#include "tests/support/test_support.h"

namespace {

// Appends "<tag>:<message name>/<user value>" to a shared log.
class Recorder : public KFX_MessageReceiverInterface {
 public:
  Recorder(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
  void OnMessage(KFX_Message* message, intptr_t userValue) override {
    // Logged before the callback runs, so the entry is there even if the callback unregisters this
    // receiver.
    log_.push_back(tag_ + ":" + message->name + "/" + std::to_string(userValue));
    if (onMessage) onMessage(message);
  }
  std::function<void(KFX_Message*)> onMessage;

 private:
  std::string tag_;
  std::vector<std::string>& log_;
};

// Delivers one message and returns the entries it caused. The shared log is cleared first, so
// results do not add up from call to call. Dispatch is expected to return true even when nobody
// receives the message.
std::vector<std::string> Deliver(KFX_MessageSwitchboard& board, std::vector<std::string>& log, const char* name,
                                 int32_t destination) {
  log.clear();
  KFX_Message m("Test", name);
  m.destination = destination;
  EXPECT_TRUE(board.Dispatch(&m));
  return log;
}

using Log = std::vector<std::string>;

TEST(SwitchboardTest, MatchesByNameAndDestination) {
  KFX_MessageSwitchboard board;
  Log log;
  Recorder any("any", log), start("start", log), other("other", log), toFive("to5", log), startToSeven("s7", log);
  // The arguments are receiver, user value, message name and destination; a null name or a
  // destination of 0 puts no limit on that part. The user value tells in the log which
  // registration matched.
  board.Register(&any, 1, nullptr, 0);
  board.Register(&start, 2, "ProgramStart", 0);
  board.Register(&other, 3, "Other", 0);
  board.Register(&toFive, 4, nullptr, 5);
  board.Register(&startToSeven, 5, "ProgramStart", 7);

  // ProgramStart sent to 5 reaches the two receivers without a destination and toFive, but not
  // startToSeven, which asks for 7. Sent to 0 it reaches only the receivers without a destination.
  struct Case {
    const char* name;
    int32_t destination;
    Log expected;
  } cases[] = {
      {"ProgramStart", 0, {"any:ProgramStart/1", "start:ProgramStart/2"}},
      {"ProgramStop", 0, {"any:ProgramStop/1"}},
      {"ProgramStart", 5, {"any:ProgramStart/1", "start:ProgramStart/2", "to5:ProgramStart/4"}},
      {"ProgramStart", 7, {"any:ProgramStart/1", "start:ProgramStart/2", "s7:ProgramStart/5"}},
      {"Other", 9, {"any:Other/1", "other:Other/3"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Deliver(board, log, c.name, c.destination), c.expected) << c.name << " to " << c.destination;
  }
}

TEST(SwitchboardTest, NamesGetIdentifiersInOrderAndAllMessagesIsJustAName) {
  KFX_MessageSwitchboard board;
  EXPECT_EQ(board.GetMessageId(nullptr), 0);
  EXPECT_EQ(board.GetMessageId("First"), 1);
  EXPECT_EQ(board.GetMessageId("Second"), 2);
  EXPECT_EQ(board.GetMessageId("First"), 1);
  EXPECT_EQ(board.GetMessageId("first"), 3);  // names are case-sensitive
  int32_t all = board.GetMessageId("AllMessages");
  EXPECT_EQ(all, 4);
  EXPECT_EQ(board.GetMessageId("AllMessages"), all);

  Log log;
  Recorder named("named", log);
  // A name like any other: it does not match "First". Receiving everything takes a null name.
  board.Register(&named, 0, "AllMessages", 0);
  EXPECT_TRUE(Deliver(board, log, "First", 0).empty());
  EXPECT_EQ(Deliver(board, log, "AllMessages", 0), Log{"named:AllMessages/0"});

  // Senders are counted separately: four message names have been numbered by now, and the first
  // sender is still 1.
  EXPECT_EQ(board.NewSenderId(), 1);
  EXPECT_EQ(board.NewSenderId(), 2);
  EXPECT_EQ(board.NewSenderId(), 3);
}

TEST(SwitchboardTest, UnregisterRemovesOneNameOrEverything) {
  KFX_MessageSwitchboard board;
  Log log;
  Recorder a("a", log), b("b", log);
  board.Register(&a, 1, "X", 0);
  board.Register(&a, 2, "Y", 0);
  board.Register(&a, 3, nullptr, 0);
  board.Register(&b, 4, "X", 0);

  // Takes out only the registration for X. The one without a name stays and still matches X, hence
  // a:X/3 below.
  board.Unregister(&a, "X");
  EXPECT_EQ(Deliver(board, log, "X", 0), (Log{"a:X/3", "b:X/4"}));
  EXPECT_EQ(Deliver(board, log, "Y", 0), (Log{"a:Y/2", "a:Y/3"}));
  board.Unregister(&a, nullptr);
  EXPECT_EQ(Deliver(board, log, "X", 0), Log{"b:X/4"});
  EXPECT_TRUE(Deliver(board, log, "Y", 0).empty());
}

TEST(SwitchboardTest, ReceiversMayUnregisterDuringADelivery) {
  KFX_MessageSwitchboard board;
  Log log;
  Recorder first("first", log), second("second", log), late("late", log);
  // On the first delivery `second` is removed before its turn and must not be called, while `late`
  // joins too late for that message and gets only the next one.
  first.onMessage = [&](KFX_Message*) {
    board.Unregister(&first, nullptr);
    board.Unregister(&second, nullptr);
    board.Register(&late, 0, nullptr, 0);
  };
  board.Register(&first, 0, nullptr, 0);
  board.Register(&second, 0, nullptr, 0);
  EXPECT_EQ(Deliver(board, log, "M", 0), Log{"first:M/0"});
  EXPECT_EQ(Deliver(board, log, "M", 0), Log{"late:M/0"});
}

TEST(ProgramServicesMessagesTest, StartAndStopAreAnnouncedToTheServicesOwnId) {
  fdattest::TempDir dir;
  KFX_ProgramServices services;
  services.GetConfigFile().SetFileName(dir.file("x.ini").c_str());
  services.GetConfigFile().SetBool("ProgramServices.UseDebugSocket", false);
  Log log;
  Recorder everything("all", log), elsewhere("other", log);
  // Writes to the same log as the receivers, which shows the nesting: the extension starts before
  // the start message and stops after the stop message.
  struct Extension : KFX_ServiceExtension {
    Log* log;
    void Started() override { log->push_back("started"); }
    void Stopping() override { log->push_back("stopping"); }
  } extension;
  extension.log = &log;
  services.AddExtension(&extension);
  std::vector<int32_t> destinations;
  everything.onMessage = [&](KFX_Message* m) {
    destinations.push_back(m->destination);
    EXPECT_STREQ(m->sender, "ProgramServices");
  };
  services.GetSwitchboard().Register(&everything, 9, nullptr, 0);
  services.GetSwitchboard().Register(&elsewhere, 9, "Elsewhere", 0);
  KFX_ConsoleApplication app("x", "");
  services.SetApplicationPointer(&app);
  services.Start();
  services.Stop();
  // The switchboard outlives this test while the receivers are locals, so they must be taken out
  // before they go.
  services.GetSwitchboard().Unregister(&everything, nullptr);
  services.GetSwitchboard().Unregister(&elsewhere, nullptr);
  EXPECT_EQ(log, (Log{"started", "all:ProgramStart/9", "all:ProgramStop/9", "stopping"}));
  EXPECT_EQ(destinations, (std::vector<int32_t>{services.SenderId(), services.SenderId()}));
  // Every services object has an identifier of its own on the one switchboard.
  EXPECT_GT(services.SenderId(), 0);
  EXPECT_NE(services.SenderId(), theProgramServices.SenderId());
}

TEST(ProgramServicesMessagesTest, EveryServicesObjectHandsOutTheProgramsSwitchboard) {
  KFX_ProgramServices services;
  EXPECT_EQ(&services.GetSwitchboard(), &KFX_ProgramSwitchboard());
  EXPECT_EQ(&theProgramServices.GetSwitchboard(), &KFX_ProgramSwitchboard());
}

TEST(MessageTest, SendGoesThroughTheProgramsSwitchboard) {
  Log log;
  Recorder r("r", log);
  theProgramServices.GetSwitchboard().Register(&r, 4, "Hello", 0);
  KFX_Message m("Test", "Hello");
  EXPECT_TRUE(m.Send());
  theProgramServices.GetSwitchboard().Unregister(&r, nullptr);
  EXPECT_TRUE(m.Send());
  EXPECT_EQ(log, Log{"r:Hello/4"});
  KFX_Message unnamed;
  EXPECT_STREQ(unnamed.sender, "Unknown");
  EXPECT_STREQ(unnamed.name, "Unknown");
}

// Holds on to posted messages without releasing them, so the test can look at them and must
// release them itself.
class KeepHook : public KFX_MessagePostHook {
 public:
  bool PostToWindow(void*, unsigned message, void* param) override {
    posted.push_back({message, static_cast<KFX_Message*>(param)});
    return true;
  }
  std::vector<std::pair<unsigned, KFX_Message*>> posted;
};

TEST(MessageTest, PostsGoToTheWindowOfTheApplication) {
  struct WindowHook : KFX_MessagePostHook {
    bool PostToWindow(void* window, unsigned, void* param) override {
      windows.push_back(window);
      // Plays the part of the window's handler, which has to release a posted message.
      static_cast<KFX_Message*>(param)->Release();
      return true;
    }
    std::vector<void*> windows;
  } hook;
  KFX_MessagePostHook* previousHook = KFX_SetMessagePostHook(&hook);
  void* previousWindow = KFX_MessageWindow();
  KFX_ConsoleApplication app("x", "");
  {
    // The inner block ends the life of `services` before the window is checked to be gone.
    KFX_ProgramServices services;
    services.SetApplicationPointer(&app);
    EXPECT_EQ(KFX_MessageWindow(), app.MainWindow());
    EXPECT_EQ(services.MainWindow(), app.MainWindow());
    ASSERT_TRUE((new KFX_Message("Test", "ToTheWindow"))->Post(nullptr, 0, true));
  }
  // The window goes with the services that recorded it.
  EXPECT_EQ(KFX_MessageWindow(), nullptr);
  EXPECT_EQ(hook.windows, std::vector<void*>{app.MainWindow()});
  KFX_SetMessageWindow(previousWindow);
  KFX_SetMessagePostHook(previousHook);
}

TEST(MessageTest, PostedMessagesAreReleasedByTheirHandler) {
  // Without a window the post is refused and the message stays the caller's.
  KFX_Message refused("Test", "Nowhere");
  EXPECT_FALSE(refused.Post(nullptr, 0, false));
  EXPECT_FALSE(refused.posted);

  KeepHook hook;
  KFX_MessagePostHook* previous = KFX_SetMessagePostHook(&hook);
  auto* heap = new KFX_Message("Test", "Heap");
  // With both flags set, Release frees the two payloads, which is why they come from malloc. The
  // last argument of Post marks the message itself as one to delete on release; the message on the
  // stack below passes false.
  heap->SetFreeFlags(true, true);
  ASSERT_TRUE(heap->Post(std::malloc(16), reinterpret_cast<intptr_t>(std::malloc(8)), true));
  ASSERT_EQ(hook.posted.size(), 1u);
  EXPECT_EQ(hook.posted[0].first, 1044u);
  EXPECT_EQ(hook.posted[0].second, heap);
  EXPECT_TRUE(heap->posted);
  heap->Release();  // frees both payloads and the message (checked by the leak sanitizer)

  KFX_Message kept("Test", "Kept");
  ASSERT_TRUE(kept.Post(&kept, 3, false));
  kept.Release();
  EXPECT_FALSE(kept.posted);
  KFX_SetMessagePostHook(previous);
}

}  // namespace
