/*
 * Checks a byte ring of fixed capacity that accepts only what fits and hands bytes back in the
 * order they arrived. A table pins down exact positions around the wrap, a seeded random run
 * compares the ring with a deque step by step, and a last test covers copying and resizing.
 */
#include "core/circular_buffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// Shrinks the string to the count Read returned, so asking for 100 bytes simply drains the ring.
std::string Take(KFX_CircularBuffer& ring, uint32_t n) {
  std::string out(n, '\0');
  out.resize(ring.Read(out.data(), n));
  return out;
}

uint32_t Put(KFX_CircularBuffer& ring, const std::string& bytes) {
  return ring.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Each case starts from an empty ring of capacity 8, writes `fill`, reads
// `drain` bytes, then offers `offer`.
TEST(CircularBufferTest, WrapAroundCases) {
  // A write ending exactly at the capacity leaves the position at 8, not 0; the wrap happens on
  // the next write. In the third case "ef" sits at 4 and 5, so "12345" goes to 6, 7, 0, 1 and 2,
  // leaving the position at 3.
  struct Case {
    const char* what;
    std::string fill;
    uint32_t drain;
    std::string offer;
    uint32_t stored;
    uint32_t writePos;
    std::string contents;  // everything read back afterwards
  } cases[] = {
      {"six held at 2..7 take two of four at 0 and 1", "abcdefgh", 2, "1234", 2, 2, "cdefgh12"},
      {"more than the capacity into an empty ring", "", 0, "0123456789", 8, 8, "01234567"},
      {"a write that runs past the end continues at 0", "abcdef", 4, "12345", 5, 3, "ef12345"},
      {"an emptied ring starts again at 0", "abcde", 5, "12345678", 8, 8, "12345678"},
      {"a full ring takes nothing", "abcdefgh", 0, "x", 0, 8, "abcdefgh"},
      {"room between the write and the read position", "abcdefgh", 3, "12345", 3, 3, "defgh123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KFX_CircularBuffer ring(8);
    Put(ring, c.fill);
    Take(ring, c.drain);
    EXPECT_EQ(Put(ring, c.offer), c.stored);
    EXPECT_EQ(ring.WritePosition(), c.writePos);
    EXPECT_EQ(ring.GetUsed() + ring.GetFree(), 8u);
    EXPECT_EQ(Take(ring, 100), c.contents);
    EXPECT_FALSE(ring.HasData());
    EXPECT_EQ(Take(ring, 4), "");
  }
}

TEST(CircularBufferTest, BehavesLikeAQueueOfBoundedSize) {
  // The fixed seed repeats the same sequence on every run, so a reported step can be reproduced.
  std::mt19937 random(7);
  for (uint32_t capacity : {1u, 5u, 13u, 64u}) {
    KFX_CircularBuffer ring(capacity);
    std::deque<char> model;
    char next = 0;
    for (int step = 0; step < 3000; ++step) {
      // Ranges from 0 to twice the capacity plus 1, so empty, partly refused and oversized
      // requests all occur.
      uint32_t n = random() % (capacity * 2 + 2);
      if (random() % 2) {
        std::string bytes;
        for (uint32_t i = 0; i < n; ++i) bytes += next++;
        uint32_t expect = std::min<uint32_t>(n, capacity - static_cast<uint32_t>(model.size()));
        ASSERT_EQ(Put(ring, bytes), expect) << "capacity " << capacity << " step " << step;
        // Only the accepted prefix enters the model; refused bytes are lost to both sides.
        model.insert(model.end(), bytes.begin(), bytes.begin() + expect);
      } else {
        std::string got = Take(ring, n);
        uint32_t expect = std::min<uint32_t>(n, static_cast<uint32_t>(model.size()));
        ASSERT_EQ(got, std::string(model.begin(), model.begin() + expect)) << "capacity " << capacity;
        model.erase(model.begin(), model.begin() + expect);
      }
      ASSERT_EQ(ring.GetUsed(), model.size());
      ASSERT_EQ(ring.HasRoom(), model.size() < capacity);
    }
  }
}

TEST(CircularBufferTest, CopiesKeepContentsAndResizingEmpties) {
  KFX_CircularBuffer ring(4);
  Put(ring, "abcd");
  Take(ring, 2);
  Put(ring, "ef");
  // Copied while the contents wrap: "cd" at the end, "ef" at the start. Draining the original
  // first shows that the copy has its own bytes.
  KFX_CircularBuffer copy(ring);
  EXPECT_EQ(Take(ring, 4), "cdef");
  EXPECT_EQ(Take(copy, 4), "cdef");

  Put(copy, "xy");
  copy.Resize(4);  // same size: kept
  EXPECT_EQ(copy.GetUsed(), 2u);
  copy.Resize(16);
  EXPECT_EQ(copy.GetCapacity(), 16u);
  EXPECT_FALSE(copy.HasData());

  // A requested capacity of 0 is raised to 1, so one of the two bytes is stored.
  KFX_CircularBuffer tiny(0);
  EXPECT_EQ(tiny.GetCapacity(), 1u);
  EXPECT_EQ(Put(tiny, "zz"), 1u);
}

}  // namespace
