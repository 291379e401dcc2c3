#pragma once
// CFdatViewerApp: the desktop side of FdatViewer's start-up. Everything on
// the command line that is not a command-line export is a shell request:
//   (nothing)                          the main window, no document
//   PATH                               the main window with the job log open
//   /p PATH                            prints the job log on the default printer and ends
//   /pt PATH PRINTER DRIVER PORT       prints it on the named printer and ends
//   /dde                               the main window (the shell's commands come later)
// Flags start with "-" (or "/" for the three above, since paths start with
// "/"); flags that mean nothing here are ignored.

#include <string>
#include <vector>

struct ShellRequest {
  enum class Kind { Nothing, Open, Print, PrintTo, Dde };
  Kind kind = Kind::Nothing;
  std::string path;
  std::string printer, driver, port;
};

ShellRequest ParseShellRequest(const std::vector<std::string>& args);

// Runs the desktop program for a shell request: creates the application,
// the main window and its message boxes, carries out the request and runs
// the event loop until the window closes. The exit status. Without a display
// only the print requests run (offscreen); anything else says that the
// window needs a display and fails.
int RunDesktop(int argc, char** argv, const std::vector<std::string>& args);
