/*
 * Checks the two-way lookup between texts and integer codes in a table that ends with a null text.
 * A lookup object holds the current table, the case flag and the result of the last lookup;
 * overloads that take a table replace the first and keep the second. A miss gives the caller's
 * default or else the first entry, so only Found tells a miss from a hit. Bad text or a missing
 * table in GetCode is reported and survived, while a missing table elsewhere ends the program.
 */
#include "core/string_code.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using fdattest::CapturedReports;

// The codes are not in the order of the entries, so a lookup that returned the position would
// fail. The null text marks the end; its code 0 is not an entry.
const KFX_StringCodeEntry kLayoutTable[] = {
    {"Page", 0}, {"Area", 2}, {"Section", 1}, {nullptr, 0}};
// First code non-zero, so "first entry's code" and "0" can be told apart;
// code 4 appears twice.
const KFX_StringCodeEntry kStyleTable[] = {
    {"Normal", 7}, {"Bold", 4}, {"Heavy", 4}, {"Italic", 9}, {nullptr, 0}};
// Only the end mark, so there is no first entry to fall back on.
const KFX_StringCodeEntry kEmptyTable[] = {{nullptr, 0}};

struct CodeCase {
  const char* text;
  const KFX_StringCodeEntry* table;
  bool caseSensitive;
  int32_t code;
  bool found;
  const char* textAfter;  // the caller's text after the lookup
};

TEST(StringCodeTest, GetCodeMatchesWholeTextWithoutBlanks) {
  // Blanks, tabs and bytes above 0x7F are removed from the caller's own text, also when nothing
  // matches. The whole remaining text has to match, so "Bol" and "Boldface" both miss "Bold". A
  // miss gives the first entry's code, 7 in the style table, and an empty table gives 0.
  const CodeCase cases[] = {
      {" section ", kLayoutTable, false, 1, true, "section"},
      {"AREA", kLayoutTable, false, 2, true, "AREA"},
      {"Se ct\tion", kLayoutTable, false, 1, true, "Section"},
      {"Sec\xA0tion\x85", kLayoutTable, false, 1, true, "Section"},
      {"Sect", kLayoutTable, false, 0, false, "Sect"},
      {"Pages", kLayoutTable, false, 0, false, "Pages"},
      {"section", kLayoutTable, true, 0, false, "section"},
      {"Section", kLayoutTable, true, 1, true, "Section"},
      {"bold", kStyleTable, false, 4, true, "bold"},
      {"Heavy", kStyleTable, false, 4, true, "Heavy"},
      {"Bol", kStyleTable, false, 7, false, "Bol"},
      {"Boldface", kStyleTable, false, 7, false, "Boldface"},
      {"\xE9", kStyleTable, false, 7, false, ""},
      {"Page", kEmptyTable, false, 0, false, "Page"},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    CapturedReports captured;
    KFX_StringCode codes;
    codes.SetStringTablePtr(c.table, c.caseSensitive);
    // GetCode writes to its argument, so it gets a copy that can be changed and not the literal.
    std::string text = c.text;
    EXPECT_EQ(codes.GetCode(text.data()), c.code);
    EXPECT_EQ(codes.Found(), c.found);
    EXPECT_STREQ(text.c_str(), c.textAfter);
    // No row counts as bad input, not even "\xE9", which becomes empty once its byte is removed.
    // An empty text is reported only if it was empty when passed in.
    EXPECT_TRUE(captured.reports.empty());
  }
}

TEST(StringCodeTest, TextLongerThanTheCopyIsHandledSafely) {
  KFX_StringCode codes;
  codes.SetStringTablePtr(kLayoutTable, false);
  // The text matches no entry at this length, so the result is an ordinary miss with the first
  // entry's code.
  std::string text(5000, 'P');
  EXPECT_EQ(codes.GetCode(text.data()), 0);
  EXPECT_FALSE(codes.Found());
}

TEST(StringCodeTest, GetCodeWithoutTableOrTextReportsBadInput) {
  CapturedReports captured;
  KFX_StringCode noTable;
  char page[] = "Page";
  EXPECT_EQ(noTable.GetCode(page), 0);
  EXPECT_FALSE(noTable.Found());

  KFX_StringCode codes;
  codes.SetStringTablePtr(kStyleTable, false);
  char empty[] = "";
  // Bad input gives 0 even though the first code of this table is 7, so it does not take the
  // fallback of an ordinary miss.
  EXPECT_EQ(codes.GetCode(empty), 0);
  EXPECT_EQ(codes.GetCode(static_cast<char*>(nullptr)), 0);
  EXPECT_FALSE(codes.Found());

  // One report for each of the three calls: no table, empty text and null text.
  ASSERT_EQ(captured.reports.size(), 3u);
  for (const auto& r : captured.reports) {
    EXPECT_EQ(r.severity, NonCritical);
    EXPECT_EQ(r.name, "Bad Input");
    EXPECT_EQ(r.module, "Stringcd");
    EXPECT_EQ(r.description, "GetCode");
  }
}

TEST(StringCodeTest, FoundFlagFollowsTheLastLookup) {
  KFX_StringCode codes;
  codes.SetStringTablePtr(kLayoutTable, false);
  char area[] = "Area";
  char nope[] = "Nope";
  codes.GetCode(area);
  EXPECT_TRUE(codes.Found());
  codes.GetCode(nope);
  EXPECT_FALSE(codes.Found());
  // Both directions share one flag, so the result of GetCode has to be read before the next
  // GetString call.
  codes.GetString(2);
  EXPECT_TRUE(codes.Found());
  codes.GetString(42);
  EXPECT_FALSE(codes.Found());
}

TEST(StringCodeTest, GetCodeDefaults) {
  CapturedReports captured;
  KFX_StringCode codes;
  codes.SetStringTablePtr(kStyleTable, false);

  char italic[] = "italic";
  EXPECT_EQ(codes.GetCode(italic, -1), 9);
  EXPECT_TRUE(codes.Found());
  char missing[] = "Missing";
  // A numeric default is returned as it is and need not be a code of the table.
  EXPECT_EQ(codes.GetCode(missing, -1), -1);
  EXPECT_FALSE(codes.Found());

  // A default text is looked up like the text itself and left unchanged.
  const char* fallback = " he avy ";
  char missing2[] = "Missing";
  // The default loses its blanks and matches "Heavy", which gives 4. Found stays false because it
  // speaks of the text that was asked for and not of the default. As the default may be a
  // constant, it must not be changed in place.
  EXPECT_EQ(codes.GetCode(missing2, fallback), 4);
  EXPECT_FALSE(codes.Found());
  EXPECT_STREQ(fallback, " he avy ");
  char italic2[] = "Italic";
  EXPECT_EQ(codes.GetCode(italic2, "Bold"), 9);
  EXPECT_TRUE(codes.Found());
  EXPECT_TRUE(captured.reports.empty());

  char missing3[] = "Missing";
  // If the default text is missing too, the lookup falls back to the first entry's code, 7, and
  // reports it. A plain miss raises no report.
  EXPECT_EQ(codes.GetCode(missing3, "Unknown"), 7);
  EXPECT_FALSE(codes.Found());
  ASSERT_EQ(captured.reports.size(), 1u);
  EXPECT_EQ(captured.reports[0].severity, NonCritical);
  EXPECT_EQ(captured.reports[0].name, "Default item not found in table ");
  EXPECT_EQ(captured.reports[0].module, "Stringcd");
  EXPECT_EQ(captured.reports[0].description, "GetCode");
}

TEST(StringCodeTest, GetStringLooksUpCodes) {
  CapturedReports captured;
  KFX_StringCode codes;
  codes.SetStringTablePtr(kStyleTable, false);

  EXPECT_STREQ(codes.GetString(4), "Bold");  // the first entry with the code
  EXPECT_TRUE(codes.Found());
  // Without a default a missing code gives the first entry's text.
  EXPECT_STREQ(codes.GetString(42), "Normal");
  EXPECT_FALSE(codes.Found());

  EXPECT_STREQ(codes.GetString(9, "none"), "Italic");
  // The defaults of GetString work the other way round: a text is returned unchecked, while a code
  // is itself looked up, so 9 gives "Italic".
  EXPECT_STREQ(codes.GetString(42, "none"), "none");
  EXPECT_FALSE(codes.Found());
  EXPECT_STREQ(codes.GetString(42, 9), "Italic");
  EXPECT_FALSE(codes.Found());
  EXPECT_TRUE(captured.reports.empty());

  // Neither 42 nor 43 is in the table, so the first entry is used and the failed default is
  // reported.
  EXPECT_STREQ(codes.GetString(42, 43), "Normal");
  ASSERT_EQ(captured.reports.size(), 1u);
  EXPECT_EQ(captured.reports[0].severity, NonCritical);
  EXPECT_EQ(captured.reports[0].name, "Default item not found in table ");
  EXPECT_EQ(captured.reports[0].module, "Stringcd");
  EXPECT_EQ(captured.reports[0].description, "GetString");

  KFX_StringCode empty;
  empty.SetStringTablePtr(kEmptyTable, false);
  // The result is an empty string and not null, so callers can use it as text without a check.
  EXPECT_STREQ(empty.GetString(0), "");
  EXPECT_FALSE(empty.Found());
}

TEST(StringCodeTest, OverloadsWithATableSetItAndKeepTheCaseFlag) {
  CapturedReports captured;
  KFX_StringCode codes;
  codes.SetStringTablePtr(kLayoutTable, true);

  char bold[] = "bold";
  // The table changes but the case flag set above stays, so "bold" misses "Bold" and gives the
  // first code, 7.
  EXPECT_EQ(codes.GetCode(bold, kStyleTable), 7);  // still case-sensitive
  EXPECT_FALSE(codes.Found());
  EXPECT_EQ(codes.Table(), kStyleTable);
  EXPECT_TRUE(codes.IsCaseSensitive());

  char area[] = "Area";
  EXPECT_EQ(codes.GetCode(area, kLayoutTable, -1), 2);
  char bold2[] = "Bold";
  EXPECT_EQ(codes.GetCode(bold2, kStyleTable, "Italic"), 4);
  EXPECT_STREQ(codes.GetString(1, kLayoutTable), "Section");
  EXPECT_STREQ(codes.GetString(5, kLayoutTable, "none"), "none");
  EXPECT_STREQ(codes.GetString(5, kLayoutTable, 2), "Area");
  // The count without an argument uses the table of the last call that passed one, here the layout
  // table with three entries.
  EXPECT_EQ(codes.GetItemCount(), 3);
  EXPECT_TRUE(captured.reports.empty());
}

TEST(StringCodeTest, GetItemCountCountsEntriesBeforeTheEnd) {
  EXPECT_EQ(KFX_StringCode::GetItemCount(kLayoutTable), 3);
  // Entries are counted and not distinct codes, so the two entries with code 4 both count.
  EXPECT_EQ(KFX_StringCode::GetItemCount(kStyleTable), 4);
  EXPECT_EQ(KFX_StringCode::GetItemCount(kEmptyTable), 0);
}

TEST(StringCodeDeathTest, MissingTableEndsTheProgram) {
  // The typed variable selects the overload that takes a table; a bare nullptr in the GetCode call
  // below would fit the default text just as well.
  const KFX_StringCodeEntry* none = nullptr;
  EXPECT_EXIT(KFX_StringCode().SetStringTablePtr(none, false), ::testing::ExitedWithCode(255),
              "Critical Error: Invalid Input.*Module: Stringcd.*Description: SetStringTablePtr\r\n");
  EXPECT_EXIT(KFX_StringCode::GetItemCount(none), ::testing::ExitedWithCode(255),
              "Critical Error: Invalid Input.*Description: GetItemCount\r\n");
  EXPECT_EXIT(KFX_StringCode().GetItemCount(), ::testing::ExitedWithCode(255),
              "Critical Error: Invalid Input.*Description: GetItemCount\r\n");
  // GetString without a table has an empty description.
  EXPECT_EXIT(KFX_StringCode().GetString(1), ::testing::ExitedWithCode(255),
              "Critical Error: Invalid Input.*Module: Stringcd.*Description: \r\n");
  char text[] = "Page";
  // The table is set before the text is looked up, so a null table passed here is fatal in
  // SetStringTablePtr. A table that was never set gives only the NonCritical report of GetCode.
  EXPECT_EXIT(KFX_StringCode().GetCode(text, none), ::testing::ExitedWithCode(255),
              "Description: SetStringTablePtr\r\n");
}

}  // namespace
