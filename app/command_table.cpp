#include "app/command_table.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

#include "app/command_icons.h"
#include "app/dialogs/coverage_color_dialog.h"
#include "app/dialogs/export_settings_dialog.h"
#include "app/dialogs/lang_select_dialog.h"
#include "app/command_ids.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/qt/windows1252.h"

namespace {

using T = const CommandTarget&;

// ---- enable and check rules ------------------------------------------------
bool HasView(T t) { return t.view != nullptr; }
bool HasReport(T t) { return t.view && t.view->Document()->Report() != nullptr; }
bool Never(T) { return false; }  // commands whose dialogs this build does not have yet
bool MultiColorAvailable(T t) { return t.view && t.view->Document()->IsMultiColorAvailable(); }
bool SingleColorChecked(T t) { return MultiColorAvailable(t) && !t.view->Document()->IsMultiColor(); }
bool MultiColorChecked(T t) { return MultiColorAvailable(t) && t.view->Document()->IsMultiColor(); }
bool GridShown(T t) { return t.view && t.view->Document()->ShowGrid(); }
bool ReportShown(T t) { return t.view && t.view->Document()->ShowReport(); }
bool HandOn(T t) { return t.view && t.view->Hand() != CFdatViewerView::kHandOff; }
bool ToolbarShown(T t) { return t.frame->ToolBar()->isVisibleTo(t.frame); }
bool StatusBarShown(T t) { return t.frame->statusBar()->isVisibleTo(t.frame); }
bool CanZoomIn(T t) { return t.view && t.view->Zoom() < CFdatViewerView::kMaxZoom; }
bool CanZoomOut(T t) { return t.view && t.view->Zoom() > CFdatViewerView::kMinZoom; }

// ---- handlers ----------------------------------------------------------------
void Nothing(T) {}
void New(T t) { t.frame->FileNew(); }
void Open(T t) { t.frame->FileOpen(); }
void Close(T t) { t.frame->FileClose(); }
void ExportShape(T t) { t.view->ExportShapeWithDialog(); }
void ExportXml(T t) { t.view->ExportXmlWithDialog(); }
void ExportPdf(T t) { t.view->ExportPdfWithDialog(); }
void ExportShapeDirect(T t) { t.view->ExportShapeDirect(); }
void ExportXmlDirect(T t) { t.view->ExportXmlDirect(); }
void Print(T t) { t.view->Print(); }
void PrintPreview(T t) { t.view->PrintPreview(); }
void PrintSetup(T t) { t.frame->PrintSetup(); }
void Exit(T t) { t.frame->close(); }
void Grid(T t) { t.view->ToggleGrid(); }
void Report(T t) { t.view->ToggleReport(); }
void Hand(T t) { t.view->ToggleHand(); }
void Single(T t) { t.view->SetMultiColor(false); }
void Multi(T t) { t.view->SetMultiColor(true); }
void ZoomIn(T t) { t.view->ZoomIn(); }
void ZoomOut(T t) { t.view->ZoomOut(); }
void ZoomActual(T t) { t.view->SetZoom(1.0); }
void FitWidth(T t) { t.view->FitWidth(); }
void FitPage(T t) { t.view->FitPage(); }
void Toolbar(T t) { t.frame->ToggleToolbar(); }
void StatusBar(T t) { t.frame->ToggleStatusBar(); }
void ManualConsole(T t) { t.view->ToggleManualConsoleDisplay(t.frame->Action(cmd::kManualConsoleDisplay)); }
void EditMode(T t) { t.frame->ToggleEditMode(); }
void NewWindow(T t) { t.frame->NewWindow(); }
void Cascade(T t) { t.frame->MdiArea()->cascadeSubWindows(); }
void Tile(T t) { t.frame->MdiArea()->tileSubWindows(); }
void Arrange(T t) { t.frame->ArrangeIcons(); }
void About(T t) { t.frame->About(); }
void Units(T t) { t.frame->ChooseUnits(); }
void Layout(T t) { t.frame->ChooseLayout(); }
void Language(T t) { ChooseLanguage(t.frame); }
void CoverageColors(T t) {
  CFdatViewerDoc* document = t.view ? t.view->Document() : nullptr;
  if (EditCoverageColors(t.frame, document) && document) CFdatViewerView::UpdateAllViews(document);
}
void ExportSettings(T t) { EditExportSettings(t.frame, t.view ? t.view->Document() : nullptr); }
void ContextHelp(T) { QWhatsThis::enterWhatsThisMode(); }

// clang-format off
const std::vector<CommandSpec> kCommands = {
  // id, text, string, suffix, shortcut, icon, status tip, run, enabled, checked, checkable
  {cmd::kFileNew, "&New", 0, "", "Ctrl+N", "document-new", "Create a new report to preview the layout", New, nullptr, nullptr, false},
  {cmd::kFileOpen, "&Open...", IDS_MENU_OPEN, "", "Ctrl+O", "document-open", "Open a job log", Open, nullptr, nullptr, false},
  {cmd::kFileClose, "&Close", IDS_MENU_CLOSE, "", "", "window-close", "Close the active report", Close, HasView, nullptr, false},
  {cmd::kExportShape, "&Shape File...", IDS_SHAPE_FILE, "", "", nullptr, "Export the job log as shapefiles", ExportShape, HasReport, nullptr, false},
  {cmd::kExportXml, "&XML File...", IDS_XML_FILE, "", "", nullptr, "Export the job log as an XML file", ExportXml, HasReport, nullptr, false},
  {cmd::kExportPdf, "&PDF File...", 0, "", "", nullptr, "Save the report as a PDF file", ExportPdf, HasReport, nullptr, false},
  {cmd::kExportShapeDirect, "", 0, "", "", nullptr, "", ExportShapeDirect, HasReport, nullptr, false},
  {cmd::kExportXmlDirect, "", 0, "", "", nullptr, "", ExportXmlDirect, HasReport, nullptr, false},
  {cmd::kFilePrint, "&Print...", IDS_MENU_PRINT, "", "Ctrl+P", "document-print", "Print the report", Print, HasView, nullptr, false},
  {cmd::kFilePrintPreview, "Print Pre&view", IDS_MENU_PRINT_PREVIEW, "", "", "document-print-preview", "Show the report as it will print", PrintPreview, HasView, nullptr, false},
  {cmd::kFilePrintSetup, "P&rint Setup...", IDS_MENU_PRINT_SETUP, "", "", nullptr, "Choose the printer, paper and orientation", PrintSetup, nullptr, nullptr, false},
  {cmd::kAppExit, "E&xit", IDS_MENU_EXIT, "", "", "application-exit", "Quit the viewer", Exit, nullptr, nullptr, false},
  {cmd::kShowGrid, "Show &Grid", 0, "", "", nullptr, "Show the layout grid over the sheets", Grid, HasView, GridShown, true},
  {cmd::kHand, "&Hand", IDS_MENU_HAND, "", "", "transform-move", "Pan the report with the mouse", Hand, HasView, HandOn, true},
  {cmd::kShowReport, "Show &Report", 0, "", "", nullptr, "Show the report on the sheets", Report, HasView, ReportShown, true},
  {cmd::kSingleColor, "&Single Color", IDS_MENU_SINGLE_COLOR, "", "", nullptr, "Show the coverage in one colour", Single, MultiColorAvailable, SingleColorChecked, true},
  {cmd::kMultiColor, "&Multicolor", IDS_MENU_MULTICOLOR, "", "", nullptr, "Show the coverage by rate: low, on target, high", Multi, MultiColorAvailable, MultiColorChecked, true},
  {cmd::kCoverageColors, "&Coverage Map Colors", IDS_MENU_COVERAGE_COLORS, "", "", nullptr, "Choose the coverage map colours", CoverageColors, nullptr, nullptr, false},
  {cmd::kZoomIn, "Zoom &In", 0, "", "Ctrl++", "zoom-in", "Show the sheets larger", ZoomIn, CanZoomIn, nullptr, false},
  {cmd::kZoomOut, "Zoom &Out", 0, "", "Ctrl+-", "zoom-out", "Show the sheets smaller", ZoomOut, CanZoomOut, nullptr, false},
  {cmd::kZoomActual, "&Actual Size", 0, "", "Ctrl+0", "zoom-original", "Show the sheets at their true size", ZoomActual, HasView, nullptr, false},
  {cmd::kZoomFitWidth, "Fit &Width", 0, "", "", "zoom-fit-width", "Fit the sheet's width to the window", FitWidth, HasView, nullptr, false},
  {cmd::kZoomFitPage, "Fit &Page", 0, "", "", "zoom-fit-best", "Fit a whole sheet into the window", FitPage, HasView, nullptr, false},
  {cmd::kViewToolbar, "&Toolbar", IDS_MENU_TOOLBAR, "", "", nullptr, "Show or hide the toolbar", Toolbar, nullptr, ToolbarShown, true},
  {cmd::kViewStatusBar, "&Status Bar", 0, "", "", nullptr, "Show or hide the status bar", StatusBar, nullptr, StatusBarShown, true},
  {cmd::kUnits, "&Units...", IDS_MENU_UNITS, "", "", nullptr, "Choose the units of new reports", Units, nullptr, nullptr, false},
  {cmd::kLayout, "&Layout...", IDS_MENU_LAYOUT, "", "", nullptr, "Choose the layout of new reports", Layout, nullptr, nullptr, false},
  {cmd::kLanguage, "&Language...", IDS_LANGUAGE, "...", "", nullptr, "Choose the language of the viewer", Language, nullptr, nullptr, false},
  {cmd::kManualConsoleDisplay, "&Manual Console Display...", IDS_MENU_MANUAL_CONSOLE_DISPLAY, "", "", nullptr, "Show coverage applied at a zero rate", ManualConsole, HasView, nullptr, true},
  {cmd::kExportSettings, "&Export Settings...", IDS_MENU_EXPORT_SETTINGS, "", "", nullptr, "Choose what the exports write", ExportSettings, nullptr, nullptr, false},
  {cmd::kEditMode, "", 0, "", "Ctrl+Alt+Shift+E", nullptr, "", EditMode, nullptr, nullptr, false},
  {cmd::kEditFdat, "Edit Fdat...", IDS_MENU_EDIT_FDAT, "", "", nullptr, "Correct the job data of the job log", Nothing, Never, nullptr, false},
  {cmd::kResetHistory, "Reset History", 0, "", "", nullptr, "Forget the earlier entries of the edit wizard", Nothing, Never, nullptr, false},
  {cmd::kWindowNew, "&New Window", IDS_MENU_NEW_WINDOW, "", "", "window-new", "Open another window on the active report", NewWindow, HasView, nullptr, false},
  {cmd::kWindowCascade, "&Cascade", IDS_MENU_CASCADE, "", "", nullptr, "Arrange the windows so that they overlap", Cascade, HasView, nullptr, false},
  {cmd::kWindowTile, "&Tile", IDS_MENU_TILE, "", "", nullptr, "Arrange the windows side by side", Tile, HasView, nullptr, false},
  {cmd::kWindowArrange, "&Arrange Icons", IDS_MENU_ARRANGE_ICONS, "", "", nullptr, "Line up the minimized windows", Arrange, HasView, nullptr, false},
  {cmd::kHelpTopics, "&Help Topics", IDS_MENU_HELP_TOPICS, "", "F1", "help-contents", "List the help topics", Nothing, Never, nullptr, false},
  {cmd::kContextHelp, "&Context Help", IDS_MENU_CONTEXT_HELP, "", "Shift+F1", "help-contextual", "Show help for the next thing clicked", ContextHelp, nullptr, nullptr, false},
  {cmd::kAppAbout, "&About FdatViewer...", IDS_MENU_ABOUT, "", "", "help-about", "Show the program's version", About, nullptr, nullptr, false},
};

using K = MenuEntry::Kind;
MenuEntry C(int id) { return {K::Command, id, nullptr, 0, {}}; }
MenuEntry Sep() { return {K::Separator, 0, nullptr, 0, {}}; }
MenuEntry Recent() { return {K::RecentFiles, cmd::kFileRecentFile, "Recent File", IDS_MENU_RECENT_FILE, {}}; }
MenuEntry M(const char* text, uint32_t stringId, std::vector<MenuEntry> entries) {
  return {K::Menu, 0, text, stringId, std::move(entries)};
}
MenuEntry ExportMenu() {
  return M("&Export", IDS_MENU_EXPORT, {C(cmd::kExportShape), C(cmd::kExportXml), C(cmd::kExportPdf)});
}
MenuEntry HelpMenu() {
  return M("&Help", IDS_HELP, {C(cmd::kHelpTopics), C(cmd::kContextHelp), Sep(), C(cmd::kAppAbout)});
}
// clang-format on

}  // namespace

const std::vector<CommandSpec>& CommandTable() { return kCommands; }

const CommandSpec* FindCommand(int id) {
  for (const CommandSpec& spec : kCommands)
    if (spec.id == id) return &spec;
  return nullptr;
}

QString CommandLabel(const CommandSpec& spec, bool editMode) {
  if (editMode || spec.stringId == 0) return QString::fromLatin1(spec.text);
  const std::string text = KFX_LoadString(spec.stringId);
  if (text.empty()) return QString::fromLatin1(spec.text);
  return KFX_FromWindows1252(text) + QString::fromLatin1(spec.suffix);
}

QString MenuLabel(const MenuEntry& menu, bool editMode) {
  if (editMode || menu.stringId == 0) return QString::fromLatin1(menu.text);
  const std::string text = KFX_LoadString(menu.stringId);
  return text.empty() ? QString::fromLatin1(menu.text) : KFX_FromWindows1252(text);
}

bool RemovedOutsideEditMode(int id) { return id == cmd::kShowGrid || id == cmd::kShowReport; }

QAction* MakeCommandAction(const CommandSpec& spec, QObject* parent, bool editMode) {
  auto* action = new QAction(CommandLabel(spec, editMode), parent);
  action->setObjectName(QStringLiteral("cmd%1").arg(spec.id));
  action->setData(spec.id);
  if (*spec.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
  const QIcon icon = CommandIcon(spec.id, spec.icon);
  if (!icon.isNull()) action->setIcon(icon);
  action->setStatusTip(QString::fromLatin1(spec.statusTip));
  action->setCheckable(spec.checkable);
  return action;
}

const std::vector<MenuEntry>& MainMenuLayout() {
  static const std::vector<MenuEntry> layout = {
      M("&File", IDS_MENU_FILE,
        {C(cmd::kFileNew), C(cmd::kFileOpen), Sep(), C(cmd::kFilePrintSetup), Sep(), Recent(), Sep(), C(cmd::kAppExit)}),
      M("&View", IDS_MENU_VIEW, {C(cmd::kViewToolbar), C(cmd::kViewStatusBar)}),
      M("&Options", IDS_MENU_OPTIONS, {C(cmd::kUnits), C(cmd::kLayout), C(cmd::kLanguage)}),
      HelpMenu(),
  };
  return layout;
}

const std::vector<MenuEntry>& DocumentMenuLayout() {
  static const std::vector<MenuEntry> layout = {
      M("&File", IDS_MENU_FILE,
        {C(cmd::kFileNew), C(cmd::kFileOpen), C(cmd::kFileClose), ExportMenu(), Sep(), C(cmd::kFilePrint),
         C(cmd::kFilePrintPreview), C(cmd::kFilePrintSetup), Sep(), Recent(), Sep(), C(cmd::kAppExit)}),
      M("&View", IDS_MENU_VIEW,
        {M("&Coverage Map", IDS_MENU_COVERAGE_MAP,
           {C(cmd::kSingleColor), C(cmd::kMultiColor), Sep(), C(cmd::kCoverageColors)}),
         C(cmd::kHand), C(cmd::kShowGrid), C(cmd::kShowReport), Sep(), C(cmd::kZoomIn), C(cmd::kZoomOut),
         C(cmd::kZoomActual), C(cmd::kZoomFitWidth), C(cmd::kZoomFitPage), Sep(), C(cmd::kViewToolbar),
         C(cmd::kViewStatusBar)}),
      M("&Options", IDS_MENU_OPTIONS,
        {C(cmd::kUnits), C(cmd::kLayout), C(cmd::kLanguage), Sep(), C(cmd::kManualConsoleDisplay),
         C(cmd::kExportSettings)}),
      M("&Tools", IDS_MENU_TOOLS, {C(cmd::kEditFdat), C(cmd::kResetHistory)}),
      M("&Window", IDS_MENU_WINDOW,
        {C(cmd::kWindowNew), C(cmd::kWindowCascade), C(cmd::kWindowTile), C(cmd::kWindowArrange)}),
      HelpMenu(),
  };
  return layout;
}

const MenuEntry& ContextMenuLayout() {
  static const MenuEntry layout =
      M("", 0,
        {C(cmd::kHand), ExportMenu(), Sep(), C(cmd::kFilePrint), C(cmd::kFilePrintPreview), Sep(),
         C(cmd::kEditFdat), Sep(), C(cmd::kFileClose)});
  return layout;
}

const std::vector<int>& ToolbarLayout() {
  static const std::vector<int> layout = {
      cmd::kFileOpen, cmd::kFilePrint, cmd::kFilePrintPreview, 0, cmd::kSingleColor, cmd::kMultiColor, 0,
      cmd::kCoverageColors, 0, cmd::kHand, 0, cmd::kHelpTopics, cmd::kContextHelp, cmd::kAppAbout};
  return layout;
}
