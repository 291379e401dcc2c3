#include "app/fdat_viewer_app.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QTranslator>

#include "app/command_icons.h"
#include "app/command_ids.h"
#include "app/dialogs/language_library.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "app/qt_message_box.h"
#include "core/program_services.h"
#include "core/c_number.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_user_profile.h"

ShellRequest ParseShellRequest(const std::vector<std::string>& args) {
  ShellRequest request;
  bool printTo = false, print = false, dde = false;
  std::vector<std::string> params;
  for (const std::string& arg : args) {
    // Paths start with "/" here, so a "/" flag is only one of the known ones.
    const bool known = arg == "/p" || arg == "/pt" || arg == "/dde";
    if (arg.size() > 1 && (arg[0] == '-' || known)) {
      const std::string flag = arg.substr(1);
      if (flag == "p") print = true;
      else if (flag == "pt") printTo = true;
      else if (flag == "dde") dde = true;
      // Anything else is not ours and is left alone.
      continue;
    }
    params.push_back(arg);
  }
  if (!params.empty()) request.path = params[0];
  if (printTo && params.size() >= 4) {
    request.kind = ShellRequest::Kind::PrintTo;
    request.printer = params[1];
    request.driver = params[2];
    request.port = params[3];
  } else if ((print || printTo) && !request.path.empty()) {
    request.kind = ShellRequest::Kind::Print;
  } else if (!request.path.empty()) {
    request.kind = ShellRequest::Kind::Open;
  } else if (dde) {
    request.kind = ShellRequest::Kind::Dde;
  }
  return request;
}

namespace {

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Opens the job log, prints every sheet on the printer and closes it.
int PrintJob(CFdatViewerMDI& frame, const ShellRequest& request) {
  if (!frame.OpenDocument(request.path)) return 1;
  CFdatViewerView* view = frame.ActiveView();
  QPrinter& printer = frame.Printer();
  if (request.kind == ShellRequest::Kind::PrintTo) printer.setPrinterName(QString::fromLocal8Bit(request.printer.c_str()));
  if (!printer.isValid() || printer.printerName().isEmpty()) {
    const std::string which =
        request.kind == ShellRequest::Kind::PrintTo
            ? KFX_Format(KFX_LoadString(IDS_PRINTER_UNKNOWN).c_str(), request.printer.c_str(), request.path.c_str())
            : KFX_Format(KFX_LoadString(IDS_NO_DEFAULT_PRINTER).c_str(), request.path.c_str());
    theProgramServices.ShowMessage(which.c_str(),
                                   KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Error);
    return 1;
  }
  const bool printed = view && view->PrintTo(printer);
  frame.FileClose();
  return printed ? 0 : 1;
}

}  // namespace

int RunDesktop(int argc, char** argv, const std::vector<std::string>& args) {
  // The language library the settings name gives every text from here on.
  CLanguageScope language;
  const ShellRequest request = ParseShellRequest(args);
  const bool printing = request.kind == ShellRequest::Kind::Print || request.kind == ShellRequest::Kind::PrintTo;
  if (!HasDisplay()) {
    if (!printing) {
      theProgramServices.ShowMessage(
          "The desktop window needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set). Without one, use -d or "
          "-x with a job log, --pdf OUT.pdf JOB.fdat, or /p JOB.fdat to print it.",
          "FdatViewer", KFX_MessageIcon::Error);
      return 2;
    }
    // Printing shows no window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("FdatViewer"));
  QApplication::setOrganizationName(QStringLiteral("Talvo"));
  QApplication::setApplicationVersion(QStringLiteral(FDAT_VERSION));
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
  QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  QApplication::setWindowIcon(DrawnCommandIcon(cmd::kMultiColor));
  // Qt's own dialogs (file, print, colour) in the same language.
  QTranslator qtTranslator;
  if (language.Library() && language.Library()->QtTranslation() &&
      qtTranslator.load(QLatin1String(language.Library()->QtTranslation()),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTranslator);

  KFX_QtGraphics graphics;
  KFX_SetGraphics(&graphics);
  KFX_QtUserProfile profile;
  int status = 0;
  {
    CFdatViewerMDI frame(profile);
    CQtMessageBoxScope messageBoxes;
    if (printing) {
      status = PrintJob(frame, request);
    } else {
      frame.show();
      if (!frame.LayoutError().empty()) frame.PostMessage(frame.LayoutError(), KFX_LoadString(IDS_ERROR));
      if (request.kind == ShellRequest::Kind::Open) {
        // Opened from the event loop, once the window is up.
        QTimer::singleShot(0, &frame, [&frame, path = request.path] { frame.OpenDocument(path); });
      }
      status = QApplication::exec();
    }
  }
  KFX_SetGraphics(nullptr);
  return status;
}
