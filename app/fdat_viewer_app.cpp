#include "app/fdat_viewer_app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/language_library.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "app/qt_message_box.h"
#include "app/shell_channel.h"
#include "app/shell_commands.h"
#include "app/shell_registration.h"
#include "core/program_services.h"
#include "core/c_number.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/desktop_session.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_user_profile.h"

std::optional<std::string> UnknownPrinterMessage(const ShellRequest& request) {
  if (request.kind != ShellRequest::Kind::PrintTo) return std::nullopt;
  // QPrinter takes a name the print system does not know for its default
  // printer without a word: a job for a printer that is not there would
  // come out on another one.
  const QString name = QString::fromLocal8Bit(request.printer.c_str());
  if (!name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull()) return std::nullopt;
  return KFX_Format(KFX_LoadString(IDS_PRINTER_UNKNOWN).c_str(), request.printer.c_str(), request.path.c_str());
}

int PrintJob(CFdatViewerMDI& frame, const ShellRequest& request) {
  if (const std::optional<std::string> text = UnknownPrinterMessage(request)) {
    theProgramServices.ShowMessage(text->c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Error);
    return 1;
  }
  const std::vector<CFdatViewerView*> before = frame.Views();
  if (!frame.OpenDocument(request.path)) return 1;
  CFdatViewerView* view = frame.ActiveView();
  // A job log the user has open stays open; one opened for printing goes again.
  const bool openedHere = view && std::find(before.begin(), before.end(), view) == before.end();
  QPrinter& printer = frame.Printer();
  const QString wanted = QString::fromLocal8Bit(request.printer.c_str());
  if (request.kind == ShellRequest::Kind::PrintTo) printer.setPrinterName(wanted);
  if (!printer.isValid() || printer.printerName().isEmpty() ||
      (request.kind == ShellRequest::Kind::PrintTo && printer.printerName() != wanted)) {
    const std::string which =
        request.kind == ShellRequest::Kind::PrintTo
            ? KFX_Format(KFX_LoadString(IDS_PRINTER_UNKNOWN).c_str(), request.printer.c_str(), request.path.c_str())
            : KFX_Format(KFX_LoadString(IDS_NO_DEFAULT_PRINTER).c_str(), request.path.c_str());
    theProgramServices.ShowMessage(which.c_str(),
                                   KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Error);
    if (openedHere) frame.FileClose();
    return 1;
  }
  const bool printed = view && view->PrintTo(printer);
  if (openedHere) frame.FileClose();
  return printed ? 0 : 1;
}

namespace {

QString FromLocal(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

// The command of a request that names a job log, its path made absolute
// (the viewer that carries it out works in another folder) and kept as the
// bytes it was given.
std::optional<ShellCommand> CommandOf(const ShellRequest& request) {
  ShellCommand command;
  switch (request.kind) {
    case ShellRequest::Kind::Open: command.kind = ShellCommand::Kind::Open; break;
    case ShellRequest::Kind::Print: command.kind = ShellCommand::Kind::Print; break;
    case ShellRequest::Kind::PrintTo: command.kind = ShellCommand::Kind::PrintTo; break;
    case ShellRequest::Kind::Shape: command.kind = ShellCommand::Kind::Shape; break;
    default: return std::nullopt;
  }
  command.path = QByteArray::fromStdString(AbsolutePath(request.path));
  command.printer = FromLocal(request.printer);
  command.driver = FromLocal(request.driver);
  command.port = FromLocal(request.port);
  return command;
}

// Hands the command to a running viewer: its answer as an exit status, or
// nothing when no viewer takes it.
std::optional<int> Forward(const std::optional<ShellCommand>& command) {
  if (!command) return std::nullopt;
  const std::optional<QByteArray> line = FormatShellCommand(*command);
  if (!line) return std::nullopt;
  switch (ForwardShellCommand(ShellSocketPath(), *line)) {
    case ForwardResult::Ok: return 0;
    case ForwardResult::Failed:
      std::fprintf(stderr, "FdatViewer: the running viewer could not carry out %s\n", line->constData());
      return 1;
    case ForwardResult::NoViewer: break;
  }
  return std::nullopt;
}

// The per-user desktop integration, unless the package did it for everyone.
void RegisterWithTheDesktop() {
  const QByteArray program = QByteArray::fromStdString(KFX_ProgramPath());
  if (program.isEmpty()) return;
  const ShellRegistrationResult result = RegisterProgram(UserDataHome(), program);
  for (const QString& file : result.written)
    theProgramServices.DebugPrintf("Shell registration: wrote %s", file.toUtf8().constData());
  for (const QString& file : result.removed)
    theProgramServices.DebugPrintf("Shell registration: removed %s", file.toUtf8().constData());
}

}  // namespace

int RunDesktop(int argc, char** argv, const ShellRequest& request) {
  // The language library the settings name gives every text from here on.
  CLanguageScope language;
  const std::optional<ShellCommand> command = CommandOf(request);
  // A viewer that runs already takes the job log.
  if (const std::optional<int> answer = Forward(command)) return *answer;

  // Started for one print or export: carry it out and end.
  const bool oneCommand = request.kind == ShellRequest::Kind::Print || request.kind == ShellRequest::Kind::PrintTo ||
                          request.kind == ShellRequest::Kind::Shape;
  const bool display = KFX_HasDisplay();
  if (!display) {
    if (!oneCommand) {
      theProgramServices.ShowMessage(
          "The desktop window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set). Without one, use -d or "
          "-x with a job log, --pdf OUT.pdf JOB.fdat, or /p JOB.fdat to print it.",
          "FdatViewer", KFX_MessageIcon::Error);
      return 2;
    }
    // Printing and exporting show no window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(kfx_identity::kApplication));
  QApplication::setOrganizationName(QString::fromLatin1(kfx_identity::kOrganisation));
  QApplication::setApplicationVersion(QStringLiteral(FDAT_VERSION));
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
  QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  // The image the desktop shows for the program.
  QApplication::setWindowIcon(ProgramIcon());
  // Qt's own dialogs (file, print, colour) in the same language.
  QTranslator qtTranslator;
  if (language.Library() && language.Library()->QtTranslation() &&
      qtTranslator.load(QLatin1String(language.Library()->QtTranslation()),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTranslator);
  if (display) RegisterWithTheDesktop();

  KFX_QtGraphics graphics;
  KFX_SetGraphics(&graphics);
  KFX_QtUserProfile profile;
  int status = 0;
  {
    CFdatViewerMDI frame(profile);
    // Without a display nobody could answer a message box: messages go to
    // standard error.
    std::optional<CQtMessageBoxScope> messageBoxes;
    if (display) messageBoxes.emplace();
    // The user controls a program that shows its window from the start.
    const bool userControl = request.kind == ShellRequest::Kind::Nothing || request.kind == ShellRequest::Kind::Open;
    CShellCommands commands(frame, userControl);
    if (oneCommand) ReportDamagedSettings();
    if (oneCommand) {
      if (CShellCommands::JobLogPath(command->path)) {
        status = commands.Run(*command) ? 0 : 1;
      } else {
        theProgramServices.ShowMessage((KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT) + "\n" + request.path).c_str(),
                                       KFX_LoadString(IDS_APP_TITLE).c_str(), KFX_MessageIcon::Error);
        status = 1;
      }
    } else {
      ShellChannelServer channel([&commands](const QByteArray& line) { return commands.OnDDECommand(line); });
      std::optional<int> ended;
      switch (channel.Listen(ShellSocketPath())) {
        case ShellChannelServer::ListenResult::OtherViewer:
          // Another viewer started at the same moment and listens: it takes
          // the job log; a second hidden viewer would wait for nothing.
          ended = Forward(command);
          if (!ended && request.kind == ShellRequest::Kind::Dde) {
            std::fprintf(stderr, "FdatViewer: another viewer takes the desktop's commands at %s; this one ends\n",
                         QFile::encodeName(ShellSocketPath()).constData());
            ended = 1;
          }
          break;
        case ShellChannelServer::ListenResult::Refused:
          if (request.kind == ShellRequest::Kind::Dde) {
            std::fprintf(stderr, "FdatViewer: cannot take the desktop's commands (%s); this one ends\n",
                         channel.Error().toLocal8Bit().constData());
            ended = 1;
          }
          break;
        case ShellChannelServer::ListenResult::Listening: break;
      }
      if (ended) {
        status = *ended;
      } else {
        // A program that nobody controls ends after its print or export.
        commands.SetCloseProgram([&frame] {
          QTimer::singleShot(0, &frame, [&frame] {
            if (frame.close()) QApplication::quit();
          });
        });
        if (request.kind != ShellRequest::Kind::Dde) {
          frame.show();
          if (!frame.LayoutError().empty()) frame.PostMessage(frame.LayoutError(), KFX_LoadString(IDS_ERROR));
        }
        if (request.kind == ShellRequest::Kind::Open) {
          // Opened from the event loop, once the window is up.
          QTimer::singleShot(0, &frame, [&frame, path = request.path] { frame.OpenDocument(path); });
        }
        // Said once the event loop runs (over the window, when it shows).
        QTimer::singleShot(0, &frame, [] { ReportDamagedSettings(); });
        status = QApplication::exec();
      }
    }
  }
  KFX_SetGraphics(nullptr);
  return status;
}
