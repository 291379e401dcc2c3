#pragma once
// Texts of the edit wizard: strings of the active string table, and the
// record's fixed-size Windows-1252 text fields shown in and read back from
// Qt's Unicode controls.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace fdat_edit {

// The text of string `id` of the active table ("" when it has none).
QString StringText(uint32_t id);
// The same with each "%s" of the text replaced by the next of `args`.
QString StringText(uint32_t id, std::initializer_list<QString> args);

// A record's text field: the bytes up to the first zero, never past `size`.
QString FieldText(const char* field, std::size_t size);
template <std::size_t N>
QString FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// Stores `text` in a record's text field of `size` bytes: converted to
// Windows-1252 (characters the code page lacks become '?'), cut to at most
// `limit` characters and never more than size - 1, the rest of the field
// zeroed. Carriage returns are dropped, so line breaks are stored as a line
// feed alone. A field that already holds `text` (line ends aside) is left
// as it is, so that a field the user did not change keeps its bytes.
void SetField(char* field, std::size_t size, const QString& text, int limit);
template <std::size_t N>
void SetField(char (&field)[N], const QString& text, int limit) {
  SetField(field, N, text, limit);
}

// The characters of `text` that the code page cannot hold, each once, in
// the order they first appear (none when every character can be stored).
QStringList Unstorable(const QString& text);

// Text that fits a control accepting `limit` characters of the record:
// carriage returns dropped, cut to `limit` Windows-1252 characters.
QString FitText(const QString& text, int limit);

}  // namespace fdat_edit
