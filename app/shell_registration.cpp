/*
 * Puts a MIME description, a menu entry and icons under a data folder, taking their contents from
 * resources built into the program. Each file goes through one helper that skips what exists and
 * records the outcome in the shared result; the menu entry is first rewritten to start the given
 * program. The cache tools come last because they read the files just written, and their failures
 * are traced but not recorded. A separate path check tells whether the program sits in an
 * installed package.
 */
#include "app/shell_registration.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "core/program_services.h"

namespace {

// What the package installs, built into the program from packaging/.
constexpr char kMimeResource[] = ":/registration/fdatviewer.xml";
constexpr char kDesktopResource[] = ":/registration/FdatViewer.desktop";
constexpr char kPackagedProgram[] = "/usr/bin/FdatViewer";
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// Applies to starting and to finishing separately, so one stuck tool can hold the caller for about
// 20 seconds.
constexpr int kToolTimeoutMs = 10000;

void Trace(const QString& text) { theProgramServices.DebugPrintf("Shell registration: %s", text.toUtf8().constData()); }

// There already (a link counts, even a broken one).
bool Exists(const QString& path) {
  struct stat st;
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QByteArray Resource(const char* name) {
  QFile file(QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool HasControlCharacter(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

// A desktop entry's string value: a backslash is written twice.
QString EscapeString(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  return out;
}

// Writes `content` to `path` unless a file is there already.
void WriteIfMissing(const QString& path, const QByteArray& content, ShellRegistrationResult& result) {
  if (Exists(path)) return;
  if (content.isEmpty()) {
    Trace(QStringLiteral("nothing to write as %1").arg(path));
    result.failed << path;
    return;
  }
  // QSaveFile writes to a temporary file and renames it on commit. A half-written file at the
  // final path would count as present on the next run and never be completed.
  QSaveFile file(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
      file.write(content) != content.size() || !file.commit()) {
    Trace(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    result.failed << path;
    return;
  }
  result.written << path;
}

// Runs a cache tool on a folder, without a shell, for a bounded time.
void RunTool(const QString& name, const QString& folder) {
  const QString program = QStandardPaths::findExecutable(name);
  if (program.isEmpty()) return;
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, {folder});
  if (!process.waitForStarted(kToolTimeoutMs)) {
    Trace(QStringLiteral("%1 did not start: %2").arg(program, process.errorString()));
    return;
  }
  if (!process.waitForFinished(kToolTimeoutMs)) {
    Trace(QStringLiteral("%1 %2 took too long and was stopped").arg(program, folder));
    process.kill();
    process.waitForFinished(1000);
    return;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    Trace(QStringLiteral("%1 %2 failed: %3").arg(program, folder, QString::fromLocal8Bit(process.readAll()).trimmed()));
}

}  // namespace

QString UserDataHome() {
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (!data.isEmpty() && QDir::isAbsolutePath(data)) return QDir::cleanPath(data);
  return QDir::homePath() + QStringLiteral("/.local/share");
}

bool RunsFromSystemInstall(const QString& programPath) {
  // Resolving links first lets a link such as /usr/bin/FdatViewer lead to the folder that holds
  // the real program.
  const QString folder = QFileInfo(QFileInfo(programPath).canonicalFilePath()).absolutePath();
  if (folder == QLatin1String("/usr/lib/fdatviewer")) return true;
  // PREFIX/lib/fdatviewer/FdatViewer beside PREFIX/share/applications/FdatViewer.desktop.
  if (!folder.endsWith(QLatin1String("/lib/fdatviewer"))) return false;
  // /opt/x/lib/fdatviewer gives /opt/x; without the menu entry under that prefix the answer is
  // false.
  const QString prefix = folder.chopped(int(strlen("/lib/fdatviewer")));
  return QFileInfo::exists(prefix + QStringLiteral("/share/applications/FdatViewer.desktop"));
}

// Covers only the quoting of the command line itself; DesktopEntryFor adds the string escape on
// top. A path /opt/50% becomes "/opt/50%%".
QString QuoteExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    // A field code starts with %: a literal one is written twice.
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

QString DesktopEntryFor(const QString& programPath) {
  if (programPath.isEmpty() || HasControlCharacter(programPath)) return {};
  const QString packaged = QString::fromUtf8(Resource(kDesktopResource));
  QStringList lines = packaged.split(QLatin1Char('\n'));
  const QString program = QString::fromLatin1(kPackagedProgram);
  bool exec = false;
  for (QString& line : lines) {
    if (line.startsWith(QLatin1String("Exec=") + program)) {
      // Two layers, quoting first: /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b" in the file.
      // The 5 is the length of Exec=, so mid keeps whatever follows the program, such as its
      // arguments.
      line = QStringLiteral("Exec=") + EscapeString(QuoteExecArgument(programPath)) + line.mid(5 + program.size());
      exec = true;
    } else if (line == QLatin1String("TryExec=") + program) {
      // TryExec holds a plain path, not a command line, so it gets the string escape without
      // quotes.
      line = QStringLiteral("TryExec=") + EscapeString(programPath);
    }
  }
  // With no Exec line changed the entry would not start this program, so nothing is returned.
  return exec ? lines.join(QLatin1Char('\n')) : QString();
}

ShellRegistrationResult RegisterShellFileTypes(const QString& dataHome, const QString& programPath, bool runTools) {
  ShellRegistrationResult result;
  const QString mimeFolder = dataHome + QStringLiteral("/mime");
  const QString applications = dataHome + QStringLiteral("/applications");

  WriteIfMissing(mimeFolder + QStringLiteral("/packages/fdatviewer.xml"), Resource(kMimeResource), result);
  const bool mimeWritten = !result.written.isEmpty();
  const QString entry = DesktopEntryFor(programPath);
  if (entry.isEmpty()) Trace(QStringLiteral("the program's path cannot be written in a desktop entry"));
  WriteIfMissing(applications + QStringLiteral("/FdatViewer.desktop"), entry.toUtf8(), result);
  // Both files share one list, so the count is compared before the icons add to it: with the MIME
  // file already there, 1 > 0 means the entry was written; with it just written and the entry
  // present, 1 > 1 is false.
  const bool entryWritten = result.written.size() > int(mimeWritten);

  const QString icons = dataHome + QStringLiteral("/icons/hicolor/");
  for (int size : kIconSizes) {
    WriteIfMissing(icons + QStringLiteral("%1x%1/apps/fdatviewer.png").arg(size),
                   Resource(QStringLiteral(":/registration/icons/fdatviewer-%1.png").arg(size).toLatin1().constData()),
                   result);
  }
  WriteIfMissing(icons + QStringLiteral("scalable/apps/fdatviewer.svg"), Resource(":/registration/icons/fdatviewer.svg"),
                 result);

  if (runTools) {
    // Each tool runs only when its own file was written; new icons alone start neither.
    if (mimeWritten) RunTool(QStringLiteral("update-mime-database"), mimeFolder);
    if (entryWritten) RunTool(QStringLiteral("update-desktop-database"), applications);
  }
  return result;
}
