#pragma once
// CShellCommands: what the viewer does with a command from the desktop (see
// app/shell_channel.h for the four commands). OnDDECommand carries out one
// command line under an FVMessageBox and says whether it was carried out.
//
// A command names a job log by its full path; a path that is not a readable
// regular file with the job log extension (.fdat, any case) is refused
// before anything shows or changes. Printing and the shapefile export end
// the program afterwards when the user does not control it (it was started
// for commands, with /dde, or for this one command); open gives the user the
// window and with it the control.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/shell_channel.h"

class CFdatViewerMDI;
class FVMessageBox;

class CShellCommands {
 public:
  CShellCommands(CFdatViewerMDI& frame, bool userControl);

  bool OnDDECommand(const QByteArray& command);
  // The same for a command the program was started with.
  bool Run(const ShellCommand& command);

  bool UserControl() const { return userControl_; }
  // Asked to end the program once the current command is answered.
  void SetCloseProgram(std::function<void()> close) { closeProgram_ = std::move(close); }
  // Called while the box shows, after its text is set.
  void SetBoxObserver(std::function<void(FVMessageBox&)> observer) { boxObserver_ = std::move(observer); }

  // The job log's full path with links resolved, or nothing when the path
  // does not name a readable regular job log file. Paths are the file
  // system's bytes here, as in the command.
  static std::optional<std::string> JobLogPath(const QByteArray& path);

 private:
  bool Open(const std::string& path);
  bool Print(const ShellCommand& command, const std::string& path);
  bool ExportShape(const std::string& path);

  CFdatViewerMDI& frame_;
  bool userControl_;
  std::function<void()> closeProgram_;
  std::function<void(FVMessageBox&)> boxObserver_;
};
