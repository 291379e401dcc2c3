// The language launcher: which language it preselects for the system's
// language, that OK without a choice asks for one and stays open, that OK
// starts the chosen installer from the launcher's folder whatever the current
// folder is, that an installer that cannot be started is reported with the
// dialog kept open, and that Cancel starts nothing.
//
// With FDAT_DIALOG_PICTURES set to a folder, the dialog and its messages are
// also saved there as PNG pictures.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <memory>
#include <QTest>
#include <QTimer>

#include "setup/installer_run.h"
#include "setup/language_setup_dialog.h"

namespace {

// Does nothing unless the variable is set. The name is given without extension. The result of
// saving is not checked, so a picture never decides whether a test passes.
void Picture(QWidget* widget, const QString& name) {
  const QByteArray folder = qgetenv("FDAT_DIALOG_PICTURES");
  if (folder.isEmpty()) return;
  widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Catches the next message box the code under test shows, notes what it
// says and closes it, so that its modal loop returns.
class MessageCatcher : public QObject {
 public:
  // Create it before the click that brings up the message. The box runs its own event loop inside
  // that click, and this timer fires within that loop; code placed after the click would not run
  // until the box was closed.
  explicit MessageCatcher(QString pictureName = {}) : pictureName_(std::move(pictureName)) {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &MessageCatcher::Look);
    timer_.start();
  }
  // These keep their initial values when no box came up, so a test checks seen before it compares
  // the rest.
  bool seen = false;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;

 private:
  // Called every 20 ms until a message box is the active modal widget. The cast gives null both
  // when there is no modal widget and when it is of another type, and then the timer simply tries
  // again.
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || seen) return;
    seen = true;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    // The picture and the texts have to be taken before accept(), which ends the modal loop and
    // lets the code under test dispose of the box.
    if (!pictureName_.isEmpty()) Picture(box, pictureName_);
    timer_.stop();
    box->accept();
  }
  QString pictureName_;
  QTimer timer_;
};

// Returns after the click has been handled in full, including any modal message it opened. A
// failing QVERIFY here marks the test as failed but leaves only this helper, so the caller carries
// on.
void ClickButton(LanguageSetupDialog& dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog.findChild<QDialogButtonBox*>();
  QVERIFY(box);
  QTest::mouseClick(box->button(which), Qt::LeftButton);
}

// In the order of the dialog's list, rows 0 to 2. The names contain spaces, so a path must reach
// the system as one piece.
const char* const kInstallers[] = {"Setup English", "Setup Portuguese", "Setup Spanish"};

// A folder of fake installers that note in `marker` which of them ran, with
// how many arguments and in which current folder.
void WriteFakeInstallers(const QString& folder, const QString& marker) {
  QVERIFY(QDir().mkpath(folder));
  for (const char* name : kInstallers) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script prints its own name without the folder, its argument count and its current
    // folder, as in "Setup English|0|/some/folder". It writes to a .tmp file and renames it, so a
    // test that waits for the marker to exist never reads a half-written one.
    const QByteArray script = "#!/bin/sh\nprintf '%s|%s|%s\\n' \"${0##*/}\" \"$#\" \"$PWD\" > '" + marker.toUtf8() +
                              ".tmp'\nmv '" + marker.toUtf8() + ".tmp' '" + marker.toUtf8() + "'\n";
    file.write(script);
    file.close();
    // Without the execute permission the system would refuse to start the script.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
}

// Gives an empty array when the file cannot be opened, so a missing marker shows up as a failed
// comparison.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The installers in a launcher folder, a current folder elsewhere holding
// installers of the same names, and the current folder put back at the end.
struct Fixture {
  QTemporaryDir root;
  // The current folder is noted by the member initialiser, which runs before the constructor body
  // changes it.
  QString launcher, elsewhere, marker, wrongMarker, previous = QDir::currentPath();
  Fixture() {
    launcher = root.filePath(QStringLiteral("media"));
    elsewhere = root.filePath(QStringLiteral("elsewhere"));
    marker = root.filePath(QStringLiteral("started"));
    wrongMarker = root.filePath(QStringLiteral("started-from-current-folder"));
    WriteFakeInstallers(launcher, marker);
    WriteFakeInstallers(elsewhere, wrongMarker);
    // From here on, a launcher that used a bare file name or a relative path would find the
    // installers in elsewhere, and wrongMarker would give it away.
    QDir::setCurrent(elsewhere);
  }
  // Runs before root is destroyed, so the process has left the temporary folder by the time it is
  // removed.
  ~Fixture() { QDir::setCurrent(previous); }
};

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// its namesake, which then runs once per row with QFETCH reading the columns by name.
class SetupTest : public QObject {
  Q_OBJECT

 private slots:
  void preselectsTheSystemLanguage_data();
  void preselectsTheSystemLanguage();
  void showsItsTexts();
  void okWithoutAChoiceAsksForOne();
  void okStartsTheInstallerBesideTheLauncher_data();
  void okStartsTheInstallerBesideTheLauncher();
  void anInstallerThatCannotStartIsReported_data();
  void anInstallerThatCannotStartIsReported();
  void cancelStartsNothing();
  void theInstallersResultIsShown_data();
  void theInstallersResultIsShown();
  void cancelStopsTheInstaller();
};

void SetupTest::preselectsTheSystemLanguage_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("text");
  QTest::newRow("English") << "en_US" << 0 << "English";
  QTest::newRow("British English") << "en_GB" << 0 << "English";
  QTest::newRow("Portuguese") << "pt_BR" << 1 << "Portuguese";
  // The two escaped bytes are the UTF-8 form of n with tilde. The escape ends there because the
  // next letter, o, is not a hex digit.
  QTest::newRow("Spanish") << "es_MX" << 2 << QString::fromUtf8("Espa\xC3\xB1ol");
  // A row of -1 means that nothing may be preselected; the text column is then not looked at.
  QTest::newRow("German") << "de_DE" << -1 << QString();
  QTest::newRow("French") << "fr_FR" << -1 << QString();
}

void SetupTest::preselectsTheSystemLanguage() {
  QFETCH(QString, locale);
  QFETCH(int, row);
  QFETCH(QString, text);
  // Just the language part of the locale reaches the dialog, so en_US and en_GB must select the
  // same row. The folder does not matter here, as nothing is started.
  LanguageSetupDialog dialog(QLocale(locale).language(), QDir::tempPath());
  QListWidget* list = dialog.List();
  QCOMPARE(list->count(), 3);
  QCOMPARE(list->item(0)->text(), QStringLiteral("English"));
  QCOMPARE(list->item(1)->text(), QStringLiteral("Portuguese"));
  QCOMPARE(list->item(2)->text(), QString::fromUtf8("Espa\xC3\xB1ol"));
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (row < 0) {
    QVERIFY(selected.isEmpty());
  } else {
    QCOMPARE(selected.size(), 1);
    QCOMPARE(list->row(selected.first()), row);
    QCOMPARE(selected.first()->text(), text);
  }
}

void SetupTest::showsItsTexts() {
  LanguageSetupDialog dialog(QLocale::English, QDir::tempPath());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("FDat Viewer - Language Selection"));
  auto* group = dialog.findChild<QGroupBox*>();
  QVERIFY(group);
  QCOMPARE(group->title(), QStringLiteral("Language Choices:"));
  QVERIFY(!dialog.windowIcon().isNull());
  auto* banner = dialog.findChild<QLabel*>(QStringLiteral("banner"));
  QVERIFY(banner);
  QVERIFY(!banner->pixmap().isNull());
  auto* box = dialog.findChild<QDialogButtonBox*>();
  QVERIFY(box);
  // Being the default button, OK also answers the Enter key.
  QVERIFY(box->button(QDialogButtonBox::Ok)->isDefault());
  QVERIFY(box->button(QDialogButtonBox::Cancel));
  Picture(&dialog, QStringLiteral("setup"));
}

void SetupTest::okWithoutAChoiceAsksForOne() {
  Fixture fixture;
  // German is not among the choices, so the dialog opens with nothing selected.
  LanguageSetupDialog dialog(QLocale::German, fixture.launcher);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  MessageCatcher catcher(QStringLiteral("setup-no-choice"));
  ClickButton(dialog, QDialogButtonBox::Ok);
  QVERIFY(catcher.seen);
  QCOMPARE(catcher.title, QStringLiteral("Select Language"));
  QCOMPARE(catcher.text, QStringLiteral("Select a language listed above, or press Cancel to Exit."));
  QCOMPARE(catcher.icon, QMessageBox::Information);
  // Visibility is the telling check here: a dialog that was never closed also has the result
  // Rejected, which by itself could not be told from a cancelled one.
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(dialog.StartedInstaller().isEmpty());

  // A choice made afterwards goes through.
  dialog.List()->setCurrentRow(2);
  ClickButton(dialog, QDialogButtonBox::Ok);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  // The installer is a separate process and writes its marker some time after the click returns,
  // hence the wait of up to 20 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fixture.marker), 20000);
  QVERIFY(ReadAll(fixture.marker).startsWith("Setup Spanish|"));
}

void SetupTest::okStartsTheInstallerBesideTheLauncher_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("installer");
  QTest::newRow("English") << 0 << "Setup English";
  QTest::newRow("Portuguese") << 1 << "Setup Portuguese";
  QTest::newRow("Spanish") << 2 << "Setup Spanish";
}

void SetupTest::okStartsTheInstallerBesideTheLauncher() {
  QFETCH(int, row);
  QFETCH(QString, installer);
  Fixture fixture;
  // The current folder holds installers of the same names: they must not run.
  QCOMPARE(QDir::currentPath(), QDir(fixture.elsewhere).canonicalPath());
  // With German nothing is preselected, so the row set below is the only thing that decides which
  // installer runs.
  LanguageSetupDialog dialog(QLocale::German, fixture.launcher);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  dialog.List()->setCurrentRow(row);
  ClickButton(dialog, QDialogButtonBox::Ok);

  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.StartedInstaller(), fixture.launcher + QLatin1Char('/') + installer);
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fixture.marker), 20000);
  // Its name, no arguments, and the launcher's current folder.
  const QByteArray expected =
      installer.toUtf8() + "|0|" + QDir(fixture.elsewhere).canonicalPath().toUtf8() + "\n";
  // For row 0 this is "Setup English|0|" followed by the elsewhere folder and a newline. The
  // installer comes from the launcher's folder but inherits the current one.
  QCOMPARE(ReadAll(fixture.marker), expected);
  // A marker here would mean that the installer of the same name in the current folder was run.
  QVERIFY(!QFile::exists(fixture.wrongMarker));
}

// The reason is a fragment that must appear somewhere in the message, not the whole text.
void SetupTest::anInstallerThatCannotStartIsReported_data() {
  QTest::addColumn<QString>("problem");
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing") << "missing" << "does not exist";
  QTest::newRow("not executable") << "not executable" << "not executable";
  QTest::newRow("a folder") << "folder" << "folder";
  // Executable, but the system cannot run it: its interpreter is missing.
  QTest::newRow("no interpreter") << "no interpreter" << "No such file";
}

void SetupTest::anInstallerThatCannotStartIsReported() {
  QFETCH(QString, problem);
  QFETCH(QString, reason);
  Fixture fixture;
  const QString path = fixture.launcher + QStringLiteral("/Setup English");
  // The working installer goes first. The "missing" row needs nothing more; the others put
  // something unusable in its place.
  QVERIFY(QFile::remove(path));
  if (problem == QLatin1String("not executable")) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ntouch '" + fixture.marker.toUtf8() + "'\n");
    file.close();
    // A valid script without the execute permission. If it were run all the same, it would create
    // the marker and fail the test.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
  } else if (problem == QLatin1String("no interpreter")) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file exists and may be executed, but starting it fails because the system cannot find
    // the interpreter on its first line. The error then reads "No such file", although the
    // installer itself is there.
    file.write("#!/nonexistent/interpreter\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  } else if (problem == QLatin1String("folder")) {
    QVERIFY(QDir().mkpath(path));
  }

  LanguageSetupDialog dialog(QLocale::English, fixture.launcher);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  // Spaces become hyphens in the picture's name: "not executable" is saved as
  // setup-not-executable.
  MessageCatcher catcher(QStringLiteral("setup-") + QString(problem).replace(QLatin1Char(' '), QLatin1Char('-')));
  // No row is chosen first, since English is preselected and its installer is the broken one.
  ClickButton(dialog, QDialogButtonBox::Ok);

  QVERIFY(catcher.seen);
  QCOMPARE(catcher.icon, QMessageBox::Warning);
  // QVERIFY2 prints the actual message on failure, which a plain QVERIFY would not.
  QVERIFY2(catcher.text.contains(path), qPrintable(catcher.text));
  QVERIFY2(catcher.text.contains(reason), qPrintable(catcher.text));
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(dialog.StartedInstaller().isEmpty());
  // Nothing ran, not even the installer of that name in the current folder.
  QTest::qWait(200);
  QVERIFY(!QFile::exists(fixture.marker));
  QVERIFY(!QFile::exists(fixture.wrongMarker));
}

void SetupTest::cancelStartsNothing() {
  Fixture fixture;
  // English is preselected, so OK would have started an installer; only the choice of Cancel
  // prevents it.
  LanguageSetupDialog dialog(QLocale::English, fixture.launcher);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  ClickButton(dialog, QDialogButtonBox::Cancel);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(dialog.StartedInstaller().isEmpty());
  QTest::qWait(200);
  QVERIFY(!QFile::exists(fixture.marker));
  QVERIFY(!QFile::exists(fixture.wrongMarker));
}

void SetupTest::theInstallersResultIsShown_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("outcome");
  QTest::addColumn<QString>("message");
  // In every row the message carries the last line the script printed. A failure puts "The
  // installation failed: " before it, whether that line came from standard error, as in "failed",
  // or from standard output, as in "killed".
  QTest::newRow("installed") << "echo 'copying files'; echo 'FdatViewer is installed.'"
                             << int(InstallerRun::Outcome::Installed) << "FdatViewer is installed.";
  QTest::newRow("failed") << "echo 'copying files'; echo \"Setup English: cannot write '/x'\" >&2; exit 1"
                          << int(InstallerRun::Outcome::Failed) << "The installation failed: Setup English: cannot write '/x'";
  // The shell kills itself, so it ends by a signal and not with an exit code. That must count as a
  // failure too.
  QTest::newRow("killed") << "echo started; kill -9 $$" << int(InstallerRun::Outcome::Failed)
                          << "The installation failed: started";
}

// After OK the user sees the installer at work and then what came of it:
// installed, or failed with the installer's reason and all it printed.
void SetupTest::theInstallersResultIsShown() {
  QFETCH(QString, script);
  QFETCH(int, outcome);
  QFETCH(QString, message);
  auto installer = std::make_unique<QProcess>();
  // The script is passed as a single argument after -c, so its quotes and semicolons reach the
  // shell unchanged.
  installer->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
  QVERIFY(installer->waitForStarted());
  // The window takes ownership of a process that has already been started; it does not start one
  // itself.
  InstallerRun run(std::move(installer));
  run.show();
  QVERIFY(QTest::qWaitForWindowExposed(&run));
  // The waiting macro keeps the event loop running, and through it the window learns of the
  // process's output and its end.
  QTRY_VERIFY_WITH_TIMEOUT(run.Result() != InstallerRun::Outcome::Running, 20000);
  QCOMPARE(int(run.Result()), outcome);
  QCOMPARE(run.Message()->text(), message);
  // These are first lines of output: "copying files" in two rows, "started" in the third. They
  // show that the details keep earlier lines as well as the one in the message.
  QVERIFY2(run.Details()->toPlainText().contains(QStringLiteral("copying files")) ||
               run.Details()->toPlainText().contains(QStringLiteral("started")),
           qPrintable(run.Details()->toPlainText()));
  // The same button cancels while the installer runs and closes the window once it has ended.
  QCOMPARE(run.Button()->text(), QStringLiteral("Close"));
  Picture(&run, QStringLiteral("setup-result-") + QString::fromLatin1(QTest::currentDataTag()));
  QTest::mouseClick(run.Button(), Qt::LeftButton);
  QVERIFY(!run.isVisible());
}

// Cancel while the installer runs stops it; the window says so.
void SetupTest::cancelStopsTheInstaller() {
  Fixture fixture;
  const QString path = fixture.launcher + QStringLiteral("/Setup English");
  QFile file(path);
  // Rewrites the fixture's installer in place, so the file keeps its execute permission. The new
  // script would create the marker only after sleeping for 30 seconds.
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("#!/bin/sh\necho working\nsleep 30\ntouch '" + fixture.marker.toUtf8() + "'\n");
  file.close();
  LanguageSetupDialog dialog(QLocale::English, fixture.launcher);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  dialog.List()->setCurrentRow(0);
  ClickButton(dialog, QDialogButtonBox::Ok);
  // The dialog gives up the running process here, so that the window below can own it.
  std::unique_ptr<QProcess> installer = dialog.TakeInstaller();
  QVERIFY(installer);
  // Kept to look at the process after its ownership has moved. It is valid only while run keeps
  // the process object.
  QProcess* process = installer.get();
  InstallerRun run(std::move(installer));
  run.show();
  QVERIFY(QTest::qWaitForWindowExposed(&run));
  QCOMPARE(run.Message()->text(), QStringLiteral("Installing FdatViewer..."));
  // Waits until the script has printed something, so that the click below interrupts an installer
  // that is really at work.
  QTRY_VERIFY(run.Output().contains(QStringLiteral("working")));
  QTest::mouseClick(run.Button(), Qt::LeftButton);
  // The limit of 10 seconds is well below the script's 30, so the result cannot come from the
  // script finishing by itself.
  QTRY_COMPARE_WITH_TIMEOUT(int(run.Result()), int(InstallerRun::Outcome::Cancelled), 10000);
  QCOMPARE(process->state(), QProcess::NotRunning);
  QCOMPARE(run.Message()->text(), QStringLiteral("The installation was cancelled."));
  // Cancelling stops the process but leaves the window open, so that the user can read the
  // outcome.
  QVERIFY(run.isVisible());
  QVERIFY(!QFile::exists(fixture.marker));
}

// Creates the QApplication that widgets need and runs the slots. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SetupTest)
#include "setup_test.moc"
