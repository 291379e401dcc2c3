/*
 * Shows a document's sheets as one vertical strip and turns wheel, keys, mouse and scroll bars
 * into a position on it. That position (posX_, posY_) is kept in thousandths of an inch as
 * doubles; the scroll bars hold a copy rounded to pixels. Wheel, key, drag and zoom moves end in
 * ScrollToExact, which clamps to the scroll bars' ranges, so UpdateScrollBars has to run first
 * whenever zoom, window size or page count changes. A paint lays the report out again and draws
 * the sheets in the exposed area. Display commands change the shared document and then repaint all
 * its views, found through a list that constructor and destructor keep.
 */
#include "app/fdat_viewer_view.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/dialogs/dialog_texts.h"
#include "app/dialogs/job_summary_dialog.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/pdf_report.h"
#include "app/report_sheets.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/sheet.h"

namespace {

// The grid's label font: made once, at the first view.
KFX_PlatformFont* GridLabelFont() {
  // The static keeps ownership; callers get a plain pointer that stays good until the program's
  // statics are destroyed and must not delete it.
  static std::unique_ptr<KFX_PlatformFont> font = KFX_Graphics().CreateFont({"Arial", 100, 400});
  return font.get();
}

// Packs red into the lowest byte, then green, then blue; alpha is dropped. Red 240, green 128,
// blue 16 gives 0x1080F0.
KFX_Color ToColor(const QColor& c) {
  return static_cast<KFX_Color>(c.red()) | static_cast<KFX_Color>(c.green()) << 8 |
         static_cast<KFX_Color>(c.blue()) << 16;
}

// Looked up at each call, so the next paint follows a changed palette.
KFX_Color ButtonFace() { return ToColor(QApplication::palette().color(QPalette::Button)); }

// The living views of all documents, in order of creation. There is no lock, so it belongs to the
// GUI thread like the widgets themselves.
std::vector<CFdatViewerView*>& AllViews() {
  static std::vector<CFdatViewerView*> views;
  return views;
}

// The zoom steps of Zoom In and Zoom Out.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};

bool EditModeSetting() { return theProgramServices.GetConfigFile().GetBool("Edit.Mode", false, false); }

}  // namespace

// `frame` may be null: the methods here test it before use. The document is shared, so it lives at
// least as long as its last view.
CFdatViewerView::CFdatViewerView(std::shared_ptr<CFdatViewerDoc> document, CFdatViewerMDI* frame, QWidget* parent)
    : QAbstractScrollArea(parent), document_(std::move(document)), frame_(frame), grid_(MakeLayoutGrid(GridLabelFont())) {
  AllViews().push_back(this);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent has to cover the whole exposed area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves then arrive only while a button is down, which is all the hand tool needs.
  viewport()->setMouseTracking(false);
  setWhatsThis(fdat_dialogs::StringText(IDS_VIEW_WHATS_THIS));
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    // A click in the trough moves a whole sheet, as Page Up and Page Down do.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
      const bool vertical = bar == verticalScrollBar();
      // The bar's own page step is the window's size (see UpdateScrollBars), so the distance is
      // worked out here, at the current zoom.
      const int step =
          static_cast<int>(std::lround((vertical ? KFX_Sheet::kHeight * ScaleY() : KFX_Sheet::kWidth * ScaleX())));
      // Qt sends actionTriggered before the value changes: value() is still the old one, and the
      // slider position set here replaces the one Qt chose.
      if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(bar->value() + step);
      if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(bar->value() - step);
    });
  }
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    // The position is taken from the bar only if the bar really moved away from it. At 0.096
    // pixels per thousandth, position 105 shows as pixel 10; reading that back would give 104.17
    // and lose the fraction.
    if (value != std::lround(posX_ * ScaleX())) posX_ = value / ScaleX();
    viewport()->update();
  });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value != std::lround(posY_ * ScaleY())) posY_ = value / ScaleY();
    viewport()->update();
  });
  // Comes last, since it needs the document's page count and moves the scroll bars connected
  // above.
  InitialUpdate();
}

// Without this, ViewsOf would go on reading through a pointer to a destroyed view.
CFdatViewerView::~CFdatViewerView() { std::erase(AllViews(), this); }

std::vector<CFdatViewerView*> CFdatViewerView::ViewsOf(const CFdatViewerDoc* document) {
  std::vector<CFdatViewerView*> views;
  for (CFdatViewerView* view : AllViews())
    if (view->Document() == document) views.push_back(view);
  return views;
}

// update() only queues a paint, so several changes in a row cost one repaint. The scroll ranges
// are left alone; InitialUpdate recomputes those.
void CFdatViewerView::UpdateAllViews(const CFdatViewerDoc* document) {
  for (CFdatViewerView* view : ViewsOf(document)) view->viewport()->update();
}

// ---- scrolling ---------------------------------------------------------------

QSize CFdatViewerView::TotalSize() const { return {KFX_Sheet::kWidth, document_->PageCount() * KFX_Sheet::kHeight}; }

// At 96 dots per inch and zoom 1.5 this is 0.144 pixels per thousandth. SetZoom keeps the zoom at
// kMinZoom or more, so it does not make the scale zero for the divisions elsewhere.
double CFdatViewerView::ScaleX() const { return logicalDpiX() * zoom_ / 1000.0; }
double CFdatViewerView::ScaleY() const { return logicalDpiY() * zoom_ / 1000.0; }

// Switches the hand tool off but does not go back to the top: the position stays, clamped to the
// new ranges.
void CFdatViewerView::InitialUpdate() {
  hand_ = kHandOff;
  UpdateCursor();
  UpdateScrollBars();
}

void CFdatViewerView::UpdateScrollBars() {
  const QSize total = TotalSize();
  // Rounded up so that the last partial pixel can be reached. A strip 22005 thousandths high at
  // 0.096 makes 2113 pixels; in a window 700 high the bar runs from 0 to 1413.
  const int width = static_cast<int>(std::ceil(total.width() * ScaleX()));
  const int height = static_cast<int>(std::ceil(total.height() * ScaleY()));
  const QSize port = viewport()->size();
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // A strip that fits the window gives the range 0 to 0, which pins the position to 0. If setRange
  // has to pull the value in, the valueChanged handler updates the position too.
  h->setRange(0, std::max(0, width - port.width()));
  h->setPageStep(std::max(1, port.width()));
  // At least one pixel, so that a small scale cannot make the arrow buttons do nothing.
  h->setSingleStep(std::max(1, static_cast<int>(std::lround(kLineStep * ScaleX()))));
  v->setRange(0, std::max(0, height - port.height()));
  v->setPageStep(std::max(1, port.height()));
  v->setSingleStep(std::max(1, static_cast<int>(std::lround(kLineStep * ScaleY()))));
  // Brings the position inside the new ranges and the bars back in step with it. It goes through
  // whole thousandths; SetZoom therefore sets its exact position afterwards.
  ScrollTo(QPoint(static_cast<int>(std::lround(posX_)), static_cast<int>(std::lround(posY_))));
}

QPoint CFdatViewerView::ScrollPosition() const {
  return {static_cast<int>(std::lround(posX_)), static_cast<int>(std::lround(posY_))};
}

void CFdatViewerView::ScrollTo(QPoint thousandths) { ScrollToExact(thousandths.x(), thousandths.y()); }

void CFdatViewerView::ScrollToExact(double x, double y) {
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  // The limits are the bars' maxima turned back into thousandths, so callers may pass values
  // beyond either end.
  posX_ = std::clamp(x, 0.0, h->maximum() / ScaleX());
  posY_ = std::clamp(y, 0.0, v->maximum() / ScaleY());
  // With the signals blocked, the valueChanged handlers stay out of it and the exact position is
  // kept. They would also have repainted the window, hence the update() below.
  const QSignalBlocker blockH(h), blockV(v);
  h->setValue(static_cast<int>(std::lround(posX_ * ScaleX())));
  v->setValue(static_cast<int>(std::lround(posY_ * ScaleY())));
  viewport()->update();
}

void CFdatViewerView::ScrollLines(int lines) { ScrollToExact(posX_, posY_ + lines * kLineStep); }
void CFdatViewerView::ScrollSheets(int sheets) { ScrollToExact(posX_, posY_ + sheets * KFX_Sheet::kHeight); }

void CFdatViewerView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A larger window shortens the ranges, so a view at the end of the strip moves back to keep the
  // window filled.
  UpdateScrollBars();
}

void CFdatViewerView::wheelEvent(QWheelEvent* event) {
  // One step per notch of 120; finer wheels and touchpads add up to notches.
  wheelRemainder_ += event->angleDelta().y();
  const bool sheets = event->modifiers() & Qt::ControlModifier;
  // Deltas of 50, 50 and 50 make 150: one step, with 30 carried over to the next event. A positive
  // delta scrolls toward the top, hence the minus signs below.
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
    // Aims past the end on purpose; the clamp in ScrollToExact stops at the last full window.
    case Qt::Key_End: ScrollToExact(0, TotalSize().height()); break;
    // Returns before accept(), so the base class decides what becomes of other keys.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

// ---- zoom --------------------------------------------------------------------

void CFdatViewerView::SetZoom(double zoom) {
  // Callers need not check their values: a fit that works out at 6.0 ends at kMaxZoom.
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (zoom == zoom_) return;
  // Keep the point at the centre of the window where it is.
  const QSize port = viewport()->size();
  // Taken at the old scale, before UpdateScrollBars can clamp or round the position. With position
  // 1000, a window 960 wide and scale 0.096 the centre is 6000; at twice the zoom half the window
  // is 2500, so the position becomes 3500.
  const double cx = posX_ + port.width() / 2.0 / ScaleX();
  const double cy = posY_ + port.height() / 2.0 / ScaleY();
  zoom_ = zoom;
  // The ranges must fit the new zoom before the next line clamps against them. Near the edges of
  // the strip that clamp wins and the centre shifts.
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

// The mirror image, searched from the largest step down: 0.83 goes to 0.75.
void CFdatViewerView::ZoomOut() {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < zoom_ - 1e-6) return SetZoom(*it);
}

void CFdatViewerView::FitWidth() {
  // The sheet's width in pixels at zoom 1. If that is 816 and the window is 1232 wide, the zoom is
  // (1232 - 8) / 816 = 1.5. The max() keeps a tiny window from giving zero or less.
  const double sheet = KFX_Sheet::kWidth * logicalDpiX() / 1000.0;
  SetZoom(std::max(1, viewport()->width() - 8) / sheet);
}

void CFdatViewerView::FitPage() {
  const double width = KFX_Sheet::kWidth * logicalDpiX() / 1000.0;
  const double height = KFX_Sheet::kHeight * logicalDpiY() / 1000.0;
  // The smaller ratio wins, so both directions fit unless the zoom limits step in. The scroll
  // after it goes to the nearest sheet top: 2.4 sheets down becomes 2, 2.6 becomes 3.
  SetZoom(std::min(std::max(1, viewport()->width() - 8) / width, std::max(1, viewport()->height() - 8) / height));
  // The sheet under the top of the window from its top.
  ScrollToExact(0, std::floor(posY_ / KFX_Sheet::kHeight + 0.5) * KFX_Sheet::kHeight);
}

// ---- drawing -----------------------------------------------------------------

void CFdatViewerView::DrawGrid(KFX_DrawingSurface& surface) const {
  DrawGridOnSheets(surface, grid_, document_->PageCount());
}

CReportSheets CFdatViewerView::Sheets() const {
  // A null grid pointer stands for a hidden grid.
  return CReportSheets(*document_, document_->ShowGrid() ? &grid_ : nullptr, document_->ShowReport());
}

void CFdatViewerView::DrawWindow(KFX_QtPageSurface& surface, const QRect& area) {
  const int pages = document_->PageCount();
  CReportSheets sheets = Sheets();
  // Has to come before the DrawSheet calls, which draw what it laid out.
  sheets.LayOut(&surface);
  // The sheets in `area`, report y counted downward from the strip's top.
  const double top = ScrollPosition().y() + area.top() / ScaleY();
  // QRect::bottom() is the last row inside the area, so one is added to reach its lower edge.
  const double bottom = ScrollPosition().y() + (area.bottom() + 1) / ScaleY();
  // With sheets 11000 high, an area from 10500 to 22500 touches sheets 0 to 2. An area wholly
  // below the strip leaves first greater than last, and no sheet is drawn.
  const int first = std::max(0, static_cast<int>(std::floor(top / KFX_Sheet::kHeight)));
  const int last = std::min(pages - 1, static_cast<int>(std::floor(bottom / KFX_Sheet::kHeight)));
  for (int sheet = first; sheet <= last; ++sheet) sheets.DrawSheet(surface, sheet);
  // A clip left over from a sheet would cut off the areas and lines outside it.
  surface.ClearClip();
  // The button-face area right of the sheets (and below the last one), and
  // the lines between the sheets.
  const int far = 1000000;
  const KFX_Brush face = KFX_Brush::Solid(ButtonFace());
  // Report y grows upward on the surface, so sheet k runs from -k to -(k + 1) sheet heights. This
  // rectangle also takes in the lower right corner; the next fills just the part below the sheets.
  surface.FillRect(KFX_Sheet::kWidth, 0, KFX_Sheet::kWidth + far, -pages * KFX_Sheet::kHeight - far, face);
  surface.FillRect(0, -pages * KFX_Sheet::kHeight, KFX_Sheet::kWidth, -pages * KFX_Sheet::kHeight - far, face);
  const KFX_Pen oldPen = surface.SelectPen(KFX_Pen::Solid(20, ButtonFace()));
  // Starts at 1 because lines go between sheets only: three pages get two lines, a single page
  // none.
  for (int sheet = 1; sheet < pages; ++sheet) {
    surface.MoveTo(-KFX_Sheet::kWidth, -sheet * KFX_Sheet::kHeight);
    surface.LineTo(KFX_Sheet::kWidth, -sheet * KFX_Sheet::kHeight);
  }
  surface.SelectPen(oldPen);
}

void CFdatViewerView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setClipRect(event->rect());
  // Covers whatever the report leaves blank, as Qt does not clear the viewport.
  painter.fillRect(event->rect(), Qt::white);
  {
    // The block ends the surface while its painter still exists, and before the deferred message
    // is fetched.
    KFX_QtPageSurface surface(painter);
    // Zoom enters as a higher resolution, so the report is drawn in the same thousandths at any
    // zoom and matches ScaleX and ScaleY.
    surface.SetResolution(logicalDpiX() * zoom_, logicalDpiY() * zoom_);
    // Rounded exactly as ScrollPosition does, which DrawWindow uses to choose the sheets. The
    // vertical sign flips because posY_ counts downward.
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
    // The timer is tied to this view and holds its own copy of the text: if the view is destroyed
    // first, the message is not shown.
    theProgramServices.ShowMessage(message.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  });
}

// ---- hand tool ---------------------------------------------------------------

void CFdatViewerView::UpdateCursor() {
  // Nothing else ties the cursor to hand_, so call this after each change of the state.
  switch (hand_) {
    case kHandOff: viewport()->unsetCursor(); break;
    case kHandReady: viewport()->setCursor(Qt::OpenHandCursor); break;
    case kHandDragging: viewport()->setCursor(Qt::ClosedHandCursor); break;
    case kHandBusy: viewport()->setCursor(Qt::WaitCursor); break;
  }
}

void CFdatViewerView::ToggleHand() {
  // The grab must go before the state changes: once hand_ is no longer kHandDragging, the button
  // release would not free the mouse.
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
    // At 0.096 pixels per thousandth, ten pixels to the right lower posX_ by about 104.17. The
    // fractions stay in the doubles, so a long drag does not drift from the mouse.
    const QPoint mouse = event->position().toPoint();
    // The sheet follows the mouse.
    ScrollToExact(posX_ + (lastMouse_.x() - mouse.x()) / ScaleX(), posY_ + (lastMouse_.y() - mouse.y()) / ScaleY());
    // Updated even when the scroll was clamped, so turning back at an edge moves the sheet at
    // once.
    lastMouse_ = mouse;
    event->accept();
    return;
  }
  QAbstractScrollArea::mouseMoveEvent(event);
}

void CFdatViewerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && hand_ == kHandDragging) {
    // Back to ready, not off: the tool stays on for the next drag.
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
  // Accepted for the mouse as well, so that the event does not travel on to a parent widget and
  // open a menu there.
  event->accept();
}

bool CFdatViewerView::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }

// ---- context menu -------------------------------------------------------------

namespace {

// Fills the menu recursively, one call for each submenu. Enabled and checked states are worked out
// once, here, so a menu has to be built anew each time it is shown.
void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries, bool editMode, const CommandTarget& target) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::Separator: menu->addSeparator(); break;
      case MenuEntry::Kind::Menu: AddEntries(menu->addMenu(MenuLabel(entry, editMode)), entry.entries, editMode, target); break;
      case MenuEntry::Kind::RecentFiles: break;
      case MenuEntry::Kind::Command: {
        const CommandRecord* command = FindCommand(entry.id);
        // Ids without a command record are skipped, and outside edit mode so are the commands
        // reserved for it.
        if (!command || (!editMode && RemovedOutsideEditMode(entry.id))) break;
        QAction* action = MakeCommandAction(*command, menu, editMode);
        // A command without an `enabled` function is available at all times.
        action->setEnabled(!command->enabled || command->enabled(target));
        if (command->checked) action->setChecked(command->checked(target));
        // The target is captured by value because the caller's is a temporary. The command record
        // is held by pointer and must outlive the menu.
        QObject::connect(action, &QAction::triggered, menu, [command, target] {
          command->run(target);
          // These actions belong to this menu; the frame's shared ones learn of the change only
          // through this call.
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
  // As a child of the view, a menu that is still around goes when the view does.
  auto* menu = new QMenu(this);
  const bool editMode = EditModeSetting();
  AddEntries(menu, ContextMenuLayout().entries, editMode, CommandTarget{frame_, this});
  return menu;
}

void CFdatViewerView::ShowContextMenu(const QPoint& globalPos) {
  QMenu* menu = MakeContextMenu();
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

// ---- commands ------------------------------------------------------------------

void CFdatViewerView::ToggleGrid() {
  // The flag lives in the document, so the grid changes in all windows that show it, not just this
  // one.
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

void CFdatViewerView::ShowJobSummary() {
  // A layout without the quality block leaves the figures to this moment.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  document_->EnsureQuality();
  // Restored before the dialog opens, so the user does not work in it under a wait cursor. The
  // leading :: on the next call is needed because this method hides the free function of the same
  // name.
  QApplication::restoreOverrideCursor();
  ::ShowJobSummary(this, *document_);
}

void CFdatViewerView::ToggleHoles() {
  document_->SetHolesShown(!document_->IsHolesShown());
  UpdateAllViews(document_.get());
}

void CFdatViewerView::ToggleManualConsoleDisplay(QAction* item) {
  // The check mark belongs to the shared menu item, not to the document.
  if (!item || item->isChecked()) {
    // A missing item counts as checked, so a call without one switches the display off.
    if (item) item->setChecked(false);
    document_->SetZeroRateShown(false);
  } else {
    // Switching off again does not bring multi-colour back.
    document_->SetMultiColor(false);
    item->setChecked(true);
    document_->SetZeroRateShown(true);
  }
  UpdateAllViews(document_.get());
}
