#pragma once
// The command line of FdatViewer, read once by ParseCommandLine for both
// programs (app/main.cpp and app/desktop_main.cpp):
//   help | Help | ? | /?        the usage message
//   -d JOB.fdat                 shapefiles beside the job log (JOB*.shp)
//   -x JOB.fdat                 the XML export beside the job log (JOB.xml)
//   --pdf OUT.pdf JOB.fdat      the whole report as a PDF, one sheet a page
//   --gpkg OUT.gpkg JOB.fdat    every shapefile layer in one GeoPackage
//   --geojson DIR JOB.fdat      one GeoJSON file per layer in DIR
//   --kmz OUT.kmz JOB.fdat      the coverage, path and scouting as KMZ
//   --register-desktop          registers the program with the desktop
//   [-x] [-d] [--summary] [--pdf-dir DIR] [--season-csv FILE]
//   [--format table|json|csv] [-j N] JOB_OR_FOLDER...
//                               the same work on many job logs (folders are
//                               searched for *.fdat): app/job_batch.h
// These run without a window; their messages go through the program
// services' message boxes (standard error without a window). Anything else
// is a request for the desktop window (ShellRequest below).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/profile_settings.h"
#include "export/gis_writer.h"

class CFdatViewerDoc;
class KFX_UserProfile;

// A request for the desktop window (app/fdat_viewer_app.h):
//   (nothing)                          the main window, no document
//   PATH                               the main window with the job log open
//   /p PATH                            prints the job log on the default printer and ends
//   /pt PATH PRINTER DRIVER PORT       prints it on the named printer and ends
//   /es PATH                           exports its shapefiles beside it and ends
//   /dde                               hidden, waiting for commands from the desktop
// Flags start with "-" (or "/" for the four above, since paths start with
// "/"); flags that mean nothing here are ignored.
struct ShellRequest {
  enum class Kind { Nothing, Open, Print, PrintTo, Shape, Dde };
  Kind kind = Kind::Nothing;
  std::string path;
  std::string printer, driver, port;
};

// The work of the many-job form on every job log it names.
struct JobsRequest {
  enum class Format { Table, Json, Csv };
  bool xml = false;          // -x
  bool shape = false;        // -d
  bool summary = false;      // --summary, on standard output
  Format format = Format::Table;  // --format
  std::string pdfFolder;     // --pdf-dir: one PDF per job log, named after it
  std::string seasonCsv;     // --season-csv: one row per job and product
  int parallel = 0;          // -j: jobs at once, 0 for one a core
  // --gis gpkg,geojson,kmz: the GIS exports beside each job log (JOB.gpkg,
  // JOB.kmz, and the GeoJSON layers' files in the job log's folder).
  bool gpkg = false;
  bool geojson = false;
  bool kmz = false;
  // Job logs and folders, as given.
  std::vector<std::string> inputs;
  // Anything to do at all (the season table counts).
  bool HasWork() const {
    return xml || shape || summary || gpkg || geojson || kmz || !pdfFolder.empty() || !seasonCsv.empty();
  }
};

// What the arguments ask the program to do.
struct ProgramRequest {
  enum class Kind {
    Usage,            // help, Help, ?, /?
    ShapeExport,      // -d JOB
    XmlExport,        // -x JOB
    PdfExport,        // --pdf OUTPUT JOB
    RegisterDesktop,  // --register-desktop
    Jobs,             // the many-job form: `jobs` says what
    BadArguments,     // a many-job form that cannot run: `problem` says why
    GisExport,        // --gpkg / --geojson / --kmz OUTPUT JOB (`gis` says which)
    Shell,            // anything else: `shell` says what
  };
  Kind kind = Kind::Shell;
  std::string job;     // the job log of an export
  std::string output;  // the PDF of --pdf, the file or folder of a GIS export
  TALVO::REPORT::GisFormat gis = TALVO::REPORT::GisFormat::kGeoPackage;
  ShellRequest shell;  // for Kind::Shell
  JobsRequest jobs;    // for Kind::Jobs
  std::string problem; // for Kind::BadArguments, a message for the user
  std::string commandLine;  // the arguments joined by blanks, as the log names the run

  // Runs without a window: the usage message and the exports.
  bool IsCommandLine() const;
  // Needs the desktop program (the toolkit): the PDF (its fonts), the
  // desktop registration and the window. The usage message and the -d, -x,
  // --gpkg, --geojson and --kmz exports run in the program without the
  // toolkit.
  bool NeedsDesktop() const;
};

// The GIS export an option asks for ("--gpkg", "--geojson", "--kmz").
std::optional<TALVO::REPORT::GisFormat> GisFormatOption(const std::string& option);

// The one reading of the command line (without the program's name).
ProgramRequest ParseCommandLine(const std::vector<std::string>& args);
// The desktop window's part of it, for arguments that are no command-line
// request.
ShellRequest ParseShellRequest(const std::vector<std::string>& args);

struct CommandLineHooks {
  // Writes the document's report as a PDF; false when it could not.
  std::function<bool(CFdatViewerDoc& document, const std::string& output)> writePdf;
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

// Prepares the master report as the main window does at start: the report
// settings, the units and the default layout from the profile (the layout
// beside the program unless the profile names another).
void PrepareMasterReport(KFX_UserProfile& profile);

// Tells the user, through the program services' message, that the settings
// file was damaged and where it was kept, once after it happened.
void ReportDamagedSettings();

// Writes what the main window writes when it goes (SaveProfileSettings with
// the layout and the units of the run), as a command-line run does at its
// end.
void SaveMainFrameSettings(KFX_UserProfile& profile);

// Runs a command-line request as a program of its own: starts the program
// services for it, prepares the master report from the profile, runs the
// request and saves what the main window saves when it goes. The language
// and the graphics are the caller's. Returns the exit status.
// `request` must be a command-line request (IsCommandLine).
int RunCommandLineProgram(const ProgramRequest& request, KFX_UserProfile& profile, const CommandLineHooks& hooks);

// Runs a command-line request. Returns the exit status (0 when the export
// was written, 1 otherwise), or nothing when the request is not a
// command-line request.
std::optional<int> RunCommandLine(const ProgramRequest& request, const CommandLineHooks& hooks);
std::optional<int> RunCommandLine(const std::vector<std::string>& args, const CommandLineHooks& hooks);
