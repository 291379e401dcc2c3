/*
 * Checks a trace file that is switched on and named by a settings file. Tests that need other
 * settings than the defaults write them before making the DebugFile, since construction alone
 * already fills in a missing key. The written lines are then read back from disk, and file errors
 * are counted through the captured message boxes.
 */
#include "core/debug_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/program_services.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

class DebugFileTest : public ::testing::Test {
 protected:
  void Settings(const std::string& text) { WriteFile(ini, text); }
  TempDir dir;
  std::string ini = dir.file("FdatViewer.ini");
};

TEST_F(DebugFileTest, OffByDefaultAndWritesOnlyTheSwitch) {
  DebugFile trace(ini.c_str());
  trace.Truncate();
  trace.Write("GPS line");
  EXPECT_FALSE(trace.IsEnabled());
  // While the switch is off, the key for the log name is not filled in either.
  EXPECT_EQ(ReadFile(ini), "Debug.Enable=0\r\n");
}

TEST_F(DebugFileTest, PathRules) {
  struct Case {
    std::string setting;  // "" for no Debug.LogFile key
    std::string expected;
  } cases[] = {
      {"", KFX_WritableProgramFolder() + "log.txt"},
      {"trace.txt", KFX_WritableProgramFolder() + "trace.txt"},
      {dir.file("full.txt"), dir.file("full.txt")},
      {"sub/relative.txt", "sub/relative.txt"},  // relative to the working folder
  };
  for (const auto& c : cases) {
    Settings("Debug.Enable=1\r\n" + (c.setting.empty() ? "" : "Debug.LogFile=" + c.setting + "\r\n"));
    DebugFile trace(ini.c_str());
    EXPECT_TRUE(trace.IsEnabled());
    // A bare name goes into the writable program folder; a name with a slash in it is used as
    // given.
    EXPECT_EQ(trace.Path(), c.expected) << c.setting;
  }
  // The missing key was written with its default.
  Settings("Debug.Enable=1\r\n");
  DebugFile trace(ini.c_str());
  EXPECT_EQ(ReadFile(ini), "Debug.Enable=1\r\nDebug.LogFile=log.txt\r\n");
}

TEST_F(DebugFileTest, WritesLinesAndANewReportObjectEmptiesTheFile) {
  std::string log = dir.file("trace.txt");
  Settings("Debug.Enable=1\r\nDebug.LogFile=" + log + "\r\n");
  DebugFile first(ini.c_str());
  first.Truncate();
  // A line break inside the text becomes a blank, so one call stays one line; passing false leaves
  // the line open for the next call.
  first.Write("HEADER a\nb");
  first.Write("part ", false);
  first.Write("end");
  EXPECT_EQ(ReadFile(log), "HEADER a b\npart end\n");

  DebugFile second(ini.c_str());
  second.Truncate();
  EXPECT_EQ(ReadFile(log), "");
  // Both objects share the file; the first keeps appending at its end.
  second.Write("second");
  first.Write("first");
  EXPECT_EQ(ReadFile(log), "second\nfirst\n");
}

TEST_F(DebugFileTest, ALastingFileErrorIsShownOnceAndWritingStops) {
  CapturedReports captured;
  // The path names a folder, which cannot be opened as a file.
  Settings("Debug.Enable=1\r\nDebug.LogFile=" + dir.path() + "/\r\n");
  DebugFile trace(ini.c_str());
  trace.Truncate();
  for (int i = 0; i < 1000; ++i) trace.Write("line");
  ASSERT_EQ(captured.box.messages.size(), 1u);
  EXPECT_EQ(captured.box.messages[0].text, "Error: 21");  // EISDIR
}

TEST_F(DebugFileTest, WriteErrorOnAFullDeviceIsShownOnce) {
  CapturedReports captured;
  Settings("Debug.Enable=1\r\nDebug.LogFile=/dev/full\r\n");
  // This device opens normally and fails only when written to, so the error comes from a later
  // step than with the folder above.
  DebugFile trace(ini.c_str());
  for (int i = 0; i < 100; ++i) trace.Write("line");
  ASSERT_EQ(captured.box.messages.size(), 1u);
  EXPECT_EQ(captured.box.messages[0].text, "Error: 28");  // ENOSPC
}

}  // namespace
