// Resource libraries that are wrong in one way each, for the loader's tests;
// FIXTURE names the fault. "complete" is a sound library with three strings.

#include <cstdlib>

#include "platform/resource_library.h"

// Unmangled names and default visibility let a loader find the function by its plain name, even
// when the build hides other symbols.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The numbers rise strictly (61447, 61450, 61662), which is the order two of the fixtures break.
// The hex escape ends at "g", which is no hex digit, so \xE1 is one byte. Some fixtures use other
// entries, hence maybe_unused.
[[maybe_unused]] const FdatStringEntry kSound[] = {{61447u, "P\xE1gina: %d de %d"}, {61450u, "Error"}, {61662u, "Archivo"}};

#if defined(FIXTURE_complete)
const FdatStringTable kTable = {kFdatResourceVersion, 3u, kSound};
#elif defined(FIXTURE_wrong_version)
const FdatStringTable kTable = {kFdatResourceVersion + 1, 3u, kSound};
#elif defined(FIXTURE_no_strings)
const FdatStringTable kTable = {kFdatResourceVersion, 0u, kSound};
#elif defined(FIXTURE_count_past_the_entries)
// The count claims a million entries while the array has three, so reading by the count alone
// would run far past its end.
const FdatStringTable kTable = {kFdatResourceVersion, 1000000u, kSound};
#elif defined(FIXTURE_null_entries)
const FdatStringTable kTable = {kFdatResourceVersion, 3u, nullptr};
#elif defined(FIXTURE_out_of_order)
const FdatStringEntry kEntries[] = {{61450u, "Error"}, {61447u, "P\xE1gina: %d de %d"}, {61662u, "Archivo"}};
const FdatStringTable kTable = {kFdatResourceVersion, 3u, kEntries};
#elif defined(FIXTURE_duplicate_number)
// The numbers never fall, so only a strict comparison of neighbours notices the second 61450.
const FdatStringEntry kEntries[] = {{61447u, "P\xE1gina: %d de %d"}, {61450u, "Error"}, {61450u, "Archivo"}};
const FdatStringTable kTable = {kFdatResourceVersion, 3u, kEntries};
#elif defined(FIXTURE_null_text)
const FdatStringEntry kEntries[] = {{61447u, "P\xE1gina: %d de %d"}, {61450u, nullptr}, {61662u, "Archivo"}};
const FdatStringTable kTable = {kFdatResourceVersion, 3u, kEntries};
#elif defined(FIXTURE_no_symbol) || defined(FIXTURE_text_outside_the_library) || defined(FIXTURE_null_table)
#else
#error "unknown FIXTURE"
#endif

}  // namespace

#if defined(FIXTURE_text_outside_the_library)
// A text the library does not hold: the program's own environment.
EXPORT const FdatStringTable* FdatResourceStrings(void) {
  // Static storage keeps the table valid after the return. The entries are not const because the
  // middle text is filled in at run time.
  static FdatStringEntry entries[] = {{61447u, "P\xE1gina: %d de %d"}, {61450u, nullptr}, {61662u, "Archivo"}};
  static const FdatStringTable table = {kFdatResourceVersion, 3u, entries};
  entries[1].text = std::getenv("PATH");
  return &table;
}
#elif defined(FIXTURE_null_table)
EXPORT const FdatStringTable* FdatResourceStrings(void) { return nullptr; }
#elif defined(FIXTURE_no_symbol)
// The table under another name.
EXPORT const FdatStringTable* FdatResourceStringTable(void) {
  // The table itself is sound, so the missing name is the one fault here.
  static const FdatStringTable table = {kFdatResourceVersion, 3u, kSound};
  return &table;
}
#else
EXPORT const FdatStringTable* FdatResourceStrings(void) { return &kTable; }
#endif
