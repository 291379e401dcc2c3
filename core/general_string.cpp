/*
 * Cleans up, copies and converts zero-terminated texts in buffers owned by the caller. The
 * removing functions work in place and can only shorten a text, so they need no size; they ignore
 * a null text. The two copying functions take the full destination size, terminator included, turn
 * a null source into an empty text and leave a destination of size 0 untouched.
 */
#include "core/general_string.h"

#include <cstdio>
#include <cstring>

#include "core/c_number.h"
#include "core/kfx_error.h"

void KFX_RemoveBlanks(char* text) {
  if (!text) return;
  char* out = text;
  // The write position never passes the read position, so a character is overwritten only after it
  // has been read.
  for (char* in = text; *in; ++in)
    if (!KFX_IsBlank(*in)) *out++ = *in;
  *out = '\0';
}

void KFX_TrimLeft(char* text) {
  if (!text) return;
  char* start = text;
  while (*start && KFX_IsBlank(*start)) ++start;
  // The two ranges overlap, so this must be memmove; the + 1 carries the terminator along.
  if (start != text) std::memmove(text, start, std::strlen(start) + 1);
}

void KFX_TrimRight(char* text) {
  if (!text) return;
  std::size_t n = std::strlen(text);
  while (n > 0 && KFX_IsBlank(text[n - 1])) --n;
  text[n] = '\0';
}

void KFX_CutAtLastDot(char* text) {
  if (!text) return;
  char* dot = std::strrchr(text, '.');
  if (dot && dot != text) *dot = '\0';
}

void KFX_SafeCopy(const char* source, char* destination, std::size_t size) {
  if (!destination || size == 0) return;
  if (!source) {
    destination[0] = '\0';
    return;
  }
  std::size_t n = strnlen(source, size - 1);
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

void KFX_MakePrintable(char* destination, const char* source, std::size_t size) {
  if (!destination || size == 0) return;
  std::size_t used = 0;
  destination[0] = '\0';
  if (!source) return;
  for (const char* p = source; *p; ++p) {
    // The longest piece, "<BELL>", takes 6 characters plus a terminator, so 10 is always enough.
    // With size 12, "abcd" stops after "abc": used is 3 and 12 - 3 is 9.
    if (size - used < 10) break;
    unsigned char c = static_cast<unsigned char>(*p);
    char piece[8];
    if (c == 7) {
      std::strcpy(piece, "<BELL>");
    } else if (c == '\n') {
      std::strcpy(piece, "<LF>");
    } else if (c == '\r') {
      std::strcpy(piece, "<CR>");
    } else if (c >= 32 && c < 127) {
      piece[0] = static_cast<char>(c);
      piece[1] = '\0';
    } else {
      std::snprintf(piece, sizeof piece, "[%02X]", c);
    }
    std::size_t len = std::strlen(piece);
    std::memcpy(destination + used, piece, len);
    used += len;
    destination[used] = '\0';
  }
}

float KFX_ZString2Float(const char* text, float minimum, float maximum) {
  double value = KFX_StrToDouble(text);
  if (value > maximum) {
    KFX_Error("Range Input", Informative, "KFX_GeneralString", __LINE__, "ZString2Float Max value limit exceded").Report();
    return maximum;
  }
  if (value < minimum) {
    KFX_Error("Range Input", Informative, "KFX_GeneralString", __LINE__, "ZString2Float Min value limit exceded").Report();
    return minimum;
  }
  return static_cast<float>(value);
}
