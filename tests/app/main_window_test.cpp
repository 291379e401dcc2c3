// The main window as a multi-document program on a small screen: it opens
// inside the screen and comes back where the user left it, every dialog fits
// the screen, a job log opens once, the Window menu and its keys find and
// close the windows, Cascade and Arrange Icons leave windows that can be
// read and used. Runs on Qt's offscreen platform, whose screen is 800 x 600.

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QScreen>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "app/command_ids.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_user_profile.h"
#include "platform/user_profile.h"
#include "report/template.h"

namespace {

const QString kSample = QStringLiteral(FDAT_SOURCE_DIR "/samples/sample.fdat");
const std::string kLayout = FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx";
// Set in a copy of this program that runs one test beside no layout.
const char* kAloneVariable = "FDAT_MAIN_WINDOW_TEST_ALONE";

QRect Available(const QWidget& widget) { return widget.screen()->availableGeometry(); }

// The job log a view shows.
QString JobLogOf(const CFdatViewerView* view) {
  if (!view || !view->Document()->Report()) return QString();
  return QString::fromStdString(view->Document()->Report()->GetJobLogPath());
}

QMdiSubWindow* FrameOf(const CFdatViewerView* view) {
  return view ? qobject_cast<QMdiSubWindow*>(view->parentWidget()) : nullptr;
}

QMenu* WindowMenu(CFdatViewerMDI& frame) {
  for (QAction* top : frame.menuBar()->actions())
    if (top->menu() && top->menu()->actions().contains(frame.Action(cmd::kWindowCascade))) return top->menu();
  return nullptr;
}

// The window list at the end of the Window menu, as it is when the menu
// opens.
QList<QAction*> WindowEntries(QMenu* menu) {
  emit menu->aboutToShow();
  QList<QAction*> entries;
  for (QAction* action : menu->actions()) {
    const int id = action->objectName().mid(3).toInt();
    if (action->objectName().startsWith(QLatin1String("cmd")) && id >= cmd::kWindowFirst) entries << action;
  }
  return entries;
}

// Lets closed windows go and what follows their going run.
void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// The height of a window's title bar as drawn: from its top to its view.
int TitleBarHeight(QMdiSubWindow* window) { return window->widget()->geometry().top(); }

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  KFX_QtGraphics graphics_;
  KFX_RecordingMessageBox messages_;
  KFX_MessageBoxHandler* previousBox_ = nullptr;
  QTemporaryDir dir_;

  // A profile of the test's own: the window's place is one of its values.
  std::unique_ptr<KFX_MemoryProfile> NewProfile() {
    auto profile = std::make_unique<KFX_MemoryProfile>();
    profile->SetString("Layout", "Default", kLayout);
    return profile;
  }

  static std::unique_ptr<CFdatViewerMDI> Shown(KFX_UserProfile& profile) {
    auto frame = std::make_unique<CFdatViewerMDI>(profile);
    frame->show();
    QApplication::setActiveWindow(frame.get());
    QApplication::processEvents();
    return frame;
  }

  QString Copy(const QString& name) {
    const QString path = dir_.filePath(name);
    QFile::remove(path);
    return QFile::copy(kSample, path) ? path : QString();
  }

 private slots:
  void initTestCase() {
    static QtMessageHandler testLog = nullptr;
    testLog = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
      if (message.contains(QLatin1String("propagateSizeHints"))) return;
      testLog(type, context, message);
    });
    KFX_SetGraphics(&graphics_);
    previousBox_ = theProgramServices.SetMessageBoxHandler(&messages_);
    theProgramServices.GetConfigFile().SetBool("Edit.Mode", false);
    QVERIFY(dir_.isValid());
    // The toolkit's settings store of this run is a folder of its own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
  }

  void cleanupTestCase() {
    theProgramServices.SetMessageBoxHandler(previousBox_);
    KFX_SetGraphics(nullptr);
  }

  void init() { messages_.messages.clear(); }

  // ---- size and place ----------------------------------------------------

  void firstStartFitsTheScreenAndCentres() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    const QRect screen = Available(*frame);
    const QRect outer = frame->frameGeometry();
    QVERIFY2(screen.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(outer.x()).arg(outer.y())
                                                    .arg(outer.width()).arg(outer.height())));
    QVERIFY(qAbs((outer.left() - screen.left()) - (screen.right() - outer.right())) <= 1);
    QVERIFY(qAbs((outer.top() - screen.top()) - (screen.bottom() - outer.bottom())) <= 1);
    // The status bar and the area's lower edge are on the screen.
    QVERIFY(screen.contains(frame->statusBar()->mapToGlobal(frame->statusBar()->rect().bottomRight())));
  }

  void placeSizeAndStateComeBack_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximized") << true;
  }

  void placeSizeAndStateComeBack() {
    QFETCH(bool, maximized);
    auto profile = NewProfile();
    const QRect placed(60, 40, 640, 420);
    {
      auto frame = Shown(*profile);
      frame->setGeometry(placed);
      frame->addToolBar(Qt::LeftToolBarArea, frame->ToolBar());
      if (maximized) frame->showMaximized();
      QApplication::processEvents();
      frame->close();
    }
    auto frame = Shown(*profile);
    QCOMPARE(frame->isMaximized(), maximized);
    if (!maximized) QCOMPARE(frame->geometry(), placed);
    QCOMPARE(frame->normalGeometry(), placed);
    QCOMPARE(frame->toolBarArea(frame->ToolBar()), Qt::LeftToolBarArea);
  }

  // The place is kept in the profile as plain text, which the command-line
  // program's reader of the same file reads (and goes on reading the rest).
  void placeInTheProfileIsHexadecimalText() {
    {
      KFX_QtUserProfile profile;
      profile.SetString("Layout", "Default", kLayout);
      auto frame = Shown(profile);
      frame->setGeometry(70, 50, 600, 400);
      frame->close();
    }
    KFX_QtUserProfile reader;
    QCOMPARE(reader.GetString("Layout", "Default", ""), kLayout);
    QVERIFY(reader.Holds("MainFrame", "Geometry"));
    QVERIFY(reader.Holds("MainFrame", "State"));
    // Plain text in the file, not the store's binary form of a byte array.
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    for (const char* entry : {"Geometry", "State"})
      QVERIFY2(hex.match(QString::fromStdString(reader.GetString("MainFrame", entry, ""))).hasMatch(), entry);
  }

  void dialogsFitTheScreen_data() {
    QTest::addColumn<bool>("preview");
    QTest::newRow("print preview") << true;
    QTest::newRow("a dialog larger than the screen") << false;
  }

  void dialogsFitTheScreen() {
    QFETCH(bool, preview);
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QRect shown, screen;
    bool wasPreview = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      wasPreview = qobject_cast<QPrintPreviewDialog*>(dialog) != nullptr;
      shown = dialog->frameGeometry();
      screen = Available(*dialog);
      dialog->reject();
    });
    if (preview) {
      QVERIFY(frame->RunCommand(cmd::kFilePrintPreview));
    } else {
      QDialog large(frame.get());
      large.resize(1500, 1200);
      large.exec();
    }
    QCOMPARE(wasPreview, preview);
    QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                    .arg(shown.width()).arg(shown.height())));
    // Made smaller, it is centred.
    QVERIFY(qAbs((shown.left() - screen.left()) - (screen.right() - shown.right())) <= 1);
    QVERIFY(qAbs((shown.top() - screen.top()) - (screen.bottom() - shown.bottom())) <= 1);
  }

  // ---- many documents --------------------------------------------------------

  // The same job log by another name (a link, a folder and back) brings up
  // its window, restored when it was minimized; nothing opens twice.
  void aJobLogOpensOnce() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    const QString other = Copy("other.fdat");
    QVERIFY(QDir(dir_.path()).mkpath("sub"));
    const QString link = dir_.filePath("link.fdat");
    QFile::remove(link);
    QVERIFY(QFile::link(kSample, link));
    const QString canonical = QFileInfo(kSample).canonicalFilePath();
    const QString roundabout = QFileInfo(kSample).absolutePath() + "/../samples/sample.fdat";
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    CFdatViewerView* sample = frame->ActiveView();
    QVERIFY(frame->OpenDocument(other.toStdString()));
    CFdatViewerView* second = frame->ActiveView();
    QCOMPARE(JobLogOf(second), other);
    QVERIFY(frame->RunCommand(cmd::kWindowCascade));
    for (const QString& name : {link, roundabout, canonical}) {
      // The sample minimized, the other job log active.
      frame->MdiArea()->setActiveSubWindow(FrameOf(sample));
      FrameOf(sample)->showMinimized();
      frame->MdiArea()->setActiveSubWindow(FrameOf(second));
      QCOMPARE(frame->ActiveView(), second);
      QVERIFY(FrameOf(sample)->isMinimized());
      QVERIFY(frame->OpenDocument(name.toStdString()));
      QCOMPARE(frame->Views().size(), size_t(2));
      QCOMPARE(frame->ActiveView(), sample);
      QCOMPARE(frame->MdiArea()->activeSubWindow(), FrameOf(sample));
      QVERIFY(!FrameOf(sample)->isMinimized());
    }
    QVERIFY(messages_.messages.empty());
  }

  void windowMenuListsTheWindows() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QVERIFY(frame->RunCommand(cmd::kWindowNew));
    const QString other = Copy("a&b.fdat");
    QVERIFY(frame->OpenDocument(other.toStdString()));
    QMenu* menu = WindowMenu(*frame);
    QVERIFY(menu);
    QList<QAction*> entries = WindowEntries(menu);
    QStringList texts;
    QList<bool> checked;
    for (QAction* entry : entries) {
      texts << entry->text();
      checked << entry->isChecked();
    }
    QCOMPARE(texts, (QStringList{"&1 sample.fdat:1", "&2 sample.fdat:2", "&3 a&&b.fdat"}));
    QCOMPARE(checked, (QList<bool>{false, false, true}));
    entries[0]->trigger();
    QCOMPARE(frame->MdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("sample.fdat:1"));
    entries = WindowEntries(menu);
    QVERIFY(entries[0]->isChecked() && !entries[2]->isChecked());
    // A window closed leaves the list.
    frame->MdiArea()->activeSubWindow()->close();
    Settle();
    QCOMPARE(frame->Views().size(), size_t(2));
    QCOMPARE(WindowEntries(menu).size(), 2);
  }

  // Ctrl+F6 goes to the next window, Ctrl+W closes the active one (and
  // leaves the document's other window open).
  void keysForTheNextWindowAndClosingOne() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QVERIFY(frame->RunCommand(cmd::kWindowNew));
    QVERIFY(frame->OpenDocument(Copy("second.fdat").toStdString()));
    QMdiArea* area = frame->MdiArea();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    QCOMPARE(area->activeSubWindow(), windows[2]);
    QTest::keyClick(frame->ActiveView(), Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(area->activeSubWindow(), windows[0]);
    QTest::keyClick(frame->ActiveView(), Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(area->activeSubWindow(), windows[1]);
    QTest::keyClick(frame->ActiveView(), Qt::Key_W, Qt::ControlModifier);
    Settle();
    QCOMPARE(frame->Views().size(), size_t(2));
    QCOMPARE(area->subWindowList().size(), 2);
    QCOMPARE(area->subWindowList()[0]->windowTitle(), QStringLiteral("sample.fdat"));
  }

  void cascadeLeavesReadableWindows() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QVERIFY(frame->RunCommand(cmd::kWindowNew));
    QVERIFY(frame->OpenDocument(Copy("third.fdat").toStdString()));
    QMdiArea* area = frame->MdiArea();
    QVERIFY(frame->RunCommand(cmd::kWindowCascade));
    QApplication::processEvents();
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::StackingOrder);
    const QSize room = area->viewport()->size();
    const int step = TitleBarHeight(windows[0]);
    QVERIFY(step > 0);
    for (int i = 0; i < windows.size(); ++i) {
      QMdiSubWindow* window = windows[i];
      QVERIFY(!window->isMaximized() && !window->isMinimized());
      QVERIFY2(window->width() * 3 >= room.width() * 2 && window->height() * 3 >= room.height() * 2,
               qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(window->width()).arg(window->height())
                              .arg(room.width()).arg(room.height())));
      QVERIFY(QRect(QPoint(), room).contains(window->geometry()));
      if (i > 0) {
        QCOMPARE(window->y() - windows[i - 1]->y(), step);
        QVERIFY(window->x() > windows[i - 1]->x());
      }
    }
    // The active window is in front.
    QCOMPARE(windows.last(), area->activeSubWindow());
  }

  // Minimized windows line up along the bottom of the area in rows without
  // covering one another: minimized one after the other as the user does
  // (each the active one, the first maximized), after Arrange Icons, and
  // after the area changes its size. Cascade and Tile leave them free.
  void minimizedWindowsLineUpAlongTheBottom() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    QVERIFY(frame->OpenDocument(Copy("a.fdat").toStdString()));
    QVERIFY(frame->OpenDocument(Copy("a much longer name of a job log.fdat").toStdString()));
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    for (int i = 0; i < 5; ++i) QVERIFY(frame->RunCommand(cmd::kWindowNew));
    QMdiArea* area = frame->MdiArea();
    const QList<QMdiSubWindow*> windows = area->subWindowList();
    QCOMPARE(windows.size(), 8);
    // More minimized windows than one row takes.
    const int icons = 6;
    QVERIFY(area->activeSubWindow()->isMaximized());
    auto lineUp = [&](const char* when) {
      const QRect room(QPoint(), area->viewport()->size());
      int bottomRow = 0;
      for (int i = 0; i < icons; ++i) {
        const QRect icon = windows[i]->geometry();
        QVERIFY2(windows[i]->isMinimized(), when);
        QVERIFY2(room.contains(icon), qPrintable(QStringLiteral("%1: %2").arg(when).arg(i)));
        if (icon.bottom() == room.bottom()) ++bottomRow;
        for (int j = 0; j < i; ++j)
          QVERIFY2(!icon.intersects(windows[j]->geometry()),
                   qPrintable(QStringLiteral("%1: %2 and %3").arg(when).arg(i).arg(j)));
      }
      QVERIFY2(bottomRow >= 2 && bottomRow < icons, when);
      QVERIFY2(!windows[icons]->isMinimized(), when);
    };
    for (int i = 0; i < icons; ++i) {
      area->setActiveSubWindow(windows[i]);
      windows[i]->showMinimized();
    }
    lineUp("minimized");
    if (QTest::currentTestFailed()) return;
    // Moved about by hand, then arranged.
    for (int i = 0; i < icons; ++i) windows[i]->move(30 + 10 * i, 40 + 10 * i);
    QVERIFY(frame->RunCommand(cmd::kWindowArrange));
    lineUp("arranged");
    if (QTest::currentTestFailed()) return;
    frame->resize(frame->width() - 20, frame->height() - 60);
    QApplication::processEvents();
    lineUp("after a resize");
    if (QTest::currentTestFailed()) return;
    // Cascade and Tile leave them free.
    for (int command : {cmd::kWindowCascade, cmd::kWindowTile}) {
      QVERIFY(frame->RunCommand(command));
      lineUp(command == cmd::kWindowTile ? "tiled" : "cascaded");
      for (int open = icons; open < windows.size(); ++open)
        for (int i = 0; i < icons; ++i) QVERIFY(!windows[open]->geometry().intersects(windows[i]->geometry()));
    }
  }

  // ---- small texts -----------------------------------------------------------

  void statusBarCountsSheets_data() {
    QTest::addColumn<bool>("oneSheetLayout");
    QTest::addColumn<QString>("message");
    QTest::newRow("three sheets") << false << "sample.fdat: 3 sheets";
    QTest::newRow("one sheet") << true << "sample.fdat: 1 sheet";
  }

  void statusBarCountsSheets() {
    QFETCH(bool, oneSheetLayout);
    auto profile = NewProfile();
    if (oneSheetLayout) {
      // A layout of a heading only: every job fits on a sheet.
      const QString layout = dir_.filePath("heading.flyx");
      QFile file(layout);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("#,Page,Letter,500,500\n"
                 "#,Font,Value,Arial,Normal,-125,175,000000\n"
                 "#,Section,Header,7500,760\n"
                 "#,Text,Header.Title,Application,0,0,4100,290,Left,Value\n");
      file.close();
      profile->SetString("Layout", "Default", layout.toStdString());
    }
    auto frame = Shown(*profile);
    QVERIFY(frame->LayoutError().empty());
    QVERIFY(frame->OpenDocument(kSample.toStdString()));
    QTEST(frame->statusBar()->currentMessage(), "message");
  }

  void windowIconIsTheDesktopIcon() {
    auto profile = NewProfile();
    auto frame = Shown(*profile);
    for (int size : {16, 32, 48, 256}) {
      const QImage packaged(QStringLiteral(FDAT_SOURCE_DIR "/packaging/icons/fdatviewer-%1.png").arg(size));
      QVERIFY(!packaged.isNull());
      const QImage shown = frame->windowIcon().pixmap(QSize(size, size)).toImage();
      QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), packaged.convertToFormat(QImage::Format_ARGB32));
    }
  }

  // What the profile keeps for the layout when the window goes: nothing for
  // the program's own layout (beside this program or another copy of it),
  // the user's own layout even when it could not be found this time.
  void theProfileKeepsOnlyTheUsersLayout() {
    const QString copy = dir_.filePath(QStringLiteral("media"));
    QVERIFY(QDir().mkpath(copy));
    for (const char* name : {"FdatViewer", "DefaultLayout.flyx"}) {
      QFile file(copy + QLatin1Char('/') + QLatin1String(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(name[0] == 'F' ? "a copy of the program" : "#,Page,Letter,500,500\n");
    }
    const std::string missing = dir_.filePath(QStringLiteral("unmounted share/mine.flyx")).toStdString();
    const std::string beside = (QCoreApplication::applicationDirPath() + "/DefaultLayout.flyx").toStdString();
    const struct {
      std::string named, kept;
    } cases[] = {
        {"", ""},
        {beside, ""},
        {(copy + "/DefaultLayout.flyx").toStdString(), ""},
        {missing, missing},
    };
    for (const auto& c : cases) {
      KFX_MemoryProfile profile;
      if (!c.named.empty()) profile.SetString("Layout", "Default", c.named);
      {
        CFdatViewerMDI frame(profile);
      }
      QCOMPARE(profile.GetString("Layout", "Default", "unset"), c.kept);
    }
  }

  // The layout the profile names is missing, and so is the one beside the
  // program: the message names the one the user chose. Runs in a copy of
  // this program in a folder of its own, beside no layout.
  void layoutErrorNamesTheLayoutOfTheProfile() {
    if (qEnvironmentVariableIsSet(kAloneVariable)) {
      QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + "/DefaultLayout.flyx"));
      KFX_MemoryProfile profile;
      const std::string named = dir_.filePath("My Layouts/mine.flyx").toStdString();
      profile.SetString("Layout", "Default", named);
      CFdatViewerMDI frame(profile);
      const QString error = QString::fromStdString(frame.LayoutError());
      QVERIFY2(error.contains(QString::fromStdString(named)), qPrintable(error));
      QVERIFY2(!error.contains(QCoreApplication::applicationDirPath()), qPrintable(error));
      return;
    }
    QTemporaryDir alone(QDir::currentPath() + "/main-window-test-XXXXXX");
    QVERIFY(alone.isValid());
    const QString program = alone.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
               QFile::encodeName(program).constData()) != 0)
      QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kAloneVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(environment);
    run.setWorkingDirectory(alone.path());
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(program, {QStringLiteral("layoutErrorNamesTheLayoutOfTheProfile")});
    QVERIFY(run.waitForFinished(-1));
    const QByteArray output = run.readAll();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
