#pragma once
// The multi-line text field of the edit wizard's pages.

#include <QPlainTextEdit>

// A multi-line edit that accepts at most `limit` characters of the record
// (a line break counts as one).
class CLimitedTextEdit : public QPlainTextEdit {
 public:
  explicit CLimitedTextEdit(int limit, QWidget* parent = nullptr);
  int Limit() const { return limit_; }

 private:
  void Trim();
  int limit_;
};
