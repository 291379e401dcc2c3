/*
 * Exercises a file object that moves data through a ring buffer in fixed-size blocks, then the
 * descriptor helpers that must deliver every byte or fail with errno set. The buffered tests put
 * bytes into the ring, push or pull blocks, and compare the file on disk once Close has written
 * the remainder. The helper tests use pipes, sockets and /dev/full to provoke interrupted writes,
 * a full device and a vanished peer, so they depend on Linux-like behaviour.
 */
#include "core/buffered_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/posix/write_all.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

// Repeats 'A' to 'W' with period 23, which shares no factor with the 16-byte blocks used below, so
// a dropped, doubled or swapped block changes the text.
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
    // Built anew for each case, so the count of exactly one below covers this Open alone.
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

  // With 16-byte blocks, 40 bytes shrink to 24 and then 8; those last 8 reach the file only
  // through Close.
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
  // A read of 0 bytes after ReadBlock has given up means the input is exhausted. Taking 25 at a
  // time matches neither the 16-byte block nor the 40-byte ring, so the positions drift and wrap.
  // The guard caps the rounds; stopping early would show up as a mismatch in the final comparison.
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

// Opening /dev/full succeeds but writing to it fails with ENOSPC. The 600 bytes fit in the
// 1024-byte ring and no WriteBlock is called, so the failure first surfaces in Close, and the flag
// must still be readable afterwards.
TEST(BufferedFileTest, CloseTellsWhenDataDidNotReachTheFile) {
  KFX_BufferedFile file(1024, 256);
  ASSERT_TRUE(file.Open("/dev/full", KFX_BufferedFile::kWrite));
  Put(file, Pattern(600));
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.HasWriteFailed());
}

// ------------------------------------------------------------ KFX_WriteAll

std::atomic<int> g_interrupts{0};
// Runs in signal context, so it does nothing beyond an atomic increment.
void CountInterrupt(int) { ++g_interrupts; }

TEST(WriteAllTest, EveryByteArrivesThroughInterruptedAndShortWrites) {
  // A signal without SA_RESTART interrupts a write into a full pipe: the call
  // fails with EINTR, or returns the bytes it had moved (a short write).
  struct sigaction action {}, previous {};
  // Must be installed before the first pthread_kill, since the default action of SIGUSR1 ends the
  // process.
  action.sa_handler = CountInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // 4 MiB is far more than a pipe holds by default, so the writer blocks again and again and gives
  // the signals a chance to land mid-write.
  const std::string data = Pattern(4 << 20);
  bool written = false;
  // The writer closes its own end when done; without that the reading loop would never see end of
  // file.
  std::thread writer([&] {
    written = KFX_WriteAll(pipeEnds[1], data.data(), data.size());
    ::close(pipeEnds[1]);
  });
  std::string got;
  char buf[4096];
  g_interrupts = 0;
  for (;;) {
    // The thread is joined only after the loop, so its handle remains valid here even if it has
    // already finished writing.
    if (got.size() < data.size()) ::pthread_kill(writer.native_handle(), SIGUSR1);
    ssize_t n = ::read(pipeEnds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  // Joining also makes the plain bool `written` visible to this thread, so it must come before the
  // check.
  writer.join();
  ::close(pipeEnds[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_TRUE(written);
  EXPECT_GT(g_interrupts.load(), 0);
  // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of megabytes of text.
  EXPECT_TRUE(got == data) << got.size() << " of " << data.size() << " bytes";
}

TEST(WriteAllTest, FailuresLeaveTheReasonInErrno) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // Cleared before each failing call, so the value checked afterwards cannot be left over from an
  // earlier one.
  errno = 0;
  EXPECT_FALSE(KFX_WriteAll(full, "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(KFX_WriteAll(full, "", 0));  // nothing to write: no call at all
  ::close(full);
  errno = 0;
  EXPECT_FALSE(KFX_WriteAll(-1, "x", 1));
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_FALSE(KFX_WriteAllAt(-1, "x", 1, 0));
  EXPECT_EQ(errno, EBADF);
}

TEST(WriteAllTest, WritingAtAnOffsetLeavesTheFilePosition) {
  TempDir dir;
  std::string path = dir.file("at.bin");
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Leaves the position at 10, which both offset writes must preserve. "ab" replaces bytes 3 and
  // 4, while "yz" at 12 leaves 10 and 11 as zeros, for 14 bytes in total.
  ASSERT_TRUE(KFX_WriteAll(fd, "0123456789", 10));
  EXPECT_TRUE(KFX_WriteAllAt(fd, "ab", 2, 3));
  EXPECT_TRUE(KFX_WriteAllAt(fd, "yz", 2, 12));  // past the end: a gap of zero bytes
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
  errno = 0;
  EXPECT_FALSE(KFX_WriteAllAt(fd, "x", 1, -1));
  EXPECT_EQ(errno, EINVAL);
  ::close(fd);
  // The explicit length 14 is needed because the literal contains zero bytes that would otherwise
  // end the string early.
  EXPECT_EQ(ReadFile(path), std::string("012ab56789\0\0yz", 14));
}

TEST(WriteAllTest, SendingToAPeerThatHasGoneFailsWithoutASignal) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  ASSERT_TRUE(KFX_SendAll(ends[0], "hello", 5));
  // Zero-filled and longer than the 5 bytes read, so the text is terminated for EXPECT_STREQ.
  char buf[8] = {};
  ASSERT_EQ(::read(ends[1], buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "hello");
  ::close(ends[1]);
  errno = 0;
  EXPECT_FALSE(KFX_SendAll(ends[0], "x", 1));  // SIGPIPE would end the test program
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[0]);
}

}  // namespace
