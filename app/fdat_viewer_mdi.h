#pragma once
// CFdatViewerMDI: the viewer's main window. A multi-document area holds one
// child frame per open report; the menu bar, the toolbar and the
// accelerators come from the command table (app/command_table.h). At
// creation it reads the user's default layout and units from the profile,
// loads the layout into the master report, reads the edit mode and starts
// the program services; when it is destroyed it writes them back (with the
// master report's colour settings) and stops the services.
//
// Job logs open from File > Open, the recent files (four), files dropped on
// the window and the command line. A file that cannot be opened gets a
// message and leaves the window as it was.
//
// The window comes back with the size, place and state (maximized, the
// toolbar's place) it had when it closed: the profile keeps them as text in
// section MainFrame (Geometry, State). The first time it opens at most the
// size of the screen's free area, centred there; every dialog shown while
// it lives is kept within that area too.

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "platform/application.h"

class CFdatViewerDoc;
class CFdatViewerFrame;
class CFdatViewerView;
class KFX_UserProfile;
class QIcon;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// A small image at the widget's logical resolution: the surface on which a
// document counts its pages (and draws its coverage maps) when it opens.
QImage PageCountImage(const QWidget& widget);

// The program's icon: the images of its desktop entry.
QIcon ProgramIcon();

// Gives a top-level window `size`, at most the free area of its screen (the
// window frame included), and centres it in that area when `centre` is set,
// when it had to be made smaller or when it reaches beyond the area.
void FitToScreen(QWidget& window, QSize size, bool centre = false);

class CFdatViewerMDI : public QMainWindow, private KFX_Application {
  Q_OBJECT

 public:
  static constexpr int kRecentFiles = 4;

  // `profile` must outlive the window.
  explicit CFdatViewerMDI(KFX_UserProfile& profile, QWidget* parent = nullptr);
  ~CFdatViewerMDI() override;

  // Opens a job log in a new child frame, or brings up the frame that shows
  // it already (the same file by any name: links and ".." resolved), restored
  // when it was minimized; false, after a message, when it cannot be opened.
  bool OpenDocument(const std::string& path);
  // A new report without a job log, with `productCount` products.
  bool NewDocument(int productCount);
  // The report view of the active child frame, or nullptr.
  CFdatViewerView* ActiveView() const;
  std::vector<CFdatViewerView*> Views() const;
  QMdiArea* MdiArea() const { return mdi_; }
  QToolBar* ToolBar() const { return toolbar_; }
  // The shared action of a command (menus and toolbar), or nullptr.
  QAction* Action(int id) const;
  // Whether the menus are in edit mode (full menus, resource texts).
  bool MenuEditMode() const { return menuEditMode_; }
  bool EditMode() const { return editMode_; }
  const std::vector<std::string>& RecentFiles() const { return recent_; }
  const std::string& DefaultLayoutPath() const { return layoutPath_; }
  // Why the default layout could not be loaded at creation; empty when it was.
  const std::string& LayoutError() const { return layoutError_; }
  QPrinter& Printer() { return printer_; }

  // Brings enabled and checked states of every action up to date.
  void UpdateCommandUi();
  // Runs a command for the active view (as a menu item or accelerator would);
  // false when it is disabled or unknown.
  bool RunCommand(int id);
  // The commands of the frame itself.
  void FileOpen();
  void FileNew();
  void FileClose();
  void PrintSetup();
  void NewWindow();
  // Window > Next Window (control + F6) and Close Window (control + W or
  // control + F4).
  void NextWindow();
  void CloseWindow();
  // Window > Cascade: the windows that are not minimized overlap, each a
  // title bar lower and further right than the one before, each at least two
  // thirds of the area wide and high, the active one in front; the rows of
  // minimized windows stay free.
  void CascadeWindows();
  // Window > Tile: the windows that are not minimized side by side, above
  // the rows of minimized ones.
  void TileWindows();
  // Window > Arrange Icons: the minimized windows side by side in rows along
  // the bottom of the area.
  void ArrangeIcons();
  void ToggleEditMode();
  // Options > Units and Options > Layout: the units and the layout of the
  // reports opened from now on (open documents keep theirs).
  void ChooseUnits();
  void ChooseLayout();
  void ToggleToolbar();
  void ToggleStatusBar();
  void About();
  // Shows a message box over the window after the current event is handled.
  void PostMessage(const std::string& text, const std::string& caption);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Keeps every dialog within the screen.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // KFX_Application
  std::string Name() const override;
  void* MainWindow() const override;
  std::string CommandLine() const override;

  void CreateActions();
  void BuildMenus();
  void AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries);
  void BuildToolbar();
  void LoadDefaultLayout();
  void SaveSettings();
  void RestorePlace();
  QMdiSubWindow* ActiveFrame() const;
  void BringForward(QMdiSubWindow* window);
  // The area above the minimized windows, once they are lined up.
  QRect RoomAboveIcons();
  void UpdateWindowMenu();
  CFdatViewerView* AddView(const std::shared_ptr<CFdatViewerDoc>& document);
  void FirstView(CFdatViewerDoc& document);
  void RetitleFrames(const CFdatViewerDoc* document);
  void AddRecentFile(const std::string& path);
  void RemoveRecentFile(const std::string& path);
  void OpenRecentFile(int index);
  void UpdateTitle();
  void SubWindowActivated(QMdiSubWindow* window);

  KFX_UserProfile& profile_;
  QMdiArea* mdi_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  std::map<int, QAction*> actions_;
  bool editMode_ = false;
  bool menuEditMode_ = false;
  bool documentMenus_ = false;
  std::string layoutPath_;
  std::string layoutError_;
  int units_ = 0;
  std::vector<std::string> recent_;
  bool startedServices_ = false;
  bool settingsSaved_ = false;
  bool shown_ = false;
  QRect firstPlace_;  // the place given when the user had none to come back to
  // The Window menu and the entries of its window list.
  QMenu* windowMenu_ = nullptr;
  std::vector<QPointer<QAction>> windowEntries_;
  QPrinter printer_;
};
