#include "app/fdat_viewer_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/pdf_report.h"
#include "app/report_sheets.h"
#include "core/kfx_error.h"
#include "core/program_services.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_wizard.h"
#include "app/dialogs/dialog_texts.h"
#include "core/string_ids.h"
#include "core/c_number.h"
#include "core/string_table.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/qt/windows1252.h"
#include "platform/sheet.h"
#include "platform/windows1252.h"

namespace {

// The grid's label font: made once, at the first view.
KFX_PlatformFont* GridLabelFont() {
  static std::unique_ptr<KFX_PlatformFont> font = KFX_Graphics().CreateFont({"Arial", 100, 400});
  return font.get();
}

KFX_Color ToColor(const QColor& c) {
  return static_cast<KFX_Color>(c.red()) | static_cast<KFX_Color>(c.green()) << 8 |
         static_cast<KFX_Color>(c.blue()) << 16;
}

KFX_Color ButtonFace() { return ToColor(QApplication::palette().color(QPalette::Button)); }

std::vector<CFdatViewerView*>& AllViews() {
  static std::vector<CFdatViewerView*> views;
  return views;
}

// The zoom steps of Zoom In and Zoom Out.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};

bool EditModeSetting() { return theProgramServices.GetConfigFile().GetBool("Edit.Mode", false, false); }

QString ToQt(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

void Status(CFdatViewerMDI* frame, const QString& text) {
  if (frame) frame->statusBar()->showMessage(text, 5000);
}

// Asks before an export replaces files that exist; true when it may go on.
bool MayReplace(QWidget* parent, const QStringList& existing) {
  if (existing.isEmpty()) return true;
  QString list = existing.mid(0, 8).join(QLatin1Char('\n'));
  if (existing.size() > 8) list += QStringLiteral("\n...");
  return QMessageBox::question(parent, fdat_dialogs::StringText(IDS_REPLACE_FILES),
                               fdat_dialogs::StringText(IDS_REPLACE_QUESTION, {list}),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// The files a shapefile export to `path` writes over: every layer set named
// after the path's base name.
QStringList ExistingShapeFiles(const QString& path) {
  const QFileInfo info(path);
  const QDir dir = info.absoluteDir();
  const QString base = info.completeBaseName();
  QStringList found;
  for (const QString& name :
       dir.entryList({base + "*.shp", base + "*.shx", base + "*.dbf", base + "*.prj", base + "*.cpg"}, QDir::Files))
    found << dir.filePath(name);
  return found;
}

// A save dialog; empty when cancelled. The caller asks before replacing.
QString AskSavePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                    const QString& proposed) {
  QFileDialog dialog(parent, title, proposed, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

CFdatViewerView::CFdatViewerView(std::shared_ptr<CFdatViewerDoc> document, CFdatViewerMDI* frame, QWidget* parent)
    : QAbstractScrollArea(parent), document_(std::move(document)), frame_(frame), grid_(MakeLayoutGrid(GridLabelFont())) {
  AllViews().push_back(this);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setMouseTracking(false);
  setWhatsThis(fdat_dialogs::StringText(IDS_VIEW_WHATS_THIS));
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    // A click in the trough moves a whole sheet, as Page Up and Page Down do.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
      const bool vertical = bar == verticalScrollBar();
      const int step =
          static_cast<int>(std::lround((vertical ? KFX_Sheet::kHeight * ScaleY() : KFX_Sheet::kWidth * ScaleX())));
      if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(bar->value() + step);
      if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(bar->value() - step);
    });
  }
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value != std::lround(posX_ * ScaleX())) posX_ = value / ScaleX();
    viewport()->update();
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value != std::lround(posY_ * ScaleY())) posY_ = value / ScaleY();
    viewport()->update();
  });
  InitialUpdate();
}

CFdatViewerView::~CFdatViewerView() { std::erase(AllViews(), this); }

std::vector<CFdatViewerView*> CFdatViewerView::ViewsOf(const CFdatViewerDoc* document) {
  std::vector<CFdatViewerView*> views;
  for (CFdatViewerView* view : AllViews())
    if (view->Document() == document) views.push_back(view);
  return views;
}

void CFdatViewerView::UpdateAllViews(const CFdatViewerDoc* document) {
  for (CFdatViewerView* view : ViewsOf(document)) view->viewport()->update();
}

// ---- scrolling ---------------------------------------------------------------

QSize CFdatViewerView::TotalSize() const { return {KFX_Sheet::kWidth, document_->PageCount() * KFX_Sheet::kHeight}; }

double CFdatViewerView::ScaleX() const { return logicalDpiX() * zoom_ / 1000.0; }
double CFdatViewerView::ScaleY() const { return logicalDpiY() * zoom_ / 1000.0; }

void CFdatViewerView::InitialUpdate() {
  hand_ = kHandOff;
  UpdateCursor();
  UpdateScrollBars();
}

void CFdatViewerView::UpdateScrollBars() {
  const QSize total = TotalSize();
  const int width = static_cast<int>(std::ceil(total.width() * ScaleX()));
  const int height = static_cast<int>(std::ceil(total.height() * ScaleY()));
  const QSize port = viewport()->size();
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  h->setRange(0, std::max(0, width - port.width()));
  h->setPageStep(std::max(1, port.width()));
  h->setSingleStep(std::max(1, static_cast<int>(std::lround(kLineStep * ScaleX()))));
  v->setRange(0, std::max(0, height - port.height()));
  v->setPageStep(std::max(1, port.height()));
  v->setSingleStep(std::max(1, static_cast<int>(std::lround(kLineStep * ScaleY()))));
  ScrollTo(QPoint(static_cast<int>(std::lround(posX_)), static_cast<int>(std::lround(posY_))));
}

QPoint CFdatViewerView::ScrollPosition() const {
  return {static_cast<int>(std::lround(posX_)), static_cast<int>(std::lround(posY_))};
}

void CFdatViewerView::ScrollTo(QPoint thousandths) { ScrollToExact(thousandths.x(), thousandths.y()); }

void CFdatViewerView::ScrollToExact(double x, double y) {
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  posX_ = std::clamp(x, 0.0, h->maximum() / ScaleX());
  posY_ = std::clamp(y, 0.0, v->maximum() / ScaleY());
  const QSignalBlocker blockH(h), blockV(v);
  h->setValue(static_cast<int>(std::lround(posX_ * ScaleX())));
  v->setValue(static_cast<int>(std::lround(posY_ * ScaleY())));
  viewport()->update();
}

void CFdatViewerView::ScrollLines(int lines) { ScrollToExact(posX_, posY_ + lines * kLineStep); }
void CFdatViewerView::ScrollSheets(int sheets) { ScrollToExact(posX_, posY_ + sheets * KFX_Sheet::kHeight); }

void CFdatViewerView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CFdatViewerView::wheelEvent(QWheelEvent* event) {
  // One step per notch of 120; finer wheels and touchpads add up to notches.
  wheelRemainder_ += event->angleDelta().y();
  const bool sheets = event->modifiers() & Qt::ControlModifier;
  while (std::abs(wheelRemainder_) >= 120) {
    const int up = wheelRemainder_ > 0 ? 1 : -1;
    wheelRemainder_ -= up * 120;
    if (sheets)
      ScrollSheets(-up);
    else
      ScrollLines(-up);
  }
  event->accept();
}

void CFdatViewerView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageUp: ScrollSheets(-1); break;
    case Qt::Key_PageDown: ScrollSheets(1); break;
    case Qt::Key_Up: ScrollLines(-1); break;
    case Qt::Key_Down: ScrollLines(1); break;
    case Qt::Key_Left: ScrollToExact(posX_ - kLineStep, posY_); break;
    case Qt::Key_Right: ScrollToExact(posX_ + kLineStep, posY_); break;
    case Qt::Key_Home: ScrollToExact(0, 0); break;
    case Qt::Key_End: ScrollToExact(0, TotalSize().height()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

// ---- zoom --------------------------------------------------------------------

void CFdatViewerView::SetZoom(double zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  // Keep the point at the centre of the window where it is.
  const QSize port = viewport()->size();
  const double cx = posX_ + port.width() / 2.0 / ScaleX();
  const double cy = posY_ + port.height() / 2.0 / ScaleY();
  zoom_ = zoom;
  UpdateScrollBars();
  ScrollToExact(cx - port.width() / 2.0 / ScaleX(), cy - port.height() / 2.0 / ScaleY());
  if (frame_) {
    frame_->statusBar()->showMessage(fdat_dialogs::StringText(IDS_STATUS_ZOOM, {QString::number(std::lround(zoom_ * 100))}), 3000);
    frame_->UpdateCommandUi();
  }
}

void CFdatViewerView::ZoomIn() {
  for (double step : kZoomSteps)
    if (step > zoom_ + 1e-6) return SetZoom(step);
}

void CFdatViewerView::ZoomOut() {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom_ - 1e-6) return SetZoom(*it);
}

void CFdatViewerView::FitWidth() {
  const double sheet = KFX_Sheet::kWidth * logicalDpiX() / 1000.0;
  SetZoom(std::max(1, viewport()->width() - 8) / sheet);
}

void CFdatViewerView::FitPage() {
  const double width = KFX_Sheet::kWidth * logicalDpiX() / 1000.0;
  const double height = KFX_Sheet::kHeight * logicalDpiY() / 1000.0;
  SetZoom(std::min(std::max(1, viewport()->width() - 8) / width, std::max(1, viewport()->height() - 8) / height));
  // The sheet under the top of the window from its top.
  ScrollToExact(0, std::floor(posY_ / KFX_Sheet::kHeight + 0.5) * KFX_Sheet::kHeight);
}

// ---- drawing -----------------------------------------------------------------

void CFdatViewerView::DrawGrid(KFX_DrawingSurface& surface) const {
  DrawGridOnSheets(surface, grid_, document_->PageCount());
}

CReportSheets CFdatViewerView::Sheets() const {
  return CReportSheets(*document_, document_->ShowGrid() ? &grid_ : nullptr, document_->ShowReport());
}

void CFdatViewerView::DrawWindow(KFX_QtPageSurface& surface, const QRect& area) {
  const int pages = document_->PageCount();
  CReportSheets sheets = Sheets();
  sheets.LayOut(&surface);
  // The sheets in `area`, report y counted downward from the strip's top.
  const double top = ScrollPosition().y() + area.top() / ScaleY();
  const double bottom = ScrollPosition().y() + (area.bottom() + 1) / ScaleY();
  const int first = std::max(0, static_cast<int>(std::floor(top / KFX_Sheet::kHeight)));
  const int last = std::min(pages - 1, static_cast<int>(std::floor(bottom / KFX_Sheet::kHeight)));
  for (int sheet = first; sheet <= last; ++sheet) sheets.DrawSheet(surface, sheet);
  surface.ClearClip();
  // The button-face area right of the sheets (and below the last one), and
  // the lines between the sheets.
  const int far = 1000000;
  const KFX_Brush face = KFX_Brush::Solid(ButtonFace());
  surface.FillRect(KFX_Sheet::kWidth, 0, KFX_Sheet::kWidth + far, -pages * KFX_Sheet::kHeight - far, face);
  surface.FillRect(0, -pages * KFX_Sheet::kHeight, KFX_Sheet::kWidth, -pages * KFX_Sheet::kHeight - far, face);
  const KFX_Pen oldPen = surface.SelectPen(KFX_Pen::Solid(20, ButtonFace()));
  for (int sheet = 1; sheet < pages; ++sheet) {
    surface.MoveTo(-KFX_Sheet::kWidth, -sheet * KFX_Sheet::kHeight);
    surface.LineTo(KFX_Sheet::kWidth, -sheet * KFX_Sheet::kHeight);
  }
  surface.SelectPen(oldPen);
}

void CFdatViewerView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setClipRect(event->rect());
  painter.fillRect(event->rect(), Qt::white);
  {
    KFX_QtPageSurface surface(painter);
    surface.SetResolution(logicalDpiX() * zoom_, logicalDpiY() * zoom_);
    surface.SetOrigin(static_cast<int>(std::lround(posX_)), -static_cast<int>(std::lround(posY_)));
    DrawWindow(surface, event->rect());
  }
  ShowDeferredMessage();
}

void CFdatViewerView::ShowDeferredMessage() {
  const std::string message = document_->TakeDeferredMessage();
  if (message.empty()) return;
  // Never from inside a paint: the message box runs its own event loop.
  QTimer::singleShot(0, this, [message] {
    theProgramServices.ShowMessage(message.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  });
}

// ---- hand tool ---------------------------------------------------------------

void CFdatViewerView::UpdateCursor() {
  switch (hand_) {
    case kHandOff: viewport()->unsetCursor(); break;
    case kHandReady: viewport()->setCursor(Qt::OpenHandCursor); break;
    case kHandDragging: viewport()->setCursor(Qt::ClosedHandCursor); break;
    case kHandBusy: viewport()->setCursor(Qt::WaitCursor); break;
  }
}

void CFdatViewerView::ToggleHand() {
  if (hand_ == kHandDragging) viewport()->releaseMouse();
  hand_ = hand_ == kHandOff ? kHandReady : kHandOff;
  UpdateCursor();
  if (frame_) frame_->UpdateCommandUi();
}

void CFdatViewerView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && hand_ == kHandReady) {
    hand_ = kHandDragging;
    UpdateCursor();
    lastMouse_ = event->position().toPoint();
    // The drag keeps the mouse until the button comes up, wherever it goes.
    viewport()->grabMouse();
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void CFdatViewerView::mouseMoveEvent(QMouseEvent* event) {
  if (hand_ == kHandDragging) {
    const QPoint mouse = event->position().toPoint();
    // The sheet follows the mouse.
    ScrollToExact(posX_ + (lastMouse_.x() - mouse.x()) / ScaleX(), posY_ + (lastMouse_.y() - mouse.y()) / ScaleY());
    lastMouse_ = mouse;
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void CFdatViewerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && hand_ == kHandDragging) {
    hand_ = kHandReady;
    UpdateCursor();
    viewport()->releaseMouse();
    event->accept();
    return;
  }
  if (event->button() == Qt::RightButton) {
    ShowContextMenu(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void CFdatViewerView::contextMenuEvent(QContextMenuEvent* event) {
  // The mouse opens the menu when the right button comes up; the menu key
  // opens it at once.
  if (event->reason() == QContextMenuEvent::Keyboard) ShowContextMenu(event->globalPos());
  event->accept();
}

bool CFdatViewerView::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }

// ---- context menu -------------------------------------------------------------

namespace {

void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries, bool editMode, const CommandTarget& target) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::Separator: menu->addSeparator(); break;
      case MenuEntry::Kind::Menu: AddEntries(menu->addMenu(MenuLabel(entry, editMode)), entry.entries, editMode, target); break;
      case MenuEntry::Kind::RecentFiles: break;
      case MenuEntry::Kind::Command: {
        const CommandRecord* command = FindCommand(entry.id);
        if (!command || (!editMode && RemovedOutsideEditMode(entry.id))) break;
        QAction* action = MakeCommandAction(*command, menu, editMode);
        action->setEnabled(!command->enabled || command->enabled(target));
        if (command->checked) action->setChecked(command->checked(target));
        QObject::connect(action, &QAction::triggered, menu, [command, target] {
          command->run(target);
          if (target.frame) target.frame->UpdateCommandUi();
        });
        menu->addAction(action);
        break;
      }
    }
  }
}

}  // namespace

QMenu* CFdatViewerView::MakeContextMenu() {
  auto* menu = new QMenu(this);
  const bool editMode = EditModeSetting();
  AddEntries(menu, ContextMenuLayout().entries, editMode, CommandTarget{frame_, this});
  return menu;
}

void CFdatViewerView::ShowContextMenu(const QPoint& globalPos) {
  QMenu* menu = MakeContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

// ---- commands ------------------------------------------------------------------

void CFdatViewerView::ToggleGrid() {
  document_->SetShowGrid(!document_->ShowGrid());
  UpdateAllViews(document_.get());
}

void CFdatViewerView::ToggleReport() {
  document_->SetShowReport(!document_->ShowReport());
  UpdateAllViews(document_.get());
}

void CFdatViewerView::SetMultiColor(bool on) {
  document_->SetMultiColor(on);
  UpdateAllViews(document_.get());
}

void CFdatViewerView::ToggleManualConsoleDisplay(QAction* item) {
  // The check mark belongs to the shared menu item, not to the document.
  if (!item || item->isChecked()) {
    if (item) item->setChecked(false);
    document_->SetZeroRateShown(false);
  } else {
    document_->SetMultiColor(false);
    item->setChecked(true);
    document_->SetZeroRateShown(true);
  }
  UpdateAllViews(document_.get());
}

template <typename Export>
bool CFdatViewerView::RunBusy(Export&& run) {
  const HandState before = hand_;
  hand_ = kHandBusy;
  UpdateCursor();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = run();
  QApplication::restoreOverrideCursor();
  hand_ = before == kHandReady ? kHandReady : kHandOff;
  UpdateCursor();
  return ok;
}

bool CFdatViewerView::ExportShapeTo(const std::string& path) {
  const bool ok = RunBusy([&] { return document_->ExportShapeFiles(path); });
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_SHAPE_WRITTEN, {ToQt(path)}) : fdat_dialogs::StringText(IDS_SHAPE_NOT_WRITTEN));
  return ok;
}

bool CFdatViewerView::ExportXmlTo(const std::string& path) {
  if (document_->Report() && !document_->Report()->GetExtents().IsValid()) {
    theProgramServices.ShowMessage("Invalid GPS data found in FDat file.  The XML file cannot be exported.",
                                   KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Error);
    return false;
  }
  const bool ok = RunBusy([&] { return document_->ExportXML(path); });
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_FILE_WRITTEN, {ToQt(path)}) : fdat_dialogs::StringText(IDS_XML_NOT_WRITTEN));
  return ok;
}

bool CFdatViewerView::ExportPdfTo(const std::string& path) {
  const bool ok = RunBusy([&] { return WriteReportPdf(*document_, path); });
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_FILE_WRITTEN, {ToQt(path)}) : fdat_dialogs::StringText(IDS_PDF_NOT_WRITTEN));
  ShowDeferredMessage();
  return ok;
}

void CFdatViewerView::ExportShapeDirect() { ExportShapeTo(document_->GetShapeFileName()); }
void CFdatViewerView::ExportXmlDirect() { ExportXmlTo(document_->GetXMLFileName()); }

void CFdatViewerView::ExportShapeWithDialog() {
  const QString path = AskSavePath(this, fdat_dialogs::StringText(IDS_EXPORT_SHAPE_CAPTION), fdat_dialogs::StringText(IDS_FILTER_SHAPE),
                                   QStringLiteral("shp"), ToQt(document_->GetShapeFileName()));
  if (path.isEmpty() || !MayReplace(this, ExistingShapeFiles(path))) return;
  ExportShapeTo(FromQt(path));
}

void CFdatViewerView::ExportXmlWithDialog() {
  const QString path = AskSavePath(this, fdat_dialogs::StringText(IDS_EXPORT_XML_CAPTION), fdat_dialogs::StringText(IDS_FILTER_XML),
                                   QStringLiteral("xml"), ToQt(document_->GetXMLFileName()));
  if (path.isEmpty() || !MayReplace(this, QFileInfo::exists(path) ? QStringList{path} : QStringList{})) return;
  ExportXmlTo(FromQt(path));
}

void CFdatViewerView::ExportPdfWithDialog() {
  QString proposed = ToQt(document_->GetXMLFileName());
  if (proposed.endsWith(QLatin1String(".xml"))) proposed.chop(4);
  const QString path = AskSavePath(this, fdat_dialogs::StringText(IDS_EXPORT_PDF_CAPTION), fdat_dialogs::StringText(IDS_FILTER_PDF),
                                   QStringLiteral("pdf"), proposed + QStringLiteral(".pdf"));
  if (path.isEmpty() || !MayReplace(this, QFileInfo::exists(path) ? QStringList{path} : QStringList{})) return;
  ExportPdfTo(FromQt(path));
}

// ---- printing ------------------------------------------------------------------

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
  preview.setWindowTitle(fdat_dialogs::StringText(IDS_PRINT_PREVIEW_CAPTION, {ToQt(document_->Title())}));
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

// ---- job data ----------------------------------------------------------------

namespace {

// Why a job log did not take the corrections. A job log that cannot be
// opened for writing says why itself (in the user's language for the common
// reasons); otherwise the save's own report gives what the system said.
std::string SaveFailureReason(const std::string& path, const std::vector<std::string>& reported) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) return KFX_LoadString(IDS_EDIT_NOT_WRITABLE);
    if (error == ENOENT || error == ENOTDIR) return KFX_LoadString(IDS_EDIT_NOT_FOUND);
    return KFX_ToWindows1252(QString::fromLocal8Bit(std::strerror(error)));
  }
  ::close(fd);
  const std::string lead = path + ": ";
  for (const std::string& description : reported) {
    const std::size_t at = description.find(lead);
    if (at != std::string::npos) return description.substr(at + lead.size());
  }
  return reported.empty() ? std::string() : reported.front();
}

// Saves the corrected job into its job log and opens it again, with the
// saving box up. When the job log does not take them, the document keeps the
// job data it had and the user hears, in the table's words, which file and
// why, instead of the save's own report.
bool SaveCorrections(CFdatViewerView& view, CFdatViewerDoc& document, const JobModel& corrected) {
  const JobModel before = document.GetJobData();
  const std::string path = document.Report()->GetJobLogPath();
  view.viewport()->repaint();
  CSavingChangesDialog box(&view);
  box.ShowCentred();
  document.SetJobData(corrected);
  auto reported = std::make_shared<std::vector<std::string>>();
  auto previous = std::make_shared<KFX_ErrorSink>();
  *previous = KFX_SetErrorSink([reported, previous](const KFX_Error& error) {
    if (std::strcmp(error.Name(), "SaveJobRecords") == 0) {
      char text[1024];
      error.FormatText(text, sizeof text);
      theProgramServices.DebugPrint(text);
      reported->push_back(error.Description());
    } else if (*previous) {
      (*previous)(error);
    }
  });
  bool saved;
  {
    QImage scratch = PageCountImage(view);
    KFX_QtPageSurface surface(&scratch);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failed save leaves the job log as it was; the document then keeps
    // the report it shows.
    saved = document.SaveJobAndReload(&surface);
    QApplication::restoreOverrideCursor();
  }
  KFX_SetErrorSink(std::move(*previous));
  box.close();
  if (saved) return true;
  document.GetJobData() = before;
  const std::string text =
      KFX_Format(KFX_LoadString(IDS_EDIT_SAVE_FAILED).c_str(), KFX_ToWindows1252(QString::fromLocal8Bit(path.c_str())).c_str(),
                 SaveFailureReason(path, *reported).c_str());
  theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  return false;
}

// Says where a damaged history file was kept, when the history has just
// moved one aside (on loading, at the start of a run or on saving).
void TellDamagedHistory(CFdatViewerMDI* frame, EditFdatHistory& history) {
  const std::string aside = history.TakeDamagedCopyPath();
  if (!aside.empty() && frame)
    frame->statusBar()->showMessage(fdat_dialogs::StringText(IDS_HISTORY_DAMAGED, {QString::fromLocal8Bit(aside.c_str())}),
                                    15000);
}

}  // namespace

EditFdatHistory& CFdatViewerView::History() {
  if (!history_) {
    history_ = std::make_unique<EditFdatHistory>();
    TellDamagedHistory(frame_, *history_);
  }
  return *history_;
}

bool CFdatViewerView::CanEditFdat() const {
  return document_ && document_->Report() && !document_->Report()->GetJobLogPath().empty();
}

bool CFdatViewerView::EditFdat() {
  if (!CanEditFdat()) return false;
  EditFdatHistory& history = History();
  if (!dataPage_) {
    dataPage_ = std::make_unique<CEditFdatDataDialog>(this);
    productsPage_ = std::make_unique<CEditProductsDataDialog>(this);
    ingredientsPage_ = std::make_unique<CEditIngredientsDataDialog>(this);
  }
  // The wizard works on a copy: saving opens the job log again, with a
  // new record.
  JobModel record = document_->GetJobData();
  const JobFacts facts = document_->Report()->GetJobFacts();
  // Done saves while the last page is up: a job log that does not take the
  // corrections leaves the page open with them, for another Done (once the
  // file may be written, say) or Cancel.
  const EditWizardResult result =
      RunEditWizard(record, facts, history, *dataPage_, *productsPage_, *ingredientsPage_,
                    [this](const JobModel& corrected) { return SaveCorrections(*this, *document_, corrected); });
  TellDamagedHistory(frame_, history);
  if (result != EditWizardResult::Completed) {
    // The job log does not hold the corrections: neither does the history.
    history.ReloadHistory();
    return false;
  }
  if (history.IsLoaded() && !history.SaveHistory()) {
    const std::string text =
        KFX_Format(KFX_LoadString(IDS_HISTORY_NOT_SAVED).c_str(), KFX_Utf8ToWindows1252(history.ErrorText()).c_str());
    theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  }
  TellDamagedHistory(frame_, history);
  for (CFdatViewerView* view : ViewsOf(document_.get())) {
    view->InitialUpdate();
    view->viewport()->update();
  }
  if (frame_) frame_->UpdateCommandUi();
  return true;
}

void CFdatViewerView::ResetHistory() {
  CCancelDialog question(this);
  question.SetQuestion(IDS_CONFIRM_RESET_HISTORY);
  if (!question.Ask()) return;
  EditFdatHistory& history = History();
  if (!history.ResetHistory()) {
    const std::string text =
        KFX_Format(KFX_LoadString(IDS_HISTORY_NOT_SAVED).c_str(), KFX_Utf8ToWindows1252(history.ErrorText()).c_str());
    theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  }
  history.ReloadHistory();
}
