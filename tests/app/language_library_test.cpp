// The language the settings name, and the string table it gives: the three
// libraries built beside the program (this test program's folder), the
// built-in English table when the library cannot be used, and the setting
// as the settings file keeps it.

#include "app/language_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/c_number.h"
#include "core/config_file.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/program_paths.h"
#include "platform/resource_library.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = FDAT_RESOURCE_FIXTURES;

// Every number of the built-in table, ascending.
std::vector<uint32_t> BuiltInNumbers() {
  std::vector<uint32_t> ids;
  for (uint32_t id = 0; id <= 0xFFFF; ++id)
    if (KFX_BuiltInStrings().Find(id)) ids.push_back(id);
  return ids;
}

class LanguageLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("language-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    settings_ = (folder_ / "FdatViewer.ini").string();
    config_.SetFileName(settings_.c_str());
  }
  void TearDown() override {
    KFX_SetActiveStrings(nullptr);
    fs::remove_all(folder_);
  }

  void WriteSettings(const std::string& bytes) {
    std::ofstream out(settings_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string Settings() const {
    std::ifstream in(settings_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::string settings_;
  KFX_ConfigFile config_;
};

struct SettingCase {
  const char* name;
  const char* fileBytes;  // the settings file ("" for none)
  const char* library;    // the library chosen
  const char* fileText;   // string 61662 afterwards ("File" in English)
};

// Each setting value, as the settings file holds it, with the library it
// chooses and a text of that library, at start-up from the program's folder.
TEST_F(LanguageLibraryTest, SettingChoosesTheLibrary) {
  const SettingCase cases[] = {
      {"English", "Language.Current=English\r\n", "ResourceDll.so", "File"},
      {"Spanish as UTF-8", "Language.Current=Espa\xC3\xB1ol\r\n", "ResourceDllESP.so", "Archivo"},
      {"Spanish as Windows-1252", "Language.Current=Espa\xF1ol\r\n", "ResourceDllESP.so", "Archivo"},
      {"Portuguese", "Language.Current=Portuguese\r\n", "ResourceDllPTB.so", "Arquivo"},
      {"missing key", "Edit.Mode=0\r\n", "ResourceDll.so", "File"},
      {"no settings file", "", "ResourceDll.so", "File"},
      {"lower case", "Language.Current=portuguese\r\n", "ResourceDll.so", "File"},
      {"upper case", "Language.Current=ESPA\xC3\x91OL\r\n", "ResourceDll.so", "File"},
      {"trailing blank", "Language.Current=Portuguese \r\n", "ResourceDll.so", "File"},
      {"a library's name", "Language.Current=ResourceDllPTB.so\r\n", "ResourceDll.so", "File"},
      {"a path", "Language.Current=../../tmp/evil\r\n", "ResourceDll.so", "File"},
      {"garbage", "Language.Current=\x01\xFF\xFE\x80zz\r\n", "ResourceDll.so", "File"},
      {"empty", "Language.Current=\r\n", "ResourceDll.so", "File"},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settings_);
    if (*c.fileBytes) WriteSettings(c.fileBytes);
    {
      CLanguageScope scope(config_, KFX_ExecutableFolder());
      ASSERT_NE(scope.Library(), nullptr);
      EXPECT_EQ(scope.Library()->FileName(), c.library);
      EXPECT_EQ(KFX_LoadString(IDS_MENU_FILE), c.fileText);
      EXPECT_EQ(&KFX_ActiveStrings(), scope.Library());
    }
    // The scope's end makes the built-in table active again.
    EXPECT_EQ(&KFX_ActiveStrings(), &KFX_BuiltInStrings());
  }
}

TEST_F(LanguageLibraryTest, MissingSettingIsWrittenAsEnglish) {
  WriteSettings("Edit.Mode=1\r\n");
  EXPECT_EQ(ReadLanguageSetting(config_), "English");
  EXPECT_EQ(Settings(), "Edit.Mode=1\r\nLanguage.Current=English\r\n");
  // A value that is there is left as it is, however odd.
  WriteSettings("Language.Current=portuguese\r\n");
  EXPECT_EQ(ReadLanguageSetting(config_), "portuguese");
  EXPECT_EQ(Settings(), "Language.Current=portuguese\r\n");
}

// The program compares Windows-1252; the file keeps readable UTF-8.
TEST_F(LanguageLibraryTest, SpanishIsWrittenAsUtf8AndReadAsWindows1252) {
  ASSERT_TRUE(WriteLanguageSetting(config_, "Espa\xF1ol"));
  EXPECT_EQ(Settings(), "Language.Current=Espa\xC3\xB1ol\r\n");
  EXPECT_EQ(ReadLanguageSetting(config_), "Espa\xF1ol");
  EXPECT_STREQ(LanguageLibraryName(ReadLanguageSetting(config_)), "ResourceDllESP.so");
}

// A library that cannot be used leaves the built-in English table, with no
// message: the broken file stands in the folder under the chosen language's
// name.
TEST_F(LanguageLibraryTest, BrokenLibraryFallsBackToEnglish) {
  const std::string spanish = KFX_ExecutableFolder() + "ResourceDllESP.so";
  std::string whole;
  {
    std::ifstream in(spanish, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(whole.size(), 1000u);
  struct Broken {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Broken broken[] = {
      {"missing", [](const fs::path&) {}},
      {"cut off", [&whole](const fs::path& p) { std::ofstream(p, std::ios::binary) << whole.substr(0, whole.size() / 2); }},
      {"without the function", [](const fs::path& p) { fs::copy_file(kFixtures + "/no_symbol.so", p); }},
      {"another version", [](const fs::path& p) { fs::copy_file(kFixtures + "/wrong_version.so", p); }},
      {"unsorted entries", [](const fs::path& p) { fs::copy_file(kFixtures + "/out_of_order.so", p); }},
      // Sound, but with three strings where the program has many.
      {"strings missing", [](const fs::path& p) { fs::copy_file(kFixtures + "/complete.so", p); }},
  };
  WriteSettings("Language.Current=Espa\xC3\xB1ol\r\n");
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    fs::remove(folder_ / "ResourceDllESP.so");
    b.make(folder_ / "ResourceDllESP.so");
    CLanguageScope scope(config_, folder_.string());
    EXPECT_EQ(scope.Library(), nullptr);
    EXPECT_EQ(&KFX_ActiveStrings(), &KFX_BuiltInStrings());
    EXPECT_EQ(KFX_LoadString(IDS_MENU_FILE), "File");
  }
  // The real library, copied in, is used from that folder.
  fs::remove(folder_ / "ResourceDllESP.so");
  fs::copy_file(spanish, folder_ / "ResourceDllESP.so");
  CLanguageScope scope(config_, folder_.string());
  ASSERT_NE(scope.Library(), nullptr);
  EXPECT_EQ(KFX_LoadString(IDS_MENU_FILE), "Archivo");
}

// A library is used only when each of its texts has the printf conversions
// of its English text: a translation that puts a %d where English has a %s
// would make the program read a text as a number, the other way round a
// number as a text's address. Such a library falls back to English, as a
// damaged one does, and the texts the program formats take the arguments
// it gives them.
TEST_F(LanguageLibraryTest, ALibraryThatChangesAConversionFallsBackToEnglish) {
  struct Case {
    const char* fixture;  // every English text, one of them changed or none
    bool used;
  };
  const Case cases[] = {
      {"language_english.so", true},
      {"language_s_for_d.so", false},  // "The printer \"%d\" is not known here. %s was not printed."
      {"language_d_for_s.so", false},  // "Page: %s of %d"
  };
  WriteSettings("Language.Current=Portuguese\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::remove(folder_ / "ResourceDllPTB.so");
    fs::copy_file(kFixtures + "/" + c.fixture, folder_ / "ResourceDllPTB.so");
    CLanguageScope scope(config_, folder_.string());
    ASSERT_EQ(scope.Library() != nullptr, c.used);
    // As the program formats them.
    EXPECT_EQ(KFX_Format(KFX_LoadString(IDS_PRINTER_UNKNOWN).c_str(), "Office", "/jobs/a.fdat"),
              "The printer \"Office\" is not known here. /jobs/a.fdat was not printed.");
    EXPECT_EQ(KFX_Format(KFX_LoadString(IDS_PAGE_OF_PAGES).c_str(), 2, 5), "Page: 2 of 5");
  }
}

// The English library is the built-in table, text for text.
TEST_F(LanguageLibraryTest, EnglishLibraryEqualsTheBuiltInTable) {
  auto library = KFX_OpenResourceLibrary(KFX_ExecutableFolder(), "ResourceDll.so");
  ASSERT_NE(library, nullptr);
  const std::vector<uint32_t> ids = BuiltInNumbers();
  ASSERT_EQ(library->Strings().size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(library->Strings()[i].id, ids[i]);
    EXPECT_EQ(library->Strings()[i].text, KFX_BuiltInStrings().Find(ids[i])) << "string " << ids[i];
  }
}

struct TranslationCase {
  const char* library;
  uint32_t id;
  const char* text;  // Windows-1252
};

// The translations are whole and read as translations: spot texts, and the
// format strings are used (not the English fallback) with their arguments.
TEST_F(LanguageLibraryTest, TranslationsAreCompleteAndTheirFormatsAreUsed) {
  for (const char* name : {"ResourceDllESP.so", "ResourceDllPTB.so"}) {
    SCOPED_TRACE(name);
    auto library = CLanguageLibrary::Open(KFX_ExecutableFolder(), name);
    ASSERT_NE(library, nullptr);
    std::size_t translated = 0;
    for (uint32_t id : BuiltInNumbers()) {
      ASSERT_NE(library->Find(id), nullptr) << id;
      EXPECT_STRNE(library->Find(id), "") << id;
      translated += std::string(library->Find(id)) != KFX_BuiltInStrings().Find(id);
    }
    // Names, paths and words the languages share ("Error", "Multicolor") stay.
    EXPECT_GT(translated, BuiltInNumbers().size() * 3 / 4);
    // The language dialog writes these names to the settings.
    EXPECT_STREQ(library->Find(IDS_LANGUAGE_NAMES), "English,Portuguese,Espa\xF1ol");
  }
  const TranslationCase cases[] = {
      {"ResourceDllESP.so", IDS_APPLICATION_REPORT, "Informe de aplicaci\xF3n"},
      {"ResourceDllPTB.so", IDS_APPLICATION_REPORT, "Relat\xF3rio de aplica\xE7\xE3o"},
      {"ResourceDllESP.so", IDS_TARGET_RATE, "Dosis objetivo:"},
      {"ResourceDllPTB.so", IDS_TARGET_RATE, "Dose-alvo:"},
      {"ResourceDllESP.so", IDS_CONFIRM_CANCEL, "\xBFSeguro que desea cancelar?"},
  };
  for (const TranslationCase& c : cases) {
    auto library = CLanguageLibrary::Open(KFX_ExecutableFolder(), c.library);
    ASSERT_NE(library, nullptr);
    EXPECT_STREQ(library->Find(c.id), c.text) << c.library << " " << c.id;
  }

  WriteSettings("Language.Current=Espa\xC3\xB1ol\r\n");
  {
    CLanguageScope scope(config_, KFX_ExecutableFolder());
    EXPECT_EQ(KFX_FormatStringId(IDS_AREA_HECTARES, 12.34), "12.3 hect\xE1reas");
    EXPECT_EQ(KFX_FormatStringId(IDS_PAGE_OF_PAGES, 2, 5), "P\xE1gina: 2 de 5");
    EXPECT_EQ(KFX_FormatStringId(IDS_LANGUAGE_CHANGED, "Portuguese"),
              "El idioma se ha cambiado a Portuguese. El cambio tendr\xE1 efecto despu\xE9s de reiniciar Fdat Viewer.");
  }
  WriteSettings("Language.Current=Portuguese\r\n");
  {
    CLanguageScope scope(config_, KFX_ExecutableFolder());
    EXPECT_EQ(KFX_FormatStringId(IDS_PRODUCT_NUMBER, 3u), "Produto n\xBA 3");
    EXPECT_EQ(KFX_FormatStringId(IDS_AREA_ACRES, 7.26), "7.3 acres");
  }
}

}  // namespace
