#pragma once
// The settings the main window and the command line share, read and written
// the same way by both: the report settings of the settings file, the edit
// mode, and the default layout and the units of the user's profile.

#include <string>

class KFX_UserProfile;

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

struct ProfileSettings {
  std::string layout;  // DefaultLayoutPath
  int units = 0;
};

// Loads the report settings from the settings file into the master report
// and gives the layout and the units the profile names.
ProfileSettings LoadProfileSettings(KFX_UserProfile& profile);

// Writes what a run leaves for the next one: the edit mode and the report
// settings to the settings file, and to the profile the units and the
// layout in use as ProfileLayoutValue keeps it. A layout of the user's own
// that the profile names and that could not be found this time (on a share
// not mounted, say) stays the user's choice.
void SaveProfileSettings(KFX_UserProfile& profile, const std::string& layoutInUse, int units, bool editMode);
