#include "edit/limited_text_edit.h"

#include <QSignalBlocker>
#include <QTextCursor>
#include <algorithm>

#include "edit/edit_texts.h"

using fdat_edit::FitText;

CLimitedTextEdit::CLimitedTextEdit(int limit, QWidget* parent) : QPlainTextEdit(parent), limit_(limit) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, &CLimitedTextEdit::Trim);
}

void CLimitedTextEdit::Trim() {
  const QString text = toPlainText();
  const QString fitted = FitText(text, limit_);
  if (fitted == text) return;
  // Typing or pasting past the limit: keep what fits, the cursor where the
  // user was as far as the text still reaches.
  const int position = std::min<int>(textCursor().position(), static_cast<int>(fitted.size()));
  QSignalBlocker block(this);
  setPlainText(fitted);
  QTextCursor cursor = textCursor();
  cursor.setPosition(position);
  setTextCursor(cursor);
}
