// The per-user profile both programs read through the settings store: what
// a run keeps in memory never reaches the file, values read back as written,
// and a profile that is not a regular file is neither read nor written.

#include "platform/qt/qt_user_profile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QSettings>
#include <filesystem>
#include <string>

#include "platform/program_paths.h"
#include "tests/support/test_support.h"

namespace {

class UserProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    // The store keeps the folder it found first for the whole process.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.file("config")));
    std::filesystem::create_directories(dir.file("config/Talvo"));
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  std::string ProfilePath() const { return dir.file("config/Talvo/FdatViewer.conf"); }
  std::string FileText() const { return fdattest::ReadFile(ProfilePath()); }

  fdattest::TempDir dir;
};

TEST_F(UserProfileTest, ValuesReadBackAsWrittenWithBlanksAndSeparators) {
  const std::string values[] = {
      "/usr/lib/fdatviewer/DefaultLayout.flyx", "/home/u/My Layouts/field 7.flyx", "/a,b.flyx", "/a;b=c.flyx",
      "/a\"b\".flyx", "/a\\b.flyx", "@/a.flyx", " /a.flyx ", "/Espa\xc3\xb1ol/a#b 100%.flyx",
  };
  for (const std::string& value : values) {
    {
      KFX_QtUserProfile profile;
      profile.SetString("Layout", "Default", value);
      profile.SetInt("Units", "Default", 2);
    }
    KFX_QtUserProfile reader;
    EXPECT_TRUE(reader.Holds("Layout", "Default")) << value;
    EXPECT_EQ(reader.GetString("Layout", "Default", "<none>"), value);
    EXPECT_TRUE(reader.HoldsInt("Units", "Default"));
    EXPECT_EQ(reader.GetInt("Units", "Default", 0), 2);
  }
  KFX_QtUserProfile reader;
  EXPECT_FALSE(reader.Holds("Layout", "Missing"));
  EXPECT_EQ(reader.GetString("Layout", "Missing", "<none>"), "<none>");
}

TEST_F(UserProfileTest, ARunThatKeepsValuesInMemoryLeavesTheFileAsItWas) {
  {
    KFX_QtUserProfile profile;
    profile.SetString("Layout", "Default", "/home/u/own.flyx");
    profile.SetInt("Units", "Default", 0);
  }
  const std::string before = FileText();
  ASSERT_FALSE(before.empty());
  KFX_QtUserProfile run(/*keepInMemory=*/true);
  run.SetString("Layout", "Default", "/elsewhere.flyx");
  run.SetInt("Units", "Default", 2);
  run.SetString("MainFrame", "State", "00ff");
  // The run reads what it set; the file and a fresh reader do not.
  EXPECT_EQ(run.GetString("Layout", "Default", ""), "/elsewhere.flyx");
  EXPECT_EQ(run.GetInt("Units", "Default", 0), 2);
  EXPECT_TRUE(run.Holds("MainFrame", "State"));
  EXPECT_EQ(FileText(), before);
  KFX_QtUserProfile reader;
  EXPECT_EQ(reader.GetString("Layout", "Default", ""), "/home/u/own.flyx");
  EXPECT_FALSE(reader.Holds("MainFrame", "State"));
}

// A FIFO in place of the profile would hold the store's first read for ever;
// a folder is no profile either. Nothing is read, written or waited for.
TEST_F(UserProfileTest, AProfileThatIsNotARegularFileHoldsNothing) {
  const std::string organisation = dir.file("config/Talvo.conf");
  struct Case {
    const char* what;
    std::string path;
    bool fifo;
  } cases[] = {
      {"the profile a FIFO", ProfilePath(), true},
      {"the profile a folder", ProfilePath(), false},
      {"the organisation's file a FIFO", organisation, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directories(c.path);
    }
    KFX_QtUserProfile profile;
    EXPECT_FALSE(profile.Holds("Layout", "Default"));
    EXPECT_EQ(profile.GetInt("Units", "Default", 7), 7);
    profile.SetInt("Units", "Default", 2);
    EXPECT_FALSE(profile.HoldsInt("Units", "Default"));
    std::filesystem::remove_all(c.path);
  }
}

TEST(ProgramPath, TheDesktopProgramRunsForTheProgramBesideIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/lib/fdatviewer/FdatViewer", "/usr/lib/fdatviewer/FdatViewer"},
      {"/usr/lib/fdatviewer/FdatViewer-desktop", "/usr/lib/fdatviewer/FdatViewer"},
      {"/opt/x-desktop/Viewer2-desktop", "/opt/x-desktop/Viewer2"},
      {"/opt/x-desktop/Viewer2", "/opt/x-desktop/Viewer2"},
      {"/opt/-desktop", "/opt/-desktop"},
      {"FdatViewer-desktop", "FdatViewer"},
  };
  for (const auto& [executable, program] : cases) EXPECT_EQ(KFX_ProgramPathFor(executable), program) << executable;
  EXPECT_EQ(KFX_ProgramPathFor(KFX_DesktopProgramPathFor("/usr/lib/fdatviewer/FdatViewer")),
            "/usr/lib/fdatviewer/FdatViewer");
}

}  // namespace
