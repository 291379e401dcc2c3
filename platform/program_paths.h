#pragma once
// Where the running program lives, and the per-user folders that stand in for
// a writable install folder.

#include <string>

// Full path of the running executable ("" when it cannot be found).
std::string KFX_ExecutablePath();

// The program the user runs, whose name the files beside it carry (its
// settings, its log): the running executable, except for the desktop
// program, which runs on behalf of the program beside it of its own name
// without "-desktop" (FdatViewer-desktop for FdatViewer).
std::string KFX_ProgramPath();
// The same for a given executable path.
std::string KFX_ProgramPathFor(const std::string& executable);

// The desktop program beside a program (FdatViewer-desktop for FdatViewer).
std::string KFX_DesktopProgramPathFor(const std::string& program);

// Folder of the running executable, ending in '/' ("" when unknown).
std::string KFX_ExecutableFolder();

// $XDG_CONFIG_HOME, or $HOME/.config when it is not set ("" when neither is).
std::string KFX_UserConfigFolder();

// $XDG_DATA_HOME, or $HOME/.local/share when it is not set.
std::string KFX_UserDataFolder();

// `path` with the extension of its file name replaced by `ext` (which starts
// with a dot); appended when the file name has none. Dots in folder names and a
// leading dot of the file name do not count as extensions.
std::string KFX_ReplaceExtension(const std::string& path, const char* ext);

// True when the folder exists, the process may create files in it, and no
// other user may: it belongs to this user and neither its group nor others
// may write it.
bool KFX_FolderIsWritable(const std::string& folder);

// Creates the folder and its missing parents; true when it exists afterwards.
bool KFX_MakeFolders(const std::string& folder);
