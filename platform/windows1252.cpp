/*
 * Converts between bytes and code points with a 32-entry table for 0x80 to 0x9F and the identity
 * for the other bytes. The way back searches the same table, so the two directions stay inverse
 * while its entries differ from each other. The UTF-8 conversions encode or decode around these
 * two lookups.
 */
#include "platform/windows1252.h"

namespace {

// Code points of bytes 0x80 to 0x9F.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Byte 0xE9 (U+00E9) comes out as C3 A9: 0xC0 | 3, then 0x80 | 0x29.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // every code point of the code page is below U+10000
    // The euro sign, U+20AC, comes out as E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

}  // namespace

char32_t KFX_Windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char32_t(byte);
}

void KFX_AppendWindows1252AsUtf8(std::string& out, unsigned char byte) {
  AppendUtf8(out, KFX_Windows1252CodePoint(byte));
}

int KFX_Windows1252Byte(char32_t codePoint) {
  // Code points 0x80 to 0x9F must go through the table: U+0081 is found there and gives 0x81,
  // while U+0080 is not and gives -1.
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == codePoint) return 0x80 + k;
  return -1;
}

std::string KFX_Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, KFX_Windows1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string KFX_Utf8ToWindows1252(std::string_view text, char replacement) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The sequence's length and the range of its second byte (which rules
    // out overlong forms, surrogates and code points past U+10FFFF).
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    char32_t c = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // The lead byte counts as taken, so the outer loop advances even when length is 0.
    int taken = 1;
    while (taken < length && i + taken < size &&
           IsContinuation(bytes[i + taken], taken == 1 ? low : 0x80, taken == 1 ? high : 0xBF)) {
      c = (c << 6) | (bytes[i + taken] & 0x3F);
      ++taken;
    }
    // The byte that broke a sequence is not consumed. E2 82 41 takes two bytes, writes one
    // replacement, and then reads 41 as 'A'.
    i += taken;
    if (length == 0 || taken < length) {
      out += replacement;
      continue;
    }
    int byte = KFX_Windows1252Byte(c);
    out += byte < 0 ? replacement : static_cast<char>(byte);
  }
  return out;
}
