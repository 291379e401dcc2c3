/*
 * Turns the argument list into one ProgramRequest and carries out the requests that need no
 * window. ParseCommandLine tries the fixed forms first, then the many-job form, and hands what is
 * left to ParseShellRequest. RunCommandLineProgram surrounds a run with the start and stop of the
 * program services, and between them prepares the shared master report, calls RunCommandLine and
 * saves the settings. A single export opens a document of its own and turns the outcome into an
 * exit status, while the many-job form goes to RunJobs.
 */
#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/fdat_viewer_doc.h"
#include "app/job_batch.h"
#include "app/master_report.h"
#include "core/config_file.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/application.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"
#include "platform/recording_surface.h"
#include "platform/user_profile.h"
#include "report/layout_loader.h"

namespace {

// An empty file counts as absent, so an export that created its file but wrote nothing into it is
// not taken for a success. stat follows links, so a link to a regular file passes.
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The comparison is exact in case: "job.fdat" passes and "job.FDAT" does not. The length is tested
// first because the subtraction would wrap round for a path shorter than the extension.
bool EndsWithJobLogExtension(const std::string& path) {
  static const std::string kExtension = ".fdat";
  return path.size() >= kExtension.size() && path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

void Error(const std::string& text, const char* caption = "Error") {
  theProgramServices.ShowMessage(text.c_str(), caption, KFX_MessageIcon::Error);
}

// The shapefile export writes one file set per layer; the GPS layer is
// always there when anything was written.
std::string GpsLayerOf(const std::string& shapePath) { return KFX_ReplaceExtension(shapePath, "GPS.shp"); }

// `option` is "-d", "-x" or "--pdf"; once "--pdf" and "-d" are ruled out, the XML export is what
// remains, so a new option needs a branch of its own. `pdfOutput` and `hooks` matter to "--pdf"
// alone.
int Export(const std::string& option, const std::string& job, const std::string& pdfOutput,
           const CommandLineHooks& hooks) {
  if (!EndsWithJobLogExtension(job)) {
    // The caption is the program's own fixed text for this one message, kept
    // as users (and their scripts) have always seen it.
    Error("Incorrect file type", "Error !?!");
    return 1;
  }
  CFdatViewerDoc document;
  if (option != "--pdf") {
    // The exports never use the pages: the job is read, nothing is drawn.
    if (!document.OpenForExport(job)) {
      Error(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT) + "\n" + job);
      return 1;
    }
    if (option == "-d") {
      const std::string output = document.GetShapeFileName();
      // Both tests are needed: a GPS layer left by an earlier run would satisfy IsFile by itself,
      // and a status of 0 does not show that the layer is there and has content.
      return ShowExportStatus(document.ExportShapeFiles(output)) == 0 && IsFile(GpsLayerOf(output)) ? 0 : 1;
    }
    // An earlier XML file of the job stays as it is until the new one is
    // written whole.
    return ShowExportStatus(document.ExportXML(document.GetXMLFileName()));
  }
  // Opening counts the pages once (and draws the coverage maps); a surface
  // that keeps nothing will do for that.
  KFX_RecordingSurface counting(0);
  if (!document.OnOpenDocument(job, &counting)) {
    Error(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT) + "\n" + job);
    return 1;
  }
  // --pdf OUT JOB
  if (!hooks.writePdf) {
    // The hook is tested after the job has been opened, so a job that cannot be read gives the
    // open message even where no PDF can be written.
    Error("PDF output is not available in this build.");
    return 1;
  }
  return hooks.writePdf(document, pdfOutput) ? 0 : 1;
}

int GisExport(const ProgramRequest& request) {
  if (!EndsWithJobLogExtension(request.job)) {
    Error("Incorrect file type", "Error !?!");
    return 1;
  }
  CFdatViewerDoc document;
  if (!document.OpenForExport(request.job)) {
    Error(KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT) + "\n" + request.job);
    return 1;
  }
  return ShowExportStatus(document.ExportGis(request.gis, request.output));
}

}  // namespace

std::optional<TALVO::REPORT::GisFormat> GisFormatOption(const std::string& option) {
  using TALVO::REPORT::GisFormat;
  if (option == "--gpkg") return GisFormat::kGeoPackage;
  if (option == "--geojson") return GisFormat::kGeoJson;
  if (option == "--kmz") return GisFormat::kKmz;
  return std::nullopt;
}

// Splits the path at its slashes and rebuilds it from the parts that count. "/a/./b/../c" collects
// a and b, drops b at "..", adds c and gives "/a/c".
std::string AbsolutePath(const std::string& path) {
  std::string full = path;
  if (path.empty() || path[0] != '/') {
    // With a null buffer getcwd allocates the result itself, at whatever length it needs, so it
    // has to be released with free.
    char* folder = ::getcwd(nullptr, 0);
    if (!folder) return "";
    full = std::string(folder) + "/" + path;
    std::free(folder);
  }
  std::vector<std::string> parts;
  // The bound includes full.size(), where substr still gives an empty part. The last part ends at
  // full.size(), so `at` then becomes one more than that and the loop stops.
  for (size_t at = 0; at <= full.size();) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(at, end - at);
    if (part == "..") {
      // A ".." with nothing before it stays at the root: "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string absolute;
  for (const std::string& part : parts) absolute += "/" + part;
  return absolute.empty() ? std::string("/") : absolute;
}

// Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole name is returned. A path
// that ends in a slash gives "".
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string UsageText() {
  return KFX_LoadString(IDS_COMMAND_USAGE) + "\n" + KFX_LoadString(IDS_GIS_USAGE);
}

// Changes the one master report that the whole program shares, so it has to run before a document
// is opened for the run. A layout that fails to load is only logged, and the run goes on.
void PrepareMasterReport(KFX_UserProfile& profile) {
  const ProfileSettings settings = LoadProfileSettings(profile);
  TALVO::REPORT::TEMPLATE& master = TheMasterReport();
  master.SetUnits(settings.units);
  if (!LoadLayout(master, settings.layout.c_str()))
    theProgramServices.DebugPrintf("The layout %s could not be loaded.", settings.layout.c_str());
}

void SaveMainFrameSettings(KFX_UserProfile& profile) {
  using namespace kfx_identity;
  // The run used the layout the profile names (or the program's), and
  // changed neither it nor the edit mode.
  SaveProfileSettings(profile, profile.GetString(kLayoutSection, kDefaultEntry, ""), TheMasterReport().GetUnits(),
                      theProgramServices.GetConfigFile().GetBool("Edit.Mode", false, false));
}

// These are the kinds for which RunCommandLine returns a status; a new kind handled there has to
// be added here too.
bool ProgramRequest::IsCommandLine() const {
  return kind == Kind::Usage || kind == Kind::ShapeExport || kind == Kind::XmlExport || kind == Kind::PdfExport ||
         kind == Kind::Jobs || kind == Kind::BadArguments || kind == Kind::GisExport;
}

// The many-job form runs here too: its PDFs come from the desktop program,
// one run of it a PDF (app/job_batch.h).
bool ProgramRequest::NeedsDesktop() const {
  // Written as a list of exceptions, so a new kind counts as needing the desktop until it is named
  // here. PdfExport is true in both tests: it runs without a window but needs the toolkit.
  return kind != Kind::Usage && kind != Kind::ShapeExport && kind != Kind::XmlExport && kind != Kind::Jobs &&
         kind != Kind::BadArguments && kind != Kind::GisExport;
}

namespace {

// The options of the many-job form: a name, whether a value follows, and
// what it sets. A value that does not fit gives the message to show.
struct JobsOption {
  const char* name;
  bool takesValue;
  // Returns "" when the value was accepted. For an option without a value, `value` arrives empty.
  std::string (*apply)(JobsRequest& jobs, const std::string& value);
};

const JobsOption kJobsOptions[] = {
    {"-x", false, [](JobsRequest& j, const std::string&) { j.xml = true; return std::string(); }},
    {"-d", false, [](JobsRequest& j, const std::string&) { j.shape = true; return std::string(); }},
    {"--summary", false, [](JobsRequest& j, const std::string&) { j.summary = true; return std::string(); }},
    {"--format", true,
     [](JobsRequest& j, const std::string& v) {
       if (v == "table") j.format = JobsRequest::Format::Table;
       else if (v == "json") j.format = JobsRequest::Format::Json;
       else if (v == "csv") j.format = JobsRequest::Format::Csv;
       else return KFX_FormatStringId(IDS_OPTION_VALUE_NOT_UNDERSTOOD, "--format", v.c_str());
       return std::string();
     }},
    {"--pdf-dir", true, [](JobsRequest& j, const std::string& v) { j.pdfFolder = v; return std::string(); }},
    {"--gis", true,
     [](JobsRequest& j, const std::string& v) {
       // For "gpkg,kmz" the first pass reads positions 0 to 3 and sets `at` to 5; the second finds
       // no comma, reads "kmz" and sets `at` to 9, past the size of 8. An empty item, as in
       // "gpkg," or "", matches no format and is refused.
       std::size_t at = 0;
       bool any = false;
       while (at <= v.size()) {
         std::size_t comma = v.find(',', at);
         if (comma == std::string::npos) comma = v.size();
         const std::string format = v.substr(at, comma - at);
         if (format == "gpkg") j.gpkg = true;
         else if (format == "geojson") j.geojson = true;
         else if (format == "kmz") j.kmz = true;
         else return KFX_FormatStringId(IDS_OPTION_VALUE_NOT_UNDERSTOOD, "--gis", v.c_str());
         any = true;
         at = comma + 1;
       }
       return any ? std::string() : KFX_FormatStringId(IDS_OPTION_VALUE_NOT_UNDERSTOOD, "--gis", v.c_str());
     }},
    {"--season-csv", true, [](JobsRequest& j, const std::string& v) { j.seasonCsv = v; return std::string(); }},
    {"-j", true,
     [](JobsRequest& j, const std::string& v) {
       // strtol stops at the first character it cannot use, so "4x" leaves `end` on the x and is
       // refused. A number too large for long comes back as LONG_MAX and fails the upper limit. 0
       // is refused as well: one job a core is had by leaving -j out.
       char* end = nullptr;
       const long n = std::strtol(v.c_str(), &end, 10);
       if (v.empty() || *end != '\0' || n < 1 || n > 4096)
         return KFX_FormatStringId(IDS_OPTION_VALUE_NOT_UNDERSTOOD, "-j", v.c_str());
       j.parallel = static_cast<int>(n);
       return std::string();
     }},
};

const JobsOption* FindJobsOption(const std::string& arg) {
  for (const JobsOption& option : kJobsOptions)
    if (arg == option.name) return &option;
  return nullptr;
}

// The many-job form: options from the table, anything else a job log or a
// folder ("--" ends the options). False when the arguments are not that
// form at all (no option of its own, or nothing to work on), which leaves
// them to the desktop window as before.
bool ParseJobsRequest(const std::vector<std::string>& args, ProgramRequest& request) {
  // The first pass only decides whether this is the many-job form. "-x a.fdat b.fdat" is, because
  // -x comes first with something after it; "a.fdat -x" is not.
  bool ownOption = false;
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (const JobsOption* option = FindJobsOption(arg)) {
      // -x and -d elsewhere are flags the window ignores, as they always
      // were; the form starts with one of them and names something after it.
      if (option->takesValue || arg == "--summary" || (&arg == &args[0] && args.size() > 1)) ownOption = true;
    }
  }
  // Nothing has been written to `request` yet, so the caller can go on with it.
  if (!ownOption) return false;
  JobsRequest jobs;
  // Keeps the first problem found; later ones do not replace it, though the scan goes on to the
  // end.
  std::string problem;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A second "--" is past the end of the options and is taken as an input.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    const JobsOption* option = optionsEnded ? nullptr : FindJobsOption(arg);
    if (option) {
      std::string value;
      if (option->takesValue) {
        if (i + 1 >= args.size()) {
          if (problem.empty()) problem = KFX_FormatStringId(IDS_OPTION_VALUE_NOT_UNDERSTOOD, arg.c_str(), "");
          continue;
        }
        // The next argument is the value whatever it looks like, so "--pdf-dir --summary" names a
        // folder called "--summary".
        value = args[++i];
      }
      const std::string wrong = option->apply(jobs, value);
      if (problem.empty()) problem = wrong;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (problem.empty()) problem = KFX_FormatStringId(IDS_OPTION_NOT_UNDERSTOOD, arg.c_str());
    } else {
      jobs.inputs.push_back(arg);
    }
  }
  if (problem.empty() && jobs.inputs.empty()) problem = KFX_LoadString(IDS_NO_JOB_LOG_GIVEN);
  // "-j 4 a.fdat" gets this far: it names a job log but asks for no output.
  if (problem.empty() && !jobs.HasWork()) problem = KFX_LoadString(IDS_NO_JOB_LOG_GIVEN);
  if (!problem.empty()) {
    request.kind = ProgramRequest::Kind::BadArguments;
    request.problem = problem;
  } else {
    request.kind = ProgramRequest::Kind::Jobs;
    request.jobs = std::move(jobs);
  }
  return true;
}

}  // namespace

// The order of the tests matters. "-d JOB" would also pass as a many-job form, so the two-argument
// form has to be tested first to stay a ShapeExport.
ProgramRequest ParseCommandLine(const std::vector<std::string>& args) {
  using Kind = ProgramRequest::Kind;
  ProgramRequest request;
  for (const std::string& arg : args) request.commandLine += (request.commandLine.empty() ? "" : " ") + arg;
  if (args.size() == 1 && (args[0] == "help" || args[0] == "Help" || args[0] == "?" || args[0] == "/?")) {
    request.kind = Kind::Usage;
  } else if (args.size() == 1 && args[0] == "--register-desktop") {
    request.kind = Kind::RegisterDesktop;
  } else if (args.size() == 2 && (args[0] == "-d" || args[0] == "-x")) {
    request.kind = args[0] == "-d" ? Kind::ShapeExport : Kind::XmlExport;
    request.job = args[1];
  } else if (args.size() == 3 && args[0] == "--pdf") {
    request.kind = Kind::PdfExport;
    request.output = args[1];
    request.job = args[2];
  } else if (const auto gis = GisFormatOption(args.empty() ? "" : args[0]); gis && args.size() == 3) {
    request.kind = Kind::GisExport;
    request.gis = *gis;
    request.output = args[1];
    request.job = args[2];
  } else if (ParseJobsRequest(args, request)) {
    // Kind::Jobs or Kind::BadArguments
  } else {
    request.kind = Kind::Shell;
    request.shell = ParseShellRequest(args);
  }
  return request;
}

// Flags may stand anywhere among the parameters, and "-p" means the same as "/p". With several
// flags the order of the tests below decides, and a path outranks /dde.
ShellRequest ParseShellRequest(const std::vector<std::string>& args) {
  ShellRequest request;
  bool printTo = false, print = false, shape = false, dde = false;
  std::vector<std::string> params;
  for (const std::string& arg : args) {
    // Paths start with "/" here, so a "/" flag is only one of the known ones.
    const bool known = arg == "/p" || arg == "/pt" || arg == "/es" || arg == "/dde";
    if (arg.size() > 1 && (arg[0] == '-' || known)) {
      const std::string flag = arg.substr(1);
      if (flag == "p") print = true;
      else if (flag == "pt") printTo = true;
      else if (flag == "es") shape = true;
      else if (flag == "dde") dde = true;
      // Anything else is not ours and is left alone.
      continue;
    }
    params.push_back(arg);
  }
  if (!params.empty()) request.path = params[0];
  // Four parameters are needed: path, printer, driver and port. With fewer, "/pt a.fdat P" falls
  // through to Print, and the printer name is dropped.
  if (printTo && params.size() >= 4) {
    request.kind = ShellRequest::Kind::PrintTo;
    request.printer = params[1];
    request.driver = params[2];
    request.port = params[3];
  } else if ((print || printTo) && !request.path.empty()) {
    request.kind = ShellRequest::Kind::Print;
  } else if (shape && !request.path.empty()) {
    request.kind = ShellRequest::Kind::Shape;
  } else if (!request.path.empty()) {
    request.kind = ShellRequest::Kind::Open;
  } else if (dde) {
    request.kind = ShellRequest::Kind::Dde;
  }
  return request;
}

std::optional<int> RunCommandLine(const ProgramRequest& request, const CommandLineHooks& hooks) {
  switch (request.kind) {
    case ProgramRequest::Kind::Usage:
      theProgramServices.ShowMessage(UsageText().c_str(), KFX_LoadString(IDS_HELP).c_str(),
                                     KFX_MessageIcon::Information);
      return 0;
    case ProgramRequest::Kind::ShapeExport: return Export("-d", request.job, "", hooks);
    case ProgramRequest::Kind::XmlExport: return Export("-x", request.job, "", hooks);
    case ProgramRequest::Kind::PdfExport: return Export("--pdf", request.job, request.output, hooks);
    case ProgramRequest::Kind::Jobs: return RunJobs(request.jobs);
    case ProgramRequest::Kind::BadArguments:
      Error(request.problem + "\n\n" + UsageText());
      return 1;
    case ProgramRequest::Kind::GisExport: return GisExport(request);
    // These two kinds belong to the desktop program, so they leave the switch and give no status.
    case ProgramRequest::Kind::RegisterDesktop:
    case ProgramRequest::Kind::Shell: break;
  }
  return std::nullopt;
}

std::optional<int> RunCommandLine(const std::vector<std::string>& args, const CommandLineHooks& hooks) {
  return RunCommandLine(ParseCommandLine(args), hooks);
}

void ReportDamagedSettings() {
  const std::string aside = KFX_ConfigFile::TakeDamagedCopyPath();
  if (aside.empty()) return;
  theProgramServices.ShowMessage(KFX_FormatStringId(IDS_SETTINGS_DAMAGED, aside.c_str()).c_str(),
                                 KFX_LoadString(IDS_APP_TITLE).c_str(), KFX_MessageIcon::Warning);
}

// The order is fixed by what each step uses: messages and the configuration go through the program
// services, so the damage report and both settings steps stand between Start and Stop.
// `application` is a local that outlives the Stop call.
int RunCommandLineProgram(const ProgramRequest& request, KFX_UserProfile& profile, const CommandLineHooks& hooks) {
  KFX_ConsoleApplication application(kfx_identity::kApplication, request.commandLine);
  theProgramServices.SetApplicationPointer(&application);
  theProgramServices.Start();
  ReportDamagedSettings();
  PrepareMasterReport(profile);
  // A request that is no command-line request gives no status and ends as 1. The settings are
  // saved below even when the export failed.
  const int status = RunCommandLine(request, hooks).value_or(1);
  SaveMainFrameSettings(profile);
  theProgramServices.Stop();
  return status;
}
