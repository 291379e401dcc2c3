#include "export/number_text.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/c_number.h"

namespace TALVO::REPORT {

namespace {

std::atomic<bool> libraryFormatting{false};

// Room for any double in fixed notation with the decimals a column can have:
// sign, 309 integer digits, point, decimals.
constexpr std::size_t kFixedRoom = 1 + 309 + 1 + kMaxColumnWidth + 1;

// value * 10^decimals rounded to an integer the way printf rounds (to the
// nearest, ties to even, on the exact binary value), when that can be told
// from the product in double precision: the product's error is under half an
// ulp, so only a product within that much of a half is left to to_chars. No
// answer for NaN, infinities and values whose scaled magnitude reaches 2^52.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool ScaledRound(double value, int decimals, uint64_t& rounded) {
  if (decimals < 0 || decimals >= static_cast<int>(std::size(kPow10))) return false;
  const double y = std::fabs(value) * kPow10[decimals];
  if (!(y < 0x1p52)) return false;  // NaN and infinities too
  const double whole = std::floor(y);
  const double fraction = y - whole;  // exact below 2^52
  const double margin = y * 0x1p-50;
  if (std::fabs(fraction - 0.5) <= margin) return false;
  rounded = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  return true;
}

// The "%.*f" text of a value that ScaledRound turned into `rounded`: the sign
// of the value (printf keeps it on values that round to zero), at least one
// digit before the point.
std::size_t FixedText(char* out, bool negative, uint64_t rounded, int decimals) {
  char digits[32];
  int count = 0;
  do {
    digits[sizeof digits - 1 - count++] = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  } while (rounded != 0);
  while (count < decimals + 1) digits[sizeof digits - 1 - count++] = '0';
  const char* first = digits + sizeof digits - count;
  char* p = out;
  if (negative) *p++ = '-';
  const int before = count - decimals;
  std::memcpy(p, first, static_cast<std::size_t>(before));
  p += before;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, first + before, static_cast<std::size_t>(decimals));
    p += decimals;
  }
  return static_cast<std::size_t>(p - out);
}

// "%.*f" into `out` (room for kFixedRoom characters).
std::size_t Fixed(char* out, int decimals, double value) {
  uint64_t rounded;
  if (decimals <= 20 && ScaledRound(value, decimals, rounded))
    return FixedText(out, std::signbit(value), rounded, decimals);
  auto [end, error] = std::to_chars(out, out + kFixedRoom, value, std::chars_format::fixed, decimals);
  if (error == std::errc()) return static_cast<std::size_t>(end - out);
  // Only decimals beyond any column's reach get here.
  const int n = KFX_FormatTo(out, kFixedRoom, "%.*f", decimals, value);
  return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), kFixedRoom - 1);
}

}  // namespace

bool FormatColumnNumber(char* out, int width, int decimals, double value) {
  // The common case: the text fits the column and is written into it from
  // the right, the blanks before it.
  uint64_t rounded;
  if (decimals <= 20 && ScaledRound(value, decimals, rounded)) {
    int digits = 1;
    for (uint64_t rest = rounded / 10; rest != 0; rest /= 10) ++digits;
    const bool negative = std::signbit(value);
    const int length = (negative ? 1 : 0) + std::max(digits, decimals + 1) + (decimals > 0 ? 1 : 0);
    if (length <= width) {
      char* p = out + width;
      for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
      }
      if (decimals > 0) *--p = '.';
      do {
        *--p = static_cast<char>('0' + rounded % 10);
        rounded /= 10;
      } while (rounded != 0);
      if (negative) *--p = '-';
      std::memset(out, ' ', static_cast<std::size_t>(p - out));
      return true;
    }
  }
  char text[kFixedRoom];
  const std::size_t length = Fixed(text, decimals, value);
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
  // Six significant digits in fixed notation when the exponent is -4 to 5:
  // the decimals that give six digits for the value's magnitude, then the
  // trailing zeros dropped. A rounding that carries into a seventh digit (or
  // a magnitude misjudged at a power of ten) is left to to_chars.
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-4 && magnitude < 1e6) {
    int exponent = 5;
    while (exponent > -4 && magnitude < kPow10[exponent + 4] * 1e-4) --exponent;
    const int decimals = 5 - exponent;
    uint64_t rounded;
    if (ScaledRound(value, decimals, rounded) && rounded >= 100000 && rounded < 1000000) {
      std::size_t length = FixedText(out, std::signbit(value), rounded, decimals);
      if (decimals > 0) {
        while (out[length - 1] == '0') --length;
        if (out[length - 1] == '.') --length;
      }
      return length;
    }
  }
  auto result = std::to_chars(out, out + kGeneralSize, value, std::chars_format::general, 6);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatPosition(char* out, double value) {
  // At least 14 characters ("0.000000000000") or "nan"/"inf": the width of
  // 3 never pads.
  uint64_t rounded;
  if (ScaledRound(value, 12, rounded)) return FixedText(out, std::signbit(value), rounded, 12);
  auto result = std::to_chars(out, out + kPositionSize, value, std::chars_format::fixed, 12);
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatInteger(char* out, long long value) {
  auto result = std::to_chars(out, out + kIntegerSize, value);
  return static_cast<std::size_t>(result.ptr - out);
}

void SetLibraryWriting(bool on) { libraryFormatting.store(on, std::memory_order_relaxed); }

bool LibraryWriting() { return libraryFormatting.load(std::memory_order_relaxed); }

}  // namespace TALVO::REPORT
