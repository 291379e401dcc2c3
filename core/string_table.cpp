// The active string table: a process-wide pointer that any thread may read
// while the start-up code swaps in a language library's table.

#include "core/string_table.h"

#include <atomic>

namespace {

// nullptr stands for the built-in table, so the pointer never has to be
// initialised before static constructors that already load strings.
std::atomic<const KFX_StringTable*> g_activeStrings{nullptr};

}  // namespace

const KFX_StringTable& KFX_ActiveStrings() {
  const KFX_StringTable* table = g_activeStrings.load(std::memory_order_acquire);
  return table != nullptr ? *table : KFX_BuiltInStrings();
}

void KFX_SetActiveStrings(const KFX_StringTable* table) {
  g_activeStrings.store(table, std::memory_order_release);
}

std::string KFX_LoadString(uint32_t id) {
  const char* text = KFX_ActiveStrings().Find(id);
  return text != nullptr ? std::string(text) : std::string();
}
