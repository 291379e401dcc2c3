/*
 * Converts one character at a time through the code page's table, so no text codec of Qt takes
 * part, and output never outgrows the input's length.
 */
#include "platform/qt/windows1252.h"

#include "platform/windows1252.h"

QString KFX_FromWindows1252(const char* text, int length) {
  QString out;
  if (!text || length <= 0) return out;
  out.resize(length);
  QChar* data = out.data();
  for (int i = 0; i < length; ++i) {
    // The table's code points all lie below U+10000, so each fits one UTF-16 unit.
    data[i] = QChar(static_cast<char16_t>(KFX_Windows1252CodePoint(static_cast<unsigned char>(text[i]))));
  }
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
    // A surrogate has no byte, so U+1F600 gives -1 and becomes one '?'.
    const int byte = KFX_Windows1252Byte(c);
    // A surrogate pair is one character the code page lacks.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
  }
  return out;
}
