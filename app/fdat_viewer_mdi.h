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

#include <QImage>
#include <QMainWindow>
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
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

// A small image at the widget's logical resolution: the surface on which a
// document counts its pages (and draws its coverage maps) when it opens.
QImage PageCountImage(const QWidget& widget);

class CFdatViewerMDI : public QMainWindow, private KFX_Application {
  Q_OBJECT

 public:
  static constexpr int kRecentFiles = 4;

  // `profile` must outlive the window.
  explicit CFdatViewerMDI(KFX_UserProfile& profile, QWidget* parent = nullptr);
  ~CFdatViewerMDI() override;

  // Opens a job log in a new child frame (or brings up the frame that shows
  // it already); false, after a message, when it cannot be opened.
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
  QPrinter printer_;
};
