/*
 * Picks a language library from the stored setting, checks it against the built-in English table
 * and makes it the program's active string table. CLanguageScope drives this: it reads the
 * setting, maps it to one of the fixed file names, opens that library and activates it until the
 * scope ends. Any failure on the way gives a null library, which keeps the built-in table.
 */
#include "app/language_library.h"

#include <algorithm>
#include <utility>

#include "core/config_file.h"
#include "core/program_services.h"
#include "platform/program_paths.h"
#include "platform/resource_library.h"
#include "platform/windows1252.h"

namespace {

// String numbers are 16-bit.
constexpr uint32_t kLastStringId = 0xFFFF;

// Tries every possible number to count the built-in texts. Equal counts, with each library number
// known to the built-in table, mean equal sets as long as the library lists no number twice.
bool SameNumbersAsBuiltIn(const std::vector<KFX_ResourceString>& strings) {
  const KFX_StringTable& builtIn = KFX_BuiltInStrings();
  std::size_t builtInCount = 0;
  for (uint32_t id = 0; id <= kLastStringId; ++id) builtInCount += builtIn.Find(id) != nullptr;
  if (strings.size() != builtInCount) return false;
  return std::all_of(strings.begin(), strings.end(),
                     [&builtIn](const KFX_ResourceString& s) { return builtIn.Find(s.id) != nullptr; });
}

// The program formats a library's texts with the arguments their English
// texts take: one text with other printf conversions would make it read
// arguments it was not given.
bool SameConversionsAsBuiltIn(const std::vector<KFX_ResourceString>& strings) {
  return std::all_of(strings.begin(), strings.end(),
                     [](const KFX_ResourceString& s) { return KFX_KeepsBuiltInConversions(s.id, s.text.c_str()); });
}

}  // namespace

const char* LanguageLibraryName(const std::string& language) {
  if (language == "Portuguese") return "ResourceDllPTB.so";
  // F1 is ñ in Windows-1252. The escape ends there because "o" is not a hex digit.
  if (language == "Espa\xF1ol") return "ResourceDllESP.so";
  return "ResourceDll.so";
}

const char* LanguageLayoutName(const std::string& language) {
  if (language == "Portuguese") return "DefaultLayout.pt_BR.flyx";
  if (language == "Espa\xF1ol") return "DefaultLayout.es.flyx";
  return kEnglishLayoutName;
}

std::string ReadLanguageSetting(KFX_ConfigFile& config) {
  const std::string stored = config.GetString(kLanguageSettingKey, kDefaultLanguage, true);
  // UTF-8 as the program writes it; anything that is not UTF-8 is taken as
  // the Windows-1252 it then most likely is.
  constexpr char kBad = '\x01';
  // The marker shows whether decoding failed. C3 B1 decodes to F1; a bare F1 is not valid UTF-8,
  // so the stored bytes are returned unchanged. If the stored text holds the marker itself, it
  // proves nothing and the decoded text is used.
  const std::string decoded = KFX_Utf8ToWindows1252(stored, kBad);
  if (decoded.find(kBad) != std::string::npos && stored.find(kBad) == std::string::npos) return stored;
  return decoded;
}

bool WriteLanguageSetting(KFX_ConfigFile& config, const std::string& language) {
  return config.SetString(kLanguageSettingKey, KFX_Windows1252ToUtf8(language).c_str());
}

CLanguageLibrary::CLanguageLibrary(std::unique_ptr<KFX_ResourceLibrary> library, std::string fileName)
    : library_(std::move(library)), fileName_(std::move(fileName)) {}

// Defined here because the header only declares KFX_ResourceLibrary, and unique_ptr needs the
// complete type to delete it.
CLanguageLibrary::~CLanguageLibrary() = default;

std::unique_ptr<CLanguageLibrary> CLanguageLibrary::Open(const std::string& folder, const char* fileName) {
  std::unique_ptr<KFX_ResourceLibrary> library = KFX_OpenResourceLibrary(folder, fileName);
  if (!library || !SameNumbersAsBuiltIn(library->Strings()) || !SameConversionsAsBuiltIn(library->Strings()))
    return nullptr;
  // Uses new because the constructor is private and out of make_unique's reach.
  return std::unique_ptr<CLanguageLibrary>(new CLanguageLibrary(std::move(library), fileName));
}

// The binary search needs the library's strings in ascending order of their numbers. The returned
// text belongs to the library and ends with it.
const char* CLanguageLibrary::Find(uint32_t id) const {
  const std::vector<KFX_ResourceString>& strings = library_->Strings();
  const auto it = std::lower_bound(strings.begin(), strings.end(), id,
                                   [](const KFX_ResourceString& s, uint32_t wanted) { return s.id < wanted; });
  return it != strings.end() && it->id == id ? it->text.c_str() : nullptr;
}

const char* CLanguageLibrary::QtTranslation() const {
  if (fileName_ == "ResourceDllESP.so") return "qtbase_es";
  if (fileName_ == "ResourceDllPTB.so") return "qtbase_pt_BR";
  return nullptr;
}

std::unique_ptr<CLanguageLibrary> LoadLanguageLibrary(KFX_ConfigFile& config, const std::string& folder) {
  return CLanguageLibrary::Open(folder, LanguageLibraryName(ReadLanguageSetting(config)));
}

CLanguageScope::CLanguageScope() : CLanguageScope(theProgramServices.GetConfigFile(), KFX_ExecutableFolder()) {}

CLanguageScope::CLanguageScope(KFX_ConfigFile& config, const std::string& folder)
    : library_(LoadLanguageLibrary(config, folder)) {
  KFX_SetActiveStrings(library_.get());
}

// Runs before library_ is destroyed, so the active table never points at a library that is gone.
CLanguageScope::~CLanguageScope() { KFX_SetActiveStrings(nullptr); }
