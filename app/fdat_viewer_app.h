#pragma once

#include <optional>
#include <string>
// CFdatViewerApp: the desktop side of FdatViewer's start-up. Everything on
// the command line that is not a command-line export is a shell request:
//   (nothing)                          the main window, no document
//   PATH                               the main window with the job log open
//   /p PATH                            prints the job log on the default printer and ends
//   /pt PATH PRINTER DRIVER PORT       prints it on the named printer and ends
//   /es PATH                           exports its shapefiles beside it and ends
//   /dde                               hidden, waiting for commands from the desktop
// Flags start with "-" (or "/" for the four above, since paths start with
// "/"); flags that mean nothing here are ignored.
//
// A request with a path is first handed to a viewer that runs already
// (app/shell_channel.h); the launch then ends with that viewer's answer
// (0 when it was carried out, 1 otherwise). A viewer that shows its window,
// and one started with /dde, takes the commands of later launches.

#include <string>
#include <vector>

struct ShellRequest {
  enum class Kind { Nothing, Open, Print, PrintTo, Shape, Dde };
  Kind kind = Kind::Nothing;
  std::string path;
  std::string printer, driver, port;
};

ShellRequest ParseShellRequest(const std::vector<std::string>& args);

class CFdatViewerMDI;
// For a PrintTo request whose printer the print system does not know: the
// message that says so; nothing for any other request.
std::optional<std::string> UnknownPrinterMessage(const ShellRequest& request);
// Opens the job log of a Print or PrintTo request, prints every sheet and
// closes it again. 0 when it was printed, 1 otherwise (after a message).
int PrintJob(CFdatViewerMDI& frame, const ShellRequest& request);

// Runs the desktop program for a shell request: creates the application,
// the main window and its message boxes, carries out the request and runs
// the event loop until the window closes. The exit status. Without a display
// only the print requests run (offscreen); anything else says that the
// window needs a display and fails.
int RunDesktop(int argc, char** argv, const std::vector<std::string>& args);
