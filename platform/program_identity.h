#pragma once
// The names under which FdatViewer keeps its things for the user: the
// organisation and the application the settings store files the profile
// under, the profile's sections and entries, and the per-user folders.
// Every reader and writer of the profile (the toolkit's store, the reader
// without the toolkit, the main window, the command line) takes them from
// here, so that they cannot drift apart.

namespace kfx_identity {

inline constexpr char kOrganisation[] = "Talvo";
inline constexpr char kApplication[] = "FdatViewer";

// The profile file, under the user's config folder, as the settings store
// names it on this platform: ORGANISATION/APPLICATION.conf.
inline constexpr char kProfileFile[] = "Talvo/FdatViewer.conf";
// The folder under the user's config folder for the settings file when the
// program's own folder may not be written.
inline constexpr char kConfigFolder[] = "Talvo";
// The job data history, under the user's data folder.
inline constexpr char kHistoryFile[] = "Talvo/Fdat Viewer/fdatviewer.xml";

// Sections and entries of the profile.
inline constexpr char kLayoutSection[] = "Layout";   // the user's default layout
inline constexpr char kUnitsSection[] = "Units";     // the units of the reports
inline constexpr char kDefaultEntry[] = "Default";   // the entry of both
inline constexpr char kPlaceSection[] = "MainFrame";  // the main window's place
inline constexpr char kGeometryEntry[] = "Geometry";
inline constexpr char kStateEntry[] = "State";
inline constexpr char kRecentSection[] = "Recent File List";
inline constexpr char kRecentEntryPrefix[] = "File";  // File1, File2, ...

}  // namespace kfx_identity
