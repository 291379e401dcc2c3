#include "platform/qt/windows1252.h"

#include <array>

namespace {

// Code points of bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t CodePoint(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : char16_t(byte); }

}  // namespace

QString KFX_FromWindows1252(const char* text, int length) {
  QString out;
  if (!text || length <= 0) return out;
  out.resize(length);
  QChar* data = out.data();
  for (int i = 0; i < length; ++i) data[i] = QChar(CodePoint(static_cast<unsigned char>(text[i])));
  return out;
}

QString KFX_FromWindows1252(const std::string& text) {
  return KFX_FromWindows1252(text.data(), text.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(text.size()));
}

std::string KFX_ToWindows1252(const QString& text, char replacement) {
  std::string out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char byte = replacement;
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c) {
        byte = static_cast<char>(0x80 + k);
        break;
      }
    // A surrogate pair is one character the code page lacks.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    out.push_back(byte);
  }
  return out;
}
