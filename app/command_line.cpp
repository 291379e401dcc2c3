#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "app/dialogs/language_library.h"
#include "app/fdat_viewer_doc.h"
#include "app/master_report.h"
#include "core/config_file.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/application.h"
#include "platform/program_paths.h"
#include "platform/recording_surface.h"
#include "platform/user_profile.h"
#include "report/layout_loader.h"

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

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

int Export(const std::string& option, const std::string& job, const std::string& pdfOutput,
           const CommandLineHooks& hooks) {
  if (!EndsWithJobLogExtension(job)) {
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
    Error("PDF output is not available in this build.");
    return 1;
  }
  return hooks.writePdf(document, pdfOutput) ? 0 : 1;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  std::string full = path;
  if (path.empty() || path[0] != '/') {
    char* folder = ::getcwd(nullptr, 0);
    if (!folder) return "";
    full = std::string(folder) + "/" + path;
    std::free(folder);
  }
  std::vector<std::string> parts;
  for (size_t at = 0; at <= full.size();) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(at, end - at);
    if (part == "..") {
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

std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string UsageText() {
  return KFX_LoadString(IDS_COMMAND_USAGE);
}

std::string LanguageDefaultLayoutPath() {
  const std::string folder = KFX_ExecutableFolder();
  const std::string own = folder + LanguageLayoutName(ReadLanguageSetting(theProgramServices.GetConfigFile()));
  struct stat st;
  if (::stat(own.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return own;
  return folder + kEnglishLayoutName;
}

bool IsProgramLayout(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  const std::string name = FileNameOf(absolute);
  bool shipped = false;
  for (const std::string& language : {std::string(), std::string("Espa\xF1ol"), std::string("Portuguese")})
    shipped = shipped || name == LanguageLayoutName(language);
  if (!shipped) return false;
  // Beside this program or beside another copy of it (one run from media,
  // say, whose folder others may change).
  const std::string folder = absolute.substr(0, absolute.size() - name.size());
  struct stat st;
  return AbsolutePath(folder) == AbsolutePath(KFX_ExecutableFolder()) ||
         (::stat((folder + "FdatViewer").c_str(), &st) == 0 && S_ISREG(st.st_mode));
}

std::string ProfileLayoutValue(const std::string& layout) { return IsProgramLayout(layout) ? std::string() : layout; }

std::string DefaultLayoutPath(KFX_UserProfile& profile) {
  const std::string named = profile.GetString("Layout", "Default", "");
  if (named.empty() || IsProgramLayout(named)) return LanguageDefaultLayoutPath();
  return named;
}

void PrepareMasterReport(KFX_UserProfile& profile) {
  TALVO::REPORT::TEMPLATE& master = TheMasterReport();
  LoadReportSettings(theProgramServices.GetConfigFile());
  const std::string layout = DefaultLayoutPath(profile);
  master.SetUnits(profile.GetInt("Units", "Default", 0));
  if (!LoadLayout(master, layout.c_str()))
    theProgramServices.DebugPrintf("The layout %s could not be loaded.", layout.c_str());
}

void SaveMainFrameSettings(KFX_UserProfile& profile) {
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  config.SetBool("Edit.Mode", config.GetBool("Edit.Mode", false, false));
  profile.SetString("Layout", "Default", ProfileLayoutValue(profile.GetString("Layout", "Default", "")));
  profile.SetInt("Units", "Default", TheMasterReport().GetUnits());
  SaveReportSettings(config);
}

bool IsCommandLineRequest(const std::vector<std::string>& args) {
  if (args.size() == 1) return args[0] == "help" || args[0] == "Help" || args[0] == "?" || args[0] == "/?";
  if (args.size() == 2) return args[0] == "-d" || args[0] == "-x";
  return args.size() == 3 && args[0] == "--pdf";
}

std::optional<int> RunCommandLine(const std::vector<std::string>& args, const CommandLineHooks& hooks) {
  if (args.size() == 1 && (args[0] == "help" || args[0] == "Help" || args[0] == "?" || args[0] == "/?")) {
    theProgramServices.ShowMessage(UsageText().c_str(), KFX_LoadString(IDS_HELP).c_str(), KFX_MessageIcon::Information);
    return 0;
  }
  if (args.size() == 2 && (args[0] == "-d" || args[0] == "-x")) return Export(args[0], args[1], "", hooks);
  if (args.size() == 3 && args[0] == "--pdf") return Export(args[0], args[2], args[1], hooks);
  return std::nullopt;
}

void ReportDamagedSettings() {
  const std::string aside = KFX_ConfigFile::TakeDamagedCopyPath();
  if (aside.empty()) return;
  theProgramServices.ShowMessage(KFX_FormatStringId(IDS_SETTINGS_DAMAGED, aside.c_str()).c_str(),
                                 KFX_LoadString(IDS_APP_TITLE).c_str(), KFX_MessageIcon::Warning);
}

int RunCommandLineProgram(const std::vector<std::string>& args, KFX_UserProfile& profile,
                          const CommandLineHooks& hooks) {
  std::string commandLine;
  for (const std::string& a : args) commandLine += (commandLine.empty() ? "" : " ") + a;
  KFX_ConsoleApplication application("FdatViewer", commandLine);
  theProgramServices.SetApplicationPointer(&application);
  theProgramServices.Start();
  ReportDamagedSettings();
  PrepareMasterReport(profile);
  const int status = RunCommandLine(args, hooks).value_or(1);
  SaveMainFrameSettings(profile);
  if (hooks.saved) hooks.saved();
  theProgramServices.Stop();
  return status;
}
