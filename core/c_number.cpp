/*
 * Parsing hands one shared C locale straight to the strto functions, while formatting switches the
 * calling thread to it around vsnprintf, which takes no locale argument. The integer conversions
 * narrow one long long result, and the formatting functions all end in KFX_VFormat.
 */
#include "core/c_number.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the C locale for the life of the object.
class CLocaleScope {
 public:
  // uselocale affects the calling thread alone, so other threads keep their locale meanwhile.
  CLocaleScope() : old_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(old_); }

 private:
  locale_t old_;
};

long long ClampedStrToLL(const char* text) {
  if (!text) return 0;
  errno = 0;
  long long v = strtoll_l(text, nullptr, 10, CLocale());
  return v;  // strtoll already saturates at LLONG_MIN/LLONG_MAX
}

}  // namespace

double KFX_StrToDouble(const char* text, char** end) {
  if (!text) {
    if (end) *end = nullptr;
    return 0.0;
  }
  return strtod_l(text, end, CLocale());
}

int KFX_AtoI(const char* text) {
  long long v = ClampedStrToLL(text);
  // "3000000000" fits a long long and comes back as 2147483647.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

long KFX_AtoL(const char* text) { return KFX_AtoI(text); }

int KFX_VFormat(char* buf, std::size_t cap, const char* format, va_list args) {
  CLocaleScope scope;
  return std::vsnprintf(buf, cap, format, args);
}

int KFX_FormatTo(char* buf, std::size_t cap, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = KFX_VFormat(buf, cap, format, args);
  va_end(args);
  return n;
}

std::string KFX_Format(const char* format, ...) {
  char small[256];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first pass uses up args, so a second pass needs its own copy.
  va_copy(copy, args);
  int n = KFX_VFormat(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    // vsnprintf also writes a terminating zero: a 300-character text needs 301 bytes, and the
    // extra one is cut off afterwards.
    out.resize(static_cast<std::size_t>(n) + 1);
    KFX_VFormat(out.data(), out.size(), format, copy);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(copy);
  return out;
}
