#pragma once
// Conversion between the program's 8-bit Windows-1252 texts and Qt's Unicode
// strings, for drawing and for text the user types, through the code page's
// table in platform/windows1252.h (the five bytes the code page leaves
// unassigned map to the C1 control with the same number, as Windows does).

#include <QString>
#include <string>

// The first `length` bytes of `text` (none when text is null or length <= 0).
QString KFX_FromWindows1252(const char* text, int length);
QString KFX_FromWindows1252(const std::string& text);

// Characters the code page cannot hold become `replacement`.
std::string KFX_ToWindows1252(const QString& text, char replacement = '?');
