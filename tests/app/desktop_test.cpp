// The desktop window driven as a user drives it: the main window opens the
// sample job log, its menus and toolbar follow the edit mode, the report view
// scrolls, pans, draws its grid and prints. Runs on Qt's offscreen platform.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/about_dialog.h"
#include "app/dialogs/job_summary_dialog.h"
#include "app/dialogs/layout_dialog.h"
#include "app/dialogs/units_dialog.h"
#include "app/command_ids.h"
#include "app/command_table.h"
#include "app/fdat_viewer_app.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "app/master_report.h"
#include "app/report_sheets.h"
#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/recording_surface.h"
#include "platform/sheet.h"
#include "platform/qt/windows1252.h"
#include "jobdata/coverage_maps.h"
#include "quality/quality_texts.h"
#include "report/image.h"
#include "platform/user_profile.h"

namespace {

// FDAT_SOURCE_DIR has to be a string literal from the build, because it is joined to the path at
// compile time. The tests read the sample and the layout straight from the source tree and write
// their own files to the temporary directory.
const QString kSample = QStringLiteral(FDAT_SOURCE_DIR "/samples/sample.fdat");
const std::string kLayout = FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx";

// Pages of a PDF written by Qt: one "/Type /Page" object per page.
int PdfPages(const QString& path) {
  // An unreadable file gives -1, not 0, so a PDF that was not written cannot pass for an empty
  // one. The search works on raw bytes and so counts page objects stored in plain text.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray data = file.readAll();
  int pages = 0;
  // The marker is 11 characters long, so the byte at offset 11 tells a page from the page tree:
  // "/Type /Pages" has an "s" there and is skipped.
  for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1))
    if (data.mid(at + 11, 1) != "s") ++pages;
  return pages;
}

// The texts keep their "&" mnemonic marks. The tests rely on this to tell the short menus ("File")
// from the full ones ("&File").
QStringList MenuTitles(QMenuBar* bar) {
  QStringList titles;
  for (QAction* action : bar->actions()) titles << action->text();
  return titles;
}

// Every action in a menu and its submenus.
void CollectActions(QMenu* menu, QList<QAction*>& into) {
  // An action that opens a submenu is replaced by that submenu's items, so the list holds nothing
  // but leaf commands, in menu order.
  for (QAction* action : menu->actions()) {
    if (action->menu())
      CollectActions(action->menu(), into);
    else if (!action->isSeparator())
      into << action;
  }
}

// Looks through the menus as they are shown, by the object name "cmd" plus the number, and returns
// null when no menu holds the command. That makes it a test of presence, which asking the frame
// for its action would not be.
QAction* FindInMenus(QMenuBar* bar, int id) {
  QList<QAction*> all;
  for (QAction* top : bar->actions())
    if (top->menu()) CollectActions(top->menu(), all);
  for (QAction* action : all)
    if (action->objectName() == QStringLiteral("cmd%1").arg(id)) return action;
  return nullptr;
}

// The position counts from 0 and must name an existing entry: value() gives a null action past the
// end, and that action is used at once.
QMenu* TopMenu(QMenuBar* bar, int position) { return bar->actions().value(position)->menu(); }

void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // A delta of 120 is one notch of a usual wheel, and a negative one turns towards the user, which
  // scrolls down. The pixel delta stays empty, so the view has to work from the angle. sendEvent
  // returns after the event is handled, so the position can be checked on the next line.
  const QPointF at(50, 50);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // Qt reports no causing button for a move; the held buttons travel in the other argument. For a
  // release the caller passes NoButton there, since that argument describes the state after the
  // event.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row. The tests share the profile, the temporary directory, the
// program's configuration and the master report, so what one of them leaves there is seen by the
// next.
class DesktopTest : public QObject {
  Q_OBJECT

 private:
  // Registered by address in initTestCase, so it is a member and outlives the frames, which are
  // local to the tests.
  KFX_QtGraphics graphics_;
  // Takes the place of real message boxes, which would wait for a click, and keeps their texts for
  // the tests to check.
  KFX_RecordingMessageBox messages_;
  KFX_MessageBoxHandler* previousBox_ = nullptr;
  // Frames made by MakeFrame share this profile, so the recent file list carries over from test to
  // test. A test that looks at the list must open enough files to fill it.
  KFX_MemoryProfile profile_;
  // Removed with its files when the test object goes. The tests share it, so file names must
  // differ unless a test replaces the old file itself.
  QTemporaryDir dir_;

  std::unique_ptr<CFdatViewerMDI> MakeFrame(bool editMode) {
    // The mode is set before the frame is built because the menus are made from it then; a later
    // change does not alter menus that are already open.
    theProgramServices.GetConfigFile().SetBool("Edit.Mode", editMode);
    auto frame = std::make_unique<CFdatViewerMDI>(profile_);
    // A fixed size makes the viewport the same from run to run, smaller than the strip of three
    // sheets, so there is something to scroll.
    frame->resize(1000, 800);
    frame->show();
    return frame;
  }

  // The main window with the sample open, at 100 %.
  std::unique_ptr<CFdatViewerMDI> OpenSample(bool editMode = false) {
    auto frame = MakeFrame(editMode);
    // Null means that the sample did not open.
    if (!frame->OpenDocument(kSample.toStdString())) return nullptr;
    // Lets queued layout and paint events run, so that a test measures the viewport after the
    // child window has settled.
    QApplication::processEvents();
    return frame;
  }

 private slots:
  void initTestCase() {
    KFX_SetGraphics(&graphics_);
    previousBox_ = theProgramServices.SetMessageBoxHandler(&messages_);
    // Stored before any frame exists, since a frame takes its default layout from the profile.
    profile_.SetString("Layout", "Default", kLayout);
    QVERIFY(dir_.isValid());
  }

  void cleanupTestCase() {
    // MakeFrame leaves the setting at whatever the last test asked for, so it is put back to off
    // here.
    theProgramServices.GetConfigFile().SetBool("Edit.Mode", false);
    theProgramServices.SetMessageBoxHandler(previousBox_);
  }

  // Runs before each test function and before each row of a data-driven one, so message counts
  // start from zero.
  void init() { messages_.messages.clear(); }

  void opensTheSampleInAChildFrame() {
    auto frame = OpenSample();
    QVERIFY(frame);
    QCOMPARE(frame->windowTitle(), QStringLiteral("FdatViewer - [sample.fdat]"));
    QCOMPARE(frame->Views().size(), size_t(1));
    CFdatViewerView* view = frame->ActiveView();
    QVERIFY(view);
    QCOMPARE(view->Document()->PageCount(), 3);
    QVERIFY(frame->MdiArea()->activeSubWindow()->isMaximized());
    QCOMPARE(QString::fromStdString(frame->RecentFiles().front()), QFileInfo(kSample).absoluteFilePath());
    // Opening it again brings up the same window.
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QCOMPARE(frame->Views().size(), size_t(1));
    // A second window on the same document is told apart by a number.
    QVERIFY(frame->RunCommand(cmd::kWindowNew));
    QCOMPARE(frame->Views().size(), size_t(2));
    QCOMPARE(frame->windowTitle(), QStringLiteral("FdatViewer - [sample.fdat:2]"));
    // With one window left it is the document's name again.
    QVERIFY(frame->RunCommand(cmd::kWindowNew));
    // Three windows are open here. Closing one leaves two, still numbered; closing the next leaves
    // one, and its number goes. Closing may finish in the event loop, so QTRY_COMPARE keeps
    // processing events until the value fits or the time is up.
    frame->MdiArea()->activeSubWindow()->close();
    QTRY_COMPARE(frame->Views().size(), size_t(2));
    QTRY_COMPARE(frame->Views()[0]->parentWidget()->windowTitle(), QStringLiteral("sample.fdat:1"));
    frame->MdiArea()->activeSubWindow()->close();
    QTRY_COMPARE(frame->Views()[0]->parentWidget()->windowTitle(), QStringLiteral("sample.fdat"));
    // Opens a second window again, so that FileClose below has two windows of one document to
    // close.
    QVERIFY(frame->RunCommand(cmd::kWindowNew));
    // Closing the document closes both windows; the menus go back to those
    // of the empty window.
    frame->FileClose();
    QTRY_COMPARE(MenuTitles(frame->menuBar()).size(), 4);
    QVERIFY(frame->Views().empty());
    QCOMPARE(frame->windowTitle(), QStringLiteral("FdatViewer"));
    QVERIFY(messages_.messages.empty());
  }

  void menusFollowTheEditMode_data() {
    // The column names must match the QFETCH and QTEST names in the test below, which finds its
    // values by them. The column gridInMenu also stands for the Show Report command, as both
    // appear under the same condition.
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QStringList>("mainMenus");
    QTest::addColumn<QStringList>("documentMenus");
    QTest::addColumn<QString>("openLabel");
    QTest::addColumn<QString>("exportLabel");
    QTest::addColumn<QString>("languageLabel");
    QTest::addColumn<bool>("gridInMenu");
    QTest::newRow("edit mode off") << false << QStringList{"File", "View", "Options", "Help"}
                                   << QStringList{"File", "View", "Options", "Tools", "Window", "Help"} << "Open"
                                   << "Export" << "Language..." << false;
    QTest::newRow("edit mode on") << true << QStringList{"&File", "&View", "&Options", "&Help"}
                                  << QStringList{"&File", "&View", "&Options", "&Tools", "&Window", "&Help"}
                                  << "&Open..." << "&Export" << "&Language..." << true;
  }

  void menusFollowTheEditMode() {
    QFETCH(bool, editMode);
    QFETCH(QStringList, mainMenus);
    QFETCH(QStringList, documentMenus);
    auto frame = MakeFrame(editMode);
    QCOMPARE(MenuTitles(frame->menuBar()), mainMenus);
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QCOMPARE(MenuTitles(frame->menuBar()), documentMenus);
    // Taken after the document is open, when the bar holds the document's six menus in place of
    // the four of the empty window.
    QMenuBar* bar = frame->menuBar();
    QTEST(FindInMenus(bar, cmd::kFileOpen)->text(), "openLabel");
    // Export is found by its place, fourth in the File menu. FindInMenus could not find it if it
    // opens a submenu, because such entries are left out of its list.
    QTEST(TopMenu(bar, 0)->actions().at(3)->text(), "exportLabel");
    QTEST(FindInMenus(bar, cmd::kLanguage)->text(), "languageLabel");
    QTEST(FindInMenus(bar, cmd::kShowGrid) != nullptr, "gridInMenu");
    QTEST(FindInMenus(bar, cmd::kShowReport) != nullptr, "gridInMenu");
    // The view's Coverage Map submenu comes first.
    QCOMPARE(TopMenu(bar, 1)->actions().at(0)->menu()->actions().at(0)->objectName(), QStringLiteral("cmd32806"));
    // Every item is a command of the table, and keeps its shortcut.
    QList<QAction*> all;
    for (QAction* top : bar->actions()) CollectActions(top->menu(), all);
    for (QAction* action : all) {
      // Dropping the three letters "cmd" leaves the number. A name of another form would become 0
      // and fail the check, unless 0 were a command of the table. The four recent file entries are
      // let through by their range, whether or not the table lists them.
      const int id = action->objectName().mid(3).toInt();
      QVERIFY2(FindCommand(id) || (id >= cmd::kFileRecentFile && id < cmd::kFileRecentFile + 4),
               qPrintable(action->objectName()));
    }
    QCOMPARE(frame->Action(cmd::kFileOpen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    // The context menu follows the same rules.
    std::unique_ptr<QMenu> context(frame->ActiveView()->MakeContextMenu());
    QTEST(context->actions().at(1)->text(), "exportLabel");
  }

  void toolbarHasItsButtonsWithIcons() {
    auto frame = MakeFrame(false);
    // Rebuilds the layout from the finished toolbar, with 0 for a separator as in ToolbarLayout().
    // One comparison then covers the buttons, their order and their grouping.
    std::vector<int> ids;
    for (QAction* action : frame->ToolBar()->actions()) {
      if (action->isSeparator()) {
        ids.push_back(0);
        continue;
      }
      ids.push_back(action->data().toInt());
      QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
    }
    QCOMPARE(ids, ToolbarLayout());
    // Without a document the report's buttons are off.
    QVERIFY(!frame->Action(cmd::kFilePrint)->isEnabled());
    QVERIFY(!frame->Action(cmd::kHand)->isEnabled());
    QVERIFY(frame->Action(cmd::kFileOpen)->isEnabled());
  }

  void editModeAcceleratorTogglesTheSetting() {
    auto frame = MakeFrame(false);
    KFX_ConfigFile& config = theProgramServices.GetConfigFile();
    QCOMPARE(frame->Action(cmd::kEditMode)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+Shift+E")));
    // Triggering the action goes the way of the shortcut and the menu item, so the connection from
    // the action to the setting is tested too.
    frame->Action(cmd::kEditMode)->trigger();
    QVERIFY(config.GetBool("Edit.Mode", false, false));
    // The open menus stay as they are; a document opened later gets full ones.
    QCOMPARE(MenuTitles(frame->menuBar()).first(), QStringLiteral("File"));
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QCOMPARE(MenuTitles(frame->menuBar()).first(), QStringLiteral("&File"));
    frame->Action(cmd::kEditMode)->trigger();
    QVERIFY(!config.GetBool("Edit.Mode", true, false));
  }

  void scrollRangeAndWheelSteps() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    // Sizes are in thousandths of an inch: a Letter sheet is 8500 by 11000, and three of them
    // stacked make 33000. A page step is one whole sheet.
    QCOMPARE(view->TotalSize(), QSize(8500, 33000));
    QCOMPARE(view->PageStep(), QSize(8500, 11000));
    QCOMPARE(view->LineStep(), QSize(100, 100));
    // A thousandth of an inch is one at the screen's resolution.
    QScrollBar* v = view->verticalScrollBar();
    // The scroll bar counts pixels while ScrollPosition counts thousandths of an inch. At 96 dpi
    // the strip is 33000 * 96 / 1000 = 3168 pixels. Rounding up keeps the last partial pixel
    // within reach.
    const int strip = static_cast<int>(std::ceil(33000 * view->logicalDpiY() / 1000.0));
    QCOMPARE(v->maximum() + view->viewport()->height(), strip);

    QWidget* port = view->viewport();
    // One notch moves one line step, 100 units. At 96 dpi that is 9.6 pixels, and a position
    // worked back from 10 whole pixels would read 104, so this also checks that the view keeps the
    // exact value.
    Wheel(port, -120);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 100));
    Wheel(port, -120);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 200));
    // A fine wheel adds up to notches.
    Wheel(port, -60);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 200));
    Wheel(port, -60);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 300));
    // With Ctrl a notch moves a whole sheet: 300 + 11000 = 11300. The way back takes one Ctrl
    // notch to 300, then 360 / 120 = 3 plain notches to 0.
    Wheel(port, -120, Qt::ControlModifier);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 11300));
    Wheel(port, 120, Qt::ControlModifier);
    Wheel(port, 360);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 0));
    // The keys: a sheet, the end, the top.
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(view->ScrollPosition().y(), 11000);
    QTest::keyClick(view, Qt::Key_End);
    // The end is checked on the scroll bar, because its position in thousandths of an inch depends
    // on the height of the viewport.
    QCOMPARE(v->value(), v->maximum());
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(view->ScrollPosition(), QPoint(0, 0));
  }

  void zoomScalesTheStrip() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    QVERIFY(frame->RunCommand(cmd::kZoomIn));
    QCOMPARE(view->Zoom(), 1.1);
    QVERIFY(frame->RunCommand(cmd::kZoomActual));
    QCOMPARE(view->Zoom(), 1.0);
    QVERIFY(frame->RunCommand(cmd::kZoomFitPage));
    // ScaleY is pixels per thousandth of an inch with the zoom included, so this is the height of
    // a sheet on the screen. The strip below is measured with the same factor, which shows that
    // the scroll range follows the zoom.
    const double sheetHeight = 11000 * view->ScaleY();
    QVERIFY(sheetHeight <= view->viewport()->height());
    QScrollBar* v = view->verticalScrollBar();
    QCOMPARE(v->maximum() + view->viewport()->height(), static_cast<int>(std::ceil(33000 * view->ScaleY())));
    // Twenty steps are meant to be more than the way down needs. The steps left over must stop
    // exactly at the minimum and not go below it.
    for (int i = 0; i < 20; ++i) frame->RunCommand(cmd::kZoomOut);
    QCOMPARE(view->Zoom(), CFdatViewerView::kMinZoom);
    QVERIFY(!frame->Action(cmd::kZoomOut)->isEnabled());
  }

  void handToolDragsTheSheet() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    QWidget* port = view->viewport();
    // Starts well inside the strip, so the drag does not run into the top and get cut short.
    view->ScrollTo(QPoint(0, 5000));
    QVERIFY(frame->RunCommand(cmd::kHand));
    QCOMPARE(view->Hand(), CFdatViewerView::kHandReady);
    QVERIFY(frame->Action(cmd::kHand)->isChecked());
    QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);

    Mouse(port, QEvent::MouseButtonPress, QPoint(200, 300), Qt::LeftButton);
    QCOMPARE(view->Hand(), CFdatViewerView::kHandDragging);
    QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
    // Dragging down by 96 pixels pulls the sheet down: the window shows
    // 96 pixels (an inch at 96 dpi) higher up the strip.
    Mouse(port, QEvent::MouseMove, QPoint(200, 348), Qt::LeftButton);
    Mouse(port, QEvent::MouseMove, QPoint(200, 396), Qt::LeftButton);
    // At 96 dpi and 100 % the scale is 0.096, so 96 pixels are 1000 units and the position goes
    // from 5000 to 4000.
    const int moved = static_cast<int>(std::lround(96 / view->ScaleY()));
    QCOMPARE(view->ScrollPosition().y(), 5000 - moved);
    Mouse(port, QEvent::MouseButtonRelease, QPoint(200, 396), Qt::NoButton);
    QCOMPARE(view->Hand(), CFdatViewerView::kHandReady);
    QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);

    // Turning the tool off in the middle of a drag leaves it off.
    Mouse(port, QEvent::MouseButtonPress, QPoint(200, 300), Qt::LeftButton);
    QVERIFY(frame->RunCommand(cmd::kHand));
    QCOMPARE(view->Hand(), CFdatViewerView::kHandOff);
    QCOMPARE(port->cursor().shape(), Qt::ArrowCursor);
    // The button is still held in this event, so the tool's own state has to keep the sheet from
    // moving.
    Mouse(port, QEvent::MouseMove, QPoint(200, 100), Qt::LeftButton);
    QCOMPARE(view->ScrollPosition().y(), 5000 - moved);
  }

  void gridLabelsEverySheet() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    // Records the drawing calls instead of painting, so labels and lines can be checked by text
    // and coordinates and not by pixels.
    KFX_RecordingSurface surface;
    view->DrawGrid(surface);
    // Labels at both ends of every major line: across 0 to 7000 above and
    // below, down 0 to 10000 left and right, on each of the three sheets.
    std::multiset<std::tuple<std::string, int, int>> labels;
    for (const KFX_SurfaceCall& call : surface.Calls())
      if (call.kind == KFX_SurfaceCall::Kind::DrawText) labels.insert({call.text, call.x1, call.y1});
    std::multiset<std::tuple<std::string, int, int>> expected;
    for (int sheet = 0; sheet < 3; ++sheet) {
      // Heights run downwards as negative numbers. The grid begins 500 below the top of its sheet,
      // so on the second sheet (index 1) it starts at -11500.
      const int top = -sheet * 11000 - 500;
      for (int value = 0; value <= 7000; value += 500) {
        // The grid's left edge is at 750, so the label "500" stands at x = 1250. One copy lies 100
        // above the top line and one 100 below the bottom line, which is 10000 further down.
        expected.insert({std::to_string(value), 750 + value, top + 100});
        expected.insert({std::to_string(value), 750 + value, top - 10000 - 100});
      }
      for (int value = 0; value <= 10000; value += 500) {
        // The side labels stand 100 outside the grid, which runs from x = 750 to 7750, and 50
        // below their line.
        expected.insert({std::to_string(value), 650, top - value - 50});
        expected.insert({std::to_string(value), 7850, top - value - 50});
      }
    }
    QVERIFY(labels == expected);
    // Minor lines every tenth of an inch between the major ones.
    int lines = 0;
    for (const KFX_SurfaceCall& call : surface.Calls())
      if (call.kind == KFX_SurfaceCall::Kind::LineTo) ++lines;
    // For each sheet, 7000 / 500 gives 14 gaps across and 20 down, with 4 minor lines in each gap:
    // 56 and 80. The major lines are one more than the gaps, 15 and 21. That makes 172 lines a
    // sheet and 516 in all.
    QCOMPARE(lines, 3 * (56 + 80 + 15 + 21));
  }

  // The window scrolled to the top of the second sheet shows that sheet as
  // paper does: the same pixels as the sheet drawn alone on an image at the
  // screen's resolution, with the device's corner at the sheet's.
  void theScreenShowsASheetAsPaperDoes() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    CFdatViewerDoc* document = view->Document();
    for (bool grid : {false, true}) {
      document->SetShowGrid(grid);
      view->ScrollTo(QPoint(0, KFX_Sheet::kHeight));
      const QImage screen = view->viewport()->grab().toImage();
      QImage paper(screen.size(), screen.format());
      paper.fill(Qt::white);
      // QImage stores its resolution in dots per metre, and an inch is 0.0254 m, so 96 dpi becomes
      // 3780. The result is rounded, which is why the surface is also told the exact resolution
      // below.
      paper.setDotsPerMeterX(static_cast<int>(std::lround(view->logicalDpiX() / 0.0254)));
      paper.setDotsPerMeterY(static_cast<int>(std::lround(view->logicalDpiY() / 0.0254)));
      {
        // The surface lives in a block of its own, so it is finished with the image before the
        // pixels are compared.
        KFX_QtPageSurface surface(&paper);
        surface.SetResolution(view->logicalDpiX(), view->logicalDpiY());
        // Sheets count from 0 here, so 1 is the second one, the sheet the view was scrolled to.
        surface.ShowSheet(1);
        CReportSheets sheets(*document, grid ? &view->LayoutGrid() : nullptr, true);
        QCOMPARE(sheets.LayOut(&surface), 3);
        sheets.DrawSheet(surface, 1);
      }
      // Below the line between the sheets and left of the button face.
      const int width = static_cast<int>(KFX_Sheet::kWidth * view->ScaleX()) - 1;
      const int height = std::min(screen.height(), static_cast<int>(KFX_Sheet::kHeight * view->ScaleY()));
      // The rectangle leaves out the top 3 rows, and its height is cut by the same 3 so that it
      // still ends at the sheet's last visible row. Both sizes are also held to the image, which
      // may be smaller than the sheet.
      const QRect sheet(0, 3, std::min(width, screen.width()), height - 3);
      int inked = 0;
      for (int y = sheet.top(); y <= sheet.bottom(); ++y)
        for (int x = sheet.left(); x <= sheet.right(); ++x) {
          if (screen.pixel(x, y) != paper.pixel(x, y))
            QFAIL(qPrintable(QStringLiteral("differs at %1,%2").arg(x).arg(y)));
          // Counts dark pixels, because two blank pictures would match as well. The check after
          // the loop asks for more than 1000 of them.
          inked += qGray(paper.pixel(x, y)) < 128;
        }
      QVERIFY2(inked > 1000, "the sheet shows the report");
    }
    document->SetShowGrid(false);
  }

  void gridAndReportSwitches() {
    auto frame = OpenSample(true);
    CFdatViewerView* view = frame->ActiveView();
    CFdatViewerDoc* document = view->Document();
    QVERIFY(!document->ShowGrid());
    QVERIFY(document->ShowReport());
    QVERIFY(frame->RunCommand(cmd::kShowGrid));
    QVERIFY(document->ShowGrid());
    QVERIFY(frame->Action(cmd::kShowGrid)->isChecked());
    QVERIFY(frame->RunCommand(cmd::kShowReport));
    QVERIFY(!document->ShowReport());
    QVERIFY(!frame->Action(cmd::kShowReport)->isChecked());
    // A paint with the report off still shows the grid and never a message.
    const QImage picture = view->viewport()->grab().toImage();
    QVERIFY(!picture.isNull());
    QVERIFY(messages_.messages.empty());
  }

  void coverageMenuRules() {
    auto frame = OpenSample();
    CFdatViewerDoc* document = frame->ActiveView()->Document();
    QAction* single = frame->Action(cmd::kSingleColor);
    QAction* multi = frame->Action(cmd::kMultiColor);
    QAction* manual = frame->Action(cmd::kManualConsoleDisplay);
    QVERIFY(document->IsMultiColorAvailable());
    QVERIFY(single->isEnabled() && multi->isEnabled());
    // Which colouring the sample opens with is left open. The check asks that the two marks agree
    // with the document, so exactly one of them is set.
    QCOMPARE(multi->isChecked(), document->IsMultiColor());
    QCOMPARE(single->isChecked(), !document->IsMultiColor());

    single->trigger();
    QVERIFY(!document->IsMultiColor());
    QVERIFY(single->isChecked() && !multi->isChecked());
    multi->trigger();
    QVERIFY(document->IsMultiColor());
    QVERIFY(!single->isChecked() && multi->isChecked());

    // Zero-rate coverage on switches to single colour; off leaves that.
    manual->trigger();
    QVERIFY(manual->isChecked());
    QVERIFY(document->IsZeroRateShown());
    QVERIFY(!document->IsMultiColor());
    QVERIFY(single->isChecked());
    manual->trigger();
    QVERIFY(!manual->isChecked());
    QVERIFY(!document->IsZeroRateShown());

    // A new report without a job log has no coverage to colour.
    QVERIFY(frame->NewDocument(2));
    QVERIFY(!single->isEnabled() && !multi->isEnabled());
    QVERIFY(!single->isChecked() && !multi->isChecked());
  }

  // Pixels of product `product`'s coverage map in the colour of the hole rings.
  static int HoleRingPixels(const CFdatViewerDoc& document, int product) {
    const TALVO::REPORT::SECTION* section = document.Report()->GetProductSection(product);
    auto* item = section ? static_cast<TALVO::REPORT::IMAGE*>(section->items.Find("Coverage.Map.Image")) : nullptr;
    const auto* image = item ? dynamic_cast<const KFX_Image*>(item->GetBitmap()) : nullptr;
    // A missing section, item or bitmap gives -1, which passes neither the "== 0" nor the "> 100"
    // check. A count of 0 therefore proves that the map exists and has no rings.
    if (!image) return -1;
    int count = 0;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) count += image->Pixel(x, y) == kMapMarkColor;
    return count;
  }

  void jobSummaryAndHoles() {
    auto frame = OpenSample();
    QVERIFY(frame);
    CFdatViewerDoc* document = frame->ActiveView()->Document();
    // The pointer is kept so that it can be compared later: the same address after the maps are
    // redrawn shows that the figures were not replaced.
    const quality::JobQuality* figures = document->Report()->Quality();
    QVERIFY(figures);
    QVERIFY(!figures->products.empty());
    QVERIFY(figures->products[0].holes.count > 0);

    // The summary: a row per product with the report's texts, and the times.
    QVERIFY(frame->Action(cmd::kJobSummary)->isEnabled());
    QVERIFY(frame->RunCommand(cmd::kJobSummary));
    // The command has returned and the dialog is still visible, so it does not block the main
    // window. It is found by its object name, as a child of the frame.
    auto* summary = frame->findChild<CJobSummaryDialog*>(QStringLiteral("jobSummary"));
    QVERIFY(summary);
    QVERIFY(summary->isVisible());
    QTableWidget* products = summary->Products();
    QVERIFY(products);
    QCOMPARE(products->rowCount(), static_cast<int>(figures->products.size()));
    const int units = document->Report()->GetUnits();
    for (int i = 0; i < products->rowCount(); ++i) {
      // Rows stand in the order of the products. Expected texts are made with the functions of the
      // quality module and converted from Windows-1252, so the test holds the dialog to the same
      // wording and units without fixing either.
      const quality::ProductQuality& p = figures->products[static_cast<std::size_t>(i)];
      QCOMPARE(products->item(i, 0)->text(), KFX_FromWindows1252(p.name));
      QCOMPARE(products->item(i, 2)->text(), KFX_FromWindows1252(quality::AreaText(p.netArea, units)));
      QCOMPARE(products->item(i, 4)->text(), KFX_FromWindows1252(quality::HolesText(p.holes, units)));
      QCOMPARE(products->item(i, 5)->text(), KFX_FromWindows1252(quality::ShareText(p.rates.onTargetShare)));
    }
    QVERIFY(summary->Times());
    QCOMPARE(summary->Times()->item(0, 1)->text(),
             KFX_FromWindows1252(quality::DurationText(figures->time.workingSeconds)));
    summary->close();

    // The holes: off when the document opens; on rings each product's map.
    QAction* holes = frame->Action(cmd::kShowHoles);
    QVERIFY(holes->isEnabled());
    QVERIFY(!holes->isChecked());
    QCOMPARE(HoleRingPixels(*document, 0), 0);
    QVERIFY(frame->RunCommand(cmd::kShowHoles));
    QVERIFY(document->IsHolesShown());
    QVERIFY(holes->isChecked());
    QVERIFY(HoleRingPixels(*document, 0) > 100);
    // The figures are not worked out again for the new maps.
    QCOMPARE(document->Report()->Quality(), figures);
    QVERIFY(frame->RunCommand(cmd::kShowHoles));
    QCOMPARE(HoleRingPixels(*document, 0), 0);
    QVERIFY(messages_.messages.empty());

    // A new report without a job log has no figures to show.
    QVERIFY(frame->NewDocument(1));
    QVERIFY(!frame->Action(cmd::kShowHoles)->isChecked());
  }

  void printsEverySheetAsThePdfExportDoes() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    const QString exported = dir_.filePath("exported.pdf");
    QVERIFY(view->ExportPdfTo(exported.toStdString()));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const QString printed = dir_.filePath("printed.pdf");
    printer.setOutputFileName(printed);
    QVERIFY(view->PrintTo(printer));
    // The count is checked against 3 first. Comparing the two files alone would also succeed if
    // neither could be read, as both would give -1.
    QCOMPARE(PdfPages(printed), 3);
    QCOMPARE(PdfPages(printed), PdfPages(exported));
    // A page range prints only those sheets.
    const QString second = dir_.filePath("second.pdf");
    printer.setOutputFileName(second);
    // Pages count from 1 and both ends are included, so 2 to 2 is one sheet. The call without a
    // range prints the whole report.
    QVERIFY(view->PrintTo(printer, 2, 2));
    QCOMPARE(PdfPages(second), 1);
    QVERIFY(messages_.messages.empty());
  }

  // Print in Print Preview asks as File > Print does: only the report's
  // pages can be chosen, and only the pages chosen are printed.
  void printFromThePreviewPrintsThePagesChosen() {
    auto frame = OpenSample();
    CFdatViewerView* view = frame->ActiveView();
    QCOMPARE(view->PrintPageCount(), 3);
    const QString printed = dir_.filePath("from-the-preview.pdf");
    // Removes an earlier result, so the page count at the end can come from nothing but this run.
    QFile::remove(printed);
    bool asked = false;
    int lastPage = 0;
    bool previewStayed = true;
    // PrintPreview blocks in its own event loop until the dialog closes. The timer is therefore
    // set beforehand and fires inside that loop, where the preview is the active modal window.
    QTimer::singleShot(0, [&] {
      auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (!preview) return;
      QAction* print = nullptr;
      // Qt builds this toolbar itself, so the button is found by its text, looked up through the
      // same translation context the dialog uses.
      for (QToolBar* bar : preview->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
          if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print")) print = action;
      // Closing the preview on a failed search lets the test go on to its checks and fail there,
      // instead of waiting in the modal loop. The rejections further down serve the same end.
      if (!print) return preview->reject();
      // The second timer follows the same pattern one level deeper: triggering Print blocks in the
      // print dialog, so its answer has to be queued before the trigger.
      QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog) {
          if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
          return;
        }
        asked = true;
        // These are the names of widgets inside Qt's own print dialog. If one is not found the
        // dialog is rejected, and the later checks fail.
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* range = dialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
        auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
        if (!printers || !file || !range || !from || !to) return dialog->reject();
        // Print to a PDF file, pages 2 to 7 as typed.
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(printed);
        range->setChecked(true);
        from->setValue(2);
        to->setValue(7);
        // A spin box holds a typed value to its range, so reading it back shows the highest page
        // on offer: 7 becomes 3 for this report.
        lastPage = to->value();
        dialog->accept();
      });
      print->trigger();
      // Reached after the print dialog has closed. The preview should have closed itself once the
      // job was sent; if it has not, it is rejected here so that PrintPreview can return.
      previewStayed = preview->isVisible();
      if (previewStayed) preview->reject();
    });
    view->PrintPreview();
    QVERIFY(asked);
    QCOMPARE(lastPage, 3);
    QVERIFY(!previewStayed);
    // The range 2 to 7 was cut to 2 to 3, which leaves two pages.
    QCOMPARE(PdfPages(printed), 2);
    QVERIFY(messages_.messages.empty());
  }

  void badInputKeepsTheWindowUsable() {
    auto frame = MakeFrame(false);
    const QString missing = dir_.filePath("missing.fdat");
    QVERIFY(!frame->OpenDocument(missing.toStdString()));
    QCOMPARE(messages_.messages.size(), size_t(1));
    QVERIFY(messages_.messages[0].text.find("Failed to open document.") != std::string::npos);
    QVERIFY(frame->Views().empty());

    // Not a job log: it opens with what could be read, and says so.
    const QString notes = dir_.filePath("notes.fdat");
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a job log at all, only some notes");
    // Closing writes out the buffered bytes before the frame opens the file by its path.
    file.close();
    // The message about the missing file is dropped, so the search below sees just those from this
    // document.
    messages_.messages.clear();
    QVERIFY(frame->OpenDocument(notes.toStdString()));
    QApplication::processEvents();
    bool said = false;
    for (const auto& message : messages_.messages) said |= message.text.find("is not a job log") != std::string::npos;
    QVERIFY(said);

    // A job log cut off in the middle of a record.
    QFile sample(kSample);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    const QString cut = dir_.filePath("cut.fdat");
    QFile cutFile(cut);
    QVERIFY(cutFile.open(QIODevice::WriteOnly));
    cutFile.write(bytes.left(bytes.size() / 2 + 3));
    cutFile.close();
    QVERIFY(frame->OpenDocument(cut.toStdString()));
    QApplication::processEvents();
    // Painting what was read of the cut job log is part of the test, and the grab forces that
    // paint.
    QVERIFY(!frame->ActiveView()->viewport()->grab().isNull());

    // The window goes on working.
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    // Three views: the notes, the cut job log and the sample. The missing file added none.
    QCOMPARE(frame->Views().size(), size_t(3));
  }

  void recentFilesKeepFour() {
    auto frame = MakeFrame(false);
    QFile sample(kSample);
    for (int i = 1; i <= 5; ++i) {
      const QString copy = dir_.filePath(QStringLiteral("job%1.fdat").arg(i));
      // QFile::copy does not overwrite, so a copy that is already there has to go first.
      QFile::remove(copy);
      QVERIFY(QFile::copy(kSample, copy));
    }
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) {
      // Only the list is looked at: the first copies open small, before the
      // list is full.
      paths.push_back(dir_.filePath(QStringLiteral("job%1.fdat").arg(i)).toStdString());
    }
    for (const std::string& path : paths) QVERIFY(frame->OpenDocument(path));
    // The newest comes first, and the fifth file pushes out the first one opened, paths[0]. Five
    // files also displace whatever earlier tests left in the shared profile.
    QCOMPARE(frame->RecentFiles(), (std::vector<std::string>{paths[4], paths[3], paths[2], paths[1]}));
    // The list is already in the profile while the frame is still open, with the newest file under
    // File1.
    QCOMPARE(profile_.GetString("Recent File List", "File1", ""), paths[4]);
    // Four entries use the numbers from kFileRecentFile to + 3, so + 4 must not appear in any
    // menu.
    QVERIFY(FindInMenus(frame->menuBar(), cmd::kFileRecentFile + 3));
    QVERIFY(!FindInMenus(frame->menuBar(), cmd::kFileRecentFile + 4));
  }

  void settingsAreWrittenWhenTheWindowGoes() {
    // A profile of its own keeps the changed units out of the shared one.
    KFX_MemoryProfile profile;
    profile.SetString("Layout", "Default", kLayout);
    profile.SetInt("Units", "Default", 2);
    {
      CFdatViewerMDI frame(profile);
      QCOMPARE(TheMasterReport().GetUnits(), 2);
      // Changes the stored value behind the frame's back. If the frame did not write its settings
      // on the way out, the 7 would still be there after the block.
      profile.SetInt("Units", "Default", 7);
    }
    // The frame writes what it read back.
    QCOMPARE(profile.GetInt("Units", "Default", 0), 2);
    QCOMPARE(profile.GetString("Layout", "Default", ""), kLayout);
  }

  // Options > Units and Options > Layout through the menu commands: the
  // choice reaches the master report; a file that is not a layout is
  // refused with a message and the layout stays.
  void optionsReachTheMasterReport() {
    auto frame = MakeFrame(true);
    const int unitsBefore = TheMasterReport().GetUnits();
    // Answers the next modal dialog of type D with `answer`, then accepts it.
    auto answerNext = [](auto answer) {
      QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        answer(modal);
        static_cast<QDialog*>(modal)->accept();
      });
    };
    answerNext([](QWidget* w) {
      // A dialog of another type is accepted unchanged, so the modal loop ends in that case too.
      // The checks after the command then show that the choice did not arrive.
      if (auto* units = qobject_cast<CUnitsDialog*>(w)) units->MetricButton()->setChecked(true);
    });
    QVERIFY(frame->RunCommand(cmd::kUnits));
    QCOMPARE(TheMasterReport().GetUnits(), 2);

    const QString notLayout = dir_.filePath("notes.flyx");
    QFile file(notLayout);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("just some notes\n");
    file.close();
    // The number of product sections serves as a sign of the loaded layout: it must be the same
    // after the file is refused.
    const int sectionsBefore = TheMasterReport().GetProductList()->GetCount();
    answerNext([notLayout](QWidget* w) {
      if (auto* layout = qobject_cast<CLayoutDialog*>(w)) layout->PathEdit()->setText(notLayout);
    });
    QVERIFY(frame->RunCommand(cmd::kLayout));
    QCOMPARE(QString::fromStdString(frame->DefaultLayoutPath()), QString::fromStdString(kLayout));
    QCOMPARE(TheMasterReport().GetProductList()->GetCount(), sectionsBefore);
    QCOMPARE(messages_.messages.size(), std::size_t{1});
    QVERIFY(messages_.messages[0].text.find("could not be read") != std::string::npos);

    answerNext([](QWidget* w) {
      if (auto* layout = qobject_cast<CLayoutDialog*>(w)) layout->PathEdit()->setText(QString::fromStdString(kLayout));
    });
    QVERIFY(frame->RunCommand(cmd::kLayout));
    QCOMPARE(QString::fromStdString(frame->DefaultLayoutPath()), QString::fromStdString(kLayout));
    // Still the one message from the refused file: loading the real layout added none.
    QCOMPARE(messages_.messages.size(), std::size_t{1});
    // The master report is shared by the whole program and outlives the frame, so the units are
    // put back by hand.
    TheMasterReport().SetUnits(unitsBefore);
  }

  void aboutShowsTheVersion() {
    QCOMPARE(CAboutDlg::VersionText(), QStringLiteral("Version:  " FDAT_VERSION));
  }

  void shellRequests_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("printer");
    using K = ShellRequest::Kind;
    QTest::newRow("nothing") << QStringList{} << int(K::Nothing) << "" << "";
    QTest::newRow("a path") << QStringList{"/data/job.fdat"} << int(K::Open) << "/data/job.fdat" << "";
    // A flag that is not known is passed over, and the path after it is opened as if it stood
    // alone.
    QTest::newRow("an unknown flag") << QStringList{"-X", "job.fdat"} << int(K::Open) << "job.fdat" << "";
    QTest::newRow("print") << QStringList{"/p", "/data/job.fdat"} << int(K::Print) << "/data/job.fdat" << "";
    // After /pt come the path and the printer. The two arguments that follow do not appear in the
    // expected result.
    QTest::newRow("print to") << QStringList{"/pt", "job.fdat", "PDF", "cups", "lp0"} << int(K::PrintTo) << "job.fdat"
                              << "PDF";
    QTest::newRow("dde") << QStringList{"/dde"} << int(K::Dde) << "" << "";
    // The first path wins and the second is ignored.
    QTest::newRow("-x with two paths") << QStringList{"-x", "a.fdat", "b.fdat"} << int(K::Open) << "a.fdat" << "";
  }

  void shellRequests() {
    QFETCH(QStringList, args);
    std::vector<std::string> list;
    for (const QString& arg : args) list.push_back(arg.toStdString());
    const ShellRequest request = ParseShellRequest(list);
    QTEST(int(request.kind), "kind");
    QTEST(QString::fromStdString(request.path), "path");
    QTEST(QString::fromStdString(request.printer), "printer");
  }
};

int main(int argc, char** argv) {
  // Set before QApplication is constructed, because the platform plugin is chosen there. It lets
  // the tests run on a machine without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Created after the application and destroyed before it, so windows and fonts are used while the
  // application exists.
  DesktopTest test;
  // The result is the number of failed tests, so the process ends with 0 when all of them pass.
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
