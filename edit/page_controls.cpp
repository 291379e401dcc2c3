/*
 * Builds line edits and titled groups for the wizard's pages and carries text between widgets,
 * record fields and the history store. ShowText and ControlText find the kind of control by
 * casting, so a page can hand over a plain QWidget pointer. None of these functions keeps state.
 */
#include "edit/page_controls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstring>

#include "edit/edit_texts.h"
#include "edit/limited_text_edit.h"
#include "platform/qt/windows1252.h"

namespace fdat_edit {

QString TextOr(uint32_t id, const char* fallback) {
  const QString text = StringText(id);
  return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

QLineEdit* NewEdit(const char* id, int limit, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(id));
  edit->setMaxLength(limit);
  edit->setMinimumWidth(kEditWidth);
  return edit;
}

QString Id(int number) { return QString::number(number); }

std::string Bytes(const QString& text) { return KFX_ToWindows1252(text); }

// strnlen stops at `size`, so a field filled to its last byte without a terminating zero still
// gives its whole text.
std::string Stored(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

void ShowText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(FitText(text, edit->maxLength()));
  } else if (auto* box = qobject_cast<QComboBox*>(control)) {
    // A combo box has a line edit only while it is editable, so a name box must be made editable
    // before it comes here.
    box->setEditText(FitText(text, box->lineEdit()->maxLength()));
  } else if (auto* multi = dynamic_cast<CLimitedTextEdit*>(control)) {
    multi->setPlainText(FitText(text, multi->Limit()));
  }
}

QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* box = qobject_cast<const QComboBox*>(control)) return box->currentText();
  if (auto* multi = qobject_cast<const QPlainTextEdit*>(control)) return multi->toPlainText();
  return {};
}

QGroupBox* NewGroup(uint32_t title, QFormLayout** form, QWidget* parent) {
  auto* group = new QGroupBox(StringText(title), parent);
  *form = new QFormLayout(group);
  (*form)->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  (*form)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The layout belongs to the group, so the caller adds rows through `*form` but does not delete
  // it.
  return group;
}

}  // namespace fdat_edit
