#include "export/number_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>

#include "core/c_number.h"

namespace TALVO::REPORT {

namespace {

std::atomic<bool> libraryFormatting{false};

// Room for any double in fixed notation with the decimals a column can have:
// sign, 309 integer digits, point, decimals.
constexpr std::size_t kFixedRoom = 1 + 309 + 1 + kMaxColumnWidth + 1;

}  // namespace

bool FormatColumnNumber(char* out, int width, int decimals, double value) {
  char text[kFixedRoom];
  std::size_t length;
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) {
    length = static_cast<std::size_t>(end - text);
  } else {
    // Only decimals beyond any column's reach get here.
    const int n = KFX_FormatTo(text, sizeof text, "%.*f", decimals, value);
    length = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), sizeof text - 1);
  }
  const std::size_t columns = static_cast<std::size_t>(width);
  if (length >= columns) {
    std::memcpy(out, text, columns);
    return length == columns;
  }
  const std::size_t pad = columns - length;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, text, length);
  return true;
}

std::size_t FormatGeneral(char* out, double value) {
  auto result = std::to_chars(out, out + kGeneralSize, value, std::chars_format::general, 6);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatPosition(char* out, double value) {
  // At least 14 characters ("0.000000000000") or "nan"/"inf": the width of
  // 3 never pads.
  auto result = std::to_chars(out, out + kPositionSize, value, std::chars_format::fixed, 12);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatInteger(char* out, long long value) {
  auto result = std::to_chars(out, out + kIntegerSize, value);
  return static_cast<std::size_t>(result.ptr - out);
}

void SetLibraryNumberFormatting(bool on) { libraryFormatting.store(on, std::memory_order_relaxed); }

bool LibraryNumberFormatting() { return libraryFormatting.load(std::memory_order_relaxed); }

}  // namespace TALVO::REPORT
