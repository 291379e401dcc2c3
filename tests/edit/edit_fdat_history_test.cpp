// The history store on real files: lookups, matching that renames a key,
// fields kept as spaces, damaged and unwritable files, non-ASCII texts.

#include "edit/edit_fdat_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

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
  // Something in the way of the temporary file the save writes first.
  ASSERT_EQ(::mkdir((path + "." + std::to_string(::getpid()) + ".tmp").c_str(), 0755), 0);
  // A directory now occupies the temporary name, so the save cannot open it for writing. The test
  // must build the same name as the store, process id included, or the save would succeed.
  EXPECT_FALSE(history.SaveHistory());
  EXPECT_NE(history.ErrorText(), "");
  EXPECT_EQ(ReadFile(path), before);
  history.SelectSection("DataHistory");
  // The failed save did not reload from disk, or Unsaved would be gone.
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

}  // namespace
