#pragma once
// Small in-place helpers for 8-bit, zero-terminated texts.
// A "blank" here is any character with a code of 32 or less and any byte from
// 128 to 255 (the texts are compared as signed 8-bit characters).

#include <cstddef>

inline bool KFX_IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

// Removes every blank from the text.
void KFX_RemoveBlanks(char* text);
// Removes the leading blanks.
void KFX_TrimLeft(char* text);
// Removes the trailing blanks (a text of blanks only becomes empty).
void KFX_TrimRight(char* text);
// Ends the text at its last '.' that is not its first character.
void KFX_CutAtLastDot(char* text);
// Copies at most size - 1 characters and always terminates the destination.
void KFX_SafeCopy(const char* source, char* destination, std::size_t size);
// Copies the source with control characters made visible: BEL as "<BELL>",
// LF as "<LF>", CR as "<CR>", any other non-printable byte as "[XX]". Copying
// stops before the next character when fewer than 10 characters of room are
// left. The destination is always terminated.
void KFX_MakePrintable(char* destination, const char* source, std::size_t size);
// strtod of the text, clamped to [minimum, maximum]; a clamped value is
// reported as an Informative error.
float KFX_ZString2Float(const char* text, float minimum, float maximum);
