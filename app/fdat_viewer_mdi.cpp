#include "app/fdat_viewer_mdi.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "app/about_dialog.h"
#include "app/command_ids.h"
#include "app/command_line.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_frame.h"
#include "app/fdat_viewer_view.h"
#include "app/master_report.h"
#include "report/template.h"
#include "app/dialogs/layout_dialog.h"
#include "app/dialogs/product_count_dialog.h"
#include "app/dialogs/units_dialog.h"
#include "core/program_services.h"
#include "app/dialogs/dialog_texts.h"
#include "core/c_number.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/program_paths.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/qt/windows1252.h"
#include "platform/user_profile.h"

namespace {

QString ToQt(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Paths stay bytes (see AbsolutePath).
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The default layout beside the program in the current language.
std::string ProgramLayoutPath() { return LanguageDefaultLayoutPath(); }

const char* kRecentSection = "Recent File List";

}  // namespace

CFdatViewerMDI::CFdatViewerMDI(KFX_UserProfile& profile, QWidget* parent)
    : QMainWindow(parent), profile_(profile), printer_(QPrinter::HighResolution) {
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  LoadReportSettings(config);

  setObjectName(QStringLiteral("CFdatViewerMDI"));
  setWindowTitle(KFX_FromWindows1252(KFX_LoadString(IDS_APP_TITLE)));
  setAcceptDrops(true);
  mdi_ = new QMdiArea(this);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, &CFdatViewerMDI::SubWindowActivated);

  CreateActions();
  BuildToolbar();
  // The idle text comes back whenever a passing message ends.
  statusBar()->showMessage(fdat_dialogs::StringText(IDS_STATUS_READY));
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& text) {
    if (text.isEmpty()) statusBar()->showMessage(fdat_dialogs::StringText(IDS_STATUS_READY));
  });

  // The default layout and the units of the user's profile.
  layoutPath_ = ::DefaultLayoutPath(profile_);
  units_ = profile_.GetInt("Units", "Default", 0);
  TheMasterReport().SetUnits(units_);
  LoadDefaultLayout();

  editMode_ = menuEditMode_ = config.GetBool("Edit.Mode", false, false);
  for (int i = 1; i <= kRecentFiles; ++i) {
    const std::string path = profile_.GetString(kRecentSection, ("File" + std::to_string(i)).c_str(), "");
    if (!path.empty()) recent_.push_back(path);
  }
  BuildMenus();

  if (!theProgramServices.IsStarted()) {
    theProgramServices.SetApplicationPointer(this);
    theProgramServices.Start();
    startedServices_ = true;
  }
  theProgramServices.DebugPrintf(KFX_LoadString(IDS_VIEWER_VERSION).c_str(), FDAT_VERSION_MAJOR, FDAT_VERSION_MINOR,
                                 FDAT_VERSION_PATCH, 0);

  // The report's sheets are Letter sheets.
  printer_.setPageSize(QPageSize(QPageSize::Letter));
  printer_.setPageOrientation(QPageLayout::Portrait);
  resize(1100, 850);
  UpdateCommandUi();
}

CFdatViewerMDI::~CFdatViewerMDI() {
  SaveSettings();
  // The views go before the services stop.
  delete mdi_;
  mdi_ = nullptr;
  if (startedServices_) theProgramServices.Stop();
}

void CFdatViewerMDI::SaveSettings() {
  if (settingsSaved_) return;
  settingsSaved_ = true;
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  config.SetBool("Edit.Mode", editMode_);
  profile_.SetString("Layout", "Default", layoutPath_);
  profile_.SetInt("Units", "Default", units_);
  SaveReportSettings(config);
}

QImage PageCountImage(const QWidget& widget) {
  QImage scratch(8, 8, QImage::Format_RGB32);
  scratch.setDotsPerMeterX(static_cast<int>(widget.logicalDpiX() / 0.0254));
  scratch.setDotsPerMeterY(static_cast<int>(widget.logicalDpiY() / 0.0254));
  return scratch;
}

void CFdatViewerMDI::LoadDefaultLayout() {
  // The profile's layout when it is there, else the one beside the program.
  std::string path = layoutPath_;
  if (!IsFile(path)) path = ProgramLayoutPath();
  if (IsFile(path)) path = AbsolutePath(path);
  layoutPath_ = path;
  if (TheMasterReport().LoadTemplate(path.c_str())) {
    layoutError_.clear();
  } else {
    layoutError_ = KFX_Format(KFX_LoadString(IDS_LAYOUT_UNREADABLE_START).c_str(), path.c_str());
    theProgramServices.DebugPrintf("The layout %s could not be loaded.", path.c_str());
  }
}

std::string CFdatViewerMDI::Name() const { return KFX_LoadString(IDS_APP_TITLE); }
void* CFdatViewerMDI::MainWindow() const { return const_cast<CFdatViewerMDI*>(this); }
std::string CFdatViewerMDI::CommandLine() const {
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return FromQt(args.join(QLatin1Char(' ')));
}

// ---- commands and menus ------------------------------------------------------

void CFdatViewerMDI::CreateActions() {
  for (const CommandRecord& command : CommandTable()) {
    QAction* action = MakeCommandAction(command, this, menuEditMode_);
    if (command.id == cmd::kEditMode || command.id == cmd::kExportShapeDirect || command.id == cmd::kExportXmlDirect) {
      action->setShortcutContext(Qt::ApplicationShortcut);
    } else {
      action->setShortcutContext(Qt::WindowShortcut);
    }
    // Accelerators work whether or not a menu shows the command.
    addAction(action);
    const CommandRecord* record = &command;
    connect(action, &QAction::triggered, this, [this, record, action] {
      // Qt flips the check mark of a checkable item before it reports the
      // click; the handler decides, so put it back first.
      if (record->checkable) action->setChecked(!action->isChecked());
      RunCommand(record->id);
    });
    actions_[command.id] = action;
  }
  // Zoom In also answers to Ctrl+= (the plus sign without shift).
  actions_[cmd::kZoomIn]->setShortcuts({QKeySequence(QStringLiteral("Ctrl++")), QKeySequence(QStringLiteral("Ctrl+="))});
}

QAction* CFdatViewerMDI::Action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CFdatViewerMDI::BuildToolbar() {
  toolbar_ = addToolBar(QStringLiteral("Toolbar"));
  toolbar_->setObjectName(QStringLiteral("ToolBar"));
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setMovable(true);
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  for (int id : ToolbarLayout()) {
    if (id == 0)
      toolbar_->addSeparator();
    else if (QAction* action = Action(id))
      toolbar_->addAction(action);
  }
}

void CFdatViewerMDI::AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::Separator:
        menu->addSeparator();
        break;
      case MenuEntry::Kind::Menu: {
        QMenu* sub = menu->addMenu(MenuLabel(entry, menuEditMode_));
        connect(sub, &QMenu::aboutToShow, this, &CFdatViewerMDI::UpdateCommandUi);
        AddMenuEntries(sub, entry.entries);
        break;
      }
      case MenuEntry::Kind::RecentFiles: {
        if (recent_.empty()) {
          QAction* none = menu->addAction(MenuLabel(entry, menuEditMode_));
          none->setObjectName(QStringLiteral("cmd%1").arg(cmd::kFileRecentFile));
          none->setEnabled(false);
          break;
        }
        for (int i = 0; i < static_cast<int>(recent_.size()); ++i) {
          QString shown = ToQt(recent_[i]);
          if (shown.size() > 60) shown = QStringLiteral("...") + shown.right(57);
          QAction* file = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown.replace('&', "&&")));
          file->setObjectName(QStringLiteral("cmd%1").arg(cmd::kFileRecentFile + i));
          file->setStatusTip(ToQt(recent_[i]));
          connect(file, &QAction::triggered, this, [this, i] { OpenRecentFile(i); });
        }
        break;
      }
      case MenuEntry::Kind::Command: {
        if (!menuEditMode_ && RemovedOutsideEditMode(entry.id)) break;
        if (QAction* action = Action(entry.id)) menu->addAction(action);
        break;
      }
    }
  }
}

void CFdatViewerMDI::BuildMenus() {
  for (const CommandRecord& command : CommandTable())
    if (QAction* action = Action(command.id)) action->setText(CommandLabel(command, menuEditMode_));
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const MenuEntry& top : documentMenus_ ? DocumentMenuLayout() : MainMenuLayout()) {
    QMenu* menu = bar->addMenu(MenuLabel(top, menuEditMode_));
    connect(menu, &QMenu::aboutToShow, this, &CFdatViewerMDI::UpdateCommandUi);
    AddMenuEntries(menu, top.entries);
  }
}

void CFdatViewerMDI::UpdateCommandUi() {
  const CommandTarget target{this, ActiveView()};
  for (const auto& [id, action] : actions_) {
    const CommandRecord* command = FindCommand(id);
    if (!command) continue;
    action->setEnabled(!command->enabled || command->enabled(target));
    if (command->checked) action->setChecked(command->checked(target));
  }
}

bool CFdatViewerMDI::RunCommand(int id) {
  const CommandRecord* command = FindCommand(id);
  if (!command) return false;
  const CommandTarget target{this, ActiveView()};
  if (command->enabled && !command->enabled(target)) return false;
  command->run(target);
  UpdateCommandUi();
  return true;
}

// ---- documents ------------------------------------------------------------------

CFdatViewerView* CFdatViewerMDI::ActiveView() const {
  if (!mdi_) return nullptr;
  QMdiSubWindow* window = mdi_->activeSubWindow();
  if (!window) {
    // Without focus (the window is not active) the current frame is the
    // top one.
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::StackingOrder);
    if (windows.isEmpty()) return nullptr;
    window = windows.last();
  }
  auto* frame = qobject_cast<CFdatViewerFrame*>(window);
  return frame ? frame->View() : nullptr;
}

std::vector<CFdatViewerView*> CFdatViewerMDI::Views() const {
  std::vector<CFdatViewerView*> views;
  if (!mdi_) return views;
  for (QMdiSubWindow* window : mdi_->subWindowList())
    if (auto* frame = qobject_cast<CFdatViewerFrame*>(window)) views.push_back(frame->View());
  return views;
}

bool CFdatViewerMDI::OpenDocument(const std::string& path) {
  const std::string absolute = AbsolutePath(path);
  // A job log that is open already: bring up its window.
  for (CFdatViewerView* view : Views()) {
    const TALVO::REPORT::TEMPLATE* report = view->Document()->Report();
    if (report && report->GetJobLogPath() == absolute) {
      mdi_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()->parentWidget()));
      return true;
    }
  }
  auto document = std::make_shared<CFdatViewerDoc>();
  bool opened;
  {
    // The first count of the pages (which draws the coverage maps) runs on a
    // small scratch image at the screen's resolution.
    QImage scratch = PageCountImage(*this);
    KFX_QtPageSurface surface(&scratch);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    opened = document->OnOpenDocument(absolute, &surface);
    QApplication::restoreOverrideCursor();
  }
  if (!opened) {
    theProgramServices.ShowMessage((KFX_LoadString(IDS_FAILED_TO_OPEN_DOCUMENT) + "\n" + path).c_str(),
                                   KFX_LoadString(IDS_APP_TITLE).c_str(), KFX_MessageIcon::Error);
    RemoveRecentFile(absolute);
    return false;
  }
  document->SetTitle(FileNameOf(absolute));
  AddView(document);
  AddRecentFile(absolute);
  if (!document->JobLogRead())
    PostMessage(KFX_Format(KFX_LoadString(IDS_NOT_A_JOB_LOG).c_str(), path.c_str()),
                KFX_LoadString(IDS_APP_TITLE));
  statusBar()->showMessage(
      fdat_dialogs::StringText(IDS_STATUS_SHEETS, {ToQt(document->Title()), QString::number(document->PageCount())}),
      5000);
  return true;
}

bool CFdatViewerMDI::NewDocument(int productCount) {
  static int untitled = 0;
  auto document = std::make_shared<CFdatViewerDoc>();
  bool made;
  {
    QImage scratch(8, 8, QImage::Format_RGB32);
    KFX_QtPageSurface surface(&scratch);
    made = document->OnNewDocument(productCount, &surface);
  }
  if (!made) return false;
  document->SetTitle("Fdat" + std::to_string(++untitled));
  AddView(document);
  return true;
}

CFdatViewerView* CFdatViewerMDI::AddView(const std::shared_ptr<CFdatViewerDoc>& document) {
  auto* view = new CFdatViewerView(document, this);
  auto* frame = new CFdatViewerFrame(view);
  mdi_->addSubWindow(frame);
  connect(frame, &QObject::destroyed, this, [this] {
    // After the frame has gone from the area's list.
    QTimer::singleShot(0, this, [this] {
      if (!mdi_) return;
      if (mdi_->subWindowList().isEmpty() && documentMenus_) {
        documentMenus_ = false;
        BuildMenus();
      }
      for (CFdatViewerView* view : Views()) RetitleFrames(view->Document());
      UpdateTitle();
      UpdateCommandUi();
    });
  });
  if (document->FirstView()) {
    FirstView(*document);
    frame->showMaximized();
  } else {
    frame->show();
  }
  RetitleFrames(document.get());
  mdi_->setActiveSubWindow(frame);
  view->setFocus();
  UpdateTitle();
  UpdateCommandUi();
  return view;
}

void CFdatViewerMDI::RetitleFrames(const CFdatViewerDoc* document) {
  // Windows of one document are told apart by a number.
  const auto views = CFdatViewerView::ViewsOf(document);
  for (size_t i = 0; i < views.size(); ++i) {
    QString title = ToQt(document->Title());
    if (views.size() > 1) title += QStringLiteral(":%1").arg(i + 1);
    views[i]->parentWidget()->setWindowTitle(title);
  }
}

void CFdatViewerMDI::FirstView(CFdatViewerDoc& document) {
  document.ClearFirstView();
  // The document menus follow the edit mode as it is now.
  menuEditMode_ = theProgramServices.GetConfigFile().GetBool("Edit.Mode", false, false);
  documentMenus_ = true;
  BuildMenus();
}

void CFdatViewerMDI::SubWindowActivated(QMdiSubWindow*) {
  UpdateTitle();
  UpdateCommandUi();
}

void CFdatViewerMDI::UpdateTitle() {
  // The program's name; while a child frame is maximized the area adds the
  // document's name as " - [name]".
  const QString title = KFX_FromWindows1252(KFX_LoadString(IDS_APP_TITLE));
  QMdiSubWindow* active = mdi_ ? mdi_->activeSubWindow() : nullptr;
  if (!active || !active->isMaximized()) setWindowTitle(title);
}

// ---- recent files ------------------------------------------------------------------

void CFdatViewerMDI::AddRecentFile(const std::string& path) {
  std::erase(recent_, path);
  recent_.insert(recent_.begin(), path);
  if (recent_.size() > kRecentFiles) recent_.resize(kRecentFiles);
  for (int i = 0; i < kRecentFiles; ++i)
    profile_.SetString(kRecentSection, ("File" + std::to_string(i + 1)).c_str(), i < static_cast<int>(recent_.size()) ? recent_[i] : "");
  BuildMenus();
}

void CFdatViewerMDI::RemoveRecentFile(const std::string& path) {
  if (std::erase(recent_, path) == 0) return;
  for (int i = 0; i < kRecentFiles; ++i)
    profile_.SetString(kRecentSection, ("File" + std::to_string(i + 1)).c_str(), i < static_cast<int>(recent_.size()) ? recent_[i] : "");
  BuildMenus();
}

void CFdatViewerMDI::OpenRecentFile(int index) {
  if (index < 0 || index >= static_cast<int>(recent_.size())) return;
  const std::string path = recent_[index];
  OpenDocument(path);
}

// ---- frame commands ------------------------------------------------------------------

void CFdatViewerMDI::FileOpen() {
  QString folder;
  if (!recent_.empty()) folder = QFileInfo(ToQt(recent_.front())).absolutePath();
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, fdat_dialogs::StringText(IDS_MENU_OPEN), folder,
      fdat_dialogs::StringText(IDS_FILTER_FDAT) + QStringLiteral(";;") + fdat_dialogs::StringText(IDS_ALL_FILES_FILTER));
  for (const QString& path : paths) OpenDocument(FromQt(path));
}

void CFdatViewerMDI::FileNew() {
  // Cancelled, the new report keeps the layout's single product.
  int count = 1;
  if (!AskProductCount(this, count)) count = 1;
  NewDocument(count);
}

void CFdatViewerMDI::ChooseUnits() {
  int units = units_;
  if (!ShowUnitsDialog(this, units)) return;
  units_ = units;
  TheMasterReport().SetUnits(units_);
}

void CFdatViewerMDI::ChooseLayout() {
  std::string path = layoutPath_;
  if (!ShowLayoutDialog(this, path)) return;
  // The layout is tried on a report of its own first: a file that is not a
  // layout (or cannot be read) leaves the master's layout as it is, and the
  // user is told instead of the choice going nowhere.
  const std::string full = AbsolutePath(path);
  TALVO::REPORT::TEMPLATE trial;
  const bool readable = IsFile(full) && trial.LoadTemplate(full.c_str());
  // A layout draws something: its header, job or product sections hold items.
  const TALVO::REPORT::SECTION* product = trial.GetProductSection(0);
  const bool layout = readable && (trial.GetHeaderSection()->items.GetCount() > 0 ||
                                   trial.GetJobSection()->items.GetCount() > 0 ||
                                   (product && product->items.GetCount() > 0));
  if (!layout) {
    const std::string text = KFX_Format(KFX_LoadString(IDS_LAYOUT_UNREADABLE_KEPT).c_str(), path.c_str());
    theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_LAYOUT_CAPTION).c_str(), KFX_MessageIcon::Warning);
    return;
  }
  if (TheMasterReport().LoadTemplate(full.c_str())) layoutPath_ = full;
}

void CFdatViewerMDI::FileClose() {
  CFdatViewerView* active = ActiveView();
  if (!active) return;
  // Closing a document closes all its windows.
  for (CFdatViewerView* view : CFdatViewerView::ViewsOf(active->Document())) view->parentWidget()->close();
}

void CFdatViewerMDI::PrintSetup() {
  QPageSetupDialog dialog(&printer_, this);
  dialog.exec();
}

void CFdatViewerMDI::NewWindow() {
  if (CFdatViewerView* view = ActiveView()) AddView(view->SharedDocument());
}

void CFdatViewerMDI::ArrangeIcons() {
  int x = 0;
  for (QMdiSubWindow* window : mdi_->subWindowList()) {
    if (!window->isMinimized()) continue;
    window->move(x, mdi_->viewport()->height() - window->height());
    x += window->width();
  }
}

void CFdatViewerMDI::ToggleEditMode() {
  editMode_ = !editMode_;
  theProgramServices.GetConfigFile().SetBool("Edit.Mode", editMode_);
  statusBar()->showMessage(KFX_FromWindows1252(KFX_LoadString(editMode_ ? IDS_EDIT_MODE_ON : IDS_EDIT_MODE_OFF)), 5000);
}

void CFdatViewerMDI::ToggleToolbar() { toolbar_->setVisible(!toolbar_->isVisibleTo(this)); }
void CFdatViewerMDI::ToggleStatusBar() { statusBar()->setVisible(!statusBar()->isVisibleTo(this)); }

void CFdatViewerMDI::About() {
  CAboutDlg dialog(this);
  dialog.exec();
}

void CFdatViewerMDI::PostMessage(const std::string& text, const std::string& caption) {
  QTimer::singleShot(0, this, [text, caption] {
    theProgramServices.ShowMessage(text.c_str(), caption.c_str(), KFX_MessageIcon::Warning);
  });
}

// ---- window events ------------------------------------------------------------------

void CFdatViewerMDI::closeEvent(QCloseEvent* event) {
  mdi_->closeAllSubWindows();
  SaveSettings();
  event->accept();
}

void CFdatViewerMDI::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CFdatViewerMDI::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(FromQt(url.toLocalFile()));
  event->acceptProposedAction();
  activateWindow();
  // Opened after the drop has ended, so that a message box does not hold
  // the other program's drag.
  QTimer::singleShot(0, this, [this, paths] {
    for (const std::string& path : paths) OpenDocument(path);
  });
}
