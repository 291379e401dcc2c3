/*
 * Feeds short texts to the character helpers and compares the resulting buffers, then checks a
 * number reader that clamps its result and reports each clamp.
 */
#include "core/general_string.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

using InPlace = void (*)(char*);

TEST(GeneralStringTest, InPlaceHelpers) {
  struct Case {
    InPlace op;
    const char* name;
    std::string input;
    std::string expected;
  } cases[] = {
      {KFX_RemoveBlanks, "RemoveBlanks", " 1 0\t0\x01\xB0", "100"},  // bytes from 128 count as blanks
      {KFX_TrimLeft, "TrimLeft", " \t a b ", "a b "},
      {KFX_TrimRight, "TrimRight", " a b \r\n", " a b"},
      {KFX_TrimRight, "TrimRight", "   ", ""},
      {KFX_CutAtLastDot, "CutAtLastDot", "layout.v2.flyx", "layout.v2"},
      {KFX_CutAtLastDot, "CutAtLastDot", ".hidden", ".hidden"},
      {KFX_CutAtLastDot, "CutAtLastDot", "none", "none"},
  };
  for (const auto& c : cases) {
    // The helpers change the text where it stands, so each case works on a copy. The string keeps
    // its old size afterwards; going through c_str() below cuts it at the new terminator.
    std::string buf = c.input;
    c.op(buf.data());
    EXPECT_EQ(std::string(buf.c_str()), c.expected) << c.name << "(" << c.input << ")";
  }
}

TEST(GeneralStringTest, SafeCopyAlwaysTerminates) {
  char buf[4] = {'x', 'x', 'x', 'x'};
  KFX_SafeCopy("abcdef", buf, sizeof buf);
  EXPECT_STREQ(buf, "abc");
  KFX_SafeCopy(nullptr, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
}

TEST(GeneralStringTest, MakePrintableShowsControlCharacters) {
  char out[64];
  KFX_MakePrintable(out, "A\r\n\a\x01\xB0", sizeof out);
  EXPECT_STREQ(out, "A<CR><LF><BELL>[01][B0]");
  // Copying stops before a character once fewer than 10 characters of room remain.
  char small[14];
  // Of 14 characters, 10 are still free before 'e', so it is copied; before 'f' only 9 are, and
  // copying stops.
  KFX_MakePrintable(small, "abcdefghij", sizeof small);
  EXPECT_STREQ(small, "abcde");
}

TEST(GeneralStringTest, ZString2FloatClampsAndReports) {
  fdattest::CapturedReports captured;
  EXPECT_FLOAT_EQ(KFX_ZString2Float("12.5", 0.0f, 10.0f), 10.0f);
  EXPECT_FLOAT_EQ(KFX_ZString2Float("-3", 0.0f, 10.0f), 0.0f);
  EXPECT_FLOAT_EQ(KFX_ZString2Float("2.25", 0.0f, 10.0f), 2.25f);
  // The results 10 and 0 are the limits, and each comes with a report, in the order of the calls;
  // 2.25 is in range and adds none.
  ASSERT_EQ(captured.reports.size(), 2u);
  EXPECT_EQ(captured.reports[0].severity, Informative);
  EXPECT_EQ(captured.reports[0].name, "Range Input");
  EXPECT_EQ(captured.reports[0].description, "ZString2Float Max value limit exceded");
  EXPECT_EQ(captured.reports[1].description, "ZString2Float Min value limit exceded");
}

}  // namespace
