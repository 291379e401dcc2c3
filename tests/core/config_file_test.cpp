#include "core/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_support.h"

using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigFileTest() { config.SetFileName(path.c_str()); }
  TempDir dir;
  std::string path = dir.file("FdatViewer.ini");
  KFX_ConfigFile config;
};

TEST_F(ConfigFileTest, FirstReadCreatesTheFileAndWritesOnlyThatDefault) {
  EXPECT_EQ(config.GetString("Language.Current", "English", false), "English");
  EXPECT_EQ(ReadFile(path), "");  // created, empty

  EXPECT_EQ(config.GetInt("ProgramServices.DebugSocketPort", 4000, true), 4000);
  EXPECT_EQ(ReadFile(path), "ProgramServices.DebugSocketPort=4000\r\n");
  // The second read finds the written default.
  EXPECT_EQ(config.GetInt("ProgramServices.DebugSocketPort", 1, true), 4000);
}

TEST_F(ConfigFileTest, KeysMatchWithoutRegardToCaseAndKeepTheCaseOfTheLastWrite) {
  ASSERT_TRUE(config.SetInt("Edit.Mode", 1));
  EXPECT_TRUE(config.GetBool("edit.mode", false, false));
  ASSERT_TRUE(config.SetInt("EDIT.MODE", 0));
  EXPECT_FALSE(config.GetBool("Edit.Mode", true, false));
  EXPECT_EQ(ReadFile(path), "EDIT.MODE=0\r\n");
}

TEST_F(ConfigFileTest, WritesSortCaseInsensitivelyAndDropEmptyLines) {
  // A hand-edited file with LF line ends, blank lines and trailing breaks.
  WriteFile(path, "b.key=2\n\n\nA.key=1\nZ=26\r\n_x=3\n10=ten\n.dot=d\n\n\n");
  ASSERT_TRUE(config.SetString("a.Key2", "x"));
  // By character code after folding letters to lower case: '.' < digits < '_' < letters.
  EXPECT_EQ(ReadFile(path), ".dot=d\r\n10=ten\r\n_x=3\r\na.Key2=x\r\nA.key=1\r\nb.key=2\r\nZ=26\r\n");
}

TEST_F(ConfigFileTest, EqualLinesKeepTheirOrder) {
  WriteFile(path, "dup=1\r\nDUP=1\r\nb=1\r\nDup=1\r\n");
  ASSERT_TRUE(config.SetString("a", "0"));
  EXPECT_EQ(ReadFile(path), "a=0\r\nb=1\r\ndup=1\r\nDUP=1\r\nDup=1\r\n");
}

// Storing what the file already holds leaves the file alone (the program
// stores its settings at every start); any change, even of a key's case or
// of the line ends, is written.
TEST_F(ConfigFileTest, StoringTheSameSettingsDoesNotRewriteTheFile) {
  const auto inode = [&] {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  ASSERT_TRUE(config.SetInt("CoverageMap.Colors.ok", 65280));
  ASSERT_TRUE(config.SetBool("Export.Filter", true));
  const auto first = inode();
  EXPECT_TRUE(config.SetInt("CoverageMap.Colors.ok", 65280));
  EXPECT_TRUE(config.SetString("Export.Filter", "1"));
  EXPECT_EQ(inode(), first);
  EXPECT_TRUE(config.SetString("EXPORT.FILTER", "1"));
  EXPECT_NE(inode(), first);
  EXPECT_EQ(ReadFile(path), "CoverageMap.Colors.ok=65280\r\nEXPORT.FILTER=1\r\n");
  WriteFile(path, "CoverageMap.Colors.ok=65280\nEXPORT.FILTER=1\n");
  const auto handWritten = inode();
  EXPECT_TRUE(config.SetString("EXPORT.FILTER", "1"));
  EXPECT_EQ(ReadFile(path), "CoverageMap.Colors.ok=65280\r\nEXPORT.FILTER=1\r\n");
  EXPECT_NE(inode(), handWritten);
}

TEST_F(ConfigFileTest, ValueEndsAtCarriageReturnOrLineFeed) {
  WriteFile(path, "Debug.Enable=1\nDebug.LogFile=trace.txt\nLanguage.Current=Spanish\r\nX= padded \r\n");
  EXPECT_TRUE(config.GetBool("Debug.Enable", false, false));
  EXPECT_EQ(config.GetString("Debug.LogFile", "", false), "trace.txt");
  EXPECT_EQ(config.GetString("Language.Current", "", false), "Spanish");
  EXPECT_EQ(config.GetString("X", "", false), " padded ");  // blanks belong to the value
}

TEST_F(ConfigFileTest, EmptyValueRemovesAnExistingKeyAndAddsAMissingOne) {
  ASSERT_TRUE(config.SetString("Keep", "1"));
  ASSERT_TRUE(config.SetString("Gone", "2"));
  ASSERT_TRUE(config.SetString("Gone", ""));
  EXPECT_EQ(ReadFile(path), "Keep=1\r\n");
  ASSERT_TRUE(config.SetString("Fresh", ""));
  EXPECT_EQ(ReadFile(path), "Fresh=\r\nKeep=1\r\n");
  EXPECT_EQ(config.GetString("Fresh", "default", false), "");
}

TEST_F(ConfigFileTest, ReplacingAnEntryInTheMiddleKeepsItsNeighbours) {
  WriteFile(path, "a=1\r\nb=2\r\nc=3\r\n");
  ASSERT_TRUE(config.SetString("B", "20"));
  EXPECT_EQ(ReadFile(path), "a=1\r\nB=20\r\nc=3\r\n");
}

TEST_F(ConfigFileTest, NumbersAreStoredInTheirTextForms) {
  struct Case {
    double value;
    const char* stored;
  } cases[] = {{2.5, "2.5"}, {3.0, "3."}, {0.25, "0.25"}, {-1.5, "-1.5"}, {0.0, "0."}};
  for (const auto& c : cases) {
    ASSERT_TRUE(config.SetDouble("Value", c.value));
    EXPECT_EQ(config.GetString("Value", "", false), c.stored) << c.value;
    EXPECT_DOUBLE_EQ(config.GetDouble("Value", 99.0, false), c.value);
  }
  ASSERT_TRUE(config.SetBool("Flag", true));
  EXPECT_EQ(config.GetString("Flag", "", false), "1");
  ASSERT_TRUE(config.SetInt("Int", -42));
  EXPECT_EQ(config.GetString("Int", "", false), "-42");
}

TEST_F(ConfigFileTest, StoredTextsConvertAsTheCLibraryDoes) {
  struct Case {
    const char* stored;
    int asInt;
    bool asBool;
  } cases[] = {
      {"12abc", 12, true}, {"abc", 0, false}, {"  -7", -7, true}, {"2", 2, true},
      {"0", 0, false},     {"99999999999", 2147483647, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(config.SetString("K", c.stored));
    EXPECT_EQ(config.GetInt("K", 5, false), c.asInt) << c.stored;
    EXPECT_EQ(config.GetBool("K", false, false), c.asBool) << c.stored;
  }
  // The literal text "Not Found" reads as missing, and the write-default flag
  // then writes the caller's default.
  ASSERT_TRUE(config.SetString("K", "Not Found"));
  EXPECT_EQ(config.GetInt("K", 5, true), 5);
  EXPECT_EQ(config.GetString("K", "", false), "5");
}

TEST_F(ConfigFileTest, TypedDefaultsAreWrittenInTheirOwnForm) {
  EXPECT_TRUE(config.GetBool("Export.ZeroRate", true, true));
  EXPECT_DOUBLE_EQ(config.GetDouble("Ratio", 0.5, true), 0.5);
  EXPECT_FALSE(config.GetBool("CoverageMap.Colors.Override", false, false));  // no write
  EXPECT_EQ(ReadFile(path), "Export.ZeroRate=1\r\nRatio=0.5\r\n");
}

TEST_F(ConfigFileTest, SearchFindsTheKeyAnywhereInALine) {
  WriteFile(path, "ProgramServices.DebugMode=1\r\n");
  EXPECT_EQ(config.GetInt("DebugMode", 0, false), 1);
  EXPECT_TRUE(config.KeyExists("services.debug"));
  EXPECT_FALSE(config.KeyExists("Profiler"));
}

TEST_F(ConfigFileTest, ColoursAreThreeComponents) {
  ASSERT_TRUE(config.SetColor("Colour", 0x000080FFu));  // red 255, green 128, blue 0
  EXPECT_EQ(config.GetString("Colour", "", false), "255,128,0");
  EXPECT_EQ(config.GetColor("Colour", 0), 0x000080FFu);
  EXPECT_FALSE(config.SetColor("", 1));

  struct Case {
    const char* stored;
    uint32_t expected;
  } cases[] = {
      {"1,2,3", 0x00030201u},
      {"256,257,-1", 0x00FF0100u},  // each component cut to 8 bits
      {"10,20", 0xABCDEFu},         // fewer than two commas: the default
      {"", 0xABCDEFu},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(config.SetString("C", c.stored));
    EXPECT_EQ(config.GetColor("C", 0xABCDEF), c.expected) << c.stored;
  }
  EXPECT_EQ(config.GetColor("Missing", 7), 7u);
  EXPECT_FALSE(config.KeyExists("Missing"));  // never writes the default
}

TEST_F(ConfigFileTest, SeveralStoresOnOneFileSeeEachOthersWrites) {
  KFX_ConfigFile other;
  other.SetFileName(path.c_str());
  ASSERT_TRUE(config.SetString("Language.Current", "Spanish"));
  EXPECT_EQ(other.GetString("Language.Current", "English", true), "Spanish");
}

TEST_F(ConfigFileTest, UnreadableOrOversizedFileGivesDefaultsAndIsNeverOverwritten) {
  std::string big(KFX_ConfigFile::kMaxFileSize + 1, 'x');
  big.replace(0, 6, "Key=1\n");
  WriteFile(path, big);
  EXPECT_EQ(config.GetInt("Key", 9, true), 9);
  EXPECT_FALSE(config.SetString("Key", "2"));
  EXPECT_EQ(ReadFile(path), big);

  KFX_ConfigFile missingFolder;
  missingFolder.SetFileName((dir.path() + "/no/such/file.ini/x").c_str());
  EXPECT_EQ(missingFolder.GetString("K", "d", true), "d");
  EXPECT_FALSE(missingFolder.SetString("K", "v"));
}

TEST_F(ConfigFileTest, FailedRewriteKeepsThePreviousSettings) {
  const std::string before = "A=1\r\nB=2\r\n";
  WriteFile(path, before);
  // In a child limited to tiny files, the rewrite cannot complete.
  auto rewriteWithTinyFileLimit = [this] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = config.SetString("C", std::string(100, 'v').c_str());
    std::_Exit(ok ? 1 : 0);
  };
  EXPECT_EXIT(rewriteWithTinyFileLimit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(path), before);
  // No temporary file is left behind.
  int count = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++count;
  EXPECT_EQ(count, 1);
}

TEST(ConfigFileNameTest, FileNameFollowsTheProgram) {
  KFX_ConfigFile config;
  const std::string& name = config.GetFileName();
  ASSERT_GE(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 4), ".ini");
  EXPECT_NE(name.find("test_core"), std::string::npos);
}

}  // namespace
