#pragma once
// The Windows-1252 code page, the program's 8-bit text encoding, without any
// library: the code point of each byte and conversions to and from UTF-8.
// Bytes 0x80 to 0x9F are the code page's own characters (0x80 is the euro
// sign); the five bytes it leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control with the same number, as Windows does, so every byte
// converts to UTF-8 and back unchanged.

#include <string>
#include <string_view>

// The Unicode code point of a byte.
char32_t KFX_Windows1252CodePoint(unsigned char byte);

// The byte that holds a code point; -1 when the code page has none.
int KFX_Windows1252Byte(char32_t codePoint);

// Windows-1252 text as UTF-8.
std::string KFX_Windows1252ToUtf8(std::string_view text);
// One byte's character appended to `out` as UTF-8.
void KFX_AppendWindows1252AsUtf8(std::string& out, unsigned char byte);

// UTF-8 text as Windows-1252: a character the code page cannot hold becomes
// `replacement`, and so does each malformed piece of UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF: one replacement for the longest start of a sequence that could
// have been valid, as Unicode recommends).
std::string KFX_Utf8ToWindows1252(std::string_view text, char replacement = '?');
