// The whole-file reader every settings and history file goes through: only
// regular files are read, without waiting on a FIFO, and never more than the
// size asked for.

#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/config_file.h"
#include "tests/support/test_support.h"

namespace {

using Result = KFX_FileText::Result;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fdattest::WriteFile(dir.file("small"), "[Layout]\nDefault=/a.flyx\n");
    fdattest::WriteFile(dir.file("empty"), "");
    fdattest::WriteFile(dir.file("large"), std::string(1000, 'x'));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.file("small").c_str(), dir.file("link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  }
  fdattest::TempDir dir;
};

TEST_F(FilesTest, OnlyRegularFilesWithinTheSizeAreRead) {
  const struct {
    const char* name;
    std::size_t maxSize;
    Result result;
    const char* text;
    bool regular;
  } cases[] = {
      {"small", 1024, Result::Read, "[Layout]\nDefault=/a.flyx\n", true},
      {"small", 25, Result::Read, "[Layout]\nDefault=/a.flyx\n", true},  // exactly the size
      {"small", 24, Result::TooLarge, "", true},
      {"empty", 0, Result::Read, "", true},
      {"large", 999, Result::TooLarge, "", true},
      {"link", 1024, Result::Read, "[Layout]\nDefault=/a.flyx\n", true},  // links are followed
      {"fifo", 1024, Result::NotRegular, "", false},                     // no writer: must not wait for one
      {"folder", 1024, Result::NotRegular, "", false},
      {"missing", 1024, Result::Missing, "", false},
      {"small/below", 1024, Result::Missing, "", false},
  };
  for (const auto& c : cases) {
    const KFX_FileText file = KFX_ReadFileToString(dir.file(c.name), c.maxSize);
    EXPECT_EQ(file.result, c.result) << c.name << " " << c.maxSize;
    EXPECT_EQ(file.text, c.text) << c.name << " " << c.maxSize;
    EXPECT_EQ(KFX_IsRegularFile(dir.file(c.name)), c.regular) << c.name;
  }
  EXPECT_FALSE(KFX_IsRegularFile(""));
}

// The settings store on a FIFO in place of its file: nothing is read, and
// nothing waits (the profile's case: user_profile_test.cpp).
TEST_F(FilesTest, SettingsOnAFifoHoldNothing) {
  KFX_ConfigFile config;
  config.SetFileName(dir.file("fifo").c_str());
  EXPECT_EQ(config.GetString("Language.Current", "none", false), "none");
  EXPECT_FALSE(config.KeyExists("Language.Current"));
}

}  // namespace
