#pragma once
// The numbers the exports write, formatted with std::to_chars: the same
// characters as printf in the C locale (the standard defines to_chars with a
// precision that way), without the C library's format parsing and locale
// lookups, which took most of an export's time.
//
// The library path stays available behind a switch so that the two can be
// compared byte for byte on any job.

#include <cstddef>

namespace TALVO::REPORT {

// The text of a number in a numeric column of an attribute table, `width`
// characters wide with `decimals` decimals, as shapelib stores it: "%*.*f"
// right-aligned in the column, and a text wider than the column cut to its
// first `width` characters. Writes exactly `width` characters to `out`
// (1 <= width <= kMaxColumnWidth) and no terminator; false when the text was
// cut.
constexpr int kMaxColumnWidth = 255;
bool FormatColumnNumber(char* out, int width, int decimals, double value);

// Appends to `out` and returns the number of characters written:
// "%g" (at most kGeneralSize characters) ...
constexpr std::size_t kGeneralSize = 32;
std::size_t FormatGeneral(char* out, double value);
// ... "%3.12f" (at most kPositionSize characters, enough for every double)
// ...
constexpr std::size_t kPositionSize = 384;
std::size_t FormatPosition(char* out, double value);
// ... and "%lld" (at most kIntegerSize characters).
constexpr std::size_t kIntegerSize = 24;
std::size_t FormatInteger(char* out, long long value);

// On: the exports write the way they always have, one library call at a
// time: numbers formatted by the C library (snprintf) and by shapelib's
// attribute writes, every shape a new shapelib object. Process-wide; off by
// default. The result is the same byte for byte, only slower.
void SetLibraryWriting(bool on);
bool LibraryWriting();

}  // namespace TALVO::REPORT
