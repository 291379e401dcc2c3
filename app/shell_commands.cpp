/*
 * Carries out one desktop command against the viewer's main window. A raw line is parsed, its path
 * is reduced to a resolved job log path or refused, and only then does a message box appear and
 * the work branch into opening, printing or exporting. The result travels back as a bool. One flag
 * is shared between commands: opening sets it, and while it is unset a print or an export asks the
 * program to close.
 */
#include "app/shell_commands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/fdat_viewer_app.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "app/fv_message_box.h"
#include "app/dialogs/dialog_texts.h"
#include "core/program_services.h"
#include "core/string_ids.h"

namespace {

std::string ToLocal(const QString& text) { return QFile::encodeName(text).toStdString(); }

uint32_t BoxText(ShellCommand::Kind kind) {
  switch (kind) {
    case ShellCommand::Kind::Open: return IDS_SHELL_OPENING;
    case ShellCommand::Kind::Print:
    case ShellCommand::Kind::PrintTo: return IDS_SHELL_PRINTING;
    case ShellCommand::Kind::Shape: return IDS_SHELL_EXPORTING_SHAPE;
  }
  return IDS_SHELL_OPENING;
}

}  // namespace

CShellCommands::CShellCommands(CFdatViewerMDI& frame, bool userControl) : frame_(frame), userControl_(userControl) {}

std::optional<QString> CShellCommands::JobLogPath(const QString& path) {
  // Qt would resolve a relative path against this process's working folder, which need not be the
  // sender's, so it is refused before the lookup.
  if (!QFileInfo(path).isAbsolute()) return std::nullopt;
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty()) return std::nullopt;
  const QFileInfo target(canonical);
  // The checks look at the link's target: x.fdat linking to notes.txt is refused, x linking to
  // job.fdat passes. Testing for a regular file first also keeps the open below from blocking on a
  // named pipe.
  if (!target.isFile() || !target.fileName().endsWith(QLatin1String(".fdat"), Qt::CaseInsensitive)) return std::nullopt;
  // Readable by us, not merely by its mode bits.
  QFile file(canonical);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return canonical;
}

bool CShellCommands::OnDDECommand(const QByteArray& command) {
  const std::optional<ShellCommand> parsed = ParseShellCommand(command);
  if (!parsed) {
    theProgramServices.DebugPrintf("Command channel: not a command (%lld bytes)", static_cast<long long>(command.size()));
    return false;
  }
  return Run(*parsed);
}

bool CShellCommands::Run(const ShellCommand& command) {
  const std::optional<QString> path = JobLogPath(command.path);
  if (!path) {
    theProgramServices.DebugPrintf("Command channel: %s is not a readable job log", ToLocal(command.path).c_str());
    return false;
  }
  FVMessageBox box;
  box.PlaceAtTop();
  box.ShowNow();
  box.SetMessage(fdat_dialogs::StringText(BoxText(command.kind)));
  // Nothing stale under the box.
  if (frame_.isVisible()) frame_.repaint();
  if (boxObserver_) boxObserver_(box);

  switch (command.kind) {
    case ShellCommand::Kind::Open: return Open(*path);
    case ShellCommand::Kind::Print:
    case ShellCommand::Kind::PrintTo: return Print(command, *path);
    case ShellCommand::Kind::Shape: return ExportShape(*path);
  }
  return false;
}

bool CShellCommands::Open(const QString& path) {
  // The user gets the window, and with it the program.
  if (!frame_.isVisible()) frame_.show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) frame_.raise();
  frame_.activateWindow();
  // Set before the document is opened, so a failed open also keeps later prints and exports from
  // closing the program.
  userControl_ = true;
  return frame_.OpenDocument(ToLocal(path));
}

bool CShellCommands::Print(const ShellCommand& command, const QString& path) {
  ShellRequest request;
  request.kind = command.kind == ShellCommand::Kind::PrintTo ? ShellRequest::Kind::PrintTo : ShellRequest::Kind::Print;
  request.path = ToLocal(path);
  request.printer = ToLocal(command.printer);
  request.driver = ToLocal(command.driver);
  request.port = ToLocal(command.port);
  // A printer named by the command is for this command only.
  const QString chosen = frame_.Printer().printerName();
  // PrintJob returns 0 on success. The saved name goes back after a failed job too.
  const bool printed = PrintJob(frame_, request) == 0;
  frame_.Printer().setPrinterName(chosen);
  if (!userControl_ && closeProgram_) closeProgram_();
  return printed;
}

bool CShellCommands::ExportShape(const QString& path) {
  bool written = false;
  // A failed open and a missing active view both leave written false, and the close request below
  // is made all the same when the user has no control.
  if (frame_.OpenDocument(ToLocal(path))) {
    // The shapefiles go beside the job log, named after it.
    if (CFdatViewerView* view = frame_.ActiveView())
      written = view->ExportShapeTo(view->Document()->GetShapeFileName());
  }
  if (!userControl_ && closeProgram_) closeProgram_();
  return written;
}
