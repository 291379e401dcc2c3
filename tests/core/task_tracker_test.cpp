/*
 * Drives the task tracker and then decodes the file it wrote, byte by byte, to check names, codes
 * and order. Some tests use the process-wide tracker, because sent messages are recorded there,
 * and others use a tracker of their own with chosen buffer sizes or settings. The file is read
 * after Close, since records may wait in a ring buffer until then.
 */
#include "core/task_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/message.h"
#include "core/high_res_clock.h"
#include "tests/support/test_support.h"

using fdattest::ReadFile;
using fdattest::TempDir;

namespace {

// Builds a little-endian number from its highest byte down: the bytes 34 12 give 0x1234. The cast
// to uint8_t keeps bytes above 0x7F from being sign-extended. The caller must make sure that n
// bytes exist from at onwards.
uint64_t LE(const std::string& bytes, std::size_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

struct TrackRecord {
  std::string name;
  int64_t counter;
  uint32_t code;
};

// Checks the header and the record layout and returns the records.
std::vector<TrackRecord> Records(const std::string& file) {
  // The file is an 8-byte clock frequency followed by 32-byte records: name at 0, counter at 16,
  // code at 24 and four zero bytes at 28.
  std::vector<TrackRecord> out;
  EXPECT_GE(file.size(), 8u);
  // ASSERT can't be used in a function that returns a value, so this return protects the header
  // read below.
  if (file.size() < 8) return out;
  EXPECT_EQ(LE(file, 0, 8), static_cast<uint64_t>(KFX_HighResClock::Frequency()));
  EXPECT_EQ((file.size() - 8) % 32, 0u);
  for (std::size_t at = 8; at + 32 <= file.size(); at += 32) {
    // A zero in the last name byte limits names to 15 characters and ends the string read from
    // there.
    EXPECT_EQ(file[at + 15], '\0');
    EXPECT_EQ(LE(file, at + 28, 4), 0u);
    out.push_back({std::string(file.c_str() + at), static_cast<int64_t>(LE(file, at + 16, 8)),
                   static_cast<uint32_t>(LE(file, at + 24, 4))});
  }
  return out;
}

class TrackerTest : public ::testing::Test {
 protected:
  // Runs before dir is destroyed, so the shared tracker lets go of its file even when an ASSERT
  // ended the test early.
  void TearDown() override { TheDebugTaskTracker().Close(); }
  TempDir dir;
};

TEST_F(TrackerTest, EverySentMessageAddsABeginAndAnEndRecord) {
  std::string path = dir.file("switchboard.xtrk");
  ASSERT_TRUE(TheDebugTaskTracker().Enable(path.c_str(), true));
  KFX_Message("Test", "AMessageNameLongerThanFifteen").Send();
  KFX_Message("Test", "Short").Send();
  ASSERT_TRUE(TheDebugTaskTracker().Close());

  std::vector<TrackRecord> records = Records(ReadFile(path));
  ASSERT_EQ(records.size(), 4u);
  const char* names[] = {"AMessageNameLon", "AMessageNameLon", "Short", "Short"};
  const uint32_t codes[] = {1, 0, 1, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(records[i].name, names[i]);
    EXPECT_EQ(records[i].code, codes[i]);
    // Equal counters are allowed, as two quick readings of the clock can coincide.
    if (i) EXPECT_GE(records[i].counter, records[i - 1].counter);
  }

  // Without switchboard logging, sends leave no records.
  ASSERT_TRUE(TheDebugTaskTracker().Enable(path.c_str(), false));
  KFX_Message("Test", "Quiet").Send();
  TheDebugTaskTracker().TrackTask("Own", 1);
  ASSERT_TRUE(TheDebugTaskTracker().Close());
  records = Records(ReadFile(path));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Own");
}

TEST_F(TrackerTest, TheRecordAfterALossCarriesCodeTwo) {
  std::string path = dir.file("loss.xtrk");
  // One 64-byte block in a 64-byte ring: no worker ever starts, so the ring
  // only empties when flushed.
  KFX_DebugTaskTracker tracker(64, 64);
  tracker.TrackTask("off", 1);  // not enabled: ignored, no loss
  ASSERT_TRUE(tracker.Enable(path.c_str(), false));
  {
    // The begin record fills the ring to 40 of 64 bytes; the end record would need 72 and is lost
    // when the scope closes.
    KFX_TaskScope scope("kept", tracker);  // 8 + 32 bytes, then the end does not fit
  }
  ASSERT_TRUE(tracker.Flush());
  tracker.TrackTask("after", 0);
  tracker.TrackTask("next", 1);
  ASSERT_TRUE(tracker.Close());
  std::vector<TrackRecord> records = Records(ReadFile(path));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "kept");
  EXPECT_EQ(records[0].code, 1u);
  EXPECT_EQ(records[1].name, "after");
  EXPECT_EQ(records[1].code, 2u);
  EXPECT_EQ(records[2].name, "next");
  EXPECT_EQ(records[2].code, 1u);
}

TEST_F(TrackerTest, SettingsEnableTheTrackerAndNameItsFile) {
  KFX_ConfigFile config;
  config.SetFileName(dir.file("t.ini").c_str());
  KFX_DebugTaskTracker tracker;
  tracker.ReadConfig(config, "ProgramServices.Profiler");
  EXPECT_FALSE(tracker.IsEnabled());
  // Reading the settings also writes the missing default back to the file.
  EXPECT_EQ(ReadFile(dir.file("t.ini")), "ProgramServices.Profiler.Enable=0\r\n");

  std::string path = dir.file("configured.xtrk");
  config.SetBool("ProgramServices.Profiler.Enable", true);
  config.SetString("ProgramServices.Profiler.Filename", path.c_str());
  tracker.ReadConfig(config, "ProgramServices.Profiler");
  EXPECT_TRUE(tracker.IsEnabled());
  EXPECT_FALSE(tracker.LogsSwitchboardMessages());
  EXPECT_EQ(ReadFile(dir.file("t.ini")),
            "ProgramServices.Profiler.Enable=1\r\n"
            "ProgramServices.Profiler.Filename=" + path + "\r\n"
            "ProgramServices.Profiler.LogSwitchboardMessages=0\r\n");
  tracker.Close();
  EXPECT_TRUE(Records(ReadFile(path)).empty());
  // Eight bytes are the header alone.
  EXPECT_EQ(ReadFile(path).size(), 8u);
}

TEST_F(TrackerTest, AFileThatCannotBeOpenedDropsRecords) {
  fdattest::CapturedReports captured;
  KFX_DebugTaskTracker tracker;
  EXPECT_FALSE(tracker.Enable(dir.file("none/x.xtrk").c_str(), true));
  // The tracker counts as enabled although its file failed to open; records are then dropped
  // quietly.
  EXPECT_TRUE(tracker.IsEnabled());
  tracker.TrackTask("lost", 1);
  EXPECT_TRUE(tracker.Close());
}

}  // namespace
