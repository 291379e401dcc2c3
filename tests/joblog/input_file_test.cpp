#include "joblog/fdat_input_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::JobLogBytes;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

// One LoadNext result: identifier and payload length.
struct Step {
  int id;
  int length;
  bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << "{" << s.id << "," << s.length << "}"; }

class InputFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    std::string path = dir.file("job" + std::to_string(++files) + ".fdat");
    WriteFile(path, bytes);
    return path;
  }
  // Opens the bytes and walks the whole stream.
  std::vector<Step> Walk(const std::string& bytes) {
    KFX_FDATInputFile in;
    EXPECT_TRUE(in.Open(Write(bytes).c_str()));
    std::vector<Step> steps;
    for (int guard = 0; guard < 100000; ++guard) {
      int id = in.LoadNext();
      steps.push_back({id, id > 0 ? in.GetLength() : 0});
      if (id == 0) break;
    }
    EXPECT_FALSE(in.IsOpen());
    EXPECT_EQ(in.LoadNext(), 0);  // stays ended
    return steps;
  }

  TempDir dir;
  int files = 0;
  CapturedReports captured;
};

// Five records that the table accepts, with zero payloads (a zero header is never valid).
JobLogBytes& FiveGood(JobLogBytes& b) {
  return b.Record(68, 32).Record(35, 5).Record(37, 5).Record(111, 0).Record(113, 24);
}
const std::vector<Step> kFiveGood = {{68, 32}, {35, 5}, {37, 5}, {111, 0}, {113, 24}};

TEST_F(InputFileTest, OpensAJobLogAndKeepsItsOpeningTexts) {
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(Write(JobLogBytes::Standard("2.10").bytes()).c_str()));
  EXPECT_EQ(in.FileType(), "Talvo Binary File");
  EXPECT_EQ(in.FormatVersion(), "0.2");
  EXPECT_EQ(in.ProgramName(), "SimField");
  EXPECT_EQ(in.ProgramVersion(), "2.10");
  EXPECT_EQ(in.InfoText1(), "test");
  EXPECT_EQ(in.LoadNext(), 0);
  EXPECT_TRUE(captured.reports.empty());
}

TEST_F(InputFileTest, RejectsFilesThatAreNotJobLogs) {
  std::string header(32, '\0');
  auto withType = [&](const std::string& type) {
    std::string h = header;
    h.replace(0, type.size(), type);
    return h;
  };
  std::string program(42, '\0'), info(112, '\0');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"first record not 1", JobLogBytes().Record(2, program).Record(1, withType("Talvo Binary File")).bytes()},
      {"first record of 31 bytes", JobLogBytes().Record(1, withType("Talvo Binary File").substr(0, 31)).bytes()},
      {"type followed by a blank",
       JobLogBytes().Record(1, withType("Talvo Binary File ")).Record(2, program).Record(3, info).bytes()},
      {"type without terminator", JobLogBytes().Record(1, std::string(32, 'T')).Record(2, program).Record(3, info).bytes()},
      {"other file type", JobLogBytes().Record(1, withType("Talvo Binary Fil")).Record(2, program).Record(3, info).bytes()},
      {"second record missing", JobLogBytes().Record(1, withType("Talvo Binary File")).bytes()},
      {"third record wrong", JobLogBytes().Record(1, withType("Talvo Binary File")).Record(2, program).Record(2, program).bytes()},
      {"header cut short", std::string("\x01\x00", 2)},
  };
  for (const auto& c : cases) {
    KFX_FDATInputFile in;
    EXPECT_FALSE(in.Open(Write(c.bytes).c_str())) << c.what;
    EXPECT_FALSE(in.IsOpen()) << c.what;
    EXPECT_EQ(in.LoadNext(), 0) << c.what;
  }
  KFX_FDATInputFile in;
  EXPECT_FALSE(in.Open(dir.file("missing.fdat").c_str()));
  EXPECT_FALSE(in.Open(dir.path().c_str()));  // a folder
  EXPECT_FALSE(in.Open(nullptr));
}

TEST_F(InputFileTest, ValidityTableDecidesLengths) {
  struct Case {
    uint16_t id, length;
    bool valid;
  } cases[] = {
      {104, 520, true}, {104, 624, true},   {104, 521, false},  {111, 0, true},     {111, 1, false},
      {105, 312, true}, {105, 320, true},   {105, 352, true},   {105, 351, false},  {106, 1808, true},
      {109, 56, true},  {100, 19280, true}, {100, 21656, true}, {100, 19279, false}, {100, 21657, false},
      {32, 194, true},  {250, 7, false},    {0, 0, false},      {120, 16, false},   {1, 32, true},
  };
  KFX_FDATInputFile in;  // nothing read yet: the table applies
  for (const auto& c : cases) EXPECT_EQ(in.IsValidHeader(c.id, c.length), c.valid) << c.id << "/" << c.length;
}

TEST_F(InputFileTest, ProgramsBefore203AcceptEveryHeader) {
  struct Case {
    const char* version;
    bool tableOff;
  } cases[] = {
      {"1.9", true},  {"1.15", true}, {"2.02", true}, {"abc", true},  {" 1.5", true},
      {"2.03", false}, {"2.1", false}, {"10", false}, {"", false},    {"inf", true},
  };
  for (const auto& c : cases) {
    JobLogBytes b = JobLogBytes::Standard(c.version);
    b.Record(250, 7, 'x');
    FiveGood(b);
    std::vector<Step> steps = Walk(b.bytes());
    if (c.tableOff) {
      ASSERT_GE(steps.size(), 1u);
      EXPECT_EQ(steps[0], (Step{250, 7})) << c.version;
    } else {
      // Rejected: resynchronisation skips to the next good run of headers.
      EXPECT_NE(steps[0].id, 250) << c.version;
    }
  }
}

TEST_F(InputFileTest, EmptyPayloadRecordsAreDelivered) {
  JobLogBytes b = JobLogBytes::Standard();
  b.Record(111, 0).Record(112, 0);
  EXPECT_EQ(Walk(b.bytes()), (std::vector<Step>{{111, 0}, {112, 0}, {0, 0}}));
}

TEST_F(InputFileTest, ResynchronisesFiveBytesPastTheRejectedHeader) {
  // Three garbage bytes: the record right after them starts only 3 bytes past
  // the rejected header and is lost; the scan finds the one after it, which is
  // followed by four more valid headers.
  JobLogBytes b = JobLogBytes::Standard();
  b.Record(117, 8).Raw("\xEE\xEE\xEE").Record(107, 66);
  FiveGood(b);
  std::vector<Step> expected = {{117, 8}};
  expected.insert(expected.end(), kFiveGood.begin(), kFiveGood.end());
  expected.push_back({0, 0});
  EXPECT_EQ(Walk(b.bytes()), expected);
  EXPECT_TRUE(captured.reports.empty());

  // Six garbage bytes: the next record starts 6 bytes on and is found.
  JobLogBytes c = JobLogBytes::Standard();
  c.Record(117, 8).Raw(std::string(6, '\xEE')).Record(107, 66);
  FiveGood(c);
  expected.insert(expected.begin() + 1, Step{107, 66});
  EXPECT_EQ(Walk(c.bytes()), expected);
}

TEST_F(InputFileTest, CandidateNeedsFourValidHeadersAfterIt) {
  // Only four records follow the damage: they cannot be resynchronised.
  JobLogBytes b = JobLogBytes::Standard();
  b.Record(117, 8).Raw(std::string(8, '\xEE')).Record(68, 32).Record(35, 5).Record(37, 5).Record(111, 0);
  EXPECT_EQ(Walk(b.bytes()), (std::vector<Step>{{117, 8}, {-1, 0}, {0, 0}}));

  // A header that looks valid but is followed by garbage is passed over.
  JobLogBytes c = JobLogBytes::Standard();
  c.Raw(std::string(5, '\xEE')).Record(111, 0).Raw(std::string(7, '\xEE'));
  FiveGood(c);
  std::vector<Step> expected = kFiveGood;
  expected.push_back({0, 0});
  EXPECT_EQ(Walk(c.bytes()), expected);
}

TEST_F(InputFileTest, LongPayloadsAreCutAndTheRestSkipped) {
  JobLogBytes b = JobLogBytes::Standard();
  std::string big(20000, 'b');
  big.replace(10240, 1, "X");
  b.Record(100, big).Record(111, 0);
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(Write(b.bytes()).c_str()));
  ASSERT_EQ(in.LoadNext(), 100);
  EXPECT_EQ(in.GetLength(), 10240);
  std::string payload(10240, '\0');
  EXPECT_EQ(in.GetPayload(20000, payload.data()), 10240u);
  EXPECT_EQ(payload, std::string(10240, 'b'));
  EXPECT_EQ(in.LoadNext(), 111);
  EXPECT_EQ(in.LoadNext(), 0);
  EXPECT_EQ(captured.Descriptions(), std::vector<std::string>{"Record is too large."});
  EXPECT_EQ(captured.reports[0].name, "LoadNext");
  EXPECT_EQ(captured.reports[0].module, "KFX_FDATInputFile");
  EXPECT_EQ(captured.reports[0].severity, NonCritical);
}

TEST_F(InputFileTest, DamagedEndsOfTheFile) {
  struct Case {
    const char* what;
    std::string tail;
    std::vector<Step> steps;
    std::vector<std::string> messages;
  } cases[] = {
      {"payload cut off", JobLogBytes().Record(68, 32).bytes().substr(0, 20), {{117, 8}, {0, 0}}, {"Record size is wrong."}},
      {"header of 3 bytes", std::string("\x44\x00\x20", 3), {{117, 8}, {0, 0}}, {"Header size is wrong."}},
      {"header of 1 byte", std::string("\x44", 1), {{117, 8}, {0, 0}}, {"Header size is wrong."}},
      {"long payload cut off", JobLogBytes().Record(100, 20000).bytes().substr(0, 15000),
       {{117, 8}, {0, 0}}, {"Record is too large.", "Adjustment size is wrong."}},
      {"garbage to the end", std::string(40, '\xEE'), {{117, 8}, {-1, 0}, {0, 0}}, {}},
  };
  for (const auto& c : cases) {
    captured.reports.clear();
    JobLogBytes b = JobLogBytes::Standard();
    b.Record(117, 8).Raw(c.tail);
    EXPECT_EQ(Walk(b.bytes()), c.steps) << c.what;
    EXPECT_EQ(captured.Descriptions(), c.messages) << c.what;
  }
}

TEST_F(InputFileTest, TypedCopiesFillTheMissingTailWithZeros) {
  JobLogBytes b = JobLogBytes::Standard();
  std::string oldProduct(1808, 'p');
  oldProduct.replace(1800, 8, std::string(8, '\0'));  // older writers left the boom mask 0
  b.Record(104, 520, 'f').Record(104, 624, 'g').Record(106, oldProduct).Record(109, 56, 's');
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(Write(b.bytes()).c_str()));

  FDAT_APPLRPT_FLDINFO info;
  ASSERT_EQ(in.LoadNext(), 104);
  EXPECT_FALSE(in.GetRecord(info));
  EXPECT_EQ(info.boundaryId, 0u);
  EXPECT_EQ(FDAT_Text(info.boundaryArea), "");
  // Text fields without a terminator stop at the end of their field.
  EXPECT_EQ(FDAT_Text(info.name), std::string(100, 'f'));
  ASSERT_EQ(in.LoadNext(), 104);
  EXPECT_TRUE(in.GetRecord(info));
  EXPECT_EQ(FDAT_Text(info.boundaryArea), std::string(100, 'g'));

  FDAT_PRODUCT_INFORMATION product;
  ASSERT_EQ(in.LoadNext(), 106);
  EXPECT_FALSE(in.GetRecord(product));
  EXPECT_EQ(product.boomMask, 0u);
  EXPECT_EQ(product.ingredients[4].targetPests[99], 'p');
  EXPECT_EQ(std::string(product.tankNumber, 52), std::string(52, '\0'));

  FDAT_SCOUTHDR scout;
  ASSERT_EQ(in.LoadNext(), 109);
  EXPECT_FALSE(in.GetRecord(scout));
  EXPECT_EQ(scout.color, 0u);
}

TEST_F(InputFileTest, ReadsAcrossItsBufferBoundaries) {
  // Enough records to pass through the read buffer several times, with
  // resynchronisation after damage on the way.
  JobLogBytes b = JobLogBytes::Standard();
  int expectedRecords = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string fix(32, '\0');
    fix[0] = static_cast<char>(i);
    b.Record(68, fix);
    ++expectedRecords;
    if (i == 2100 || i == 30000) b.Raw(std::string(9, '\xEE'));
  }
  ASSERT_GT(b.bytes().size(), 4 * KFX_FDATInputFile::kBlockSize);
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(Write(b.bytes()).c_str()));
  int count = 0, id;
  while ((id = in.LoadNext()) != 0) {
    ASSERT_EQ(id, 68);
    FDAT_GPS_SOLUTION fix;
    EXPECT_TRUE(in.GetRecord(fix));
    ASSERT_EQ(static_cast<uint8_t>(in.Payload()[0]), static_cast<uint8_t>(count));
    ++count;
  }
  EXPECT_EQ(count, expectedRecords);
}

// Records laid out so that each end of a read block falls at another kind of
// place: on a record's first byte, inside its header, right after its
// header, inside its payload, inside the kept part and inside the skipped
// tail of a long record, and inside damage. Every payload byte is checked.
TEST_F(InputFileTest, DeliversEveryRecordWhereverABlockEnds) {
  struct Expected {
    int id;
    std::string payload;
  };
  std::vector<Expected> expected;
  JobLogBytes b = JobLogBytes::Standard();
  int serial = 0;
  auto add = [&](uint16_t id, std::size_t length) {
    std::string payload(length, '\0');
    for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<char>((serial * 131 + i * 7) & 0x7F);
    ++serial;
    b.Record(id, payload);
    expected.push_back({id, payload.substr(0, FDAT_MAX_PAYLOAD)});
  };
  // Valid filler records up to `offset`: of 1812 bytes, then of 9 and 4.
  auto padTo = [&](std::size_t offset) {
    std::size_t need = offset - b.bytes().size();
    ASSERT_GE(need, 27u);
    for (; need >= 1812 + 27; need -= 1812) add(106, 1808);
    for (std::size_t nines = need % 4; nines > 0; --nines, need -= 9) add(35, 5);
    for (; need > 0; need -= 4) add(111, 0);
    ASSERT_EQ(b.bytes().size(), offset);
  };
  struct Placement {
    const char* what;
    std::size_t before;  // bytes of the placed record (or damage) before the block's end
    uint16_t id;
    std::size_t length;
    std::size_t damage;  // garbage bytes ahead of the record
  } placements[] = {
      {"record starts the block", 0, 68, 32, 0},
      {"1 header byte", 1, 68, 32, 0},
      {"2 header bytes", 2, 69, 28, 0},
      {"3 header bytes", 3, 37, 5, 0},
      {"header only", 4, 106, 1808, 0},
      {"empty record's header only", 4, 111, 0, 0},
      {"payload split", 20, 68, 32, 0},
      {"last 2 payload bytes in the next block", 34, 68, 32, 0},
      {"record ends the block", 36, 68, 32, 0},
      {"long payload split", 1000, 106, 1856, 0},
      {"kept part of a cut record split", 5000, 100, 20000, 0},
      {"damage split", 2, 68, 32, 9},
      {"header after damage split", 12, 68, 32, 9},
      // Skipping the tail reads on from the record's end, no longer on block
      // boundaries: this one comes last.
      {"skipped tail split", 15000, 100, 20000, 0},
  };
  std::size_t block = 1;
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.what);
    padTo(block * KFX_FDATInputFile::kBlockSize - p.before);
    if (p.damage) b.Raw(std::string(p.damage, '\xEE'));
    add(p.id, p.length);
    ++block;
  }
  for (int i = 0; i < 5; ++i) add(68, 32);

  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(Write(b.bytes()).c_str()));
  std::string copy(FDAT_MAX_PAYLOAD, '\0');
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    ASSERT_EQ(in.LoadNext(), e.id) << "record " << i;
    ASSERT_EQ(in.GetLength(), e.payload.size()) << "record " << i;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(in.Payload()), in.GetLength()), e.payload) << "record " << i;
    ASSERT_EQ(in.GetPayload(copy.size(), copy.data()), e.payload.size());
    ASSERT_EQ(copy.substr(0, e.payload.size()), e.payload) << "record " << i;
  }
  EXPECT_EQ(in.LoadNext(), 0);
  EXPECT_EQ(captured.Descriptions(), (std::vector<std::string>{"Record is too large.", "Record is too large."}));
}

TEST_F(InputFileTest, CloseEndsTheStreamAndOpenStartsAgain) {
  JobLogBytes b = JobLogBytes::Standard();
  FiveGood(b);
  std::string path = Write(b.bytes());
  KFX_FDATInputFile in;
  ASSERT_TRUE(in.Open(path.c_str()));
  ASSERT_EQ(in.LoadNext(), 68);
  in.Close();
  // The rest of the file is still in the read buffer: none of it may come out.
  EXPECT_FALSE(in.IsOpen());
  EXPECT_EQ(in.LoadNext(), 0);
  EXPECT_EQ(in.GetLength(), 0);
  EXPECT_EQ(in.LoadNext(), 0);

  ASSERT_TRUE(in.Open(path.c_str()));
  std::vector<Step> steps;
  for (int id; (id = in.LoadNext()) != 0;) steps.push_back({id, in.GetLength()});
  EXPECT_EQ(steps, kFiveGood);
  EXPECT_TRUE(captured.reports.empty());
}

}  // namespace
