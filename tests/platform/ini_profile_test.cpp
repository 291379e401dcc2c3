// The profile read without the toolkit must never read a value other than
// the one the desktop program's settings store reads: either it holds the
// same value, or it holds none and the run goes to the desktop program.

#include "platform/posix/ini_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QSettings>
#include <filesystem>
#include <ostream>
#include <optional>

#include "platform/program_paths.h"
#include "platform/qt/qt_user_profile.h"
#include "tests/support/test_support.h"

namespace {

// One profile text and the entry looked up in it. An empty string in held means the entry is held
// with an empty value, which differs from no value at all.
struct TextCase {
  const char* name;
  const char* text;
  const char* section;
  const char* entry;
  std::optional<std::string> held;  // nothing: not held
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class IniProfileText : public ::testing::TestWithParam<TextCase> {};

TEST_P(IniProfileText, HoldsOnlyWhatIsReadForCertain) {
  const TextCase& c = GetParam();
  KFX_IniProfile profile = KFX_IniProfile::FromText(c.text);
  EXPECT_EQ(profile.Holds(c.section, c.entry), c.held.has_value());
  // The marker default tells an entry that is not held from one held as empty, and ties GetString
  // to the answer of Holds.
  EXPECT_EQ(profile.GetString(c.section, c.entry, "<default>"), c.held.value_or("<default>"));
}

// Held are plain values, percent-encoded section names, and a backslash key under General, which
// names the section before the backslash. Refused are values that need decoding or trimming, such
// as quotes, escapes, list commas, a leading @, an end blank or non-ASCII bytes, and entries given
// twice, even under two spellings. A line that cannot be understood makes the entry refused even
// when it stands elsewhere: "nonsense" after a good Default is enough.
const TextCase kTextCases[] = {
    {"Plain", "[Layout]\nDefault=/home/u/My Layouts/a.flyx\n", "Layout", "Default", "/home/u/My Layouts/a.flyx"},
    {"CarriageReturns", "[Layout]\r\nDefault=/a.flyx\r\n[Units]\r\nDefault=2\r\n", "Units", "Default", "2"},
    {"Empty", "[Layout]\nDefault=\n", "Layout", "Default", ""},
    {"OtherSection", "[Units]\nDefault=1\n", "Layout", "Default", std::nullopt},
    {"EncodedSectionName", "[Recent%20File%20List]\nFile1=/a.fdat\n", "Recent File List", "File1", "/a.fdat"},
    {"EncodedSectionBesideWanted", "[Recent%20File%20List]\nFile1=\n[Layout]\nDefault=/a.flyx\n", "Layout",
     "Default", "/a.flyx"},
    {"BackslashKeyInGeneral", "[General]\nLayout\\Default=/b.flyx\n", "Layout", "Default", "/b.flyx"},
    {"PercentEncodedLetter", "[%4Cayout]\nDefault=/c.flyx\n", "Layout", "Default", "/c.flyx"},
    {"Quoted", "[Layout]\nDefault=\"/a,b.flyx\"\n", "Layout", "Default", std::nullopt},
    {"Escaped", "[Layout]\nDefault=/a\\tb.flyx\n", "Layout", "Default", std::nullopt},
    {"ListComma", "[Layout]\nDefault=/a,b.flyx\n", "Layout", "Default", std::nullopt},
    {"Variant", "[Layout]\nDefault=@Invalid()\n", "Layout", "Default", std::nullopt},
    {"BlankAtEnd", "[Layout]\nDefault=/a.flyx \n", "Layout", "Default", std::nullopt},
    {"NotAscii", "[Layout]\nDefault=/Espa\xc3\xb1ol.flyx\n", "Layout", "Default", std::nullopt},
    {"Twice", "[Layout]\nDefault=/a.flyx\n[Layout]\nDefault=/b.flyx\n", "Layout", "Default", std::nullopt},
    {"TwiceByAnotherName", "[Layout]\nDefault=/a.flyx\n[General]\nLayout\\Default=/b.flyx\n", "Layout", "Default",
     std::nullopt},
    {"Comment", "; a note\n[Layout]\nDefault=/a.flyx\n", "Layout", "Default", "/a.flyx"},
    {"LineWithoutEntry", "[Layout]\nDefault=/a.flyx\nnonsense\n", "Layout", "Default", std::nullopt},
    {"ValueGoesOnNextLine", "[Layout]\nOther=x\\\nDefault=/a.flyx\n", "Layout", "Default", std::nullopt},
    {"BrokenEncoding", "[Lay%zzout]\nDefault=/a.flyx\n[Layout]\nDefault=/b.flyx\n", "Layout", "Default",
     std::nullopt},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Profile, IniProfileText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(IniProfileText, IntegersAndChanges) {
  // The Bad section has a number with a trailing letter, one with a plus sign and one too large
  // for a 32-bit int. Each must yield the caller's default, 7, and not a partly read 2.
  KFX_IniProfile profile = KFX_IniProfile::FromText("[Units]\nDefault=2\n[Bad]\nA=2x\nB=+2\nC=99999999999\n");
  EXPECT_TRUE(profile.HoldsInt("Units", "Default"));
  EXPECT_EQ(profile.GetInt("Units", "Default", 7), 2);
  for (const char* entry : {"A", "B", "C"}) {
    EXPECT_FALSE(profile.HoldsInt("Bad", entry)) << entry;
    EXPECT_EQ(profile.GetInt("Bad", entry, 7), 7) << entry;
  }
  // Setting what the file holds changes nothing; anything else does.
  profile.SetInt("Units", "Default", 2);
  EXPECT_FALSE(profile.Changed());
  profile.SetString("Layout", "Default", "/a.flyx");
  EXPECT_TRUE(profile.Changed());
  EXPECT_EQ(profile.GetString("Layout", "Default", ""), "/a.flyx");
}

// Values written by the settings store itself, read both ways.
TEST(IniProfileStore, ReadsWhatTheStoreReadsOrNothing) {
  fdattest::TempDir dir;
  // Set before any settings object exists, so that the store writes below the temporary directory
  // and not into the user's own settings.
  ASSERT_EQ(::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1), 0);
  int argc = 1;
  char name[] = "test_profile";
  char* argv[] = {name, nullptr};
  // Qt keeps references to argc and argv, so both must outlive the application object.
  QCoreApplication application(argc, argv);
  const std::string values[] = {
      "/usr/lib/fdatviewer/DefaultLayout.flyx",
      "/home/u/My Layouts/field 7.flyx",
      "",
      "/a,b.flyx",
      "/a;b.flyx",
      "/a=b.flyx",
      "/a\"b\".flyx",
      "/a\\b.flyx",
      "@/a.flyx",
      " /a.flyx",
      "/a.flyx ",
      "/Espa\xc3\xb1ol/a.flyx",
      "/a#b.flyx",
      "/100%.flyx",
  };
  KFX_QtUserProfile store;
  int held = 0;
  for (const std::string& value : values) {
    // The same value goes into a section with a plain name and into one whose name contains
    // blanks, which the settings file has to encode.
    store.SetString("Layout", "Default", value);
    store.SetInt("Units", "Default", 2);
    store.SetString("Recent File List", "File1", value);
    // Pending settings are flushed to disk here, because the profile constructed next reads the
    // file and not the store's memory.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Talvo", "FdatViewer").sync();
    KFX_IniProfile profile;
    for (const char* section : {"Layout", "Recent File List"}) {
      // Holding neither entry is allowed, since such values are left to the desktop program. Only
      // a value that is held must equal the store's.
      if (!profile.Holds(section, "Default") && !profile.Holds(section, "File1")) continue;
      const char* entry = profile.Holds(section, "Default") ? "Default" : "File1";
      EXPECT_EQ(profile.GetString(section, entry, "<none>"), store.GetString(section, entry, "<none>"))
          << "value [" << value << "] in " << section;
      // Counts the comparisons really made. The minimum of 6, three values in two sections, keeps
      // a profile that holds nothing from passing.
      ++held;
    }
    // An awkward value in another section, such as "/a,b.flyx", must not cost the profile this
    // plain integer.
    EXPECT_TRUE(profile.HoldsInt("Units", "Default")) << value;
    EXPECT_EQ(profile.GetInt("Units", "Default", 0), 2);
  }
  // The values a profile holds in practice, paths with blanks among them,
  // are read without the store.
  EXPECT_GE(held, 2 * 3);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ProgramPath, TheDesktopProgramRunsForTheProgramBesideIt) {
  // The "-desktop" ending is dropped from the file name only, so the folder /opt/x-desktop stays.
  // A file named just "-desktop" is kept, as nothing would be left of its name.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/lib/fdatviewer/FdatViewer", "/usr/lib/fdatviewer/FdatViewer"},
      {"/usr/lib/fdatviewer/FdatViewer-desktop", "/usr/lib/fdatviewer/FdatViewer"},
      {"/opt/x-desktop/Viewer2-desktop", "/opt/x-desktop/Viewer2"},
      {"/opt/x-desktop/Viewer2", "/opt/x-desktop/Viewer2"},
      {"/opt/-desktop", "/opt/-desktop"},
      {"FdatViewer-desktop", "FdatViewer"},
  };
  for (const auto& [executable, program] : cases) EXPECT_EQ(KFX_ProgramPathFor(executable), program) << executable;
  // Going to the desktop program's path and back must give the starting path.
  EXPECT_EQ(KFX_ProgramPathFor(KFX_DesktopProgramPathFor("/usr/lib/fdatviewer/FdatViewer")),
            "/usr/lib/fdatviewer/FdatViewer");
}

}  // namespace
