#include "app/shell_registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/program_services.h"
#include "platform/program_paths.h"

namespace {

// What the package installs, built into the program from packaging/.
constexpr char kMimeResource[] = ":/registration/fdatviewer.xml";
constexpr char kDesktopResource[] = ":/registration/FdatViewer.desktop";
constexpr char kPackagedProgram[] = "/usr/bin/FdatViewer";
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kToolTimeoutMs = 10000;
// The program a menu entry of ours starts, by its file name.
constexpr char kProgramName[] = "FdatViewer";
// The desktop program beside it.
constexpr char kDesktopSuffix[] = "-desktop";
// No menu entry of ours is larger.
constexpr qint64 kEntryLimit = 64 * 1024;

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

// Writes `content` to `path` through a temporary file and a rename.
void WriteFile(const QString& path, const QByteArray& content, ShellRegistrationResult& result) {
  if (content.isEmpty()) {
    Trace(QStringLiteral("nothing to write as %1").arg(path));
    result.failed << path;
    return;
  }
  QSaveFile file(path);
  if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
      file.write(content) != content.size() || !file.commit()) {
    Trace(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    result.failed << path;
    return;
  }
  result.written << path;
}

// Writes `content` to `path` unless a file is there already.
void WriteIfMissing(const QString& path, const QByteArray& content, ShellRegistrationResult& result) {
  if (!Exists(path)) WriteFile(path, content, result);
}

// Whether `path` is a menu entry of ours (a regular file whose Exec line
// starts a program named FdatViewer) that names a program other than
// `programPath`.
bool EntryNamesAnotherProgram(const QString& path, const QString& programPath) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kEntryLimit)
    return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const std::optional<QString> program = DesktopEntryProgram(file.read(kEntryLimit));
  if (!program || QFileInfo(*program).fileName() != QLatin1String(kProgramName)) return false;
  return *program != programPath;
}

std::optional<QString> DecodeStrictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString ModeText(mode_t mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

// Why the file or folder `path` (no links in it) is one another user could
// change, or nothing: it must be owned by this user or root and closed to
// writing by group and others.
std::optional<QString> OpenToOthers(const QByteArray& path, bool folder) {
  const QString name = QFile::decodeName(path);
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return QStringLiteral("%1 cannot be examined: %2").arg(name, ErrorText(errno));
  if (folder && !S_ISDIR(st.st_mode)) return QStringLiteral("%1 is not a folder").arg(name);
  if (!folder && !S_ISREG(st.st_mode)) return QStringLiteral("%1 is not a regular file").arg(name);
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return QStringLiteral("%1 belongs to another user (%2)").arg(name).arg(st.st_uid);
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return QStringLiteral("other users may change %1 (mode %2)").arg(name, ModeText(st.st_mode));
  return std::nullopt;
}

// The real path of `path` when the file and every folder above it are
// closed to other users; else nothing, with the reason.
std::optional<QByteArray> RealPathClosedToOthers(const QByteArray& path, QString* why) {
  char* resolved = ::realpath(path.constData(), nullptr);
  if (!resolved) {
    if (why) *why = QStringLiteral("%1 cannot be found: %2").arg(QFile::decodeName(path), ErrorText(errno));
    return std::nullopt;
  }
  const QByteArray real(resolved);
  std::free(resolved);
  std::optional<QString> reason = OpenToOthers(real, false);
  for (QByteArray folder = real; !reason && folder != "/";) {
    folder.truncate(folder.lastIndexOf('/'));
    if (folder.isEmpty()) folder = "/";
    reason = OpenToOthers(folder, true);
  }
  if (reason) {
    if (why) *why = *reason;
    return std::nullopt;
  }
  return real;
}

// A desktop entry's string value read back: \s, \n, \t, \r and \\.
QString UnescapeString(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('\\') || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const QChar next = text[++i];
    switch (next.unicode()) {
      case 's': out += QLatin1Char(' '); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case '\\': out += QLatin1Char('\\'); break;
      default: out += c; out += next; break;
    }
  }
  return out;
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
  const std::string data = KFX_UserDataFolder();
  // Without HOME (and without an absolute XDG_DATA_HOME) the toolkit's idea
  // of the home folder stands in.
  if (data.empty()) return QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(data)));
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
  // Launchers do not agree on a literal % (written %%) inside a quoted
  // argument: a path with one is not written at all.
  if (programPath.isEmpty() || HasControlCharacter(programPath) || programPath.contains(QLatin1Char('%'))) return {};
  const QString packaged = QString::fromUtf8(Resource(kDesktopResource));
  QStringList lines = packaged.split(QLatin1Char('\n'));
  const QString program = QString::fromLatin1(kPackagedProgram);
  bool exec = false;
  for (QString& line : lines) {
    if (line.startsWith(QLatin1String("Exec=") + program)) {
      line = QStringLiteral("Exec=") + EscapeString(QuoteExecArgument(programPath)) + line.mid(5 + program.size());
      exec = true;
    } else if (line == QLatin1String("TryExec=") + program) {
      line = QStringLiteral("TryExec=") + EscapeString(programPath);
    }
  }
  return exec ? lines.join(QLatin1Char('\n')) : QString();
}

std::optional<QString> DesktopEntryProgram(const QByteArray& entry) {
  QString group;
  for (const QByteArray& raw : entry.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      group = line;
      continue;
    }
    if (group != QLatin1String("[Desktop Entry]")) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0 || line.left(equals).trimmed() != QLatin1String("Exec")) continue;
    // The first argument, unquoted: inside double quotes a backslash takes
    // the next character as it is.
    const QString value = UnescapeString(line.mid(equals + 1).trimmed());
    QString program;
    if (value.startsWith(QLatin1Char('"'))) {
      qsizetype i = 1;
      for (; i < value.size() && value[i] != QLatin1Char('"'); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
        program += value[i];
      }
      if (i == value.size()) return std::nullopt;
    } else {
      program = value.left(value.indexOf(QLatin1Char(' ')));
    }
    if (program.isEmpty()) return std::nullopt;
    return program;
  }
  return std::nullopt;
}

std::optional<QString> RegistrableProgramPath(const QByteArray& program, QString* why) {
  const auto refuse = [why](const QString& reason) -> std::optional<QString> {
    if (why) *why = reason;
    return std::nullopt;
  };
  QString reason;
  const std::optional<QByteArray> real = RealPathClosedToOthers(program, &reason);
  if (!real) return refuse(reason);
  const std::optional<QString> path = DecodeStrictUtf8(*real);
  if (!path) return refuse(QStringLiteral("the path %1 is not UTF-8").arg(QFile::decodeName(*real)));
  if (HasControlCharacter(*path) || path->contains(QLatin1Char('%')))
    return refuse(QStringLiteral("the path %1 holds a control character or a %").arg(*path));
  // The program hands over to the desktop program beside it, by that name.
  const QByteArray desktop = *real + kDesktopSuffix;
  struct stat st;
  if (::lstat(desktop.constData(), &st) == 0 && !RealPathClosedToOthers(desktop, &reason)) return refuse(reason);
  return path;
}

ShellRegistrationResult RegisterShellFileTypes(const QString& dataHome, const QString& programPath, bool runTools) {
  ShellRegistrationResult result;
  const QString mimeFolder = dataHome + QStringLiteral("/mime");
  const QString applications = dataHome + QStringLiteral("/applications");

  WriteIfMissing(mimeFolder + QStringLiteral("/packages/fdatviewer.xml"), Resource(kMimeResource), result);
  const bool mimeWritten = !result.written.isEmpty();
  const QString entry = DesktopEntryFor(programPath);
  if (entry.isEmpty()) Trace(QStringLiteral("the program's path cannot be written in a desktop entry"));
  const QString entryPath = applications + QStringLiteral("/FdatViewer.desktop");
  // Ours, from a run of a program elsewhere: the desktop would go on starting
  // whatever lies there now.
  if (EntryNamesAnotherProgram(entryPath, programPath)) {
    Trace(QStringLiteral("%1 names another program; it is written again").arg(entryPath));
    WriteFile(entryPath, entry.toUtf8(), result);
  } else {
    WriteIfMissing(entryPath, entry.toUtf8(), result);
  }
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
    if (mimeWritten) RunTool(QStringLiteral("update-mime-database"), mimeFolder);
    if (entryWritten) RunTool(QStringLiteral("update-desktop-database"), applications);
  }
  return result;
}

ShellRegistrationResult RegisterProgram(const QString& dataHome, const QByteArray& program, bool runTools) {
  ShellRegistrationResult result;
  const QString path = QFile::decodeName(program);
  // PREFIX/lib/fdatviewer/FdatViewer: installed into the user's own data
  // folder (~/.local), as the home installer does, the entry there is the
  // user's, not a package's.
  const QString prefixData =
      QFileInfo(QFileInfo(path).canonicalPath() + QStringLiteral("/../../share")).canonicalFilePath();
  if (RunsFromSystemInstall(path) && prefixData != QFileInfo(dataHome).canonicalFilePath()) {
    // The package registered everything, for every user; an entry of ours in
    // the user's folder that names another program would hide its entry.
    const QString applications = dataHome + QStringLiteral("/applications");
    const QString entryPath = applications + QStringLiteral("/FdatViewer.desktop");
    if (EntryNamesAnotherProgram(entryPath, QFileInfo(path).canonicalFilePath())) {
      if (QFile::remove(entryPath)) {
        result.removed << entryPath;
        if (runTools) RunTool(QStringLiteral("update-desktop-database"), applications);
      } else {
        Trace(QStringLiteral("%1 names another program and could not be removed").arg(entryPath));
        result.failed << entryPath;
      }
    }
    return result;
  }
  QString why;
  const std::optional<QString> registrable = RegistrableProgramPath(program, &why);
  if (!registrable) {
    result.refused = why;
    Trace(QStringLiteral("the program is not registered: %1").arg(why));
    return result;
  }
  return RegisterShellFileTypes(dataHome, *registrable, runTools);
}

int RunDesktopRegistration(const QByteArray& program) {
  const ShellRegistrationResult result = RegisterProgram(UserDataHome(), program);
  if (!result.refused.isEmpty()) {
    std::fprintf(stderr, "FdatViewer: not registered with the desktop: %s\n", result.refused.toUtf8().constData());
    return 1;
  }
  for (const QString& file : result.written) std::printf("FdatViewer: wrote %s\n", QFile::encodeName(file).constData());
  for (const QString& file : result.removed)
    std::printf("FdatViewer: removed %s (it named another program)\n", QFile::encodeName(file).constData());
  for (const QString& file : result.failed)
    std::fprintf(stderr, "FdatViewer: could not write %s\n", QFile::encodeName(file).constData());
  if (result.written.isEmpty() && result.removed.isEmpty() && result.failed.isEmpty())
    std::printf("FdatViewer: the desktop registration is in place\n");
  std::fflush(stdout);
  return result.failed.isEmpty() ? 0 : 1;
}
