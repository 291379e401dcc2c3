#pragma once
// CJobSummaryDialog: View > Job Summary. The application figures of one
// document's job (quality/application_quality.h, worked out when the
// document opened): a row per product (swath and net area, overlap, holes,
// rate accuracy, the product the swaths imply beside the logged volume) and
// the job's time figures, in the units of the document's report. A job
// without figures (no GPS data) says why instead.

#include <QDialog>

class CFdatViewerDoc;
class QLabel;
class QTableWidget;

class CJobSummaryDialog : public QDialog {
  Q_OBJECT

 public:
  CJobSummaryDialog(const CFdatViewerDoc& document, QWidget* parent = nullptr);

  // The product table; null when the job has no figures.
  QTableWidget* Products() const { return products_; }
  // The time figures, label beside value, one row each; null without figures.
  QTableWidget* Times() const { return times_; }
  // Why there are no figures; null when there are.
  QLabel* Missing() const { return missing_; }

 private:
  QTableWidget* products_ = nullptr;
  QTableWidget* times_ = nullptr;
  QLabel* missing_ = nullptr;
};

// Opens the summary of `document` beside the window (not modal; it deletes
// itself when closed) and returns it.
CJobSummaryDialog* ShowJobSummary(QWidget* parent, const CFdatViewerDoc& document);
