#include "core/buffered_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 23);
  return s;
}

uint32_t Put(KFX_BufferedFile& file, const std::string& bytes) {
  return file.GetBuffer().Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(BufferedFileTest, OpenFailuresAreReported) {
  TempDir dir;
  std::string missing = dir.file("no/such/folder/x.bin");
  struct Case {
    const char* name;
    uint8_t mode;
    const char* description;
  } cases[] = {
      {nullptr, 1, "NO FILENAME"},
      {"", 1, "NO FILENAME"},
      {"x.bin", 0, "WRONG FILE MODE"},
      {"x.bin", 4, "WRONG FILE MODE"},
      {missing.c_str(), 1, "COULDN'T OPEN FILE"},
      {missing.c_str(), 3, "COULDN'T OPEN FILE"},
  };
  for (const auto& c : cases) {
    CapturedReports captured;
    KFX_BufferedFile file;
    EXPECT_FALSE(file.Open(c.name, c.mode)) << c.description;
    EXPECT_EQ(file.GetMode(), KFX_BufferedFile::kClosed);
    ASSERT_EQ(captured.reports.size(), 1u);
    EXPECT_EQ(captured.reports[0].severity, NonCritical);
    EXPECT_EQ(captured.reports[0].name, "Open");
    EXPECT_EQ(captured.reports[0].module, "KFX_BufferedFile");
    EXPECT_EQ(captured.reports[0].description, c.description);
  }
}

TEST(BufferedFileTest, WritesBlockByBlockAndTheRestOnClose) {
  TempDir dir;
  std::string path = dir.file("out.bin");
  KFX_BufferedFile file(64, 16);
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kWrite));
  EXPECT_EQ(file.GetMode(), KFX_BufferedFile::kWrite);
  EXPECT_FALSE(file.ReadBlock());

  std::string data = Pattern(40);
  ASSERT_EQ(Put(file, data), 40u);
  EXPECT_TRUE(file.HasBlockToWrite());
  EXPECT_TRUE(file.WriteBlock());
  EXPECT_EQ(file.GetBuffer().GetUsed(), 24u);
  EXPECT_TRUE(file.WriteBlock());
  EXPECT_FALSE(file.HasBlockToWrite());  // exactly one block is not more than one
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(file.GetMode(), KFX_BufferedFile::kClosed);
  EXPECT_EQ(ReadFile(path), data);

  // Appending adds to the end and then behaves as writing.
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kAppend));
  EXPECT_EQ(file.GetMode(), KFX_BufferedFile::kWrite);
  Put(file, "tail");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), data + "tail");

  // Writing truncates.
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kWrite));
  Put(file, "new");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), "new");
}

TEST(BufferedFileTest, ReadsNoMoreThanTheRingHasRoomFor) {
  TempDir dir;
  std::string path = dir.file("in.bin");
  std::string data = Pattern(100);
  WriteFile(path, data);
  KFX_BufferedFile file(40, 16);
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kRead));
  EXPECT_FALSE(file.WriteBlock());
  std::string got;
  char buf[64];
  for (int guard = 0; guard < 100; ++guard) {
    while (file.ReadBlock()) {
    }
    ASSERT_LE(file.GetBuffer().GetUsed(), 40u);
    uint32_t n = file.GetBuffer().Read(buf, 25);
    if (n == 0) break;
    got.append(buf, n);
  }
  EXPECT_EQ(got, data);
  EXPECT_TRUE(file.Close());
}

TEST(BufferedFileTest, CloseTellsWhenDataDidNotReachTheFile) {
  KFX_BufferedFile file(1024, 256);
  ASSERT_TRUE(file.Open("/dev/full", KFX_BufferedFile::kWrite));
  Put(file, Pattern(600));
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.HasWriteFailed());
}

}  // namespace
