#include "core/config_file.h"
#include "platform/program_paths.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;
using namespace std::string_literals;

namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared, so `path` can ask `dir` for a name and
  // `config` exists when this body runs. Without this call the store would use the file named
  // after the test program.
  ConfigFileTest() { config.SetFileName(path.c_str()); }
  TempDir dir;
  std::string path = dir.file("FdatViewer.ini");
  KFX_ConfigFile config;
};

TEST_F(ConfigFileTest, FirstReadCreatesTheFileAndWritesOnlyThatDefault) {
  // The last argument says whether a missing key's default is stored. With false the caller gets
  // "English" back and the new file stays empty.
  EXPECT_EQ(config.GetString("Language.Current", "English", false), "English");
  EXPECT_EQ(ReadFile(path), "");  // created, empty

  EXPECT_EQ(config.GetInt("ProgramServices.DebugSocketPort", 4000, true), 4000);
  EXPECT_EQ(ReadFile(path), "ProgramServices.DebugSocketPort=4000\r\n");
  // The second read finds the written default.
  EXPECT_EQ(config.GetInt("ProgramServices.DebugSocketPort", 1, true), 4000);
}

TEST_F(ConfigFileTest, KeysMatchWithoutRegardToCaseAndKeepTheCaseOfTheLastWrite) {
  ASSERT_TRUE(config.SetInt("Edit.Mode", 1));
  // The defaults here and below are the opposite of the stored values, so a lookup that missed
  // because of case would fail the test.
  EXPECT_TRUE(config.GetBool("edit.mode", false, false));
  ASSERT_TRUE(config.SetInt("EDIT.MODE", 0));
  EXPECT_FALSE(config.GetBool("Edit.Mode", true, false));
  EXPECT_EQ(ReadFile(path), "EDIT.MODE=0\r\n");
}

TEST_F(ConfigFileTest, WritesSortCaseInsensitivelyAndDropEmptyLines) {
  // A hand-edited file with LF line ends, blank lines and trailing breaks.
  WriteFile(path, "b.key=2\n\n\nA.key=1\nZ=26\r\n_x=3\n10=ten\n.dot=d\n\n\n");
  // The new line lands before A.key although its key is longer: whole lines are compared, and
  // after the common "a.key" comes '2' (50) against '=' (61).
  ASSERT_TRUE(config.SetString("a.Key2", "x"));
  // By character code after folding letters to lower case: '.' < digits < '_' < letters.
  EXPECT_EQ(ReadFile(path), ".dot=d\r\n10=ten\r\n_x=3\r\na.Key2=x\r\nA.key=1\r\nb.key=2\r\nZ=26\r\n");
}

// The three dup lines are equal once their case is folded, so only a stable sort keeps them as
// dup, DUP, Dup. They are also not merged: a write to another key leaves duplicates in place.
TEST_F(ConfigFileTest, EqualLinesKeepTheirOrder) {
  WriteFile(path, "dup=1\r\nDUP=1\r\nb=1\r\nDup=1\r\n");
  ASSERT_TRUE(config.SetString("a", "0"));
  EXPECT_EQ(ReadFile(path), "a=0\r\nb=1\r\ndup=1\r\nDUP=1\r\nDup=1\r\n");
}

// Gives the settings file a modification time long past, so that a rewrite
// (a new file renamed into place) shows, however fast the test runs.
void SetTimeLongPast(const std::string& path) {
  const timespec times[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Compares whole seconds with the time set above. If stat fails, the zeroed structure holds 0, so
// the result is true and the failure is recorded as well.
bool WasRewritten(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mtim.tv_sec != 946684800;
}

// Storing what the file already holds leaves the file alone (the program
// stores its settings at every start); any change, even of a key's case or
// of the line ends, is written.
TEST_F(ConfigFileTest, StoringTheSameSettingsDoesNotRewriteTheFile) {
  ASSERT_TRUE(config.SetInt("CoverageMap.Colors.ok", 65280));
  ASSERT_TRUE(config.SetBool("Export.Filter", true));
  SetTimeLongPast(path);
  EXPECT_TRUE(config.SetInt("CoverageMap.Colors.ok", 65280));
  EXPECT_TRUE(config.SetString("Export.Filter", "1"));
  EXPECT_TRUE(config.GetBool("Export.Filter", false, true));
  EXPECT_FALSE(WasRewritten(path));

  EXPECT_TRUE(config.SetString("EXPORT.FILTER", "1"));
  EXPECT_TRUE(WasRewritten(path));
  EXPECT_EQ(ReadFile(path), "CoverageMap.Colors.ok=65280\r\nEXPORT.FILTER=1\r\n");

  // The same settings in another form: LF line ends, a trailing blank line,
  // another order.
  for (const std::string& handWritten : {"CoverageMap.Colors.ok=65280\nEXPORT.FILTER=1\n"s,
                                         "CoverageMap.Colors.ok=65280\r\nEXPORT.FILTER=1\r\n\r\n"s,
                                         "EXPORT.FILTER=1\r\nCoverageMap.Colors.ok=65280\r\n"s}) {
    WriteFile(path, handWritten);
    SetTimeLongPast(path);
    EXPECT_TRUE(config.SetString("EXPORT.FILTER", "1"));
    EXPECT_TRUE(WasRewritten(path)) << handWritten;
    EXPECT_EQ(ReadFile(path), "CoverageMap.Colors.ok=65280\r\nEXPORT.FILTER=1\r\n");
  }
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
  // An empty value does opposite things depending on the file: here Gone exists and its line goes,
  // while Fresh below is missing and gets a line with nothing after '='.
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
    // Whole doubles keep their point without a digit after it, so 3.0 becomes "3." and 0.0 becomes
    // "0."; the read back must still give the same number.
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
    // The default 5 is in none of the expected results: "abc" is a stored value that converts to
    // 0, not a missing key. Too large a number stops at 2147483647, and a bool is true when the
    // number is not 0.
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

// A key matches only where it starts a line: never the end of a longer key,
// the start of a longer one or a text inside a value.
TEST_F(ConfigFileTest, KeysMatchOnlyAtTheStartOfALine) {
  struct Read {
    const char* key;
    const char* value;  // "-" for missing
  };
  // `stored` is the file before the single SetString call, `expected` the whole file after it, and
  // `reads` the lookups made then. In the first case DebugMode is only the end of
  // ProgramServices.DebugMode, so the write must add a line and leave the longer key at 1.
  struct Case {
    const char* what;
    std::string stored;
    const char* key;
    const char* value;
    std::string expected;
    std::vector<Read> reads;
  } cases[] = {
      {"the key ends a longer key", "ProgramServices.DebugMode=1\r\nZeta.Key=5\r\n", "DebugMode", "0",
       "DebugMode=0\r\nProgramServices.DebugMode=1\r\nZeta.Key=5\r\n",
       {{"DebugMode", "0"}, {"ProgramServices.DebugMode", "1"}, {"Zeta.Key", "5"}, {"Key", "-"}}},
      {"a longer key ends the key", "DebugMode=1\r\n", "ProgramServices.DebugMode", "0",
       "DebugMode=1\r\nProgramServices.DebugMode=0\r\n",
       {{"DebugMode", "1"}, {"ProgramServices.DebugMode", "0"}}},
      {"the key starts a longer key", "Zeta.Key.Old=7\r\nZeta.Keys=8\r\n", "Zeta.Key", "5",
       "Zeta.Key.Old=7\r\nZeta.Key=5\r\nZeta.Keys=8\r\n",  // '.' sorts before '='

       {{"Zeta.Key", "5"}, {"Zeta.Key.Old", "7"}, {"Zeta.Keys", "8"}, {"Zeta", "-"}}},
      {"the key and '=' inside a value", "Path=/x/Mode=3\r\n", "Mode", "4", "Mode=4\r\nPath=/x/Mode=3\r\n",
       {{"Mode", "4"}, {"Path", "/x/Mode=3"}, {"x/Mode", "-"}}},
      {"the key ends a longer key of another case", "PROGRAMSERVICES.DEBUGMODE=1\r\n", "debugmode", "0",
       "debugmode=0\r\nPROGRAMSERVICES.DEBUGMODE=1\r\n", {{"DebugMode", "0"}, {"programservices.debugmode", "1"}}},
      {"the same key in another case", "a=1\r\nprogramservices.debugmode=1\r\nz=2\r\n",
       "ProgramServices.DebugMode", "0", "a=1\r\nProgramServices.DebugMode=0\r\nz=2\r\n",
       {{"PROGRAMSERVICES.DEBUGMODE", "0"}, {"DebugMode", "-"}}},
      {"the key first in the file", "DebugMode=1\r\nX.DebugMode=2\r\n", "DEBUGMODE", "3",
       "DEBUGMODE=3\r\nX.DebugMode=2\r\n", {{"DebugMode", "3"}, {"X.DebugMode", "2"}}},
      {"the key after LF", "A.DebugMode=2\nDebugMode=1\nZ=3\n", "DebugMode", "0",
       "A.DebugMode=2\r\nDebugMode=0\r\nZ=3\r\n", {{"DebugMode", "0"}, {"A.DebugMode", "2"}}},
      {"the key after CR", "A.DebugMode=2\rDebugMode=1\rZ=3", "DebugMode", "0",
       "A.DebugMode=2\r\nDebugMode=0\r\nZ=3\r\n", {{"DebugMode", "0"}, {"Z", "3"}}},
      {"the key after CR LF and a blank line", "A.DebugMode=2\r\n\r\nDebugMode=1\r\n", "DebugMode", "",
       "A.DebugMode=2\r\n", {{"DebugMode", "-"}, {"A.DebugMode", "2"}}},
  };
  for (const auto& c : cases) {
    WriteFile(path, c.stored);
    // A value of "" removes the line, as in the last case, where the blank line before it goes
    // too. A lone CR also ends a line, so "A.DebugMode=2\rDebugMode=1\rZ=3" is read as three
    // settings.
    EXPECT_TRUE(config.SetString(c.key, c.value)) << c.what;
    EXPECT_EQ(ReadFile(path), c.expected) << c.what;
    for (const auto& r : c.reads) {
      EXPECT_EQ(config.GetString(r.key, "-", false), r.value) << c.what << ": " << r.key;
    }
  }
}

TEST_F(ConfigFileTest, KeyExistsMatchesWholeKeysAsTheReadsDo) {
  WriteFile(path, "ProgramServices.DebugMode=1\r\nEmpty=\r\nNote=Profiler=2\r\n");
  const struct {
    const char* key;
    bool exists;
  } cases[] = {
      {"ProgramServices.DebugMode", true},
      {"programservices.debugmode", true},  // without regard to case
      {"Empty", true},                      // an entry with an empty value
      {"services.debug", false},            // part of a key
      {"DebugMode", false},                 // the end of a key
      {"ProgramServices", false},           // the start of a key
      {"Profiler", false},                  // inside a value
      {"1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config.KeyExists(c.key), c.exists) << c.key;
    // A key that exists is one a read finds.
    EXPECT_EQ(config.GetString(c.key, "-", false) != "-", c.exists) << c.key;
  }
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
    // The cases share one key and run in order. The last one stores "" over "10,20", which removes
    // the line, so that read takes the default because the key is missing.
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
  // "Key=1\n" takes the place of six x's, so the size stays one byte over the limit. A store that
  // read only the beginning would find Key and return 1; the expected 9 shows that the file is
  // refused as a whole.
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
  // No temporary file is left behind: only the settings and their lock file.
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path() == path || e.path() == path + ".lock") << e.path();
}

// A file that is not text is kept aside whole and reported, instead of its
// settings after the damage silently turning into defaults.
TEST_F(ConfigFileTest, DamagedFileIsKeptAsideAndReported) {
  const std::string damaged[] = {"A=1\r\n\0B=2\r\nC=3\r\n"s, "A=1\r\nB=\x01\x02\r\nC=3\r\n"s, "\x7f""ELF\x02\x01\x01"s};
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    KFX_ConfigFile::TakeDamagedCopyPath();
    WriteFile(path, bytes);
    EXPECT_EQ(config.GetString("C", "default", false), "default");
    const std::string aside = KFX_ConfigFile::TakeDamagedCopyPath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.rfind(path + ".damaged-", 0), 0u) << aside;
    EXPECT_EQ(ReadFile(aside), bytes);
    // A new file starts from the defaults and takes new settings.
    ASSERT_TRUE(config.SetString("C", "4"));
    EXPECT_EQ(ReadFile(path), "C=4\r\n");
    EXPECT_TRUE(KFX_ConfigFile::TakeDamagedCopyPath().empty());
    std::filesystem::remove(aside);
  }
  // Tabs and high bytes (Windows-1252 text) are text.
  WriteFile(path, "Name=Espa\xf1ol\tx\r\n");
  EXPECT_EQ(config.GetString("Name", "", false), "Espa\xf1ol\tx");
  EXPECT_TRUE(KFX_ConfigFile::TakeDamagedCopyPath().empty());
}

// A program that found a key missing writes its default only when nobody
// wrote the key in the meantime: the installer's language, written while a
// first run was starting, stands.
TEST_F(ConfigFileTest, ADefaultNeverReplacesAValueWrittenMeanwhile) {
  if (std::system("command -v flock >/dev/null") != 0) GTEST_SKIP() << "needs flock";
  WriteFile(path, "Other=1\r\n");
  // Another program holds the lock and writes the key while this one reads.
  const std::string other = "flock '" + path + ".lock' sh -c \"sleep 0.6; printf 'Language.Current=Portuguese\\r\\nOther=1\\r\\n' > '" +
                            path + "'\" &";
  ASSERT_EQ(std::system(other.c_str()), 0);
  ::usleep(200 * 1000);
  EXPECT_EQ(config.GetString("Language.Current", "English", true), "Portuguese");
  EXPECT_EQ(ReadFile(path), "Language.Current=Portuguese\r\nOther=1\r\n");
}

// Programs that write the same settings file at once lose none of each
// other's keys.
TEST_F(ConfigFileTest, ConcurrentWritersLoseNoKey) {
  constexpr int kWriters = 4, kKeys = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      KFX_ConfigFile own;
      own.SetFileName(path.c_str());
      bool ok = true;
      for (int k = 0; k < kKeys; ++k)
        ok = own.SetInt(("Writer" + std::to_string(w) + ".Key" + std::to_string(k)).c_str(), k) && ok;
      std::_Exit(ok ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k) {
      const std::string key = "Writer" + std::to_string(w) + ".Key" + std::to_string(k);
      EXPECT_EQ(config.GetInt(key.c_str(), -1, false), k) << key;
    }
}

// Settings and logs go beside the program only in a folder of this user's
// that nobody else may write: in shared media or a group share another user
// could plant the settings (a log file named anywhere) or links.
TEST(ConfigFileNameTest, OnlyAPrivateFolderCountsAsWritable) {
  struct Case {
    const char* what;
    mode_t mode;
    bool anotherOwner;
    bool writable;
  } cases[] = {
      {"the user's own folder", 0755, false, true},
      {"writable by everyone", 0777, false, false},
      {"writable by everyone, sticky", 01777, false, false},
      {"writable by the group", 0775, false, false},
      {"another user's folder", 0755, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdattest::TempDir dir;
    const std::string folder = dir.file("program");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.anotherOwner) {
      if (::geteuid() != 0) continue;  // only root can give a folder away
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(KFX_FolderIsWritable(folder), c.writable);
  }
}

TEST(ConfigFileNameTest, FileNameFollowsTheProgram) {
  KFX_ConfigFile config;
  const std::string& name = config.GetFileName();
  // Guards the substr below, which would throw on a shorter name. The last check depends on the
  // test binary having test_core in its name.
  ASSERT_GE(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 4), ".ini");
  EXPECT_NE(name.find("test_core"), std::string::npos);
}

}  // namespace
