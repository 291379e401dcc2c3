/*
 * Shows a job's quality figures in a window that stays open beside the caller's. The constructor
 * takes the figures from the document's report and formats them in the report's units, filling one
 * table with a row per product and a second with the time figures. Without figures a single label
 * gives the reason instead. The cells hold finished text, so a later change to the document does
 * not reach tables already built.
 */
#include "app/dialogs/job_summary_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/dialogs/dialog_texts.h"
#include "app/fdat_viewer_doc.h"
#include "core/string_ids.h"
#include "platform/qt/windows1252.h"
#include "quality/quality_texts.h"

using fdat_dialogs::StringText;

namespace {

// The flags leave out ItemIsEditable, so a cell can be selected but not changed. Numbers are
// right-aligned to line up by column; pass false for text such as a product name.
QTableWidgetItem* Cell(const std::string& windows1252, bool number = true) {
  auto* item = new QTableWidgetItem(KFX_FromWindows1252(windows1252));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

// The table has no parent here; the layout it is added to gives it one, which then owns it.
QTableWidget* MakeTable(int rows, int columns) {
  auto* table = new QTableWidget(rows, columns);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->setVisible(false);
  table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
  return table;
}

}  // namespace

CJobSummaryDialog::CJobSummaryDialog(const CFdatViewerDoc& document, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("jobSummary"));
  setWindowTitle(StringText(IDS_JOB_SUMMARY) + QStringLiteral(" - ") + QString::fromStdString(document.Title()));
  auto* layout = new QVBoxLayout(this);
  const TALVO::REPORT::TEMPLATE* report = document.Report();
  const quality::JobQuality* figures = report ? report->Quality() : nullptr;
  if (!figures) {
    // The status message is used only when the report exists and its quality status is not ok. A
    // document without a report, or an empty message, shows "N/A" in the label's text.
    const std::string why = report && !report->QualityStatus().ok() ? report->QualityStatus().Message() : std::string();
    missing_ = new QLabel(StringText(IDS_SUMMARY_NO_FIGURES, {KFX_FromWindows1252(why.empty() ? "N/A" : why)}));
    missing_->setWordWrap(true);
    layout->addWidget(missing_);
  } else {
    const int units = report->GetUnits();
    const bool manual = report->IsManualConsoleDisplay();
    // Headers and cells are matched by position alone: a column added, removed or moved here needs
    // the same change in the cells array below.
    static const uint32_t kColumns[] = {IDS_SUMMARY_PRODUCT,   IDS_SUMMARY_SWATH_AREA, IDS_SUMMARY_NET_AREA,
                                        IDS_SUMMARY_OVERLAP,   IDS_SUMMARY_HOLES,      IDS_SUMMARY_ON_TARGET,
                                        IDS_SUMMARY_LOW_HIGH,  IDS_SUMMARY_WITHIN_5,   IDS_SUMMARY_WITHIN_10,
                                        IDS_SUMMARY_PRODUCT_USED};
    // A job without products gives n = 0 and a table with headers only.
    const int n = static_cast<int>(figures->products.size());
    products_ = MakeTable(n, static_cast<int>(std::size(kColumns)));
    products_->setObjectName(QStringLiteral("products"));
    QStringList headers;
    for (uint32_t id : kColumns) headers << StringText(id);
    products_->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < n; ++i) {
      const quality::ProductQuality& p = figures->products[static_cast<std::size_t>(i)];
      const quality::RateAccuracy& r = p.rates;
      const std::string cells[] = {p.name,
                                   quality::AreaText(p.swathArea, units),
                                   quality::AreaText(p.netArea, units),
                                   quality::ShareText(p.overlapShare),
                                   quality::HolesText(p.holes, units),
                                   quality::ShareText(r.onTargetShare),
                                   quality::ShareText(r.lowShare) + " / " + quality::ShareText(r.highShare),
                                   quality::ShareText(r.within5Share),
                                   quality::ShareText(r.within10Share),
                                   quality::ProductUsedText(r, manual)};
      for (int c = 0; c < static_cast<int>(std::size(cells)); ++c) products_->setItem(i, c, Cell(cells[c], c > 0));
    }
    products_->resizeColumnsToContents();
    // Wide enough for every column, as far as a screen allows.
    int width = 2 * products_->frameWidth();
    // The widths are final only after resizeColumnsToContents, so the sum has to follow it. With a
    // frame of 1, ten columns of 90 give 2 + 900 = 902 and all fit; ten of 150 give 1502, which is
    // cut to a minimum of 1400.
    for (int c = 0; c < products_->columnCount(); ++c) width += products_->columnWidth(c);
    products_->setMinimumWidth(std::min(width, 1400));
    layout->addWidget(products_);

    const quality::TimeFigures& t = figures->time;
    // The size of this array sets the row count of the table, so a new figure needs only a new
    // entry.
    const std::pair<uint32_t, std::string> rows[] = {
        {IDS_SUMMARY_WORKING_TIME, quality::DurationText(t.workingSeconds)},
        {IDS_SUMMARY_MOVING_OFF, quality::DurationText(t.movingOffSeconds)},
        {IDS_SUMMARY_PAUSED, quality::DurationText(t.pausedSeconds)},
        {IDS_SUMMARY_SPEED, quality::SpeedText(t.averageWorkingSpeed, units)},
        {IDS_SUMMARY_AREA_PER_HOUR, quality::AreaRateText(t.workedAreaPerHour, units)}};
    times_ = MakeTable(static_cast<int>(std::size(rows)), 2);
    times_->setObjectName(QStringLiteral("times"));
    times_->horizontalHeader()->setVisible(false);
    for (int k = 0; k < static_cast<int>(std::size(rows)); ++k) {
      auto* label = new QTableWidgetItem(StringText(rows[k].first));
      // Enabled but not selectable, so that only the values in the second column can be selected.
      label->setFlags(Qt::ItemIsEnabled);
      times_->setItem(k, 0, label);
      times_->setItem(k, 1, Cell(rows[k].second));
    }
    times_->resizeColumnsToContents();
    layout->addWidget(times_);
  }
  layout->addWidget(fdat_dialogs::MakeButtons(this, false));
}

// Returns at once, as show() does not wait for the window to close. The dialog deletes itself when
// closed, so the returned pointer must not be used after that, nor deleted by a caller while a
// close is pending. The document is needed only while the constructor runs.
CJobSummaryDialog* ShowJobSummary(QWidget* parent, const CFdatViewerDoc& document) {
  auto* dialog = new CJobSummaryDialog(document, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}
