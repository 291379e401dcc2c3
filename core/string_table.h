#pragma once
// The texts of the program by number: the string table of the active
// language. The English table is built into the program; a language library
// loaded at start replaces it as the active table. Texts are 8-bit
// Windows-1252 and may hold line breaks.

#include <cstdint>
#include <string>

class KFX_StringTable {
 public:
  virtual ~KFX_StringTable() = default;
  // The text of string `id`, or nullptr when the table has no such string.
  virtual const char* Find(uint32_t id) const = 0;
};

// The built-in English table.
const KFX_StringTable& KFX_BuiltInStrings();

// The active table: the built-in one until another is set. The table set
// must outlive its use; nullptr restores the built-in table.
const KFX_StringTable& KFX_ActiveStrings();
void KFX_SetActiveStrings(const KFX_StringTable* table);

// The text of string `id` in the active table; "" when it has none.
std::string KFX_LoadString(uint32_t id);

// Whether `text` has the printf conversions (%d, %s, %0.1lf, ...) of the
// built-in English text of string `id`, the same ones in the same order; a
// number the built-in table lacks has none to keep. A language library is
// used only when all its texts do (see CLanguageLibrary).
bool KFX_KeepsBuiltInConversions(uint32_t id, const char* text);

// Formats with the text of string `id` as the printf format. A language
// table's text is used only when its conversions (%d, %s, %0.1lf, ...) are
// the same, in the same order, as those of the built-in English text;
// otherwise the English text is used, so a translated table can never make
// the program read arguments it was not given. "" when no table has the id.
std::string KFX_FormatStringId(uint32_t id, ...);
