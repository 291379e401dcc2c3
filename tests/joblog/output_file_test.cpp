/*
 * Checks the job log writer by round trip: records written through KFX_FDATOutputFile to a file in
 * a temporary directory are read back through KFX_FDATInputFile and compared by identifier and
 * payload. ReadAll gathers a whole file for that comparison, and Bytes supplies recognisable
 * payloads. A writer is closed, and the result of Close checked, before the file is opened for
 * reading, because late write errors come out there. Suspended, unopened and failing writers are
 * covered as well.
 */
#include "joblog/fdat_output_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "joblog/fdat_input_file.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;

namespace {

struct Written {
  uint16_t id;
  std::string payload;
};

// Returns an empty list when the file cannot be opened. A result of zero or less from LoadNext
// ends the loop, so callers compare the number of records to notice a file that stops early.
std::vector<Written> ReadAll(const std::string& path) {
  KFX_FDATInputFile in;
  std::vector<Written> out;
  if (!in.Open(path.c_str())) return out;
  int id;
  while ((id = in.LoadNext()) > 0) {
    // The length is passed explicitly because payloads contain zero bytes: byte 33 of Bytes(96, 1)
    // is 1024 & 0xFF = 0.
    out.push_back({static_cast<uint16_t>(id), std::string(reinterpret_cast<const char*>(in.Payload()), in.GetLength())});
  }
  return out;
}

std::string Bytes(uint16_t length, int seed) {
  std::string s(length, '\0');
  // Steps of 31 modulo 256 repeat only after 256 bytes, and the seed shifts the sequence, so a
  // displaced or swapped payload shows up. Seed 1 starts 1, 32, 63.
  for (uint16_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
  return s;
}

TEST(OutputFileTest, CreatedAndAppendedFileReadsBackRecordForRecord) {
  TempDir dir;
  CapturedReports captured;
  std::string path = dir.file("job.fdat");
  const std::vector<Written> first = {
      {FDAT_ID_JOBCLOSE, Bytes(96, 1)},          {FDAT_ID_APPLRPT_BOOM, Bytes(24, 2)},
      {KFX_FDAT_ID_GPS_SOLUTION, Bytes(32, 3)},  {FDAT_ID_JOBPAUSE, ""},
      {APPREPORT_PRODUCT_INFORMATION, Bytes(1856, 4)}, {FDAT_ID_APPLRPT_FLDINFO, Bytes(520, 5)},
  };
  const std::vector<Written> second = {{FDAT_ID_APPLRPT_CUSTOMER, Bytes(250, 6)}, {FDAT_ID_JOBRESUME, ""}};

  KFX_FDATOutputFile out;
  ASSERT_TRUE(out.Create(path.c_str(), "Field Computer", "3.10", "info one", "info two"));
  for (const auto& r : first)
    ASSERT_TRUE(out.WriteRecord(r.id, r.payload.data(), static_cast<uint16_t>(r.payload.size())));
  ASSERT_TRUE(out.Close());

  KFX_FDATOutputFile append;
  ASSERT_TRUE(append.OpenAppend(path.c_str()));
  for (const auto& r : second)
    ASSERT_TRUE(append.WriteRecord(r.id, r.payload.data(), static_cast<uint16_t>(r.payload.size()), true));
  ASSERT_TRUE(append.Close());

  std::vector<Written> all = first;
  all.insert(all.end(), second.begin(), second.end());
  std::vector<Written> read = ReadAll(path);
  ASSERT_EQ(read.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(read[i].id, all[i].id) << i;
    EXPECT_EQ(read[i].payload, all[i].payload) << i;
  }
  EXPECT_TRUE(captured.reports.empty());

  // Appending must leave the opening texts given to Create as they were.
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(path.c_str()));
  EXPECT_EQ(in.FormatVersion(), "0.2");
  EXPECT_EQ(in.ProgramName(), "Field Computer");
  EXPECT_EQ(in.ProgramVersion(), "3.10");
  EXPECT_EQ(in.InfoText1(), "info one");
  EXPECT_EQ(in.InfoText2(), "info two");
}

TEST(OutputFileTest, OpeningTextsAreCutToTheirFields) {
  TempDir dir;
  std::string path = dir.file("job.fdat");
  std::string longText(200, 'L');
  KFX_FDATOutputFile out;
  ASSERT_TRUE(out.Create(path.c_str(), longText.c_str(), longText.c_str(), longText.c_str(), longText.c_str()));
  ASSERT_TRUE(out.Close());
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(path.c_str()));
  EXPECT_EQ(in.ProgramName(), std::string(30, 'L'));
  EXPECT_EQ(in.ProgramVersion(), std::string(10, 'L'));
  EXPECT_EQ(in.InfoText1(), std::string(30, 'L'));
  EXPECT_EQ(in.InfoText2(), std::string(80, 'L'));
  // The sum is 198 bytes, so the 200-character texts add nothing beyond their fields.
  EXPECT_EQ(ReadFile(path).size(), 3 * 4 + 32 + 42 + 112u);
}

TEST(OutputFileTest, TypedWritesUseTheRecordIdentifier) {
  TempDir dir;
  std::string path = dir.file("job.fdat");
  KFX_FDATOutputFile out;
  ASSERT_TRUE(out.Create(path.c_str(), "p", "3.0", "", ""));
  FDAT_PRODCHAIN chain{};
  chain.inChain[1] = chain.inChain[2] = 1;
  chain.master = 1;
  ASSERT_TRUE(out.Write(chain));
  ASSERT_TRUE(out.Close());
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(path.c_str()));
  ASSERT_EQ(in.LoadNext(), FDAT_ID_PRODCHAIN);
  FDAT_PRODCHAIN back;
  EXPECT_TRUE(in.GetRecord(back));
  EXPECT_EQ(back.master, 1);
  EXPECT_EQ(back.inChain[2], 1);
}

TEST(OutputFileTest, SuspendedWriterOnlyWritesForcedRecords) {
  TempDir dir;
  std::string path = dir.file("job.fdat");
  KFX_FDATOutputFile out;
  EXPECT_FALSE(out.WriteRecord(111, nullptr, 0, true));  // no file open
  ASSERT_TRUE(out.Create(path.c_str(), "p", "3.0", "", ""));
  out.Suspend();
  EXPECT_FALSE(out.WriteRecord(111, nullptr, 0));
  EXPECT_TRUE(out.WriteRecord(112, nullptr, 0, true));
  out.Resume();
  EXPECT_TRUE(out.WriteRecord(111, nullptr, 0));
  ASSERT_TRUE(out.Close());
  std::vector<Written> read = ReadAll(path);
  // The refused record 111 leaves no trace; the forced 112 comes first, then the 111 written after
  // Resume.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, 112);
  EXPECT_EQ(read[1].id, 111);
}

TEST(OutputFileTest, WriteFailuresAreNotReportedAsSuccess) {
  KFX_FDATOutputFile out;
  // This Linux device opens normally but fails every write for lack of space.
  ASSERT_TRUE(out.OpenAppend("/dev/full"));
  std::string payload(1856, 'x');
  // Single results are ignored because buffered writes may still succeed. The 185,600 bytes cannot
  // reach the device, and Close has to say so.
  for (int i = 0; i < 100; ++i) out.WriteRecord(106, payload.data(), 1856, true);
  EXPECT_FALSE(out.Close());

  TempDir dir;
  KFX_FDATOutputFile missing;
  EXPECT_FALSE(missing.Create(dir.file("no/such/folder.fdat").c_str(), "p", "1", "", ""));
  EXPECT_FALSE(missing.OpenAppend(dir.file("no/such/folder.fdat").c_str()));
  // Closing a writer that has no file open counts as success.
  EXPECT_TRUE(missing.Close());
}

}  // namespace
