#pragma once
// CFdatViewerApp: the desktop side of FdatViewer's start-up, for the
// requests of the command line that are not command-line exports (a
// ShellRequest, app/command_line.h).
//
// A request with a path is first handed to a viewer that runs already
// (app/shell_channel.h); the launch then ends with that viewer's answer
// (0 when it was carried out, 1 otherwise). A viewer that shows its window,
// and one started with /dde, takes the commands of later launches.

#include <optional>
#include <string>

#include "app/command_line.h"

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
int RunDesktop(int argc, char** argv, const ShellRequest& request);
