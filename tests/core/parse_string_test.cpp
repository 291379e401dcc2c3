/*
 * Checks a parser that splits one line into fields and reads each field as text, number, table
 * code or match. The usual path is to load a line and then read its fields by index, with tables
 * that pair each input with the expected result. Numeric reads are forgiving once a line is
 * loaded: a missing field gives the caller's default. Misuse, such as reading a number before the
 * first Load, ends the program, so those cases run in child processes.
 */
#include "core/parse_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/string_code.h"
#include "tests/support/test_support.h"

namespace {

using fdattest::CapturedReports;

std::vector<std::string> Fields(KFX_ParseString& parser) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < parser.FieldCount(); ++i) out.emplace_back(parser.FieldStr(i));
  return out;
}

// Null and "" differ: null uses the parser's own set, which starts with comma and '=', while ""
// gives no delimiters, so "a,b=c" stays one field.
struct SplitCase {
  std::string line;
  const char* delimiters;  // for this Load only; null for the parser's set
  std::vector<std::string> fields;
};

TEST(ParseStringTest, LoadSplitsAtDelimiters) {
  const SplitCase cases[] = {
      {"a,b=c", nullptr, {"a", "b", "c"}},
      {"a,,b", nullptr, {"a", "", "b"}},
      {"a,", nullptr, {"a", ""}},
      {",", nullptr, {"", ""}},
      {"", nullptr, {""}},
      {" a , b\t", nullptr, {" a ", " b\t"}},
      {"Text=12, Bold", nullptr, {"Text", "12", " Bold"}},
      {"a,b;c|d", ";|", {"a,b", "c", "d"}},
      {"a,b=c", "", {"a,b=c"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.line);
    KFX_ParseString parser;
    // The count is one more than the delimiters found, so an empty line still has one empty field
    // and "a," has two.
    EXPECT_EQ(parser.Load(c.line.c_str(), c.delimiters), static_cast<int32_t>(c.fields.size()));
    EXPECT_EQ(Fields(parser), c.fields);
  }
}

TEST(ParseStringTest, DelimiterSetAppliesToLaterLoads) {
  KFX_ParseString parser;
  parser.SetDelimiters("; ");
  EXPECT_EQ(parser.Load("a;b c,d"), 3);
  EXPECT_EQ(parser.FieldStr(2), std::string("c,d"));
  // Delimiters given to one Load do not replace the set.
  EXPECT_EQ(parser.Load("a;b,c", ","), 2);
  EXPECT_EQ(parser.Load("a;b,c"), 2);
  EXPECT_EQ(parser.FieldStr(1), std::string("b,c"));

  parser.SetDelimiters("");
  EXPECT_EQ(parser.Load("a,b;c"), 1);
  // The limit of 20 counts characters, not different ones; the death test below shows that 21 end
  // the program.
  parser.SetDelimiters(std::string(20, ':').c_str());  // the longest set allowed
  EXPECT_EQ(parser.Load("a:b"), 2);
}

TEST(ParseStringTest, LoadLimitsFieldsAndLineLength) {
  KFX_ParseString parser;
  // 250 commas: the 200th field holds the rest of the line.
  EXPECT_EQ(parser.Load(std::string(250, ',').c_str()), 200);
  // The 250 commas could make 251 fields. The first 199 of them separate fields 0 to 198 from the
  // rest, which leaves 51 commas unsplit in field 199.
  EXPECT_EQ(parser.FieldStr(198), std::string());
  EXPECT_EQ(parser.FieldStr(199), std::string(51, ','));

  EXPECT_EQ(parser.Load(std::string(199, ',').c_str()), 200);
  EXPECT_EQ(parser.FieldStr(199), std::string());

  // Lines are cut to 1023 characters before splitting.
  std::string line = std::string(1023, 'x') + ",tail";
  // The comma is character 1024 and is cut off with the tail. In the next line it is character
  // 1023 and stays, so it opens a second field that is empty.
  EXPECT_EQ(parser.Load(line.c_str()), 1);
  EXPECT_EQ(parser.FieldStr(0), std::string(1023, 'x'));
  line = std::string(1022, 'x') + ",tail";
  EXPECT_EQ(parser.Load(line.c_str()), 2);
  EXPECT_EQ(parser.FieldStr(1), std::string());
}

TEST(ParseStringTest, LoadReplacesTheLineAndLeavesTheCallersTextAlone) {
  KFX_ParseString parser;
  char line[] = "a,b,c";
  EXPECT_EQ(parser.Load(line), 3);
  EXPECT_STREQ(line, "a,b,c");
  EXPECT_EQ(parser.Load("x"), 1);
  EXPECT_EQ(Fields(parser), std::vector<std::string>{"x"});
}

TEST(ParseStringTest, FieldTextOperations) {
  CapturedReports captured;
  KFX_ParseString parser;
  char buffer[8];

  // Filling with 'z' shows which bytes a copy touches: with a size of 4 it writes "abc" and the
  // terminator, and buffer[4] is still 'z'.
  std::memset(buffer, 'z', sizeof buffer);
  parser.CopyField(0, buffer, sizeof buffer);  // not loaded yet
  EXPECT_STREQ(buffer, "");

  parser.Load("abcdef,,g");
  std::memset(buffer, 'z', sizeof buffer);
  parser.CopyField(0, buffer, 4);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'z');
  parser.CopyField(0, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "abcdef");
  parser.CopyField(2, buffer, 1);
  EXPECT_STREQ(buffer, "");
  // An index outside the line gives an empty string here, whereas FieldStr ends the program for
  // it.
  parser.CopyField(3, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  parser.CopyField(-1, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");

  EXPECT_EQ(parser.FieldChar(0), 'a');
  EXPECT_EQ(parser.FieldChar(1), '\0');
  EXPECT_FALSE(parser.IsFieldNull(0));
  EXPECT_TRUE(parser.IsFieldNull(1));
  EXPECT_FALSE(parser.IsFieldNull(2));
  EXPECT_TRUE(captured.reports.empty());
}

enum class NumOp { Int, Long, Hex };

// One numeric read; `minimum` and `maximum` matter only when `rangeCheck` is true. Both limits
// belong to the range: 10 passes in 0 to 10, while 12 gives the default.
struct IntCase {
  const char* field;
  NumOp op;
  bool rangeCheck;
  int32_t minimum, maximum;
  int32_t expected;
};

int32_t ReadInt(KFX_ParseString& parser, int32_t index, const IntCase& c, int32_t defaultValue) {
  switch (c.op) {
    case NumOp::Int: return parser.FieldInt(index, c.rangeCheck, c.minimum, c.maximum, defaultValue);
    case NumOp::Long: return parser.FieldLong(index, c.rangeCheck, c.minimum, c.maximum, defaultValue);
    case NumOp::Hex: return parser.FieldHexInt(index, c.rangeCheck, c.minimum, c.maximum, defaultValue);
  }
  return 0;
}

TEST(ParseStringTest, IntegerFields) {
  // Not the result of any conversion in the table, so it shows up only where the range check
  // refuses the number.
  constexpr int32_t kDefault = -77;
  // Blanks inside a number are removed first, so "1 2" is 12, and byte A0 counts as a blank; its
  // literal is split because the hex escape would otherwise take in the zeros. Hex reading stops
  // at the first character that is no hex digit, so "0x1F" is 0, and keeps the low 32 bits, so
  // 123456789 becomes 0x23456789 and FFFFFFFF becomes -1.
  const IntCase cases[] = {
      {" 12 ", NumOp::Int, false, 0, 0, 12},
      {"1 2", NumOp::Int, false, 0, 0, 12},
      {"1\xA0" "000", NumOp::Int, false, 0, 0, 1000},
      {"x", NumOp::Int, false, 0, 0, 0},
      {"12abc", NumOp::Int, false, 0, 0, 12},
      {"-5", NumOp::Int, false, 0, 0, -5},
      {"", NumOp::Int, false, 0, 0, 0},
      {"12", NumOp::Int, true, 0, 10, kDefault},
      {"-1", NumOp::Int, true, 0, 10, kDefault},
      {"10", NumOp::Int, true, 0, 10, 10},
      {"0", NumOp::Int, true, 0, 10, 0},
      {"99999999999", NumOp::Int, false, 0, 0, INT_MAX},
      {"-2147483648", NumOp::Long, false, 0, 0, INT_MIN},
      {" 7 0 ", NumOp::Long, true, 70, 70, 70},
      {"71", NumOp::Long, true, 0, 70, kDefault},
      {"ff", NumOp::Hex, false, 0, 0, 255},
      {"FF", NumOp::Hex, false, 0, 0, 255},
      {"1F", NumOp::Hex, false, 0, 0, 31},
      {"1G", NumOp::Hex, false, 0, 0, 1},
      {"0x1F", NumOp::Hex, false, 0, 0, 0},
      {"a b", NumOp::Hex, false, 0, 0, 0xAB},
      {"-1", NumOp::Hex, false, 0, 0, 0},
      {"FFFFFFFF", NumOp::Hex, false, 0, 0, -1},
      {"123456789", NumOp::Hex, false, 0, 0, 0x23456789},
      {"100", NumOp::Hex, true, 0, 255, kDefault},
      {"ff", NumOp::Hex, true, 0, 255, 255},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.field);
    KFX_ParseString parser;
    // The prefix puts the tested text at index 1. An empty text is then a field that exists and
    // reads as 0, not as the default.
    std::string line = std::string("key,") + c.field;
    parser.Load(line.c_str());
    EXPECT_EQ(ReadInt(parser, 1, c, kDefault), c.expected);
  }
}

struct RealCase {
  const char* field;
  bool rangeCheck;
  double minimum, maximum;
  double expected;
};

TEST(ParseStringTest, RealFields) {
  constexpr double kDefault = -7.5;
  const RealCase cases[] = {
      {"3.25", false, 0, 0, 3.25},
      {" 1 000.5 ", false, 0, 0, 1000.5},
      {"-0.125", false, 0, 0, -0.125},
      {"2.5e3", false, 0, 0, 2500.0},
      {"abc", false, 0, 0, 0.0},
      {"1.5abc", false, 0, 0, 1.5},
      {"", false, 0, 0, 0.0},
      {"10.5", true, 0, 10, kDefault},
      {"-0.5", true, 0, 10, kDefault},
      {"10", true, 0, 10, 10.0},
      {"0", true, 0, 10, 0.0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.field);
    KFX_ParseString parser;
    std::string line = std::string("key,") + c.field;
    parser.Load(line.c_str());
    EXPECT_DOUBLE_EQ(parser.FieldDouble(1, c.rangeCheck, c.minimum, c.maximum, kDefault), c.expected);
    EXPECT_FLOAT_EQ(parser.FieldFloat(1, c.rangeCheck, static_cast<float>(c.minimum), static_cast<float>(c.maximum),
                                      static_cast<float>(kDefault)),
                    static_cast<float>(c.expected));
  }
}

TEST(ParseStringTest, MissingNumericFieldGivesTheDefaultWithoutReport) {
  CapturedReports captured;
  KFX_ParseString parser;
  // Load must come first, since a numeric read on a parser without a line ends the program. The
  // indexes lie just past this line, at and past the end of the 200 possible fields, and below
  // zero.
  parser.Load("1,2,3");
  for (int32_t index : {3, 5, 199, 200, -1, INT_MIN}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(parser.FieldInt(index, false, 0, 0, 41), 41);
    EXPECT_EQ(parser.FieldLong(index, false, 0, 0, 42), 42);
    EXPECT_EQ(parser.FieldHexInt(index, false, 0, 0, 43), 43);
    EXPECT_FLOAT_EQ(parser.FieldFloat(index, false, 0, 0, 4.5f), 4.5f);
    EXPECT_DOUBLE_EQ(parser.FieldDouble(index, false, 0, 0, 5.5), 5.5);
  }
  EXPECT_TRUE(captured.reports.empty());
}

TEST(ParseStringTest, NumericReadRemovesBlanksFromTheField) {
  KFX_ParseString parser;
  parser.Load(" 1 000 , 2 ");
  EXPECT_EQ(parser.FieldStr(0), std::string(" 1 000 "));
  // A numeric read changes the stored field: its blanks are gone for later text reads. Whoever
  // needs the original text has to take it first.
  EXPECT_EQ(parser.FieldInt(0), 1000);
  EXPECT_EQ(parser.FieldStr(0), std::string("1000"));
  EXPECT_EQ(parser.FieldStr(1), std::string(" 2 "));  // other fields untouched
  EXPECT_EQ(parser.FieldInt(0), 1000);
}

TEST(ParseStringTest, FieldCodeLooksTheFieldUp) {
  static const KFX_StringCodeEntry kTable[] = {{"Page", 5}, {"Area", 2}, {"Section", 1}, {nullptr, 0}};
  CapturedReports captured;
  KFX_ParseString parser;
  parser.Load(" section ,AREA,Sect,,Pages");
  EXPECT_EQ(parser.FieldCode(0, kTable), 1);
  EXPECT_EQ(parser.FieldStr(0), std::string("section"));
  EXPECT_EQ(parser.FieldCode(1, kTable), 2);
  // "Sect" is no full entry and gives 5, the code of the first entry, without a report. An empty
  // field is treated differently below: 0 and one report.
  EXPECT_EQ(parser.FieldCode(2, kTable), 5);
  EXPECT_EQ(parser.FieldCode(4, kTable), 5);
  EXPECT_TRUE(captured.reports.empty());

  EXPECT_EQ(parser.FieldCode(3, kTable), 0);  // empty field
  ASSERT_EQ(captured.reports.size(), 1u);
  EXPECT_EQ(captured.reports[0].severity, NonCritical);
  EXPECT_EQ(captured.reports[0].description, "GetCode");
}

TEST(ParseStringTest, StrMatchComparesTheBeginningExactly) {
  struct Case {
    const char* text;
    const char* beginning;
    bool match;
  };
  const Case cases[] = {
      {"ABC", "AB", true}, {"AB", "AB", true}, {"A", "AB", false},
      {"ab", "AB", false}, {"x", "", true},    {"", "x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + "/" + c.beginning);
    EXPECT_EQ(KFX_ParseString::StrMatch(c.text, c.beginning), c.match);
    KFX_ParseString parser;
    parser.Load((std::string("k,") + c.text).c_str());
    EXPECT_EQ(parser.FieldMatch(1, c.beginning), c.match);
  }
}

// Builds a match table in storage of exactly its size, so that reading past
// it is caught by the address sanitizer.
std::unique_ptr<char[]> MatchTable(int rows, int width, const std::vector<std::string>& texts) {
  auto table = std::make_unique<char[]>(static_cast<std::size_t>(rows * width));
  std::memset(table.get(), 0, static_cast<std::size_t>(rows * width));
  // Row 0 is the header: its first byte is the number of rows including itself, its second the
  // width of a row. Text i goes to row i + 1; the zeros filled in above end each text that is
  // shorter than the width.
  table[0] = static_cast<char>(rows);
  table[1] = static_cast<char>(width);
  for (std::size_t i = 0; i < texts.size(); ++i)
    std::memcpy(table.get() + (i + 1) * width, texts[i].data(), std::min<std::size_t>(texts[i].size(), width));
  return table;
}

TEST(ParseStringTest, FindStrMatchReturnsTheFirstMatchingRow) {
  // Row 3 fills its whole width and so never matches.
  auto table = MatchTable(5, 4, {"ABC", "AB", "XYZW", "B"});
  // "ABCD" begins with both "ABC" and "AB" and gives the earlier row, 1; "ABX" fails row 1 and
  // gives 2. "XYZW" has no room for a terminator in a width of 4, so even the same text gives 0,
  // the result for no match.
  const struct {
    const char* text;
    int32_t row;
  } cases[] = {
      {"ABC", 1}, {"ABCD", 1}, {"AB", 2}, {"ABX", 2}, {"A", 0},
      {"XYZW", 0}, {"XYZWV", 0}, {"B", 4}, {"b", 0}, {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KFX_ParseString::FindStrMatch(c.text, table.get()), c.row);
    KFX_ParseString parser;
    parser.Load((std::string("k,") + c.text).c_str());
    EXPECT_EQ(parser.FieldFindMatch(1, table.get()), c.row);
  }

  auto anything = MatchTable(3, 4, {"Q", ""});
  // An empty row matches any text, even an empty one, so rows after it could never be reached.
  EXPECT_EQ(KFX_ParseString::FindStrMatch("ZZZ", anything.get()), 2);
  EXPECT_EQ(KFX_ParseString::FindStrMatch("", anything.get()), 2);
}

TEST(ParseStringTest, FindStrMatchWithDegenerateHeaders) {
  // One row means the header alone, so there is nothing to compare. These arrays hold just the two
  // header bytes, so any attempt to read a row would go past them.
  char headerOnly[2] = {1, 2};
  EXPECT_EQ(KFX_ParseString::FindStrMatch("A", headerOnly), 0);
  char noRows[2] = {-3, 4};
  EXPECT_EQ(KFX_ParseString::FindStrMatch("A", noRows), 0);
  char zeroWidth[2] = {5, 0};
  EXPECT_EQ(KFX_ParseString::FindStrMatch("A", zeroWidth), 0);
  char negativeWidth[2] = {5, -2};
  EXPECT_EQ(KFX_ParseString::FindStrMatch("A", negativeWidth), 0);
}

struct MisuseCase {
  const char* operation;
  std::function<void()> run;
};

TEST(ParseStringDeathTest, MisuseEndsTheProgramNamingTheOperation) {
  // Wraps an operation so that the parser is made only when the case runs, in the child process.
  // `f` is captured by value because the argument is gone by then.
  auto fresh = [](const std::function<void(KFX_ParseString&)>& f) {
    return [f] {
      KFX_ParseString parser;
      f(parser);
    };
  };
  auto loaded = [](const std::function<void(KFX_ParseString&)>& f) {
    return [f] {
      KFX_ParseString parser;
      parser.Load("a,b,c");
      f(parser);
    };
  };
  static const KFX_StringCodeEntry kTable[] = {{"A", 1}, {nullptr, 0}};
  const char table[] = {2, 2, 'A', 0};
  // The name is the operation that reports the misuse, not always the one called: FieldCode on a
  // missing field is reported as FieldStr, and FieldFindMatch with a null table as FindStrMatch.
  const std::vector<MisuseCase> cases = {
      {"Load", fresh([](KFX_ParseString& p) { p.Load(nullptr); })},
      {"SetDelimiters", fresh([](KFX_ParseString& p) { p.SetDelimiters(nullptr); })},
      {"SetDelimiters", fresh([](KFX_ParseString& p) { p.SetDelimiters(std::string(21, ';').c_str()); })},
      {"FieldStr", fresh([](KFX_ParseString& p) { p.FieldStr(0); })},
      {"FieldStr", loaded([](KFX_ParseString& p) { p.FieldStr(3); })},
      {"FieldStr", loaded([](KFX_ParseString& p) { p.FieldStr(-1); })},
      {"FieldStr", loaded([](KFX_ParseString& p) { p.FieldCode(3, kTable); })},
      {"FieldChar", fresh([](KFX_ParseString& p) { p.FieldChar(0); })},
      {"FieldChar", loaded([](KFX_ParseString& p) { p.FieldChar(3); })},
      {"CopyField", loaded([](KFX_ParseString& p) { p.CopyField(0, nullptr, 4); })},
      {"IsFieldNull", fresh([](KFX_ParseString& p) { p.IsFieldNull(0); })},
      {"IsFieldNull", loaded([](KFX_ParseString& p) { p.IsFieldNull(3); })},
      {"FieldInt", fresh([](KFX_ParseString& p) { p.FieldInt(0); })},
      {"FieldLong", fresh([](KFX_ParseString& p) { p.FieldLong(0); })},
      {"FieldHexInt", fresh([](KFX_ParseString& p) { p.FieldHexInt(0); })},
      {"FieldFloat", fresh([](KFX_ParseString& p) { p.FieldFloat(0); })},
      {"FieldDouble", fresh([](KFX_ParseString& p) { p.FieldDouble(0); })},
      {"FieldMatch", fresh([](KFX_ParseString& p) { p.FieldMatch(0, "a"); })},
      {"FieldMatch", loaded([](KFX_ParseString& p) { p.FieldMatch(3, "a"); })},
      {"FieldMatch", loaded([](KFX_ParseString& p) { p.FieldMatch(0, nullptr); })},
      {"FieldFindMatch", fresh([&](KFX_ParseString& p) { p.FieldFindMatch(0, table); })},
      {"FieldFindMatch", loaded([&](KFX_ParseString& p) { p.FieldFindMatch(3, table); })},
      {"FindStrMatch", loaded([](KFX_ParseString& p) { p.FieldFindMatch(0, nullptr); })},
      {"FindStrMatch", [] { KFX_ParseString::FindStrMatch(nullptr, "\2\2A"); }},
      {"StrMatch", [] { KFX_ParseString::StrMatch(nullptr, "a"); }},
      {"StrMatch", [] { KFX_ParseString::StrMatch("a", nullptr); }},
  };
  for (const MisuseCase& c : cases) {
    SCOPED_TRACE(c.operation);
    // A regular expression matched against the child's error output. The line number may be any,
    // but the line break after the operation keeps a name from matching the start of a longer one.
    std::string expected = std::string("Critical Error: Invalid Input\r\n--Module: KFX_ParseString\r\n--Line: [0-9]+\r\n--"
                                       "Description: ") +
                           c.operation + "\r\n";
    EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(255), expected);
  }
}

}  // namespace
