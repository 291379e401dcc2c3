#pragma once
// CUnitsDialog: Options > Units. English (US) or metric units for the
// documents opened from now on (units 1 and 2; 2 is metric, anything else
// English). Open documents keep theirs.

#include <QDialog>

class QRadioButton;

class CUnitsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CUnitsDialog(QWidget* parent = nullptr);

  // Selects "Metric" when `units` is 2 and "English (US)" otherwise.
  void SetUnits(int units);
  // 2 when "Metric" is selected, otherwise 1.
  int GetUnits() const;

  QRadioButton* EnglishButton() const { return english_; }
  QRadioButton* MetricButton() const { return metric_; }

 private:
  QRadioButton* english_;
  QRadioButton* metric_;
};

// Shows the units dialog preset with `units`. On OK, `units` takes the
// choice (1 or 2) and the result is true; Cancel leaves it alone. The caller
// keeps the units (the per-user profile, "Units"/"Default", at the end of the
// run) and gives them to the master report.
bool ShowUnitsDialog(QWidget* parent, int& units);
