// A language library as a translator could hand one in: every number of the
// built-in English table with its English text, except string SWAPPED_ID,
// whose first FROM conversion reads TO ("%s" for "%d" or the other way);
// SWAPPED_ID 0 changes nothing. The table is put together when the program
// asks for it, in the library's own data, where the program looks for the
// texts.

#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/string_table.h"
#include "platform/resource_library.h"

namespace {

FdatStringEntry g_entries[4096];
char g_swapped[kFdatResourceMaxTextLength];
FdatStringTable g_table;

}  // namespace

extern "C" __attribute__((visibility("default"))) const FdatStringTable* FdatResourceStrings(void) {
  uint32_t count = 0;
  for (uint32_t id = 0; id <= 0xFFFF && count < std::size(g_entries); ++id) {
    const char* text = KFX_BuiltInStrings().Find(id);
    if (!text) continue;
    if (id == SWAPPED_ID && std::strlen(text) < sizeof g_swapped) {
      std::strcpy(g_swapped, text);
      if (char* conversion = std::strstr(g_swapped, FROM)) std::memcpy(conversion, TO, 2);
      text = g_swapped;
    }
    g_entries[count++] = {id, text};
  }
  g_table = {kFdatResourceVersion, count, g_entries};
  return &g_table;
}
