// The registration with the desktop names only a program nobody else can
// change: programs in folders of fixed modes under the build folder (the
// system's temporary folder is open to everybody and would refuse every one
// of them), menu entries of ours that name another program written again,
// and the real program run from a folder others may write. Runs on Qt's
// offscreen platform.

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <utility>
#include <vector>

#include "app/shell_registration.h"

namespace {

const QString kViewer = QStringLiteral(FDAT_VIEWER_PROGRAM);
const QString kSample = QStringLiteral(FDAT_SOURCE_DIR "/samples/sample.fdat");
// What a program folder holds for the program to run.
const QStringList kProgramFiles = {"FdatViewer",        "FdatViewer-desktop", "ResourceDll.so",
                                   "ResourceDllESP.so", "ResourceDllPTB.so",  "DefaultLayout.flyx",
                                   "DefaultLayout.es.flyx", "DefaultLayout.pt_BR.flyx"};

QByteArray Bytes(const QString& path) { return QFile::encodeName(path); }

bool Chmod(const QString& path, mode_t mode) { return ::chmod(Bytes(path).constData(), mode) == 0; }

// Whether the folder and every folder above it are closed to other users,
// so that a program in it may be registered.
bool ClosedToOthers(QString folder) {
  for (;;) {
    struct stat st;
    if (::stat(Bytes(folder).constData(), &st) != 0) return false;
    if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & 022) != 0) return false;
    if (folder == QLatin1String("/")) return true;
    folder = QFileInfo(folder).absolutePath();
  }
}

QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString EntryIn(const QString& data) { return data + QStringLiteral("/applications/FdatViewer.desktop"); }

// The current row's name as a folder name.
QString Tag() {
  QString tag = QString::fromLatin1(QTest::currentDataTag());
  for (QChar& c : tag)
    if (!c.isLetterOrNumber()) c = QLatin1Char('-');
  return tag;
}

}  // namespace

class ShellRegistrationTest : public QObject {
  Q_OBJECT

 private:
  // Under the build folder (the working folder), whose folders only their
  // owners can change.
  QTemporaryDir root_{QDir::currentPath() + QStringLiteral("/shell-registration-XXXXXX")};

  // Folders named by bytes that are not UTF-8, which the temporary folder
  // cannot remove by their QString names.
  std::vector<std::pair<QByteArray, QByteArray>> renamed_;

  QString Path(const QString& name) const { return root_.filePath(name); }

  // A program folder with the program and the desktop program beside it
  // (mode 0755), every folder 0755.
  QString MakeProgram(const QString& folder) {
    const QString full = Path(folder);
    if (!QDir().mkpath(full)) return {};
    for (QString at = full; at != root_.path(); at = QFileInfo(at).absolutePath()) Chmod(at, 0755);
    for (const char* name : {"FdatViewer", "FdatViewer-desktop"}) {
      const QString file = full + QLatin1Char('/') + QLatin1String(name);
      if (!Write(file, "#!/bin/sh\n") || !Chmod(file, 0755)) return {};
    }
    return full + QStringLiteral("/FdatViewer");
  }

 private slots:
  void cleanupTestCase() {
    for (const auto& [bytes, name] : renamed_) ::rename(bytes.constData(), name.constData());
  }

  void initTestCase() {
    QVERIFY(root_.isValid());
    QVERIFY(Chmod(root_.path(), 0755));
    if (!ClosedToOthers(root_.path()))
      QSKIP("a folder above the build folder is open to other users: no program there may be registered");
  }

  // ---- which programs ------------------------------------------------------------

  void registersOnlyAProgramNobodyElseCanChange_data() {
    QTest::addColumn<QString>("folder");  // the program's folder, under the test's
    QTest::addColumn<QString>("change");  // what is done to it
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("needsRoot");  // changes only root can make (owners)
    QTest::newRow("folders and program closed to others") << "safe/bin" << "" << true << false;
    QTest::newRow("the program's folder open to everybody") << "media/bin" << "folder 0777" << false << false;
    QTest::newRow("the program's folder open to everybody, sticky") << "media/bin" << "folder 1777" << false << false;
    QTest::newRow("a folder above open to the group") << "media/bin" << "above 0775" << false << false;
    QTest::newRow("the program open to the group") << "media/bin" << "program 0775" << false << false;
    QTest::newRow("the desktop program open to everybody") << "media/bin" << "desktop 0777" << false << false;
    QTest::newRow("the program another user's") << "media/bin" << "program owner" << false << true;
    QTest::newRow("a folder above another user's") << "media/bin" << "above owner" << false << true;
    QTest::newRow("a link here to a program in an open folder") << "media/bin" << "link to open" << false << false;
    QTest::newRow("a link in an open folder to a program here") << "media/bin" << "link from open" << true << false;
    QTest::newRow("a % in the path") << "100%/bin" << "" << false << false;
    QTest::newRow("a name that is not UTF-8") << "latin1/bin" << "" << false << false;
    QTest::newRow("no program there") << "gone/bin" << "remove" << false << false;
  }

  void registersOnlyAProgramNobodyElseCanChange() {
    QFETCH(QString, folder);
    QFETCH(QString, change);
    QFETCH(bool, needsRoot);
    if (needsRoot && ::geteuid() != 0) QSKIP("only root can give a file to another user");
    // Each row in a folder of its own.
    const QString tag = Tag();
    QString program = MakeProgram(tag + QLatin1Char('/') + folder);
    QVERIFY(!program.isEmpty());
    QByteArray programBytes = Bytes(program);
    if (folder == QLatin1String("latin1/bin")) {
      // A folder name that is not UTF-8 has no QString of its own: renamed
      // to its bytes.
      const QByteArray latin1 = Bytes(Path(tag)) + "/caf\xe9";
      const QByteArray name = Bytes(Path(tag + QStringLiteral("/latin1")));
      QCOMPARE(::rename(name.constData(), latin1.constData()), 0);
      renamed_.emplace_back(latin1, name);
      programBytes = latin1 + "/bin/FdatViewer";
    }
    const QString bin = QFileInfo(program).absolutePath();
    const QString above = QFileInfo(bin).absolutePath();
    QString expected = program;
    if (change == QLatin1String("folder 0777")) QVERIFY(Chmod(bin, 0777));
    if (change == QLatin1String("folder 1777")) QVERIFY(Chmod(bin, 01777));
    if (change == QLatin1String("above 0775")) QVERIFY(Chmod(above, 0775));
    if (change == QLatin1String("program 0775")) QVERIFY(Chmod(program, 0775));
    if (change == QLatin1String("desktop 0777")) QVERIFY(Chmod(program + QStringLiteral("-desktop"), 0777));
    if (change == QLatin1String("program owner")) QCOMPARE(::chown(Bytes(program).constData(), 65534, 65534), 0);
    if (change == QLatin1String("above owner")) QCOMPARE(::chown(Bytes(above).constData(), 65534, 65534), 0);
    if (change == QLatin1String("remove")) QVERIFY(QFile::remove(program));
    if (change.startsWith(QLatin1String("link"))) {
      // The program itself in one folder, a link to it in the other.
      const QString open = Path(tag + QStringLiteral("/open"));
      QVERIFY(QDir().mkpath(open));
      QVERIFY(Chmod(open, 0777));
      const bool toOpen = change == QLatin1String("link to open");
      const QString real = toOpen ? open : bin;
      const QString link = toOpen ? bin : open;
      if (toOpen) {
        for (const char* name : {"FdatViewer", "FdatViewer-desktop"})
          QVERIFY(QFile::rename(bin + QLatin1Char('/') + QLatin1String(name), open + QLatin1Char('/') + QLatin1String(name)));
      }
      for (const char* name : {"FdatViewer", "FdatViewer-desktop"})
        QVERIFY(QFile::link(real + QLatin1Char('/') + QLatin1String(name), link + QLatin1Char('/') + QLatin1String(name)));
      expected = real + QStringLiteral("/FdatViewer");
      programBytes = Bytes(link + QStringLiteral("/FdatViewer"));
    }

    const QString data = Path(tag + QStringLiteral("/data"));
    const ShellRegistrationResult result = RegisterProgram(data, programBytes, false);
    QFETCH(bool, registered);
    QCOMPARE(QFile::exists(EntryIn(data)), registered);
    QCOMPARE(result.refused.isEmpty(), registered);
    if (registered) {
      // The entry names the program where it really is.
      QCOMPARE(DesktopEntryProgram(Read(EntryIn(data))), std::optional<QString>(QFileInfo(expected).canonicalFilePath()));
    } else {
      QVERIFY(result.written.isEmpty());
    }
  }

  // ---- menu entries already there --------------------------------------------------

  void writesAgainAnEntryOfOursThatNamesAnotherProgram_data() {
    QTest::addColumn<QByteArray>("before");  // the entry there; @ stands for this program's entry
    QTest::addColumn<bool>("rewritten");
    const QByteArray other = DesktopEntryFor(QStringLiteral("/tmp/media/FdatViewer")).toUtf8();
    QTest::newRow("ours, naming a program in another folder") << other << true;
    QTest::newRow("an older one of ours")
        << QByteArray("[Desktop Entry]\r\nType=Application\r\nName=Old\r\nExec = /old/FdatViewer %f\r\n") << true;
    QTest::newRow("ours, naming the program by name alone")
        << QByteArray("[Desktop Entry]\nExec=FdatViewer %f\n") << true;
    QTest::newRow("ours, naming this program, changed by the user") << QByteArray("@\nNoDisplay=true\n") << false;
    QTest::newRow("a hand-made entry for another program")
        << QByteArray("[Desktop Entry]\nExec=/usr/bin/other-viewer %f\n") << false;
    QTest::newRow("FdatViewer in another group only")
        << QByteArray("[Desktop Entry]\nExec=/opt/mine %f\n[Desktop Action Print]\nExec=/old/FdatViewer /p %f\n")
        << false;
    QTest::newRow("no Exec line") << QByteArray("[Desktop Entry]\nName=Mine\n") << false;
  }

  void writesAgainAnEntryOfOursThatNamesAnotherProgram() {
    QFETCH(QByteArray, before);
    // Every character an Exec line quotes, and one a string escapes.
    const QString program = QStringLiteral("/opt/Fdat $Viewer/a\\b \"q\" `x`/FdatViewer");
    const QString data = Path(QStringLiteral("entries/") + Tag());
    before.replace("@", DesktopEntryFor(program).toUtf8());
    QVERIFY(Write(EntryIn(data), before));
    const ShellRegistrationResult result = RegisterShellFileTypes(data, program, false);
    QFETCH(bool, rewritten);
    QCOMPARE(result.written.contains(EntryIn(data)), rewritten);
    QCOMPARE(Read(EntryIn(data)), rewritten ? DesktopEntryFor(program).toUtf8() : before);
    QCOMPARE(DesktopEntryProgram(DesktopEntryFor(program).toUtf8()), std::optional<QString>(program));
  }

  void anEntryThatIsALinkIsLeftAlone() {
    const QString data = Path(QStringLiteral("entry-link"));
    const QString target = Path(QStringLiteral("entry-link-target.desktop"));
    const QByteArray other = DesktopEntryFor(QStringLiteral("/tmp/media/FdatViewer")).toUtf8();
    QVERIFY(Write(target, other));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/applications")));
    QVERIFY(QFile::link(target, EntryIn(data)));
    RegisterShellFileTypes(data, QStringLiteral("/opt/FdatViewer"), false);
    QVERIFY(QFileInfo(EntryIn(data)).isSymLink());
    QCOMPARE(Read(target), other);
  }

  void theInstalledPackageRemovesAnEntryOfOursThatHidesItsOwn_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours, naming a program in another folder")
        << DesktopEntryFor(QStringLiteral("/tmp/media/FdatViewer")).toUtf8() << true;
    QTest::newRow("a hand-made entry for another program")
        << QByteArray("[Desktop Entry]\nExec=/usr/bin/other-viewer %f\n") << false;
  }

  void theInstalledPackageRemovesAnEntryOfOursThatHidesItsOwn() {
    QFETCH(QByteArray, before);
    const QString name = QStringLiteral("prefix-") + Tag();
    const QString prefix = Path(name);
    const QString program = MakeProgram(name + QStringLiteral("/lib/fdatviewer"));
    QVERIFY(!program.isEmpty());
    QVERIFY(Write(prefix + QStringLiteral("/share/applications/FdatViewer.desktop"), Read(FDAT_SOURCE_DIR "/packaging/FdatViewer.desktop")));
    QVERIFY(RunsFromSystemInstall(program));
    const QString data = prefix + QStringLiteral("-data");
    QVERIFY(Write(EntryIn(data), before));
    const ShellRegistrationResult result = RegisterProgram(data, Bytes(program), false);
    QFETCH(bool, removed);
    QCOMPARE(QFile::exists(EntryIn(data)), !removed);
    QCOMPARE(result.removed, removed ? QStringList{EntryIn(data)} : QStringList());
    // Nothing else is written for a program the package registered.
    QVERIFY(result.written.isEmpty());
    if (!removed) QCOMPARE(Read(EntryIn(data)), before);
  }

  void aProgramInstalledInTheHomeFolderKeepsItsEntry_data() {
    QTest::addColumn<bool>("stale");
    QTest::newRow("the entry names the program") << false;
    QTest::newRow("the entry names a copy elsewhere") << true;
  }

  void aProgramInstalledInTheHomeFolderKeepsItsEntry() {
    // ~/.local/lib/fdatviewer beside the user's own ~/.local/share looks like
    // an installed prefix, but the entry there is the user's.
    QFETCH(bool, stale);
    const QString home = QStringLiteral("home-") + Tag();
    const QString program = MakeProgram(home + QStringLiteral("/.local/lib/fdatviewer"));
    QVERIFY(!program.isEmpty());
    const QString data = Path(home + QStringLiteral("/.local/share"));
    const QString real = QFileInfo(program).canonicalFilePath();
    QVERIFY(Write(EntryIn(data), DesktopEntryFor(stale ? QStringLiteral("/tmp/media/FdatViewer") : real).toUtf8()));
    QVERIFY(RunsFromSystemInstall(program));
    const ShellRegistrationResult result = RegisterProgram(data, Bytes(program), false);
    QCOMPARE(result.removed, QStringList());
    QCOMPARE(result.written.contains(EntryIn(data)), stale);
    QCOMPARE(DesktopEntryProgram(Read(EntryIn(data))), std::optional<QString>(real));
  }

  void pathsNoEntryCanHold_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("a line break") << "/opt/a\nb/FdatViewer";
    QTest::newRow("a %") << "/opt/100%/FdatViewer";
    QTest::newRow("a field code") << "/opt/%f/FdatViewer";
  }

  void pathsNoEntryCanHold() {
    QFETCH(QString, path);
    QVERIFY(DesktopEntryFor(path).isEmpty());
    // Nor is one written for it.
    const QString data = Path(QStringLiteral("no-entry-") + Tag());
    const ShellRegistrationResult result = RegisterShellFileTypes(data, path, false);
    QVERIFY(!QFile::exists(EntryIn(data)));
    QVERIFY(result.failed.contains(EntryIn(data)));
  }

  // ---- the real program -------------------------------------------------------------

  void aRunFromAFolderOthersMayWriteLeavesNoEntry() {
    // The program files on media others may write, as they lie on a shared
    // folder: the run registers nothing that points there. A run of the
    // program from a proper folder afterwards writes its own entry.
    if (!ClosedToOthers(QFileInfo(kViewer).absolutePath()))
      QSKIP("the build folder is open to other users: the built program is not registered either");
    const QString media = Path(QStringLiteral("shared/media"));
    QVERIFY(QDir().mkpath(media));
    QVERIFY(Chmod(media, 0777));
    for (const QString& name : kProgramFiles) {
      QVERIFY(QFile::copy(QFileInfo(kViewer).absolutePath() + QLatin1Char('/') + name, media + QLatin1Char('/') + name));
      QVERIFY(Chmod(media + QLatin1Char('/') + name, 0777));
    }
    const QString jobs = Path(QStringLiteral("shared/jobs"));
    QVERIFY(QDir().mkpath(jobs));
    QVERIFY(QFile::copy(kSample, jobs + QStringLiteral("/job.fdat")));
    const QString runtime = Path(QStringLiteral("shared/runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(Chmod(runtime, 0700));
    const QString data = Path(QStringLiteral("shared/data"));

    const auto run = [&](const QString& program) {
      QProcess viewer;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
      environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
      environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data + QStringLiteral("-config"));
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
      viewer.setProcessEnvironment(environment);
      viewer.setWorkingDirectory(jobs);
      // A start with a display registers; the export ends it.
      viewer.start(program, {QStringLiteral("/es"), QStringLiteral("job.fdat")});
      return viewer.waitForFinished(120000) && viewer.exitStatus() == QProcess::NormalExit && viewer.exitCode() == 0;
    };
    QVERIFY(run(media + QStringLiteral("/FdatViewer")));
    QVERIFY(QFile::exists(jobs + QStringLiteral("/jobGPS.shp")));
    QVERIFY(!QFile::exists(EntryIn(data)));

    // An entry of ours left from such a run, before this program checked.
    QVERIFY(Write(EntryIn(data), DesktopEntryFor(media + QStringLiteral("/FdatViewer")).toUtf8()));
    QVERIFY(run(kViewer));
    QCOMPARE(DesktopEntryProgram(Read(EntryIn(data))),
             std::optional<QString>(QFileInfo(kViewer).canonicalFilePath()));
  }
};

QTEST_MAIN(ShellRegistrationTest)
#include "shell_registration_test.moc"
