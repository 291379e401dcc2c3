#pragma once
// Small pieces the edit wizard's pages share: making their line edits and
// groups, and moving text between a control and the record or the history
// store.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

class QFormLayout;
class QGroupBox;
class QLineEdit;
class QWidget;

namespace fdat_edit {

// The least width of a page's text fields.
constexpr int kEditWidth = 170;

// The text of string `id`, or `fallback` when the table has none.
QString TextOr(uint32_t id, const char* fallback);

// A line edit named `id` taking at most `limit` characters.
QLineEdit* NewEdit(const char* id, int limit, QWidget* parent);

// A control's object name from its number.
QString Id(int number);

// Windows-1252 text of a control, as the history store takes it.
std::string Bytes(const QString& text);

// The bounded text of a record field, for the history store.
std::string Stored(const char* field, std::size_t size);

// Shows `text` in a line edit, a name box or a multi-line edit, cut to what
// the control takes.
void ShowText(QWidget* control, const QString& text);

// The text of a line edit, a name box or a multi-line edit.
QString ControlText(const QWidget* control);

// A titled group whose rows go in `*form`.
QGroupBox* NewGroup(uint32_t title, QFormLayout** form, QWidget* parent);

}  // namespace fdat_edit
