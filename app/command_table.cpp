/*
 * Describes the viewer's commands in one table and the menus and toolbar as lists of command ids
 * that refer to it. A record joins texts, shortcut and icon to plain functions that take a
 * CommandTarget: one runs the command, and optional ones tell whether it is enabled or checked.
 * MakeCommandAction turns a record into a QAction, with its label chosen by CommandLabel according
 * to the edit mode. The layouts hold ids rather than texts, so a label is looked up in the current
 * language when it is asked for. Many handlers use the view without a test and rely on their
 * record's enable rule.
 */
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
// A view can exist without a report, so the exports, the job summary and the holes use this
// stricter rule. The view is tested first because the rest of the expression goes through it.
bool HasReport(T t) { return t.view && t.view->Document()->Report() != nullptr; }
// Paired with the handler Nothing in the Help Topics record, which keeps its place in the menu and
// the toolbar.
bool Never(T) { return false; }  // commands whose dialogs this build does not have yet
bool MultiColorAvailable(T t) { return t.view && t.view->Document()->IsMultiColorAvailable(); }
// Both colour checks ask for availability first. When the choice exists exactly one of the two is
// checked; when it does not, neither is.
bool SingleColorChecked(T t) { return MultiColorAvailable(t) && !t.view->Document()->IsMultiColor(); }
bool MultiColorChecked(T t) { return MultiColorAvailable(t) && t.view->Document()->IsMultiColor(); }
bool GridShown(T t) { return t.view && t.view->Document()->ShowGrid(); }
bool ReportShown(T t) { return t.view && t.view->Document()->ShowReport(); }
// Any state other than kHandOff counts as on, so the item stays checked in whatever state the hand
// has while it is in use.
bool HandOn(T t) { return t.view && t.view->Hand() != CFdatViewerView::kHandOff; }
// isVisibleTo asks whether the bar would show if the frame did. isVisible would give false while
// the frame itself is hidden, and the check mark would be wrong then.
bool ToolbarShown(T t) { return t.frame->ToolBar()->isVisibleTo(t.frame); }
bool StatusBarShown(T t) { return t.frame->statusBar()->isVisibleTo(t.frame); }
bool HolesShown(T t) { return t.view && t.view->Document()->IsHolesShown(); }
// The comparison is strict, so the command is disabled once the zoom has reached its limit.
// CanZoomOut does the same at the lower end.
bool CanZoomIn(T t) { return t.view && t.view->Zoom() < CFdatViewerView::kMaxZoom; }
bool CanZoomOut(T t) { return t.view && t.view->Zoom() > CFdatViewerView::kMinZoom; }

// ---- handlers ----------------------------------------------------------------
void Nothing(T) {}
// The handlers that go through the frame work without a document, since the frame is there in
// either case; New, Open and Exit have no enable rule for that reason.
void New(T t) { t.frame->FileNew(); }
void Open(T t) { t.frame->FileOpen(); }
void Close(T t) { t.frame->FileClose(); }
// This handler and the others that go straight through t.view need a view. Their records carry
// HasView, HasReport or another rule that implies one, so run a handler only while its rule holds,
// and give a new one such a rule.
void ExportShape(T t) { t.view->ExportShapeWithDialog(); }
void ExportXml(T t) { t.view->ExportXmlWithDialog(); }
void ExportPdf(T t) { t.view->ExportPdfWithDialog(); }
void ExportGeoPackage(T t) { t.view->ExportGisWithDialog(TALVO::REPORT::GisFormat::kGeoPackage); }
void ExportGeoJson(T t) { t.view->ExportGisWithDialog(TALVO::REPORT::GisFormat::kGeoJson); }
void ExportKmz(T t) { t.view->ExportGisWithDialog(TALVO::REPORT::GisFormat::kKmz); }
void Print(T t) { t.view->Print(); }
void PrintPreview(T t) { t.view->PrintPreview(); }
void PrintSetup(T t) { t.frame->PrintSetup(); }
// Closing the frame goes through its close event, which can still refuse, so the program need not
// end here.
void Exit(T t) { t.frame->close(); }
void Grid(T t) { t.view->ToggleGrid(); }
void Report(T t) { t.view->ToggleReport(); }
void Hand(T t) { t.view->ToggleHand(); }
// Single and Multi set a value instead of toggling it, so choosing the item that is already
// checked asks for the same mode again and does not switch to the other.
void Single(T t) { t.view->SetMultiColor(false); }
void Multi(T t) { t.view->SetMultiColor(true); }
void JobSummary(T t) { t.view->ShowJobSummary(); }
void Holes(T t) { t.view->ToggleHoles(); }
void ZoomIn(T t) { t.view->ZoomIn(); }
void ZoomOut(T t) { t.view->ZoomOut(); }
void ZoomActual(T t) { t.view->SetZoom(1.0); }
void FitWidth(T t) { t.view->FitWidth(); }
void FitPage(T t) { t.view->FitPage(); }
void Toolbar(T t) { t.frame->ToggleToolbar(); }
void StatusBar(T t) { t.frame->ToggleStatusBar(); }
// The record is checkable but has no checked rule, so the view is handed the action itself along
// with the request.
void ManualConsole(T t) { t.view->ToggleManualConsoleDisplay(t.frame->Action(cmd::kManualConsoleDisplay)); }
void EditMode(T t) { t.frame->ToggleEditMode(); }
void NewWindow(T t) { t.frame->NewWindow(); }
void NextWindow(T t) { t.frame->NextWindow(); }
void CloseWindow(T t) { t.frame->CloseWindow(); }
void Cascade(T t) { t.frame->CascadeWindows(); }
void Tile(T t) { t.frame->TileWindows(); }
void Arrange(T t) { t.frame->ArrangeIcons(); }
void About(T t) { t.frame->About(); }
void Units(T t) { t.frame->ChooseUnits(); }
void Layout(T t) { t.frame->ChooseLayout(); }
void Language(T t) { ChooseLanguage(t.frame); }
void CoverageColors(T t) {
  // The colours can be edited with no document open, so the record has no enable rule and the
  // dialog is given a null document in that case.
  CFdatViewerDoc* document = t.view ? t.view->Document() : nullptr;
  // The dialog call has to stand first in the condition: with the operands swapped it would not
  // open at all without a document. The views are updated only when the dialog reports true and
  // there is a document to redraw.
  if (EditCoverageColors(t.frame, document) && document) CFdatViewerView::UpdateAllViews(document);
}
// As with the coverage colours, a null document stands for no open view.
void ExportSettings(T t) { EditExportSettings(t.frame, t.view ? t.view->Document() : nullptr); }
void ContextHelp(T) { QWhatsThis::enterWhatsThisMode(); }
void EditFdat(T t) {
  // Tests the view itself, so it does nothing without one even if it is run outside its enable
  // rule. ResetHistory does the same.
  if (t.view) t.view->EditFdat();
}
bool CanEditFdat(T t) { return t.view && t.view->CanEditFdat(); }
void ResetHistory(T t) {
  if (t.view) t.view->ResetHistory();
}

// clang-format off
const std::vector<CommandRecord> kCommands = {
  // id, menu text, plain string, suffix, shortcut, icon, status tip, run, enabled, checked, checkable
  {cmd::kFileNew, IDS_ITEM_NEW, 0, "", "Ctrl+N", "document-new", IDS_TIP_NEW, New, nullptr, nullptr, false},
  {cmd::kFileOpen, IDS_ITEM_OPEN, IDS_MENU_OPEN, "", "Ctrl+O", "document-open", IDS_TIP_OPEN, Open, nullptr, nullptr, false},
  {cmd::kFileClose, IDS_ITEM_CLOSE, IDS_MENU_CLOSE, "", "", "window-close", IDS_TIP_CLOSE, Close, HasView, nullptr, false},
  {cmd::kExportShape, IDS_ITEM_SHAPE_FILE, IDS_SHAPE_FILE, "", "", nullptr, IDS_TIP_SHAPE_FILE, ExportShape, HasReport, nullptr, false},
  {cmd::kExportXml, IDS_ITEM_XML_FILE, IDS_XML_FILE, "", "", nullptr, IDS_TIP_XML_FILE, ExportXml, HasReport, nullptr, false},
  {cmd::kExportPdf, IDS_ITEM_PDF_FILE, 0, "", "", nullptr, IDS_TIP_PDF_FILE, ExportPdf, HasReport, nullptr, false},
  {cmd::kExportGeoPackage, IDS_EXPORT_GEOPACKAGE, 0, "", "", nullptr, IDS_TIP_EXPORT_GEOPACKAGE, ExportGeoPackage, HasReport, nullptr, false},
  {cmd::kExportGeoJson, IDS_EXPORT_GEOJSON, 0, "", "", nullptr, IDS_TIP_EXPORT_GEOJSON, ExportGeoJson, HasReport, nullptr, false},
  {cmd::kExportKmz, IDS_EXPORT_KMZ, 0, "", "", nullptr, IDS_TIP_EXPORT_KMZ, ExportKmz, HasReport, nullptr, false},
  {cmd::kFilePrint, IDS_ITEM_PRINT, IDS_MENU_PRINT, "", "Ctrl+P", "document-print", IDS_TIP_PRINT, Print, HasView, nullptr, false},
  {cmd::kFilePrintPreview, IDS_ITEM_PRINT_PREVIEW, IDS_MENU_PRINT_PREVIEW, "", "", "document-print-preview", IDS_TIP_PRINT_PREVIEW, PrintPreview, HasView, nullptr, false},
  {cmd::kFilePrintSetup, IDS_ITEM_PRINT_SETUP, IDS_MENU_PRINT_SETUP, "", "", nullptr, IDS_TIP_PRINT_SETUP, PrintSetup, nullptr, nullptr, false},
  {cmd::kAppExit, IDS_ITEM_EXIT, IDS_MENU_EXIT, "", "", "application-exit", IDS_TIP_EXIT, Exit, nullptr, nullptr, false},
  {cmd::kShowGrid, IDS_ITEM_SHOW_GRID, 0, "", "", nullptr, IDS_TIP_SHOW_GRID, Grid, HasView, GridShown, true},
  {cmd::kHand, IDS_ITEM_HAND, IDS_MENU_HAND, "", "", "transform-move", IDS_TIP_HAND, Hand, HasView, HandOn, true},
  {cmd::kShowReport, IDS_ITEM_SHOW_REPORT, 0, "", "", nullptr, IDS_TIP_SHOW_REPORT, Report, HasView, ReportShown, true},
  {cmd::kSingleColor, IDS_ITEM_SINGLE_COLOR, IDS_MENU_SINGLE_COLOR, "", "", nullptr, IDS_TIP_SINGLE_COLOR, Single, MultiColorAvailable, SingleColorChecked, true},
  {cmd::kMultiColor, IDS_ITEM_MULTICOLOR, IDS_MENU_MULTICOLOR, "", "", nullptr, IDS_TIP_MULTICOLOR, Multi, MultiColorAvailable, MultiColorChecked, true},
  {cmd::kCoverageColors, IDS_ITEM_COVERAGE_COLORS, IDS_MENU_COVERAGE_COLORS, "", "", nullptr, IDS_TIP_COVERAGE_COLORS, CoverageColors, nullptr, nullptr, false},
  {cmd::kShowHoles, IDS_SHOW_HOLES, 0, "", "", nullptr, IDS_TIP_SHOW_HOLES, Holes, HasReport, HolesShown, true},
  {cmd::kJobSummary, IDS_JOB_SUMMARY, 0, "", "", nullptr, IDS_TIP_JOB_SUMMARY, JobSummary, HasReport, nullptr, false},
  {cmd::kZoomIn, IDS_ITEM_ZOOM_IN, 0, "", "Ctrl++", "zoom-in", IDS_TIP_ZOOM_IN, ZoomIn, CanZoomIn, nullptr, false},
  {cmd::kZoomOut, IDS_ITEM_ZOOM_OUT, 0, "", "Ctrl+-", "zoom-out", IDS_TIP_ZOOM_OUT, ZoomOut, CanZoomOut, nullptr, false},
  {cmd::kZoomActual, IDS_ITEM_ZOOM_ACTUAL, 0, "", "Ctrl+0", "zoom-original", IDS_TIP_ZOOM_ACTUAL, ZoomActual, HasView, nullptr, false},
  {cmd::kZoomFitWidth, IDS_ITEM_FIT_WIDTH, 0, "", "", "zoom-fit-width", IDS_TIP_FIT_WIDTH, FitWidth, HasView, nullptr, false},
  {cmd::kZoomFitPage, IDS_ITEM_FIT_PAGE, 0, "", "", "zoom-fit-best", IDS_TIP_FIT_PAGE, FitPage, HasView, nullptr, false},
  {cmd::kViewToolbar, IDS_ITEM_TOOLBAR, IDS_MENU_TOOLBAR, "", "", nullptr, IDS_TIP_TOOLBAR, Toolbar, nullptr, ToolbarShown, true},
  {cmd::kViewStatusBar, IDS_ITEM_STATUS_BAR, 0, "", "", nullptr, IDS_TIP_STATUS_BAR, StatusBar, nullptr, StatusBarShown, true},
  {cmd::kUnits, IDS_ITEM_UNITS, IDS_MENU_UNITS, "", "", nullptr, IDS_TIP_UNITS, Units, nullptr, nullptr, false},
  {cmd::kLayout, IDS_ITEM_LAYOUT, IDS_MENU_LAYOUT, "", "", nullptr, IDS_TIP_LAYOUT, Layout, nullptr, nullptr, false},
  {cmd::kLanguage, IDS_ITEM_LANGUAGE, IDS_LANGUAGE, "...", "", nullptr, IDS_TIP_LANGUAGE, Language, nullptr, nullptr, false},
  {cmd::kManualConsoleDisplay, IDS_ITEM_MANUAL_CONSOLE_DISPLAY, IDS_MENU_MANUAL_CONSOLE_DISPLAY, "", "", nullptr, IDS_TIP_MANUAL_CONSOLE_DISPLAY, ManualConsole, HasView, nullptr, true},
  {cmd::kExportSettings, IDS_ITEM_EXPORT_SETTINGS, IDS_MENU_EXPORT_SETTINGS, "", "", nullptr, IDS_TIP_EXPORT_SETTINGS, ExportSettings, nullptr, nullptr, false},
  {cmd::kEditMode, 0, 0, "", "Ctrl+Alt+Shift+E", nullptr, 0, EditMode, nullptr, nullptr, false},
  {cmd::kEditFdat, IDS_ITEM_EDIT_FDAT, IDS_MENU_EDIT_FDAT, "", "", nullptr, IDS_TIP_EDIT_FDAT, EditFdat, CanEditFdat, nullptr, false},
  {cmd::kResetHistory, IDS_ITEM_RESET_HISTORY, 0, "", "", nullptr, IDS_TIP_RESET_HISTORY, ResetHistory, HasView, nullptr, false},
  {cmd::kWindowNew, IDS_ITEM_NEW_WINDOW, IDS_MENU_NEW_WINDOW, "", "", "window-new", IDS_TIP_NEW_WINDOW, NewWindow, HasView, nullptr, false},
  {cmd::kWindowCascade, IDS_ITEM_CASCADE, IDS_MENU_CASCADE, "", "", nullptr, IDS_TIP_CASCADE, Cascade, HasView, nullptr, false},
  {cmd::kWindowTile, IDS_ITEM_TILE, IDS_MENU_TILE, "", "", nullptr, IDS_TIP_TILE, Tile, HasView, nullptr, false},
  {cmd::kWindowArrange, IDS_ITEM_ARRANGE_ICONS, IDS_MENU_ARRANGE_ICONS, "", "", nullptr, IDS_TIP_ARRANGE_ICONS, Arrange, HasView, nullptr, false},
  {cmd::kWindowNext, IDS_ITEM_NEXT_WINDOW, IDS_MENU_NEXT_WINDOW, "", "Ctrl+F6", nullptr, IDS_TIP_NEXT_WINDOW, NextWindow, HasView, nullptr, false},
  {cmd::kWindowClose, IDS_ITEM_CLOSE_WINDOW, IDS_MENU_CLOSE_WINDOW, "", "Ctrl+W", nullptr, IDS_TIP_CLOSE_WINDOW, CloseWindow, HasView, nullptr, false},
  {cmd::kHelpTopics, IDS_ITEM_HELP_TOPICS, IDS_MENU_HELP_TOPICS, "", "F1", "help-contents", IDS_TIP_HELP_TOPICS, Nothing, Never, nullptr, false},
  {cmd::kContextHelp, IDS_ITEM_CONTEXT_HELP, IDS_MENU_CONTEXT_HELP, "", "Shift+F1", "help-contextual", IDS_TIP_CONTEXT_HELP, ContextHelp, nullptr, nullptr, false},
  {cmd::kAppAbout, IDS_ITEM_ABOUT, IDS_MENU_ABOUT, "", "", "help-about", IDS_TIP_ABOUT, About, nullptr, nullptr, false},
};

using K = MenuEntry::Kind;
// A command entry carries the id alone. Its text ids stay 0 because the label comes from the
// CommandRecord with that id.
MenuEntry C(int id) { return {K::Command, id, 0, 0, {}}; }
MenuEntry Sep() { return {K::Separator, 0, 0, 0, {}}; }
// Unlike a command entry it brings its own text ids, because kFileRecentFile has no record in the
// table. The id is the first of the range that the recent files take.
MenuEntry Recent() { return {K::RecentFiles, cmd::kFileRecentFile, IDS_TITLE_RECENT_FILE, IDS_MENU_RECENT_FILE, {}}; }
// Takes the entries by value and moves them in, so menus can be nested by passing the result of
// one M call in the list of another.
MenuEntry M(uint32_t textId, uint32_t stringId, std::vector<MenuEntry> entries) {
  return {K::Menu, 0, textId, stringId, std::move(entries)};
}
// Built by a function because both the document's File menu and the context menu contain it; an
// export added here appears in both.
MenuEntry ExportMenu() {
  return M(IDS_TITLE_EXPORT, IDS_MENU_EXPORT, {C(cmd::kExportShape), C(cmd::kExportXml), C(cmd::kExportPdf),
                                                   C(cmd::kExportGeoPackage), C(cmd::kExportGeoJson), C(cmd::kExportKmz)});
}
// Shared by the menu bars with and without a document, which keeps the two alike.
MenuEntry HelpMenu() {
  return M(IDS_TITLE_HELP, IDS_HELP, {C(cmd::kHelpTopics), C(cmd::kContextHelp), Sep(), C(cmd::kAppAbout)});
}
// clang-format on

}  // namespace

// The vector is filled during the program's static initialisation, whose order between source
// files is not fixed. Call this and FindCommand from code that runs after main has begun, not from
// another static object's constructor.
const std::vector<CommandRecord>& CommandTable() { return kCommands; }

// Searches in table order, so with a duplicate id the later record would not be found. The result
// is nullptr for ids without a record, among them 0, kFileRecentFile and kWindowFirst, so callers
// that walk a layout must test it. The pointer stays valid because the table does not change.
const CommandRecord* FindCommand(int id) {
  for (const CommandRecord& command : kCommands)
    if (command.id == id) return &command;
  return nullptr;
}

// Looks in three steps: the loaded string, then the built-in English one, then an empty text. Id 0
// means no text at all, as in the kEditMode record, which exists for its shortcut. The strings are
// Windows-1252 bytes and must be converted before Qt sees them.
QString CommandText(uint32_t id) {
  if (id == 0) return QString();
  // A library without the number (an older one) leaves the English text.
  std::string text = KFX_LoadString(id);
  if (text.empty()) {
    const char* english = KFX_BuiltInStrings().Find(id);
    if (english) text = english;
  }
  return KFX_FromWindows1252(text);
}

// Outside edit mode the plain string is preferred and the suffix added, so kLanguage shows
// IDS_LANGUAGE followed by "...". In edit mode, or when there is no plain string, the menu text is
// used as it is, without the suffix.
QString CommandLabel(const CommandRecord& command, bool editMode) {
  if (editMode || command.stringId == 0) return CommandText(command.textId);
  const std::string text = KFX_LoadString(command.stringId);
  // An empty plain string falls back to the menu text and its own fallbacks. Adding the suffix to
  // an empty text would leave a label of "..." alone.
  if (text.empty()) return CommandText(command.textId);
  return KFX_FromWindows1252(text) + QString::fromLatin1(command.suffix);
}

// Follows the same choice as CommandLabel for the title of a menu, which has no suffix.
QString MenuLabel(const MenuEntry& menu, bool editMode) {
  if (editMode || menu.stringId == 0) return CommandText(menu.textId);
  const std::string text = KFX_LoadString(menu.stringId);
  return text.empty() ? CommandText(menu.textId) : KFX_FromWindows1252(text);
}

// DocumentMenuLayout lists these two in either mode and does not filter them, so the code that
// builds a menu has to ask here.
bool RemovedOutsideEditMode(int id) { return id == cmd::kShowGrid || id == cmd::kShowReport; }

// Makes the action but neither connects it nor evaluates the record's enabled and checked rules;
// that is left to the caller. With a parent given, the parent owns the action and deletes it.
QAction* MakeCommandAction(const CommandRecord& command, QObject* parent, bool editMode) {
  auto* action = new QAction(CommandLabel(command, editMode), parent);
  // The name is made from the id, such as "cmd57601" for kFileOpen, so it stays the same in any
  // language and findChild can use it. The data below holds the bare id, from which FindCommand
  // gets back to the record.
  action->setObjectName(QStringLiteral("cmd%1").arg(command.id));
  action->setData(command.id);
  // An empty string means no shortcut; the pointer itself must not be null. PortableText reads key
  // names such as "Ctrl" the same way whatever the language of the desktop.
  if (*command.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut), QKeySequence::PortableText));
  const QIcon icon = CommandIcon(command.id, command.icon);
  // A command may have neither a theme icon nor a drawn one, and then the action is left without.
  if (!icon.isNull()) action->setIcon(icon);
  action->setStatusTip(CommandText(command.statusTipId));
  // An action that is not checkable ignores setChecked, so a record with a checked rule needs this
  // flag set as well.
  action->setCheckable(command.checkable);
  return action;
}

// The menu bar with no document open. It is built on the first call and kept, and as it stores ids
// only, a change of language needs no new layout.
const std::vector<MenuEntry>& MainMenuLayout() {
  static const std::vector<MenuEntry> layout = {
      M(IDS_TITLE_FILE, IDS_MENU_FILE,
        {C(cmd::kFileNew), C(cmd::kFileOpen), Sep(), C(cmd::kFilePrintSetup), Sep(), Recent(), Sep(), C(cmd::kAppExit)}),
      M(IDS_TITLE_VIEW, IDS_MENU_VIEW, {C(cmd::kViewToolbar), C(cmd::kViewStatusBar)}),
      M(IDS_TITLE_OPTIONS, IDS_MENU_OPTIONS, {C(cmd::kUnits), C(cmd::kLayout), C(cmd::kLanguage)}),
      HelpMenu(),
  };
  return layout;
}

// The menu bar while a document is open: it adds the Tools and Window menus and the commands that
// need a view. The entry for kWindowFirst only marks where the window list goes.
const std::vector<MenuEntry>& DocumentMenuLayout() {
  static const std::vector<MenuEntry> layout = {
      M(IDS_TITLE_FILE, IDS_MENU_FILE,
        {C(cmd::kFileNew), C(cmd::kFileOpen), C(cmd::kFileClose), ExportMenu(), Sep(), C(cmd::kFilePrint),
         C(cmd::kFilePrintPreview), C(cmd::kFilePrintSetup), Sep(), Recent(), Sep(), C(cmd::kAppExit)}),
      M(IDS_TITLE_VIEW, IDS_MENU_VIEW,
        {M(IDS_TITLE_COVERAGE_MAP, IDS_MENU_COVERAGE_MAP,
           {C(cmd::kSingleColor), C(cmd::kMultiColor), Sep(), C(cmd::kCoverageColors), Sep(), C(cmd::kShowHoles)}),
         C(cmd::kJobSummary),
         C(cmd::kHand), C(cmd::kShowGrid), C(cmd::kShowReport), Sep(), C(cmd::kZoomIn), C(cmd::kZoomOut),
         C(cmd::kZoomActual), C(cmd::kZoomFitWidth), C(cmd::kZoomFitPage), Sep(), C(cmd::kViewToolbar),
         C(cmd::kViewStatusBar)}),
      M(IDS_TITLE_OPTIONS, IDS_MENU_OPTIONS,
        {C(cmd::kUnits), C(cmd::kLayout), C(cmd::kLanguage), Sep(), C(cmd::kManualConsoleDisplay),
         C(cmd::kExportSettings)}),
      M(IDS_TITLE_TOOLS, IDS_MENU_TOOLS, {C(cmd::kEditFdat), C(cmd::kResetHistory)}),
      // The window list (kWindowFirst) is no command: the main window fills
      // it in as the menu opens.
      M(IDS_TITLE_WINDOW, IDS_MENU_WINDOW,
        {C(cmd::kWindowNew), C(cmd::kWindowCascade), C(cmd::kWindowTile), C(cmd::kWindowArrange), Sep(),
         C(cmd::kWindowNext), C(cmd::kWindowClose), C(cmd::kWindowFirst)}),
      HelpMenu(),
  };
  return layout;
}

// The root entry has text ids of 0 because a context menu shows no title; its entries are what
// counts.
const MenuEntry& ContextMenuLayout() {
  static const MenuEntry layout =
      M(0, 0,
        {C(cmd::kHand), ExportMenu(), Sep(), C(cmd::kFilePrint), C(cmd::kFilePrintPreview), Sep(),
         C(cmd::kEditFdat), Sep(), C(cmd::kFileClose)});
  return layout;
}

// A 0 separates groups of buttons. It is no command's id, so FindCommand gives nullptr for it and
// the code that fills the toolbar has to test for it first.
const std::vector<int>& ToolbarLayout() {
  static const std::vector<int> layout = {
      cmd::kFileOpen, cmd::kFilePrint, cmd::kFilePrintPreview, 0, cmd::kSingleColor, cmd::kMultiColor, 0,
      cmd::kCoverageColors, 0, cmd::kHand, 0, cmd::kHelpTopics, cmd::kContextHelp, cmd::kAppAbout};
  return layout;
}
