// The history store on real files: lookups, matching that renames a key,
// fields kept as spaces, damaged and unwritable files, non-ASCII texts.

#include "edit/edit_fdat_history.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <set>

#include "xml/xml.h"
#include "tests/support/test_support.h"

namespace {

using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

// Adds or updates a customer as the job data page does when accepted.
void AcceptCustomer(EditFdatHistory& history, const char* name, const char* address, const char* number) {
  // Lists are looked up inside the selected section, so this has to come before the match, the add
  // and the updates.
  history.SelectSection("DataHistory");
  // MatchKey ignores letter case and, on a match, rewrites the stored key to the typed spelling.
  // That is why the updates below can use `name` as an exact key whether the entry was found or
  // has just been added.
  if (!history.MatchKey("Customers", "Name", name))
    history.AddEntry("Customers", "Customer", history_fields::kData, name, 1, 3);
  // AddEntry has already created Address and Number as placeholders. UpdateField fills fields that
  // exist and does not create missing ones.
  history.UpdateField("Customers", name, "Address", address);
  history.UpdateField("Customers", name, "Number", number);
}

// Saves with the process's file size limit set to `bytes` (a write past it
// fails with EFBIG instead of raising SIGXFSZ).
bool SaveWithFileSizeLimit(EditFdatHistory& history, rlim_t bytes) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = bytes;
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const bool saved = history.SaveHistory();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  return saved;
}

// LookupSelected takes a pointer because null stands for no selection, so the key is copied into a
// string whose address can be passed. The key must have the exact stored spelling.
std::string Lookup(EditFdatHistory& history, const char* list, const char* field, const char* key) {
  const std::string selected = key;
  return history.LookupSelected(&selected, list, field);
}

// Smith Farms has no Number element, and the childless third Customer ends the walk through the
// list, so Hidden behind it cannot be reached. The lookup tests depend on both.
const char* kHandWritten =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<FdatViewer><DataHistory>\n"
    "<Customers>\n"
    "  <Customer><Name>Smith Farms</Name><Address>1 Road</Address></Customer>\n"
    "  <Customer><Name>Jones</Name><Address>2 Lane</Address><Number>7</Number></Customer>\n"
    "  <Customer/>\n"
    "  <Customer><Name>Hidden</Name><Address>3 Way</Address><Number>9</Number></Customer>\n"
    "</Customers><Operators/><Fields/><Miscs/></DataHistory>\n"
    "<ProductHistory><Products/></ProductHistory>\n"
    "<IngredientsHistory><Mixes/><Ingredients/></IngredientsHistory></FdatViewer>\n";

TEST(EditFdatHistoryTest, AFreshHistoryHasTheEmptyStructureInItsOwnFolder) {
  TempDir dir;
  const std::string path = dir.file("data/Talvo/Fdat Viewer/fdatviewer.xml");
  EditFdatHistory history(path);
  ASSERT_TRUE(history.IsLoaded());
  // Nothing has been saved yet, so the text read here was written by the constructor.
  const std::string text = ReadFile(path);
  // Root, three sections and the seven lists in their order.
  std::size_t at = 0;
  // The list names are left without a closing bracket so that they match both an empty-element tag
  // and an opening one.
  for (const char* name : {"<FdatViewer>", "<DataHistory>", "<Customers", "<Operators", "<Fields", "<Miscs",
                           "<ProductHistory>", "<Products", "<IngredientsHistory>", "<Mixes", "<Ingredients"}) {
    // Each search starts at the previous match, which also checks the order. Starting from <Mixes,
    // the search for <Ingredients cannot stop at the earlier <IngredientsHistory> tag.
    at = text.find(name, at);
    ASSERT_NE(at, std::string::npos) << name << " in\n" << text;
  }
  for (const char* section : {"DataHistory", "ProductHistory", "IngredientsHistory"}) {
    history.SelectSection(section);
    // All seven lists are asked for in each section, so this covers both an empty list and a list
    // the section does not hold.
    for (const char* list : {"Customers", "Operators", "Fields", "Miscs", "Products", "Mixes", "Ingredients"})
      EXPECT_TRUE(history.Keys(list).empty());
  }
  EXPECT_EQ(history.TakeDamagedCopyPath(), "");
}

TEST(EditFdatHistoryTest, TheDefaultPathIsInTheUsersDataFolder) {
  TempDir dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // The value is copied before setenv, which may invalidate the pointer getenv returned.
  // Afterwards `old` is only tested for null, which tells an unset variable from an empty one.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(EditFdatHistory::DefaultPath(), dir.path() + "/Talvo/Fdat Viewer/fdatviewer.xml");
  {
    EditFdatHistory history;
    EXPECT_TRUE(history.IsLoaded());
  }
  struct stat st;
  EXPECT_EQ(::stat((dir.path() + "/Talvo/Fdat Viewer/fdatviewer.xml").c_str(), &st), 0);
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST(EditFdatHistoryTest, ACustomerTypedInOtherLetterCaseRenamesTheEntryAndUpdatesIt) {
  TempDir dir;
  EditFdatHistory history(dir.file("h.xml"));
  AcceptCustomer(history, "Smith Farms", "1 Road", "17");
  // MatchKey finds "Smith Farms" and renames it, so AddEntry is skipped and the two updates go to
  // the existing entry. The single key below shows that no second customer was added.
  AcceptCustomer(history, "SMITH FARMS", "9 Other Road\nTown", "42");
  history.SelectSection("DataHistory");
  EXPECT_EQ(history.Keys("Customers"), std::vector<std::string>{"SMITH FARMS"});
  EXPECT_EQ(Lookup(history, "Customers", "Address", "SMITH FARMS"), "9 Other Road\nTown");
  EXPECT_EQ(history.LookupByKey("Customers", "Number", "SMITH FARMS"), "42");
  // The old spelling is gone; exact lookups do not fold case.
  EXPECT_EQ(history.LookupByKey("Customers", "Number", "Smith Farms"), "");
  ASSERT_TRUE(history.SaveHistory());
  // A second object has to read the file, so these checks are about what reached the disk,
  // including the line break in the address.
  EditFdatHistory reread(dir.file("h.xml"));
  reread.SelectSection("DataHistory");
  EXPECT_EQ(reread.Keys("Customers"), std::vector<std::string>{"SMITH FARMS"});
  EXPECT_EQ(reread.LookupByKey("Customers", "Address", "SMITH FARMS"), "9 Other Road\nTown");
}

TEST(EditFdatHistoryTest, FieldsKeptAsSpacesReadBackEmptyAfterSaving) {
  TempDir dir;
  EditFdatHistory history(dir.file("h.xml"));
  history.SelectSection("DataHistory");
  // Positions 1 to 3 create Name, Address and Number. The key goes into Name, and Address gets
  // spaces until it is updated.
  history.AddEntry("Customers", "Customer", history_fields::kData, "New Farm", 1, 3);
  history.UpdateField("Customers", "New Farm", "Number", "");
  EXPECT_EQ(history.LookupByKey("Customers", "Address", "New Farm"), "  ");
  // The widths differ because the values come from different calls: Address still holds the two
  // spaces from AddEntry, while the empty text given to UpdateField was stored as four.
  EXPECT_EQ(history.LookupByKey("Customers", "Number", "New Farm"), "    ");
  // An entry made from positions 16 to 16 holds the tip size alone.
  history.AddEntry("Miscs", "Misc", history_fields::kData, "XR8004", 16, 16);
  ASSERT_TRUE(history.SaveHistory());
  history.SelectSection("DataHistory");
  // This is the same object that returned spaces above, so a save also changes what later lookups
  // in memory return.
  EXPECT_EQ(history.LookupByKey("Customers", "Address", "New Farm"), "");
  EXPECT_EQ(history.LookupByKey("Customers", "Number", "New Farm"), "");
  EXPECT_EQ(history.Keys("Miscs"), std::vector<std::string>{"XR8004"});
  std::string compact = ReadFile(dir.file("h.xml"));
  // Removing blanks and line breaks makes the check independent of indentation. It strips spaces
  // inside texts too, so the text searched for must contain none.
  std::erase_if(compact, [](char c) { return c == ' ' || c == '\n'; });
  EXPECT_NE(compact.find("<Misc><TipSize>XR8004</TipSize></Misc>"), std::string::npos) << compact;
}

TEST(EditFdatHistoryTest, LookupsOnAHandWrittenFile) {
  TempDir dir;
  WriteFile(dir.file("h.xml"), kHandWritten);
  EditFdatHistory history(dir.file("h.xml"));
  ASSERT_TRUE(history.IsLoaded());
  history.SelectSection("DataHistory");
  // The walk stops at the first entry without children.
  EXPECT_EQ(history.Keys("Customers"), (std::vector<std::string>{"Smith Farms", "Jones"}));
  EXPECT_EQ(history.LookupByKey("Customers", "Number", "Hidden"), "");
  // MatchKey stops at the childless entry as well; otherwise "hidden" would match Hidden without
  // regard to case.
  EXPECT_FALSE(history.MatchKey("Customers", "Name", "hidden"));
  struct Case {
    const std::string* selected;
    const char* field;
    const char* expected;
  };
  const std::string smith = "Smith Farms", jones = "Jones", nobody = "Nobody";
  // A missing field, an unknown entry and a null selection give three different results. The two
  // messages come back as ordinary strings, just like stored text.
  for (const Case& c : {Case{&smith, "Address", "1 Road"}, Case{&smith, "Number", "No Such Target"},
                        Case{&jones, "Number", "7"}, Case{&nobody, "Address", ""},
                        Case{nullptr, "Address", "Invalid ComboBox Selection"}}) {
    EXPECT_EQ(history.LookupSelected(c.selected, "Customers", c.field), c.expected)
        << (c.selected ? *c.selected : "(none)") << " " << c.field;
  }
  // A field the entry lacks is left alone by an update; lookups by key give "".
  history.UpdateField("Customers", "Smith Farms", "Number", "5");
  EXPECT_EQ(history.LookupByKey("Customers", "Number", "Smith Farms"), "");
  // Another section, or a list it does not hold, has nothing.
  history.SelectSection("ProductHistory");
  EXPECT_TRUE(history.Keys("Customers").empty());
  history.AddEntry("Customers", "Customer", history_fields::kData, "Lost", 1, 3);
  history.SelectSection("DataHistory");
  // Still two customers: adding to a list the selected section lacks neither creates that list nor
  // falls through to the section that has it.
  EXPECT_EQ(history.Keys("Customers").size(), 2u);
}

TEST(EditFdatHistoryTest, ReloadDropsChangesAndResetEmptiesTheLists) {
  TempDir dir;
  WriteFile(dir.file("h.xml"), kHandWritten);
  EditFdatHistory history(dir.file("h.xml"));
  history.SelectSection("DataHistory");
  AcceptCustomer(history, "Brown", "4 Street", "1");
  // This call is a change as well as a test, since it renames Jones to JONES in memory. The reload
  // must undo that along with the added Brown.
  EXPECT_TRUE(history.MatchKey("Customers", "Name", "JONES"));
  ASSERT_TRUE(history.ReloadHistory());
  history.SelectSection("DataHistory");
  EXPECT_EQ(history.Keys("Customers"), (std::vector<std::string>{"Smith Farms", "Jones"}));
  // The bytes are identical, so loading, editing and reloading wrote nothing to the file.
  EXPECT_EQ(ReadFile(dir.file("h.xml")), kHandWritten);

  ASSERT_TRUE(history.ResetHistory());
  history.SelectSection("DataHistory");
  EXPECT_TRUE(history.Keys("Customers").empty());
  // The reset file is a history that takes new entries.
  AcceptCustomer(history, "Brown", "4 Street", "1");
  ASSERT_TRUE(history.SaveHistory());
  EditFdatHistory reread(dir.file("h.xml"));
  reread.SelectSection("DataHistory");
  EXPECT_EQ(reread.Keys("Customers"), std::vector<std::string>{"Brown"});
}

TEST(EditFdatHistoryTest, AFileThatIsNoHistoryIsMovedAsideOnceAndANewOneStarted) {
  struct Case {
    const char* what;
    std::string content;
  };
  // Contents with zero bytes are given an explicit length, because a plain literal would end at
  // the first zero. The 26 is 12 for the opening tag, 1 for the zero byte and 13 for the closing
  // tag.
  for (const Case& c : {Case{"not XML", "<FdatViewer><DataHistory><Customers><Cus"},
                        Case{"another root", "<?xml version=\"1.0\"?><Settings><a>1</a></Settings>"},
                        Case{"binary", std::string("\x00\x01\xff<", 4)},
                        Case{"a zero byte inside", std::string("<FdatViewer>\0</FdatViewer>", 26)},
                        // A declaration whose encoding never closes (met by
                        // the fuzzer on the parser's over-read).
                        Case{"an unclosed declaration",
                             ReadFile(FDAT_SOURCE_DIR "/tests/edit/data/history-declaration-overread.xml")}}) {
    TempDir dir;
    const std::string path = dir.file("fdatviewer.xml");
    WriteFile(path, c.content);
    EditFdatHistory history(path);
    EXPECT_TRUE(history.IsLoaded()) << c.what;
    const std::string aside = history.TakeDamagedCopyPath();
    // rfind with position 0 tests for a prefix, leaving whatever follows ".damaged-" open.
    ASSERT_EQ(aside.rfind(path + ".damaged-", 0), 0u) << c.what << ": " << aside;
    EXPECT_EQ(ReadFile(aside), c.content) << c.what;
    // Taking the path also clears it, so a second call reports nothing.
    EXPECT_EQ(history.TakeDamagedCopyPath(), "") << c.what;
    history.SelectSection("DataHistory");
    EXPECT_TRUE(history.Keys("Customers").empty());
    // The next start finds a good file and says nothing.
    EditFdatHistory next(path);
    // SaveHistory was never called, so the good file found here was written while the first object
    // was being constructed.
    EXPECT_EQ(next.TakeDamagedCopyPath(), "") << c.what;
  }
  // An empty file (a save cut short long ago) holds nothing to keep.
  TempDir dir;
  WriteFile(dir.file("h.xml"), "");
  EditFdatHistory history(dir.file("h.xml"));
  EXPECT_TRUE(history.IsLoaded());
  EXPECT_EQ(history.TakeDamagedCopyPath(), "");
}

TEST(EditFdatHistoryTest, AHistoryThatCannotBeWrittenWorksWithoutHistory) {
  TempDir dir;
  // The folder the file should be in is a file.
  WriteFile(dir.file("folder"), "x");
  // A path that runs through a regular file cannot be created by any user, root included, which
  // permission bits would not guarantee.
  EditFdatHistory history(dir.file("folder/fdatviewer.xml"));
  EXPECT_FALSE(history.IsLoaded());
  history.SelectSection("DataHistory");
  history.AddEntry("Customers", "Customer", history_fields::kData, "Smith", 1, 3);
  EXPECT_TRUE(history.Keys("Customers").empty());
  EXPECT_FALSE(history.MatchKey("Customers", "Name", "Smith"));
  EXPECT_EQ(history.LookupByKey("Customers", "Name", "Smith"), "");
  EXPECT_FALSE(history.SaveHistory());
  EXPECT_FALSE(history.ResetHistory());
  EXPECT_EQ(ReadFile(dir.file("folder")), "x");
}

TEST(EditFdatHistoryTest, AFailedSaveKeepsTheFileAndTheHistoryInMemory) {
  TempDir dir;
  const std::string path = dir.file("h.xml");
  EditFdatHistory history(path);
  AcceptCustomer(history, "Kept", "1 Road", "1");
  ASSERT_TRUE(history.SaveHistory());
  const std::string before = ReadFile(path);
  AcceptCustomer(history, "Unsaved", "2 Road", "2");
  // A file size limit that cuts the new file short.
  EXPECT_FALSE(SaveWithFileSizeLimit(history, 64));
  EXPECT_NE(history.ErrorText(), "");
  EXPECT_EQ(ReadFile(path), before);
  history.SelectSection("DataHistory");
  EXPECT_EQ(history.Keys("Customers"), (std::vector<std::string>{"Kept", "Unsaved"}));
  EXPECT_EQ(history.LookupByKey("Customers", "Address", "Unsaved"), "2 Road");
}

TEST(EditFdatHistoryTest, NonAsciiTextsSurviveSavingAndAreUtf8OnDisk) {
  TempDir dir;
  const std::string path = dir.file("h.xml");
  EditFdatHistory history(path);
  // Windows-1252 letters and signs, and XML markup characters.
  const std::string name = "Mu\xf1oz Agr\xed" "cola";
  // Literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: "\xd1and" would read the "a" as part of the number.
  AcceptCustomer(history, name.c_str(), "Calle \xd1" "and\xfa 3\nS\xe3o Paulo", "N\xba 12 <&>");
  ASSERT_TRUE(history.SaveHistory());
  const std::string text = ReadFile(path);
  // Byte F1 is U+00F1 in Windows-1252, which UTF-8 writes as C3 B1; likewise ED becomes C3 AD.
  EXPECT_NE(text.find("Mu\xc3\xb1oz Agr\xc3\xad" "cola"), std::string::npos) << text;
  EXPECT_EQ(text.find("Mu\xf1oz"), std::string::npos);

  EditFdatHistory reread(path);
  reread.SelectSection("DataHistory");
  EXPECT_EQ(reread.Keys("Customers"), std::vector<std::string>{name});
  EXPECT_EQ(reread.LookupByKey("Customers", "Address", name.c_str()), "Calle \xd1" "and\xfa 3\nS\xe3o Paulo");
  EXPECT_EQ(reread.LookupByKey("Customers", "Number", name.c_str()), "N\xba 12 <&>");
  // Letter case folds beyond ASCII.
  EXPECT_TRUE(reread.MatchKey("Customers", "Name", "MU\xd1OZ AGR\xcd" "COLA"));
  // D1 and CD matched the stored F1 and ED, and the match renamed the key to the capitals.
  EXPECT_EQ(reread.Keys("Customers"), std::vector<std::string>{"MU\xd1OZ AGR\xcd" "COLA"});
}

// ---- several stores on one file ---------------------------------------------

// The customers as "key|address|number", in file order.
std::vector<std::string> Customers(EditFdatHistory& history) {
  history.SelectSection("DataHistory");
  std::vector<std::string> entries;
  for (const std::string& key : history.Keys("Customers"))
    entries.push_back(key + "|" + history.LookupByKey("Customers", "Address", key.c_str()) + "|" +
                      history.LookupByKey("Customers", "Number", key.c_str()));
  return entries;
}

// Two report views each keep a store of their own on the same file. The
// one that read the file earlier saves last: what the other saved in
// between stays, what it changed itself is applied onto that.
TEST(EditFdatHistoryTest, TwoStoresOnOneFileKeepWhatEachOfThemSaved) {
  using Change = std::function<void(EditFdatHistory&)>;
  struct Case {
    const char* what;
    Change first;   // saved first, by the store that read the file later
    Change second;  // saved last, by the store that read it first
    std::vector<std::string> customers;
  };
  const Case cases[] = {
      {"each adds an entry", [](EditFdatHistory& h) { AcceptCustomer(h, "Bravo", "2 Road", "2"); },
       [](EditFdatHistory& h) { AcceptCustomer(h, "Charlie", "3 Road", "3"); },
       {"Alpha|1 Road|1", "Bravo|2 Road|2", "Charlie|3 Road|3"}},
      {"an entry only the first changed keeps the change",
       [](EditFdatHistory& h) {
         h.SelectSection("DataHistory");
         h.UpdateField("Customers", "Alpha", "Address", "9 Road");
       },
       [](EditFdatHistory& h) { AcceptCustomer(h, "Charlie", "3 Road", "3"); },
       {"Alpha|9 Road|1", "Charlie|3 Road|3"}},
      {"a key renamed by letter case keeps the field the other changed",
       [](EditFdatHistory& h) {
         h.SelectSection("DataHistory");
         h.UpdateField("Customers", "Alpha", "Address", "9 Road");
       },
       [](EditFdatHistory& h) {
         h.SelectSection("DataHistory");
         ASSERT_TRUE(h.MatchKey("Customers", "Name", "ALPHA"));
         h.UpdateField("Customers", "ALPHA", "Number", "7");
       },
       {"ALPHA|9 Road|7"}},
      {"the same name added by both in other letter case is one entry, as the last save spells it",
       [](EditFdatHistory& h) { AcceptCustomer(h, "DELTA", "4 Road", "4"); },
       [](EditFdatHistory& h) { AcceptCustomer(h, "Delta", "5 Road", "5"); }, {"Alpha|1 Road|1", "Delta|5 Road|5"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir.file("fdatviewer.xml");
    {
      EditFdatHistory setup(path);
      AcceptCustomer(setup, "Alpha", "1 Road", "1");
      ASSERT_TRUE(setup.SaveHistory()) << c.what;
    }
    EditFdatHistory early(path);
    EditFdatHistory late(path);
    c.first(late);
    ASSERT_TRUE(late.SaveHistory()) << c.what;
    c.second(early);
    ASSERT_TRUE(early.SaveHistory()) << c.what;
    EXPECT_EQ(Customers(early), c.customers) << c.what;
    EditFdatHistory reread(path);
    EXPECT_EQ(Customers(reread), c.customers) << c.what;
    // The later store's next save leaves the earlier one's entries too.
    ASSERT_TRUE(late.SaveHistory()) << c.what;
    EditFdatHistory again(path);
    EXPECT_EQ(Customers(again), c.customers) << c.what;
  }
}

// Two viewers save the same history: one that read the file before the
// other saved, then both at once, many times.
TEST(EditFdatHistoryTest, TwoProcessesSavingTheSameHistoryKeepEveryEntry) {
  TempDir dir;
  const std::string path = dir.file("fdatviewer.xml");
  {
    EditFdatHistory setup(path);
    AcceptCustomer(setup, "Alpha", "1 Road", "1");
    ASSERT_TRUE(setup.SaveHistory());
  }
  constexpr int kRounds = 40;
  int saved[2], go[2];
  ASSERT_EQ(::pipe(saved), 0);
  ASSERT_EQ(::pipe(go), 0);
  EditFdatHistory early(path);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool ok;
    {
      EditFdatHistory other(path);
      AcceptCustomer(other, "Other", "2 Road", "2");
      ok = other.SaveHistory();
    }
    char byte = 'x';
    ok = ::write(saved[1], &byte, 1) == 1 && ok;
    ok = ::read(go[0], &byte, 1) == 1 && ok;
    for (int i = 0; i < kRounds; ++i) {
      EditFdatHistory round(path);
      AcceptCustomer(round, ("Other " + std::to_string(i)).c_str(), "x", "y");
      ok = round.SaveHistory() && ok;
    }
    ::_exit(ok ? 0 : 1);
  }
  char byte;
  ASSERT_EQ(::read(saved[0], &byte, 1), 1);
  AcceptCustomer(early, "Early", "3 Road", "3");
  EXPECT_TRUE(early.SaveHistory());
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  for (int i = 0; i < kRounds; ++i) {
    EditFdatHistory round(path);
    AcceptCustomer(round, ("Early " + std::to_string(i)).c_str(), "x", "y");
    EXPECT_TRUE(round.SaveHistory());
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {saved[0], saved[1], go[0], go[1]}) ::close(fd);

  EditFdatHistory reread(path);
  reread.SelectSection("DataHistory");
  const std::vector<std::string> keys = reread.Keys("Customers");
  std::set<std::string> expected = {"Alpha", "Other", "Early"};
  for (int i = 0; i < kRounds; ++i) {
    expected.insert("Other " + std::to_string(i));
    expected.insert("Early " + std::to_string(i));
  }
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
  EXPECT_EQ(keys.size(), expected.size());
}

// ---- files the parser must not be given -------------------------------------

// A history whose first customer's address holds `address` (markup).
std::string HistoryWithAddress(const std::string& address) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
         "<FdatViewer><DataHistory><Customers><Customer><Name>Smith Farms</Name><Address>" +
         address +
         "</Address></Customer></Customers><Operators/><Fields/><Miscs/></DataHistory>"
         "<ProductHistory><Products/></ProductHistory>"
         "<IngredientsHistory><Mixes/><Ingredients/></IngredientsHistory></FdatViewer>\n";
}

// `levels` elements, each inside the one before.
std::string Nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<a>";
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

// The address element is the fifth level; 16 levels are allowed.
constexpr int kAddressLevel = 5;
constexpr std::size_t kMaxBytes = 16u << 20;

TEST(EditFdatHistoryTest, AFileNestedTooDeeplyOrTooLargeIsMovedAside) {
  struct Case {
    const char* what;
    std::string content;
  };
  std::string large = HistoryWithAddress("1 Road");
  large.append(kMaxBytes + 1 - large.size(), ' ');
  std::string attributes = "<Customer";
  for (int i = 0; i < 40000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  attributes += "/>";
  for (const Case& c : {Case{"100,000 nested elements", HistoryWithAddress(Nested(100000))},
                        Case{"a tag with 40,000 attributes", HistoryWithAddress(attributes)},
                        Case{"one level more than allowed", HistoryWithAddress(Nested(16 - kAddressLevel + 1))},
                        Case{"one byte more than allowed", large}}) {
    TempDir dir;
    const std::string path = dir.file("fdatviewer.xml");
    WriteFile(path, c.content);
    EditFdatHistory history(path);
    EXPECT_TRUE(history.IsLoaded()) << c.what;
    const std::string aside = history.TakeDamagedCopyPath();
    ASSERT_EQ(aside.rfind(path + ".damaged-", 0), 0u) << c.what << ": " << aside;
    EXPECT_EQ(ReadFile(aside), c.content) << c.what;
    history.SelectSection("DataHistory");
    EXPECT_TRUE(history.Keys("Customers").empty()) << c.what;
    AcceptCustomer(history, "New", "1 Road", "1");
    EXPECT_TRUE(history.SaveHistory()) << c.what;
  }
}

TEST(EditFdatHistoryTest, AHistoryJustWithinTheBoundsLoads) {
  struct Case {
    const char* what;
    std::string content;
  };
  std::string large = HistoryWithAddress("1 Road");
  large.append(kMaxBytes - large.size(), ' ');
  for (const Case& c : {Case{"as deep as allowed", HistoryWithAddress("1 Road" + Nested(16 - kAddressLevel))},
                        Case{"as large as allowed", large}}) {
    TempDir dir;
    const std::string path = dir.file("fdatviewer.xml");
    WriteFile(path, c.content);
    EditFdatHistory history(path);
    EXPECT_TRUE(history.IsLoaded()) << c.what;
    EXPECT_EQ(history.TakeDamagedCopyPath(), "") << c.what;
    history.SelectSection("DataHistory");
    EXPECT_EQ(history.Keys("Customers"), std::vector<std::string>{"Smith Farms"}) << c.what;
    EXPECT_EQ(history.LookupByKey("Customers", "Address", "Smith Farms"), "1 Road") << c.what;
  }
}

// How deeply the parser itself nests the elements it reads from `text`
// (parsed as the store parses; `text` must be shallow).
int ParsedDepth(const std::string& text) {
  TiXmlDocument document;
  document.Parse((text + std::string(64, '\0')).c_str(), nullptr, TIXML_ENCODING_UTF8);
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending = {{&document, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
      if (child->ToElement()) pending.push_back({child, depth + 1});
  }
  return deepest;
}

// The scan that keeps deep files from the parser counts what the parser
// nests, however the markup hides elements or end tags from a plain count:
// each case's depth is checked against the parser's own.
TEST(XmlElementDepthTest, CountsTheNestingThatTheParserReads) {
  struct Case {
    const char* what;
    std::string text;
    int depth;
  };
  const Case cases[] = {
      {"plain", "<a><b/><c><d></d></c></a>", 3},
      {"an element never closed", "<a><b>", 2},
      {"a comment hides elements", "<a><!-- <b><c> --></a>", 1},
      {"a comment hides end tags", "<a><!-- </a></a> --><b><c/></b></a>", 3},
      {"a CDATA section hides end tags", "<a><![CDATA[</a></a>]]><b><c/></b></a>", 3},
      {"a quoted attribute hides end tags", "<a x=\"></a>\" y='</a>'><b><c/></b></a>", 3},
      {"a reference runs over end tags to its ';'", "<a>&#x</a></a>x1;<b><c/></b></a>", 3},
      {"a decimal reference too", "<a>&#</a></a>#1;<b><c/></b></a>", 3},
      {"a bad reference ends the parse", "<a>&#xq;<b><c/></b></a>", 1},
      {"a lead byte takes the '<' of an end tag", "<a>\xe0</a><b><c/></b></a>", 3},
      {"a lead byte takes the quote of an attribute", "<a x=\"\xe0\"></a>\"><b/></a>", 2},
      {"a declaration with a quoted '>'", "<?xml version=\"><!--\" ?><a><b/></a>", 2},
      {"an unknown node runs to the next '>'", "<a><!DOCTYPE </a><b/></a>", 2},
      {"an end tag with a space", "<a><b></b ><c/></a>", 2},
      {"an attribute given twice ends the parse", "<a x='1' y=2 x=\"3\"><b/></a>", 1},
      {"a wrong end tag ends the parse", "<a><b></a><c><d/></c>", 2},
      {"text outside the elements ends the parse", "<a/>text<b><c/></b>", 1},
      {"an end tag outside the elements is passed over", "</x><a><b/></a>", 2},
      {"byte order marks count as white space", "\xef\xbb\xbf<a>\xef\xbf\xbf<b/></a>", 2},
      {"a lead byte at the very end", "<a><b>\xf0", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsedDepth(c.text), c.depth) << c.what;
    EXPECT_EQ(KFX_XmlElementDepth(c.text, 100), c.depth) << c.what;
  }
  // It stops counting once past the bound.
  EXPECT_EQ(KFX_XmlElementDepth(Nested(100000), 16), 17);
}

// ---- what is saved reads back ----------------------------------------------

// Every list's keys and fields, as the store gives them.
std::vector<std::string> Everything(EditFdatHistory& history) {
  struct ListOf {
    const char* section;
    const char* list;
    const char* const* names;
    int count;
  };
  const ListOf lists[] = {
      {"DataHistory", "Customers", history_fields::kData, 3},
      {"DataHistory", "Operators", history_fields::kData + 3, 3},
      {"DataHistory", "Fields", history_fields::kData + 6, 4},
      {"DataHistory", "Miscs", history_fields::kData + 15, 1},
      {"ProductHistory", "Products", history_fields::kProduct, 6},
      {"IngredientsHistory", "Mixes", history_fields::kMix, 6},
      {"IngredientsHistory", "Ingredients", history_fields::kIngredient, 5},
  };
  std::vector<std::string> all;
  for (const ListOf& list : lists) {
    history.SelectSection(list.section);
    for (const std::string& key : history.Keys(list.list)) {
      for (int i = 0; i < list.count; ++i)
        all.push_back(std::string(list.list) + "/" + key + "/" + list.names[i] + "=" +
                      history.LookupByKey(list.list, list.names[i], key.c_str()));
    }
  }
  return all;
}

// A history as another program wrote it: Windows-1252 bytes in texts that
// should be UTF-8 and control characters, readable as it is, but saved as
// it was held it could not be read again.
TEST(EditFdatHistoryTest, AHistoryWithTextsThatAreNotUtf8IsSavedSoThatItReadsBack) {
  TempDir dir;
  const std::string path = dir.file("fdatviewer.xml");
  WriteFile(path, ReadFile(FDAT_SOURCE_DIR "/tests/edit/data/history-saved-unreadable.xml"));
  EditFdatHistory history(path);
  ASSERT_TRUE(history.IsLoaded());
  ASSERT_EQ(history.TakeDamagedCopyPath(), "");
  const std::vector<std::string> loaded = Everything(history);
  // Bytes that are no UTF-8 are read as the Windows-1252 text they are.
  history.SelectSection("DataHistory");
  EXPECT_EQ(history.Keys("Customers").front(), "Smi\x92\x97 Farms");
  ASSERT_TRUE(history.SaveHistory());
  EXPECT_EQ(Everything(history), loaded);

  EditFdatHistory reread(path);
  EXPECT_TRUE(reread.IsLoaded());
  EXPECT_EQ(reread.TakeDamagedCopyPath(), "");
  EXPECT_EQ(Everything(reread), loaded);
}

// Texts the parser takes in otherwise than the store held them: a lead byte
// of UTF-8 that swallows the control character written after it as a
// reference, a byte order mark or a character XML does not allow at the
// start of a text (the parser skips them there), texts on either side of
// other markup. Each reads back after saving as the store held it; so does
// every text typed in the wizard.
TEST(EditFdatHistoryTest, TextsReadBackAfterSavingAsTheStoreHeldThem) {
  struct Read {
    const char* what;
    std::string address;   // as the file holds it
    std::string expected;  // as the store gives it (Windows-1252)
  };
  for (const Read& c : {Read{"a lead byte before a control character", "a\xe0\x16" "bc", "a\xe0\x16" "bc"},
                        Read{"a byte order mark first", "&#xFEFF;1 Road", "?1 Road"},
                        Read{"a character XML does not allow first", "&#xFFFF;1 Road", "?1 Road"},
                        // The texts around them are one text.
                        Read{"a CDATA section", "1<![CDATA[ & 2]]>3 Road", "1 & 23 Road"},
                        Read{"a declaration", "1 <?xml version=\"1.0\" ?>Road", "1Road"}}) {
    TempDir dir;
    const std::string path = dir.file("fdatviewer.xml");
    WriteFile(path, HistoryWithAddress(c.address));
    EditFdatHistory history(path);
    ASSERT_EQ(history.TakeDamagedCopyPath(), "") << c.what;
    history.SelectSection("DataHistory");
    EXPECT_EQ(history.LookupByKey("Customers", "Address", "Smith Farms"), c.expected) << c.what;
    const std::vector<std::string> loaded = Everything(history);
    ASSERT_TRUE(history.SaveHistory()) << c.what;
    EditFdatHistory reread(path);
    EXPECT_EQ(reread.TakeDamagedCopyPath(), "") << c.what;
    EXPECT_EQ(Everything(reread), loaded) << c.what;
  }

  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  struct Typed {
    const char* what;
    std::string text;
    std::string readBack;
  };
  for (const Typed& c :
       {Typed{"every byte", everyByte, everyByte},
        Typed{"references and markup", "&#x41; &#65; &amp; &#xZ; <![CDATA[ ]]> <!-- --> &#x", ""},
        Typed{"a reference cut short at the end", "Road &#x", ""},
        Typed{"control characters alone", "\x0b\x16\x1f", ""},
        Typed{"runs of spaces, condensed as always", "  1   Road  ", "1 Road"}}) {
    const std::string expected = c.readBack.empty() ? c.text : c.readBack;
    TempDir dir;
    const std::string path = dir.file("fdatviewer.xml");
    {
      EditFdatHistory history(path);
      AcceptCustomer(history, "Smith", c.text.c_str(), "1");
      ASSERT_TRUE(history.SaveHistory()) << c.what;
      EXPECT_EQ(history.LookupByKey("Customers", "Address", "Smith"), expected) << c.what;
    }
    EditFdatHistory reread(path);
    EXPECT_EQ(reread.TakeDamagedCopyPath(), "") << c.what;
    reread.SelectSection("DataHistory");
    EXPECT_EQ(reread.LookupByKey("Customers", "Address", "Smith"), expected) << c.what;
    EXPECT_EQ(reread.LookupByKey("Customers", "Number", "Smith"), "1") << c.what;
  }
}

// A history that would be too large to be read again is not written.
TEST(EditFdatHistoryTest, AHistoryTooLargeToBeReadAgainIsNotSaved) {
  TempDir dir;
  const std::string path = dir.file("h.xml");
  EditFdatHistory history(path);
  AcceptCustomer(history, "Kept", "1 Road", "1");
  ASSERT_TRUE(history.SaveHistory());
  const std::string before = ReadFile(path);
  const std::string huge(kMaxBytes, 'x');
  AcceptCustomer(history, "Huge", huge.c_str(), "2");
  EXPECT_FALSE(history.SaveHistory());
  EXPECT_NE(history.ErrorText(), "");
  EXPECT_TRUE(ReadFile(path) == before);
  history.SelectSection("DataHistory");
  EXPECT_EQ(history.Keys("Customers"), (std::vector<std::string>{"Kept", "Huge"}));
  EXPECT_EQ(history.LookupByKey("Customers", "Address", "Huge").size(), huge.size());
}

}  // namespace
