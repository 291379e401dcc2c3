#pragma once
// The command line of FdatViewer:
//   help | Help | ? | /?        the usage message
//   -d JOB.fdat                 shapefiles beside the job log (JOB*.shp)
//   -x JOB.fdat                 the XML export beside the job log (JOB.xml)
//   --pdf OUT.pdf JOB.fdat      the whole report as a PDF, one sheet a page
// Messages go through the program services' message boxes (standard error
// without a window). Anything else is for the desktop window.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFdatViewerDoc;
class KFX_UserProfile;

struct CommandLineHooks {
  // Writes the document's report as a PDF; false when it could not.
  std::function<bool(CFdatViewerDoc& document, const std::string& output)> writePdf;
  // Runs at the end of RunCommandLineProgram, once the settings are saved,
  // while the program services still run.
  std::function<void()> saved;
};

// A file's name is the bytes the file system holds, which need not be UTF-8:
// paths stay bytes from the arguments to open(). (A QString decodes a name
// as UTF-8 and puts U+FFFD for what is not, which names another file.)
// `path` made absolute against the working folder, with "." parts, ".."
// parts and repeated slashes taken out as written (links are not followed);
// "" when the working folder is unknown.
std::string AbsolutePath(const std::string& path);
// The last part of a path, its file name.
std::string FileNameOf(const std::string& path);

// The usage message, lines joined by line breaks.
std::string UsageText();

// The default layout of the program for the current language, beside the
// program (the English one when the language's is missing).
std::string LanguageDefaultLayoutPath();
// The layout to open reports with: the profile's when it names a layout of
// the user's own, else the program's for the current language. A profile
// that names one of the program's own layouts (as the first run writes it)
// names none of the user's.
std::string DefaultLayoutPath(KFX_UserProfile& profile);
// Whether `path` is one of the program's own default layouts: beside this
// program, or beside another copy of it.
bool IsProgramLayout(const std::string& path);
// What the profile keeps for the layout in use: the user's own layout, or
// nothing for one of the program's (whose folder, for a copy run from
// shared media, others may change).
std::string ProfileLayoutValue(const std::string& layout);

// Prepares the master report as the main window does at start: the report
// settings, the units and the default layout from the profile (the layout
// beside the program unless the profile names another).
void PrepareMasterReport(KFX_UserProfile& profile);

// Whether the arguments are a command-line request (help, -d, -x or --pdf
// with their paths); anything else is for the desktop window.
bool IsCommandLineRequest(const std::vector<std::string>& args);

// Tells the user, through the program services' message, that the settings
// file was damaged and where it was kept, once after it happened.
void ReportDamagedSettings();

// Writes what the main window writes when it goes (the edit mode, the
// user's own default layout or none, the units, the report settings), as a
// command-line run does at its end.
void SaveMainFrameSettings(KFX_UserProfile& profile);

// Runs a command-line request as a program of its own: starts the program
// services for it, prepares the master report from the profile, runs the
// request and saves what the main window saves when it goes. The language
// and the graphics are the caller's. Returns the exit status.
int RunCommandLineProgram(const std::vector<std::string>& args, KFX_UserProfile& profile,
                          const CommandLineHooks& hooks);

// Runs a command-line request. Returns the exit status (0 when the export
// was written, 1 otherwise), or nothing when the arguments are not a
// command-line request.
std::optional<int> RunCommandLine(const std::vector<std::string>& args, const CommandLineHooks& hooks);
