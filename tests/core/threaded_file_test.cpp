/*
 * Exercises a file class that passes data through a ring buffer, with a worker thread moving
 * blocks between ring and disk. The two constructor numbers are the ring size and the block size,
 * and the tests choose them to steer when a worker starts and when a call has to block. Written
 * data is compared after Close, which finishes the outstanding work.
 */
#include "core/threaded_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

// Makes 32 bytes that depend on the record number: record 0 starts at 0, record 1 at 31.
// Neighbours differ, so a swapped or repeated record shows up in the comparison.
std::string Record(int i) {
  std::string r(32, '\0');
  for (int k = 0; k < 32; ++k) r[k] = static_cast<char>((i * 31 + k) & 0xFF);
  return r;
}

bool WriteString(KFX_ThreadedFile& file, const std::string& bytes) {
  return file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

TEST(ThreadedFileTest, RecordsThroughALargeRingAreCompleteAfterClose) {
  TempDir dir;
  std::string path = dir.file("records.bin");
  KFX_ThreadedFile file(32768, 512);
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kWrite));
  std::string expected;
  // Sixteen records of 32 bytes make exactly 512, one block; the seventeenth makes 544 and starts
  // the worker.
  for (int i = 0; i < 16; ++i) {
    expected += Record(i);
    ASSERT_TRUE(WriteString(file, Record(i)));
  }
  EXPECT_EQ(file.WorkersStarted(), 0u) << "512 bytes are not more than one block";
  expected += Record(16);
  ASSERT_TRUE(WriteString(file, Record(16)));
  EXPECT_EQ(file.WorkersStarted(), 1u);

  // In total 192000 bytes pass through a 32768-byte ring, so it wraps several times.
  for (int i = 17; i < 6000; ++i) {
    expected += Record(i);
    ASSERT_TRUE(WriteString(file, Record(i)));
    if (i == 3000) EXPECT_TRUE(file.Flush());  // the worker starts again afterwards
  }
  EXPECT_TRUE(file.Close());
  std::string written = ReadFile(path);
  ASSERT_EQ(written.size(), expected.size());
  // Compared as a bool so that a failure doesn't print the binary contents.
  EXPECT_TRUE(written == expected);
  EXPECT_FALSE(file.WouldBlock(1));  // closed
}

TEST(ThreadedFileTest, ARingTooSmallFortheDataForcesABlockingWrite) {
  TempDir dir;
  std::string path = dir.file("overrun.bin");
  CapturedReports captured;
  KFX_ThreadedFile file(64, 16);
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kWrite));
  std::string big;
  // 1280 bytes can't fit into a ring of 64.
  for (int i = 0; i < 40; ++i) big += Record(i);
  EXPECT_TRUE(file.WouldBlock(static_cast<uint32_t>(big.size())));
  ASSERT_TRUE(WriteString(file, big));
  ASSERT_FALSE(captured.reports.empty());
  EXPECT_EQ(captured.reports[0].severity, NonCritical);
  EXPECT_EQ(captured.reports[0].name, "Write");
  EXPECT_EQ(captured.reports[0].module, "KFX_ThreadedFile");
  EXPECT_EQ(captured.reports[0].description, "BUFFER OVERRUN, FORCED TO BLOCK CALL");
  // A small write after the forced one checks that the order is kept.
  ASSERT_TRUE(WriteString(file, "end"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), big + "end");
}

TEST(ThreadedFileTest, ReadsAheadAndDeliversTheWholeFile) {
  TempDir dir;
  std::string path = dir.file("in.bin");
  std::string data;
  for (int i = 0; i < 400; ++i) data += Record(i);
  WriteFile(path, data);

  CapturedReports captured;
  KFX_ThreadedFile file(1024, 256);
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kRead));
  // The reader fills the ring without being asked.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Waits until a full ring of 1024 bytes is ready; the deadline keeps a stuck reader from hanging
  // the test.
  while (file.WouldBlock(1024) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_FALSE(file.WouldBlock(1024));

  std::string got;
  char buf[300];
  for (;;) {
    uint32_t n = file.Read(buf, sizeof buf);
    got.append(buf, n);
    // A short count marks the end: 12800 bytes give 42 full reads of 300 and a last one of 200.
    if (n < sizeof buf) break;
  }
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
  EXPECT_EQ(file.Read(buf, 10), 0u);
  // The end of the file is met by a blocking read.
  ASSERT_FALSE(captured.reports.empty());
  EXPECT_EQ(captured.reports.back().description, "BUFFER UNDERRUN, FORCED TO BLOCK CALL");
  EXPECT_TRUE(file.Close());
}

TEST(ThreadedFileTest, CallsOutsideTheirModeDoNothing) {
  TempDir dir;
  std::string path = dir.file("x.bin");
  KFX_ThreadedFile file;
  char buf[8] = {};
  EXPECT_FALSE(file.Write(buf, 8));
  EXPECT_EQ(file.Read(buf, 8), 0u);
  EXPECT_FALSE(file.WouldBlock(8));
  ASSERT_TRUE(file.Open(path.c_str(), KFX_BufferedFile::kWrite));
  EXPECT_EQ(file.Read(buf, 8), 0u);
  EXPECT_FALSE(file.Fill());
  EXPECT_TRUE(file.Close());
  {
    CapturedReports captured;
    EXPECT_FALSE(file.Open(dir.file("none/x.bin").c_str(), KFX_BufferedFile::kRead));
    EXPECT_TRUE(file.HasError());
  }
}

TEST(ThreadedFileTest, LostDataMakesCloseFail) {
  KFX_ThreadedFile file(4096, 512);
  // On Linux, writes to this device fail as if the disk were full.
  ASSERT_TRUE(file.Open("/dev/full", KFX_BufferedFile::kWrite));
  std::string data(20000, 'x');
  CapturedReports captured;  // the overrun report
  // The result is ignored because the failure is expected from Close.
  WriteString(file, data);
  EXPECT_FALSE(file.Close());
}

TEST(ThreadedFileTest, WorkersGivenNoFileRefuseToRun) {
  struct Case {
    int (*routine)(KFX_ThreadedFile*);
    const char* name;
  } cases[] = {{KFX_ThreadedFile::WriteThread, "WriteThread"}, {KFX_ThreadedFile::ReadThread, "ReadThread"}};
  for (const auto& c : cases) {
    // Created anew for each routine, so the count of one report covers that call alone.
    CapturedReports captured;
    EXPECT_EQ(c.routine(nullptr), 87);
    ASSERT_EQ(captured.reports.size(), 1u);
    EXPECT_EQ(captured.reports[0].name, c.name);
    EXPECT_EQ(captured.reports[0].description, "ILLEGAL PARAMETER");
  }
}

}  // namespace
