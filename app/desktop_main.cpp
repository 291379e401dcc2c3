// FdatViewer-desktop: the viewer program with the desktop toolkit, started
// by FdatViewer (app/main.cpp) for what that program does not do itself.
// The command-line requests (usage, shapefile, XML and PDF exports) run
// without a window and without a display; everything else opens the desktop
// window (app/fdat_viewer_app.h).

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/fdat_viewer_app.h"
#include "app/language_library.h"
#include "app/pdf_report.h"
#include "app/shell_registration.h"
#include "platform/program_paths.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_gui_runtime.h"
#include "platform/qt/qt_user_profile.h"

int main(int argc, char** argv) {
  const ProgramRequest request = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // A write beyond the file size limit fails with EFBIG and is reported like
  // any other failed write, instead of ending the program on the spot.
  std::signal(SIGXFSZ, SIG_IGN);
  // The home installer registers the program it installed with the desktop.
  if (request.kind == ProgramRequest::Kind::RegisterDesktop)
    return RunDesktopRegistration(QByteArray::fromStdString(KFX_ProgramPath()));
  if (!request.IsCommandLine()) return RunDesktop(argc, argv, request.shell);

  // The language library the settings name, for the usage message and the
  // exports' messages.
  CLanguageScope language;

  // Fonts need the GUI runtime (offscreen without a display); the exports
  // without pages do not.
  std::unique_ptr<KFX_QtGuiRuntime> gui;
  if (request.kind == ProgramRequest::Kind::PdfExport) gui = std::make_unique<KFX_QtGuiRuntime>();
  KFX_QtGraphics graphics;
  KFX_SetGraphics(&graphics);
  KFX_QtUserProfile profile;
  CommandLineHooks hooks;
  hooks.writePdf = WriteReportPdf;
  const int status = RunCommandLineProgram(request, profile, hooks);
  KFX_SetGraphics(nullptr);
  return status;
}
