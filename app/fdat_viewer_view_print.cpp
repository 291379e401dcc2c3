// The report view's print commands: Print and Print Preview, both through
// the print dialog that offers the report's pages, and the printing itself,
// one report sheet a page.

#include "app/fdat_viewer_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <algorithm>
#include <cmath>

#include "app/dialogs/dialog_texts.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/report_sheets.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/qt/qt_page_surface.h"

int CFdatViewerView::PrintPageCount() const { return document_->PageCount(); }

bool CFdatViewerView::PrintTo(QPrinter& printer, int from, int to) {
  const int pages = PrintPageCount();
  if (from <= 0 || to <= 0) from = 1, to = pages;
  from = std::max(from, 1);
  to = std::min(to, pages);
  if (from > to) return false;
  // Report point (0, 0) at the paper's corner: page k shows the strip from
  // (k - 1) paper heights down, which on Letter paper is sheet k.
  printer.setFullPage(true);
  QPainter painter;
  if (!painter.begin(&printer)) {
    theProgramServices.ShowMessage("The printer could not be started.", KFX_LoadString(IDS_ERROR).c_str(),
                                   KFX_MessageIcon::Error);
    return false;
  }
  const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Inch);
  const int paperWidth = static_cast<int>(std::lround(paper.width() * 1000));
  const int paperHeight = static_cast<int>(std::lround(paper.height() * 1000));
  CReportSheets sheets = Sheets();
  for (int page = from; page <= to; ++page) {
    if (page > from && !printer.newPage()) break;
    KFX_QtPageSurface surface(painter);
    surface.SetPrinter(true);
    surface.SetResolution(printer.logicalDpiX(), printer.logicalDpiY());
    surface.SetSheetSize(paperWidth, paperHeight);
    surface.ShowSheet(page - 1);
    // The report is laid out once, on the first page printed.
    if (page == from) sheets.LayOut(&surface);
    sheets.DrawSheet(surface, page - 1);
  }
  painter.end();
  ShowDeferredMessage();
  return true;
}

namespace {

// The print dialog offers the report's pages and no others; the pages
// chosen are printed. False when the user cancels.
bool AskAndPrint(CFdatViewerView& view, QPrinter& printer, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  dialog.setMinMax(1, std::max(1, view.PrintPageCount()));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (printer.printRange() == QPrinter::PageRange)
    view.PrintTo(printer, printer.fromPage(), printer.toPage());
  else
    view.PrintTo(printer);
  return true;
}

// The Print button of a print preview dialog's toolbar.
QAction* PreviewPrintAction(QPrintPreviewDialog& preview) {
  const QString text = QCoreApplication::translate("QPrintPreviewDialog", "Print");
  for (QToolBar* bar : preview.findChildren<QToolBar*>())
    for (QAction* action : bar->actions())
      if (action->text() == text) return action;
  return nullptr;
}

}  // namespace

void CFdatViewerView::Print() {
  if (!frame_) return;
  AskAndPrint(*this, frame_->Printer(), this);
}

void CFdatViewerView::PrintPreview() {
  if (!frame_) return;
  QPrintPreviewDialog preview(&frame_->Printer(), this);
  preview.setWindowTitle(
      fdat_dialogs::StringText(IDS_PRINT_PREVIEW_CAPTION, {QString::fromLocal8Bit(document_->Title().c_str())}));
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(*printer); });
  // The preview's own Print asks with a dialog that offers any page number
  // and then prints every page: the one File > Print shows instead.
  if (QAction* print = PreviewPrintAction(preview)) {
    QObject::disconnect(print, nullptr, &preview, nullptr);
    connect(print, &QAction::triggered, &preview, [this, &preview] {
      if (AskAndPrint(*this, frame_->Printer(), &preview)) preview.accept();
    });
  }
  FitToScreen(preview, QSize(900, 1000));
  preview.exec();
}
