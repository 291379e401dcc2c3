#include "edit/edit_texts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/string_table.h"
#include "platform/qt/windows1252.h"
#include "platform/windows1252.h"

namespace fdat_edit {

QString StringText(uint32_t id) { return KFX_FromWindows1252(KFX_LoadString(id)); }

QString StringText(uint32_t id, std::initializer_list<QString> args) {
  const QString text = StringText(id);
  QString out;
  out.reserve(text.size());
  auto arg = args.begin();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('s')) {
      if (arg != args.end()) out += *arg++;
      ++i;
    } else {
      out += text.at(i);
    }
  }
  return out;
}

QString FieldText(const char* field, std::size_t size) {
  // A field filled to its last byte has no zero; its whole size is then the text.
  const void* end = std::memchr(field, 0, size);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
  return KFX_FromWindows1252(field, static_cast<int>(length));
}

void SetField(char* field, std::size_t size, const QString& text, int limit) {
  if (size == 0) return;
  // A field whose text the user left as it was keeps its bytes, line ends
  // included: only what the user changed is written.
  QString shown = FieldText(field, size), wanted = text;
  shown.remove(QLatin1Char('\r'));
  wanted.remove(QLatin1Char('\r'));
  if (shown == wanted && std::memchr(field, 0, size)) return;
  std::string bytes = KFX_ToWindows1252(text);
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
  const std::size_t room = std::min<std::size_t>(size - 1, static_cast<std::size_t>(std::max(limit, 0)));
  if (bytes.size() > room) bytes.resize(room);
  std::memset(field, 0, size);
  std::memcpy(field, bytes.data(), bytes.size());
}

QStringList Unstorable(const QString& text) {
  QStringList out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t c = text.at(i).unicode();
    qsizetype length = 1;
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      length = 2;
    }
    const QString character = text.mid(i, length);
    i += length - 1;
    // A lone surrogate has no byte either.
    if (KFX_Windows1252Byte(c) < 0 && !out.contains(character)) out += character;
  }
  return out;
}

QString FitText(const QString& text, int limit) {
  // One Windows-1252 character is one UTF-16 unit, except a character past
  // the basic plane, which takes two units and becomes one '?'.
  QString out;
  out.reserve(text.size());
  int count = 0;
  for (qsizetype i = 0; i < text.size() && count < limit; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) continue;
    out.append(c);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) out.append(text.at(++i));
    ++count;
  }
  return out;
}

}  // namespace fdat_edit
