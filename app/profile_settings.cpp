/*
 * Decides which layout a run opens with and which one the profile keeps for the next run. A layout
 * that IsProgramLayout recognises does not count as the user's choice: reading swaps it for the
 * current language's layout, and saving turns it into an empty entry. Loading and saving also pass
 * the report settings through the master report.
 */
#include "app/profile_settings.h"

#include "app/command_line.h"
#include "app/language_library.h"
#include "app/master_report.h"
#include "core/config_file.h"
#include "core/program_services.h"
#include "platform/files.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"
#include "platform/user_profile.h"

using namespace kfx_identity;

std::string LanguageDefaultLayoutPath() {
  const std::string folder = KFX_ExecutableFolder();
  const std::string own = folder + LanguageLayoutName(ReadLanguageSetting(theProgramServices.GetConfigFile()));
  if (KFX_IsRegularFile(own)) return own;
  return folder + kEnglishLayoutName;
}

// The file name must match first, then the folder. A file that merely shares a shipped name stays
// the user's own, unless its folder is the program's or holds a regular file named kApplication.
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
  return AbsolutePath(folder) == AbsolutePath(KFX_ExecutableFolder()) ||
         KFX_IsRegularFile(folder + kApplication);
}

std::string ProfileLayoutValue(const std::string& layout) { return IsProgramLayout(layout) ? std::string() : layout; }

std::string DefaultLayoutPath(KFX_UserProfile& profile) {
  const std::string named = profile.GetString(kLayoutSection, kDefaultEntry, "");
  if (named.empty() || IsProgramLayout(named)) return LanguageDefaultLayoutPath();
  return named;
}

ProfileSettings LoadProfileSettings(KFX_UserProfile& profile) {
  LoadReportSettings(theProgramServices.GetConfigFile());
  ProfileSettings settings;
  settings.layout = DefaultLayoutPath(profile);
  settings.units = profile.GetInt(kUnitsSection, kDefaultEntry, 0);
  return settings;
}

void SaveProfileSettings(KFX_UserProfile& profile, const std::string& layoutInUse, int units, bool editMode) {
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  config.SetBool("Edit.Mode", editMode);
  // Read before the entry is overwritten below, because the old value may have to survive.
  const std::string named = profile.GetString(kLayoutSection, kDefaultEntry, "");
  const std::string kept = ProfileLayoutValue(layoutInUse);
  // The old entry wins only if the run used a program layout while the entry names a user's layout
  // whose file is missing. With "/mnt/x" named but absent, "/mnt/x" stays; if that file exists,
  // the entry becomes empty.
  profile.SetString(kLayoutSection, kDefaultEntry,
                    kept.empty() && !named.empty() && !IsProgramLayout(named) && !KFX_IsRegularFile(named) ? named
                                                                                                           : kept);
  profile.SetInt(kUnitsSection, kDefaultEntry, units);
  SaveReportSettings(config);
}
