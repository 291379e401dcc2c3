// The active string table: a process-wide pointer that any thread may read
// while the start-up code swaps in a language library's table.

#include "core/string_table.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "core/c_number.h"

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

namespace {

// The conversions of a printf format, each reduced to its length modifiers
// and conversion letter ("%0.1lf" gives "lf"); "%%" is no conversion.
std::string Conversions(const char* format) {
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0123456789.*", *p)) {
      if (*p == '*') out += '*';
      ++p;
    }
    while (*p && std::strchr("hlLqjzt", *p)) out += *p++;
    if (!*p) break;
    out += *p;
    out += ',';
  }
  return out;
}

}  // namespace

bool KFX_KeepsBuiltInConversions(uint32_t id, const char* text) {
  const char* reference = KFX_BuiltInStrings().Find(id);
  return text && Conversions(text) == Conversions(reference ? reference : "");
}

std::string KFX_FormatStringId(uint32_t id, ...) {
  const char* reference = KFX_BuiltInStrings().Find(id);
  const char* active = KFX_ActiveStrings().Find(id);
  const char* format = reference;
  if (active && (!reference || Conversions(active) == Conversions(reference))) format = active;
  if (!format) return {};
  if (!reference && !Conversions(format).empty()) return {};  // nothing to check it against
  va_list args;
  va_start(args, id);
  char buf[1024];
  int n = KFX_VFormat(buf, sizeof buf, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buf);
}
