#pragma once
// The identifiers of the viewer's commands. They are the numbers the menus,
// the toolbar, the accelerators and the language libraries share.

namespace cmd {

// File
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpen = 57601;
inline constexpr int kFileClose = 57602;
inline constexpr int kFilePrintSetup = 57606;
inline constexpr int kFilePrint = 57607;
inline constexpr int kFilePrintDirect = 57608;
inline constexpr int kFilePrintPreview = 57609;
inline constexpr int kFileRecentFile = 57616;  // the first recent file; the others follow
inline constexpr int kAppExit = 57665;
inline constexpr int kExportShape = 32800;
inline constexpr int kExportXml = 32801;
inline constexpr int kExportPdf = 32830;
inline constexpr int kExportGeoPackage = 32831;
inline constexpr int kExportGeoJson = 32832;
inline constexpr int kExportKmz = 32833;

// View
inline constexpr int kShowGrid = 32771;
inline constexpr int kHand = 32780;
inline constexpr int kShowReport = 32791;
inline constexpr int kSingleColor = 32806;
inline constexpr int kMultiColor = 32807;
inline constexpr int kCoverageColors = 32812;
inline constexpr int kZoomIn = 32840;
inline constexpr int kZoomOut = 32841;
inline constexpr int kZoomActual = 32842;
inline constexpr int kZoomFitWidth = 32843;
inline constexpr int kZoomFitPage = 32844;
inline constexpr int kJobSummary = 32890;
inline constexpr int kShowHoles = 32891;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;

// Options
inline constexpr int kLanguage = 32772;
inline constexpr int kManualConsoleDisplay = 32774;
inline constexpr int kLayout = 32789;
inline constexpr int kUnits = 32813;
inline constexpr int kExportSettings = 32814;
inline constexpr int kEditMode = 32805;  // accelerator only

// Tools
inline constexpr int kEditFdat = 32775;
inline constexpr int kResetHistory = 32777;

// Window
inline constexpr int kWindowNew = 57648;
inline constexpr int kWindowArrange = 57649;
inline constexpr int kWindowCascade = 57650;
inline constexpr int kWindowTile = 57651;
inline constexpr int kWindowNext = 32850;
inline constexpr int kWindowClose = 32851;
// The list of open windows that ends the Window menu: the first window; the
// others follow.
inline constexpr int kWindowFirst = 65280;

// Help
inline constexpr int kAppAbout = 57664;
inline constexpr int kHelpTopics = 57667;
inline constexpr int kContextHelp = 57669;

}  // namespace cmd
