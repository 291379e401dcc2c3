#pragma once
// CFdatViewerView: a document's report on screen. The strip of sheets
// (KFX_Sheet, stacked) at true size times the zoom: one thousandth of an
// inch is a thousandth of an inch at the screen's logical resolution.
// Right of the sheets lies the button-face area; the sheets are parted by
// button-face lines; the layout grid (a line every tenth of an inch, a
// labelled line every half inch) shows when the document asks for it. The
// hand tool pans with the mouse; the wheel scrolls a line per notch (a sheet
// with control); the context menu carries the report's commands.
//
// A paint lays the report out and draws the sheets in the window through
// the Qt page surface with one transform (CReportSheets, as the printer and
// the PDF draw them), and does nothing else: loading, bitmaps and messages
// belong to opening and to commands. A message that the layout kept back is
// shown after the paint, from the event loop.
//
// The view's commands live in units of their own: printing in
// fdat_viewer_view_print.cpp, the exports in fdat_viewer_view_export.cpp,
// the job data wizard and its history in fdat_viewer_view_edit.cpp.

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>
#include <string>

#include "app/rectangular_grid.h"
#include "export/gis_writer.h"
#include "platform/sheet.h"

class CEditFdatDataDialog;
class CEditIngredientsDataDialog;
class CEditProductsDataDialog;
class CFdatViewerDoc;
class CFdatViewerMDI;
class CReportSheets;
class EditFdatHistory;
class KFX_QtPageSurface;
class QMenu;
class QPrinter;

class CFdatViewerView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum HandState { kHandOff = 0, kHandReady = 1, kHandDragging = 2, kHandBusy = 3 };
  static constexpr int kLineStep = 100;  // thousandths of an inch

  CFdatViewerView(std::shared_ptr<CFdatViewerDoc> document, CFdatViewerMDI* frame, QWidget* parent = nullptr);
  ~CFdatViewerView() override;

  CFdatViewerDoc* Document() const { return document_.get(); }
  const std::shared_ptr<CFdatViewerDoc>& SharedDocument() const { return document_; }
  CFdatViewerMDI* Frame() const { return frame_; }

  // Scroll sizes in thousandths of an inch: the whole strip, a page step
  // (one sheet) and a line step.
  QSize TotalSize() const;
  QSize PageStep() const { return {KFX_Sheet::kWidth, KFX_Sheet::kHeight}; }
  QSize LineStep() const { return {kLineStep, kLineStep}; }
  // Sets the scroll sizes for the document's page count.
  void InitialUpdate();
  // The report point at the top-left corner of the window, in thousandths
  // of an inch, y counted downward from the top of the first sheet.
  QPoint ScrollPosition() const;
  void ScrollTo(QPoint thousandths);
  // Device pixels per thousandth of an inch (logical resolution times zoom).
  double ScaleX() const;
  double ScaleY() const;

  // ---- zoom ----------------------------------------------------------------
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  void ZoomIn();
  void ZoomOut();
  void FitWidth();
  void FitPage();
  static constexpr double kMinZoom = 0.25;
  static constexpr double kMaxZoom = 4.0;

  // ---- drawing ---------------------------------------------------------------
  // Draws the layout grid of every sheet.
  void DrawGrid(KFX_DrawingSurface& surface) const;
  // The layout grid as it lies over one sheet.
  const RectangularGrid& LayoutGrid() const { return grid_; }

  // ---- commands ----------------------------------------------------------------
  HandState Hand() const { return hand_; }
  void ToggleHand();
  void ToggleGrid();
  void ToggleReport();
  void SetMultiColor(bool on);
  // View > Job Summary: the application figures of this view's document.
  void ShowJobSummary();
  // View > Show Holes.
  void ToggleHoles();
  // Switches zero-rate coverage by the check mark of `item` (the shared menu
  // item): on switches to single colour first.
  void ToggleManualConsoleDisplay(QAction* item);

  // ---- exports (fdat_viewer_view_export.cpp) ---------------------------------
  // The exports with their save dialogs.
  void ExportShapeWithDialog();
  void ExportXmlWithDialog();
  void ExportPdfWithDialog();
  // The GeoPackage and KMZ with a save dialog, the GeoJSON files with a
  // folder dialog; asks before replacing files that exist.
  void ExportGisWithDialog(TALVO::REPORT::GisFormat format);
  // The exports to a given path (the dialogs end here); true when written.
  bool ExportShapeTo(const std::string& path);
  bool ExportXmlTo(const std::string& path);
  bool ExportPdfTo(const std::string& path);
  bool ExportGisTo(TALVO::REPORT::GisFormat format, const std::string& output);

  // ---- job data (fdat_viewer_view_edit.cpp) ----------------------------------
  // Whether the document has a job log whose data the wizard can correct.
  bool CanEditFdat() const;
  // Runs the job data wizard on the document's job data. When its last page
  // is accepted the corrections are appended to the job log, which opens
  // again, and the history keeps the new entries; true then. A cancelled run
  // changes nothing; a save that fails leaves the job log, the job data and
  // the history as they were, and says so.
  bool EditFdat();
  // Asks, then empties the history of earlier entries.
  void ResetHistory();
  // The history of earlier entries, read at its first use.
  EditFdatHistory& History();

  // ---- printing (fdat_viewer_view_print.cpp) ---------------------------------
  // Pages 1 to the page count; page k is sheet k.
  int PrintPageCount() const;
  // Prints pages `from` to `to` (1-based, inclusive; 0, 0 for all) on
  // `printer`; false when the printer could not be started.
  bool PrintTo(QPrinter& printer, int from = 0, int to = 0);
  void Print();
  void PrintPreview();

  // The context menu as it shows now (its actions act on this view); the
  // caller owns it.
  QMenu* MakeContextMenu();
  // All report views of one document.
  static std::vector<CFdatViewerView*> ViewsOf(const CFdatViewerDoc* document);
  // Repaints every view of the document.
  static void UpdateAllViews(const CFdatViewerDoc* document);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  // The sheets as this view shows them: the grid and the report when the
  // document shows them.
  CReportSheets Sheets() const;
  // Draws the sheets that lie in `area` (viewport pixels), the button-face
  // area right of and below them and the lines between them; the surface
  // shows the window at the scroll position.
  void DrawWindow(KFX_QtPageSurface& surface, const QRect& area);
  void UpdateScrollBars();
  void UpdateCursor();
  void ScrollToExact(double x, double y);
  void ScrollLines(int lines);
  void ScrollSheets(int sheets);
  void ShowContextMenu(const QPoint& globalPos);
  void ShowDeferredMessage();
  template <typename Export>
  auto RunBusy(Export&& export_);

  std::shared_ptr<CFdatViewerDoc> document_;
  CFdatViewerMDI* frame_;
  // The wizard's pages and the history, made when first needed.
  std::unique_ptr<EditFdatHistory> history_;
  std::unique_ptr<CEditFdatDataDialog> dataPage_;
  std::unique_ptr<CEditProductsDataDialog> productsPage_;
  std::unique_ptr<CEditIngredientsDataDialog> ingredientsPage_;
  RectangularGrid grid_;
  double zoom_ = 1.0;
  HandState hand_ = kHandOff;
  QPoint lastMouse_;
  int wheelRemainder_ = 0;
  // The scroll position in thousandths of an inch; the scroll bars hold it
  // rounded to pixels.
  double posX_ = 0;
  double posY_ = 0;
};
