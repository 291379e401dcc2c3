#pragma once
// CProductCount: the "New Report" dialog of File > New. It asks how many
// products the preview report lays out (digits only, 1 to 99; an empty
// field counts as 1).

#include <QDialog>

class QLineEdit;

class CProductCount : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxProducts = 99;
  explicit CProductCount(QWidget* parent = nullptr);
  // The count entered, 1 to kMaxProducts.
  int Count() const;
  QLineEdit* Field() const { return field_; }

 private:
  QLineEdit* field_;
};
