#pragma once
// Number conversions that always use the C locale, whatever locale the GUI
// toolkit has switched the process to: settings, layouts and job logs always
// write a '.' as the decimal point.

#include <cstdarg>
#include <cstddef>
#include <string>

// strtod in the C locale. `end` may be null.
double KFX_StrToDouble(const char* text, char** end = nullptr);

// atoi semantics (leading blanks, optional sign, digits; 0 without digits),
// with values outside the int range clamped instead of undefined.
int KFX_AtoI(const char* text);

// atol semantics for the 32-bit long of the job logs' platform, clamped likewise.
long KFX_AtoL(const char* text);

// vsnprintf / snprintf in the C locale.
int KFX_VFormat(char* buf, std::size_t cap, const char* format, va_list args);
int KFX_FormatTo(char* buf, std::size_t cap, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::string KFX_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
