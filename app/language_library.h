#pragma once
// The language library: the setting "Language.Current" names the language,
// and the library of that language, loaded by its file name from the
// program's folder, becomes the string table of the whole program. The
// setting never names a file: only the three libraries below can be loaded.
//
//   "Portuguese"  ResourceDllPTB.so
//   "Español"     ResourceDllESP.so
//   anything else ResourceDll.so (English; also a missing setting, which is
//                 then written as "English")
//
// The value is compared exactly, in Windows-1252. The settings file keeps it
// as UTF-8 so that it stays readable ("Español"); a value written in
// Windows-1252 by hand is read as well. A library that is missing or not
// sound, or one with a text whose printf conversions are not those of its
// English text, leaves the built-in English table active, without a message.

#include <cstdint>
#include <memory>
#include <string>

#include "core/string_table.h"

class KFX_ConfigFile;
class KFX_ResourceLibrary;

inline constexpr const char* kLanguageSettingKey = "Language.Current";
inline constexpr const char* kDefaultLanguage = "English";

// The library file name for a language name (Windows-1252).
const char* LanguageLibraryName(const std::string& language);

// The default layout shipped beside the program for a language (its labels
// in that language): "DefaultLayout.es.flyx", "DefaultLayout.pt_BR.flyx",
// and the English "DefaultLayout.flyx" for anything else.
inline constexpr const char* kEnglishLayoutName = "DefaultLayout.flyx";
const char* LanguageLayoutName(const std::string& language);

// The language the settings name, in Windows-1252; "English", written to the
// store, when the key is missing.
std::string ReadLanguageSetting(KFX_ConfigFile& config);
// Writes a language name (Windows-1252) to the store, as UTF-8.
bool WriteLanguageSetting(KFX_ConfigFile& config, const std::string& language);

// A loaded language library as a string table. It holds exactly the numbers
// of the built-in English table (a library from another build of the program
// is not used), each text with the printf conversions of its English text
// (so every text formats with the arguments the program gives it); texts are
// the library's own.
class CLanguageLibrary final : public KFX_StringTable {
 public:
  // The library `fileName` of `folder`; nullptr when it cannot be used.
  static std::unique_ptr<CLanguageLibrary> Open(const std::string& folder, const char* fileName);
  ~CLanguageLibrary() override;

  const char* Find(uint32_t id) const override;
  const std::string& FileName() const { return fileName_; }
  // The base name of Qt's own translation for this language ("qtbase_es",
  // "qtbase_pt_BR"); nullptr for English.
  const char* QtTranslation() const;

 private:
  CLanguageLibrary(std::unique_ptr<KFX_ResourceLibrary> library, std::string fileName);
  std::unique_ptr<KFX_ResourceLibrary> library_;
  std::string fileName_;
};

// Reads the setting and opens its library from `folder`; nullptr when the
// built-in English table is to stay.
std::unique_ptr<CLanguageLibrary> LoadLanguageLibrary(KFX_ConfigFile& config, const std::string& folder);

// Start-up's language: loads the library the settings name from the
// program's folder and makes it the active string table; the built-in table
// is active again once the scope ends.
class CLanguageScope {
 public:
  CLanguageScope();
  CLanguageScope(KFX_ConfigFile& config, const std::string& folder);
  ~CLanguageScope();
  CLanguageScope(const CLanguageScope&) = delete;
  CLanguageScope& operator=(const CLanguageScope&) = delete;

  // The library in use; nullptr for the built-in table.
  const CLanguageLibrary* Library() const { return library_.get(); }

 private:
  std::unique_ptr<CLanguageLibrary> library_;
};
