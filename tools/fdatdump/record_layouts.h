#pragma once
// The fields fdatdump --decode shows of each record it knows: per record
// identifier, a table of fields, each with its name, its offset in the
// payload, its size and how its value is shown. The opening records have
// tables too, shown from what the reader kept of them.

#include <cstddef>
#include <cstdint>

namespace fdatdump {

enum class Show {
  Text,       // a fixed-size text field, quoted
  Unsigned,   // an unsigned whole number of `size` bytes
  Signed,     // a signed whole number of `size` bytes
  Hex,        // 4 bytes as 0x%08X
  Real,       // a double, %.10g, then the unit
  Single,     // a float, %.7g, then the unit
  Angle,      // radians (a double or a float), with degrees beside them
  TimeOfDay,  // a float: seconds since midnight, with hh:mm:ss.sss beside them
  Time,       // a date and time of day (FDAT_SYSTEMTIME)
  Named,      // the bits of `mask` of an unsigned number, with their meaning when it has one
  Flag,       // 1 when any bit of `mask` is set, otherwise 0
  Group,      // `count` records of the `group` layout, each shown only when one of its texts is not empty
};

struct NamedValue {
  unsigned long long value;
  const char* name;
};

struct RecordLayout;

struct FieldLayout {
  const char* name;
  std::size_t offset;  // in the payload
  std::size_t size;    // of one value (of a text: the whole field; of a group: one record)
  Show show;
  const char* unit = nullptr;
  // An array: `count` values one after the other, shown as name[i], i from
  // `firstIndex` (a group: name[i].field). 0: a single value.
  int count = 0;
  int firstIndex = 0;
  uint32_t mask = 0;                     // Named, Flag
  const NamedValue* names = nullptr;     // Named
  std::size_t nameCount = 0;
  const RecordLayout* group = nullptr;   // Group
};

struct RecordLayout {
  const FieldLayout* fields;
  std::size_t count;
  std::size_t size;  // the newest, full payload
};

// No layout is larger.
constexpr std::size_t kLargestLayout = 2048;

// The layout of the records with identifier `id`; null for the records
// without fields (pause, resume) and those without a known layout.
const RecordLayout* LayoutOf(int id);

// The opening records 1, 2 and 3.
const RecordLayout& OpeningLayout(int which);

}  // namespace fdatdump
