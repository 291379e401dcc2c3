// The resource library loader: a sound library's strings come out as they
// were built; a library that is missing, cut off, not a library, or whose
// table is wrong in any way is refused without a crash.

#include "platform/resource_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/program_paths.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = FDAT_RESOURCE_FIXTURES;

class ResourceLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("resource-library-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Folder() const { return folder_.string(); }
  std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out << bytes;
  }

  fs::path folder_;
};

TEST_F(ResourceLibraryTest, SoundLibraryGivesItsStringsInOrder) {
  auto library = KFX_OpenResourceLibrary(kFixtures, "complete.so");
  ASSERT_NE(library, nullptr);
  const auto& strings = library->Strings();
  ASSERT_EQ(strings.size(), 3u);
  EXPECT_EQ(strings[0].id, 61447u);
  EXPECT_EQ(strings[0].text, "P\xE1gina: %d de %d");  // Windows-1252, as built
  EXPECT_EQ(strings[2].id, 61662u);
  EXPECT_EQ(strings[2].text, "Archivo");
}

// Each fixture is a library wrong in one way; none may be used.
TEST_F(ResourceLibraryTest, LibrariesWithAWrongTableAreRefused) {
  for (const char* fixture : {"wrong_version", "no_strings", "count_past_the_entries", "null_entries", "out_of_order",
                              "duplicate_number", "null_text", "text_outside_the_library", "null_table",
                              "no_symbol"}) {
    SCOPED_TRACE(fixture);
    ASSERT_TRUE(fs::exists(kFixtures + "/" + fixture + ".so"));
    EXPECT_EQ(KFX_OpenResourceLibrary(kFixtures, std::string(fixture) + ".so"), nullptr);
  }
}

// A copy cut off anywhere (a broken download, a full disk) is refused before
// the loader maps it past its end.
TEST_F(ResourceLibraryTest, CutOffCopiesAreRefused) {
  const std::string whole = ReadAll(kFixtures + "/complete.so");
  ASSERT_GT(whole.size(), 4096u);
  for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{63}, std::size_t{64}, std::size_t{200},
                           std::size_t{1000}, whole.size() / 3, whole.size() / 2, whole.size() - 100,
                           whole.size() - 1}) {
    SCOPED_TRACE(size);
    Write("ResourceDll.so", whole.substr(0, size));
    EXPECT_EQ(KFX_OpenResourceLibrary(Folder(), "ResourceDll.so"), nullptr);
  }
  // The same bytes, whole, load.
  Write("ResourceDll.so", whole);
  EXPECT_NE(KFX_OpenResourceLibrary(Folder(), "ResourceDll.so"), nullptr);
}

TEST_F(ResourceLibraryTest, FilesThatAreNoLibrariesAreRefused) {
  EXPECT_EQ(KFX_OpenResourceLibrary(Folder(), "ResourceDll.so"), nullptr);  // missing
  Write("ResourceDll.so", "61450\tError\n");
  EXPECT_EQ(KFX_OpenResourceLibrary(Folder(), "ResourceDll.so"), nullptr);  // text
  std::string header = ReadAll(kFixtures + "/complete.so");
  header[4] = 1;  // ELFCLASS32
  Write("ResourceDllESP.so", header);
  EXPECT_EQ(KFX_OpenResourceLibrary(Folder(), "ResourceDllESP.so"), nullptr);
  fs::create_directory(folder_ / "ResourceDllPTB.so");
  EXPECT_EQ(KFX_OpenResourceLibrary(Folder(), "ResourceDllPTB.so"), nullptr);  // a folder
}

// Only a bare file name in the folder given is ever opened.
TEST_F(ResourceLibraryTest, NamesThatLeaveTheFolderAreRefused) {
  fs::create_directory(folder_ / "sub");
  fs::copy_file(kFixtures + "/complete.so", folder_ / "sub" / "complete.so");
  fs::copy_file(kFixtures + "/complete.so", folder_ / "complete.so");
  ASSERT_NE(KFX_OpenResourceLibrary(Folder(), "complete.so"), nullptr);
  const std::string names[] = {"sub/complete.so", "../complete.so", "/complete.so", ".", "..", "",
                               std::string("complete.so\0x", 13)};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(KFX_OpenResourceLibrary(Folder() + "/sub", name), nullptr);
  }
  EXPECT_EQ(KFX_OpenResourceLibrary("", "complete.so"), nullptr);
}

}  // namespace
