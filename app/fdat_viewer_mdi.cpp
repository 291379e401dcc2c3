#include "app/fdat_viewer_mdi.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>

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
#include "platform/files.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/qt/windows1252.h"
#include "platform/user_profile.h"
#include "report/layout_loader.h"

namespace {

// Paths and titles cross between Qt and the rest of the program in the local 8-bit encoding
// through this pair. Texts of the string table that are not read through StringText go through
// KFX_FromWindows1252 instead, so the two conversions must not be mixed up.
QString ToQt(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Paths stay bytes (see AbsolutePath).
bool IsFile(const std::string& path) { return KFX_IsRegularFile(path); }

// The default layout beside the program in the current language.
std::string ProgramLayoutPath() { return LanguageDefaultLayoutPath(); }

// The path with every link, "." and ".." resolved, as bytes; `otherwise`
// when it cannot be resolved (a file that has gone).
std::string CanonicalPath(const std::string& path, const std::string& otherwise) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return otherwise;
  std::string canonical(resolved);
  std::free(resolved);
  return canonical;
}

using kfx_identity::kRecentSection;
// The main window's place (kfx_identity::kPlaceSection), as saveGeometry
// and saveState give it, written as hexadecimal digits: a plain value every
// reader of the profile reads.
using kfx_identity::kPlaceSection;
using kfx_identity::kGeometryEntry;
using kfx_identity::kStateEntry;
using kfx_identity::kRecentEntryPrefix;
const QSize kFirstSize(1100, 850);

// The frame the window system draws around a top-level window: its own once
// it shows, else that of another window that shows, else a usual one.
QMargins FrameMargins(const QWidget& window) {
  auto of = [](const QWidget& top) {
    const QRect outer = top.frameGeometry(), inner = top.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
  };
  if (window.isVisible() && !of(window).isNull()) return of(window);
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (top != &window && top->isVisible() && !(top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) &&
        !of(*top).isNull())
      return of(*top);
  return QMargins(4, 28, 4, 4);
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/registration/icons/fdatviewer-%1.png").arg(size), QSize(size, size));
  return icon;
}

void FitToScreen(QWidget& window, QSize size, bool centre) {
  const QWidget* anchor = window.parentWidget() ? window.parentWidget()->window() : &window;
  QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    window.resize(size);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameMargins(window);
  const QSize fitted = size.boundedTo(area.size().shrunkBy(frame));
  window.resize(fitted);
  // What the window takes with its frame (a minimum size may keep it larger).
  const QSize outer = window.size().grownBy(frame);
  if (centre || fitted != size || !area.contains(QRect(window.pos(), outer)))
    window.move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                area.top() + std::max(0, (area.height() - outer.height()) / 2));
}

CFdatViewerMDI::CFdatViewerMDI(KFX_UserProfile& profile, QWidget* parent)
    : QMainWindow(parent), profile_(profile), printer_(QPrinter::HighResolution) {
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  const ProfileSettings settings = LoadProfileSettings(profile_);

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
  layoutPath_ = settings.layout;
  units_ = settings.units;
  TheMasterReport().SetUnits(units_);
  LoadDefaultLayout();

  editMode_ = menuEditMode_ = config.GetBool("Edit.Mode", false, false);
  for (int i = 1; i <= kRecentFiles; ++i) {
    const std::string path = profile_.GetString(kRecentSection, (kRecentEntryPrefix + std::to_string(i)).c_str(), "");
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
  setWindowIcon(ProgramIcon());
  RestorePlace();
  qApp->installEventFilter(this);
  UpdateCommandUi();
}

void CFdatViewerMDI::RestorePlace() {
  const QByteArray geometry =
      QByteArray::fromHex(QByteArray::fromStdString(profile_.GetString(kPlaceSection, kGeometryEntry, "")));
  // A place the window system cannot give back (another screen, a damaged
  // value) leaves the first one; Qt brings a saved place onto the screen.
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    FitToScreen(*this, kFirstSize, true);
    firstPlace_ = QRect(pos(), size());
  }
  const QByteArray state =
      QByteArray::fromHex(QByteArray::fromStdString(profile_.GetString(kPlaceSection, kStateEntry, "")));
  if (!state.isEmpty()) restoreState(state);
}

CFdatViewerMDI::~CFdatViewerMDI() {
  SaveSettings();
  // The views go before the services stop.
  delete mdi_;
  // ActiveView, Views and UpdateTitle test this pointer, so a call during the rest of the teardown
  // finds no windows instead of a deleted area.
  mdi_ = nullptr;
  if (startedServices_) theProgramServices.Stop();
}

void CFdatViewerMDI::SaveSettings() {
  if (settingsSaved_) return;
  settingsSaved_ = true;
  SaveProfileSettings(profile_, layoutPath_, units_, editMode_);
  // A window that never showed (a print or an export from the desktop)
  // leaves the place the user gave it.
  if (shown_) {
    profile_.SetString(kPlaceSection, kGeometryEntry, saveGeometry().toHex().toStdString());
    profile_.SetString(kPlaceSection, kStateEntry, saveState().toHex().toStdString());
  }
}

// QImage takes its resolution in dots per metre, hence the division by the metres in an inch: 96
// dpi gives 96 / 0.0254 = 3779.5, cut to 3779. The few pixels serve only to carry that resolution
// to the surface.
QImage PageCountImage(const QWidget& widget) {
  QImage scratch(8, 8, QImage::Format_RGB32);
  scratch.setDotsPerMeterX(static_cast<int>(widget.logicalDpiX() / 0.0254));
  scratch.setDotsPerMeterY(static_cast<int>(widget.logicalDpiY() / 0.0254));
  return scratch;
}

void CFdatViewerMDI::LoadDefaultLayout() {
  // The profile's layout when it is there, else the one beside the program.
  const std::string named = layoutPath_;
  std::string path = layoutPath_;
  if (!IsFile(path)) path = ProgramLayoutPath();
  if (IsFile(path)) path = AbsolutePath(path);
  layoutPath_ = path;
  if (LoadLayout(TheMasterReport(), path.c_str())) {
    layoutError_.clear();
  } else {
    // The one the user chose is named, not the one beside the program that
    // stood in for it.
    layoutError_ = KFX_Format(KFX_LoadString(IDS_LAYOUT_UNREADABLE_START).c_str(), named.c_str());
    theProgramServices.DebugPrintf("The layout %s could not be loaded (tried %s).", named.c_str(), path.c_str());
  }
}

std::string CFdatViewerMDI::Name() const { return KFX_LoadString(IDS_APP_TITLE); }
void* CFdatViewerMDI::MainWindow() const { return const_cast<CFdatViewerMDI*>(this); }
std::string CFdatViewerMDI::CommandLine() const {
  QStringList args = QCoreApplication::arguments();
  // The first argument is the program itself. The others are joined with single spaces, so two
  // arguments a and b give "a b".
  if (!args.isEmpty()) args.removeFirst();
  return FromQt(args.join(QLatin1Char(' ')));
}

// ---- commands and menus ------------------------------------------------------

void CFdatViewerMDI::CreateActions() {
  for (const CommandRecord& command : CommandTable()) {
    QAction* action = MakeCommandAction(command, this, menuEditMode_);
    if (command.id == cmd::kEditMode) {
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
  // Close Window also answers to control + F4, as the windows' own menus say.
  actions_[cmd::kWindowClose]->setShortcuts(
      {QKeySequence(QStringLiteral("Ctrl+W")), QKeySequence(QStringLiteral("Ctrl+F4"))});
}

QAction* CFdatViewerMDI::Action(int id) const {
  // Uses find, because operator[] would add a null action for an unknown id, and UpdateCommandUi
  // would then walk over it.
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
    // A zero in the layout stands for a separator; an id without an action is passed over.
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
        if (entry.id == cmd::kWindowFirst) {
          // The open windows, listed as the menu opens.
          windowMenu_ = menu;
          connect(menu, &QMenu::aboutToShow, this, &CFdatViewerMDI::UpdateWindowMenu);
          break;
        }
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
  windowMenu_ = nullptr;
  windowEntries_.clear();
  for (const MenuEntry& top : documentMenus_ ? DocumentMenuLayout() : MainMenuLayout()) {
    QMenu* menu = bar->addMenu(MenuLabel(top, menuEditMode_));
    connect(menu, &QMenu::aboutToShow, this, &CFdatViewerMDI::UpdateCommandUi);
    AddMenuEntries(menu, top.entries);
  }
}

void CFdatViewerMDI::UpdateCommandUi() {
  // The view is null when no report window is open, so the enabled and checked tests in the table
  // must cope with that.
  const CommandTarget target{this, ActiveView()};
  for (const auto& [id, action] : actions_) {
    const CommandRecord* command = FindCommand(id);
    if (!command) continue;
    // A command without an enabled test is on at all times; one without a checked test keeps its
    // mark as it is.
    action->setEnabled(!command->enabled || command->enabled(target));
    if (command->checked) action->setChecked(command->checked(target));
  }
}

bool CFdatViewerMDI::RunCommand(int id) {
  const CommandRecord* command = FindCommand(id);
  if (!command) return false;
  const CommandTarget target{this, ActiveView()};
  // Tested again even for a click, because the action's state dates from the last refresh, and
  // because callers can come here without any action.
  if (command->enabled && !command->enabled(target)) return false;
  command->run(target);
  UpdateCommandUi();
  return true;
}

// ---- documents ------------------------------------------------------------------

QMdiSubWindow* CFdatViewerMDI::ActiveFrame() const {
  if (!mdi_) return nullptr;
  if (QMdiSubWindow* window = mdi_->activeSubWindow()) return window;
  // Without focus (the window is not active) the current frame is the top
  // one.
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::StackingOrder);
  return windows.isEmpty() ? nullptr : windows.last();
}

CFdatViewerView* CFdatViewerMDI::ActiveView() const {
  auto* frame = qobject_cast<CFdatViewerFrame*>(ActiveFrame());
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
  // A job log that is open already, by whatever name: bring up the window
  // on it that was active last.
  const std::string canonical = CanonicalPath(path, absolute);
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
    auto* frame = qobject_cast<CFdatViewerFrame*>(*window);
    const TALVO::REPORT::TEMPLATE* report = frame ? frame->View()->Document()->Report() : nullptr;
    const std::string shown = report ? report->GetJobLogPath() : std::string();
    if (!shown.empty() && CanonicalPath(shown, shown) == canonical) {
      BringForward(frame);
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
  const int sheets = document->PageCount();
  statusBar()->showMessage(fdat_dialogs::StringText(sheets == 1 ? IDS_STATUS_ONE_SHEET : IDS_STATUS_SHEETS,
                                                    {ToQt(document->Title()), QString::number(sheets)}),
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
  // The number goes up only after success, so a failed attempt leaves no gap: Fdat1, then Fdat2.
  // It is shared by all main windows and starts again with the program.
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
  // Not larger than the area, maximized or not: a window beyond it would
  // give the area scroll bars.
  if (mdi_->viewport()->isVisible())
    frame->resize(frame->size().boundedTo(mdi_->viewport()->size()).expandedTo(frame->minimumSize()));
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
    profile_.SetString(kRecentSection, (kRecentEntryPrefix + std::to_string(i + 1)).c_str(), i < static_cast<int>(recent_.size()) ? recent_[i] : "");
  BuildMenus();
}

void CFdatViewerMDI::RemoveRecentFile(const std::string& path) {
  if (std::erase(recent_, path) == 0) return;
  for (int i = 0; i < kRecentFiles; ++i)
    profile_.SetString(kRecentSection, (kRecentEntryPrefix + std::to_string(i + 1)).c_str(), i < static_cast<int>(recent_.size()) ? recent_[i] : "");
  BuildMenus();
}

void CFdatViewerMDI::OpenRecentFile(int index) {
  if (index < 0 || index >= static_cast<int>(recent_.size())) return;
  // Copied, because OpenDocument moves or erases this entry in recent_ while it still uses the
  // path.
  const std::string path = recent_[index];
  OpenDocument(path);
}

// ---- frame commands ------------------------------------------------------------------

void CFdatViewerMDI::FileOpen() {
  QString folder;
  // Starts in the folder of the log opened last; with no recent file the choice is left to Qt.
  if (!recent_.empty()) folder = QFileInfo(ToQt(recent_.front())).absolutePath();
  const QStringList paths = QFileDialog::getOpenFileNames(
      this, fdat_dialogs::StringText(IDS_MENU_OPEN), folder,
      fdat_dialogs::StringText(IDS_FILTER_FDAT) + QStringLiteral(";;") + fdat_dialogs::StringText(IDS_ALL_FILES_FILTER));
  // Each file is tried on its own, so one that fails gets its message and the rest still open.
  for (const QString& path : paths) OpenDocument(FromQt(path));
}

void CFdatViewerMDI::FileNew() {
  // Cancelled, the new report keeps the layout's single product.
  int count = 1;
  // Set back to 1 on a cancel, whatever the dialog left in the variable.
  if (!AskProductCount(this, count)) count = 1;
  NewDocument(count);
}

void CFdatViewerMDI::ChooseUnits() {
  // The dialog works on a copy, so a cancel leaves units_ and the master untouched.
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
  const bool readable = IsFile(full) && LoadLayout(trial, full.c_str());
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
  if (LoadLayout(TheMasterReport(), full.c_str())) layoutPath_ = full;
}

void CFdatViewerMDI::FileClose() {
  CFdatViewerView* active = ActiveView();
  if (!active) return;
  // Closing a document closes all its windows.
  for (CFdatViewerView* view : CFdatViewerView::ViewsOf(active->Document())) view->parentWidget()->close();
}

void CFdatViewerMDI::PrintSetup() {
  // The dialog changes printer_ itself, so the choices last as long as this window. SaveSettings
  // does not store them.
  QPageSetupDialog dialog(&printer_, this);
  dialog.exec();
}

void CFdatViewerMDI::NewWindow() {
  // The new view shares the document instead of copying it, so both windows show the same report.
  if (CFdatViewerView* view = ActiveView()) AddView(view->SharedDocument());
}

void CFdatViewerMDI::NextWindow() { mdi_->activateNextSubWindow(); }

void CFdatViewerMDI::CloseWindow() {
  if (QMdiSubWindow* window = ActiveFrame()) window->close();
}

void CFdatViewerMDI::BringForward(QMdiSubWindow* window) {
  if (window->isMinimized()) window->showNormal();
  mdi_->setActiveSubWindow(window);
  window->raise();
}

void CFdatViewerMDI::UpdateWindowMenu() {
  for (const QPointer<QAction>& entry : windowEntries_) delete entry.data();
  windowEntries_.clear();
  if (!windowMenu_ || !mdi_) return;
  const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
  if (windows.isEmpty()) return;
  windowEntries_.emplace_back(windowMenu_->addSeparator());
  const QMdiSubWindow* active = ActiveFrame();
  for (int i = 0; i < windows.size(); ++i) {
    QString title = windows[i]->windowTitle();
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    // The first nine answer to their digit.
    QAction* entry = windowMenu_->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title)
                                                  : QStringLiteral("%1 %2").arg(i + 1).arg(title));
    entry->setObjectName(QStringLiteral("cmd%1").arg(cmd::kWindowFirst + i));
    entry->setCheckable(true);
    entry->setChecked(windows[i] == active);
    connect(entry, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(windows[i])] {
      if (window) BringForward(window);
    });
    windowEntries_.emplace_back(entry);
  }
}

void CFdatViewerMDI::CascadeWindows() {
  QMdiSubWindow* active = ActiveFrame();
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : mdi_->subWindowList())
    if (window != active && !window->isMinimized()) windows.push_back(window);
  if (active && !active->isMinimized()) windows.push_back(active);
  if (windows.empty()) return;
  for (QMdiSubWindow* window : windows)
    if (window->isMaximized()) window->showNormal();
  const QRect room = RoomAboveIcons();
  // One title bar from one window to the next.
  QStyleOptionTitleBar option;
  option.initFrom(windows.front());
  const int step = std::max(
      {1, windows.front()->contentsMargins().top(),
       windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.front())});
  const int count = static_cast<int>(windows.size());
  const int width = std::min(room.width(), std::max((room.width() * 2 + 2) / 3, room.width() - (count - 1) * step));
  const int height =
      std::min(room.height(), std::max((room.height() * 2 + 2) / 3, room.height() - (count - 1) * step));
  // Windows that would reach beyond the area start again at its corner.
  const int places = 1 + std::max(0, std::min((room.width() - width) / step, (room.height() - height) / step));
  for (int i = 0; i < count; ++i) {
    const int offset = (i % places) * step;
    windows[i]->setGeometry(room.left() + offset, room.top() + offset, width, height);
    windows[i]->raise();
  }
  if (active) mdi_->setActiveSubWindow(active);
}

void CFdatViewerMDI::TileWindows() {
  std::vector<QMdiSubWindow*> windows;
  bool icons = false;
  for (QMdiSubWindow* window : mdi_->subWindowList()) {
    if (window->isMinimized())
      icons = true;
    else
      windows.push_back(window);
  }
  // Without minimized windows the area tiles them itself, and again when it
  // changes its size.
  if (!icons || windows.empty()) {
    mdi_->tileSubWindows();
    return;
  }
  for (QMdiSubWindow* window : windows)
    if (window->isMaximized()) window->showNormal();
  const QRect room = RoomAboveIcons();
  // Rows of as many windows as the square root of their number; the last
  // row's share its width.
  const int count = static_cast<int>(windows.size());
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    const int row = i / columns, column = i % columns;
    const int inRow = row == rows - 1 ? count - row * columns : columns;
    const int left = room.left() + room.width() * column / inRow;
    const int right = room.left() + room.width() * (column + 1) / inRow;
    const int top = room.top() + room.height() * row / rows;
    const int bottom = room.top() + room.height() * (row + 1) / rows;
    windows[i]->setGeometry(left, top, right - left, bottom - top);
  }
}

QRect CFdatViewerMDI::RoomAboveIcons() {
  ArrangeIcons();
  QRect room = mdi_->viewport()->rect();
  for (QMdiSubWindow* window : mdi_->subWindowList())
    if (window->isMinimized() && !window->isHidden()) room.setBottom(std::min(room.bottom(), window->y() - 1));
  return room;
}

void CFdatViewerMDI::ArrangeIcons() {
  // As the area lines them up when they are minimized: creation order, left
  // to right, row above row from the bottom.
  std::vector<QMdiSubWindow*> icons;
  QSize cell(1, 1);
  for (QMdiSubWindow* window : mdi_->subWindowList()) {
    if (!window->isMinimized() || window->isHidden()) continue;
    icons.push_back(window);
    cell = cell.expandedTo(window->size());
  }
  const QRect room = mdi_->viewport()->rect();
  const int columns = std::max(1, room.width() / cell.width());
  for (size_t i = 0; i < icons.size(); ++i) {
    const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
    icons[i]->move(room.left() + column * cell.width(), room.bottom() + 1 - (row + 1) * cell.height());
  }
}

void CFdatViewerMDI::ToggleEditMode() {
  editMode_ = !editMode_;
  // Stored at once and not only on exit, because FirstView() takes the mode from the configuration
  // and not from editMode_.
  theProgramServices.GetConfigFile().SetBool("Edit.Mode", editMode_);
  statusBar()->showMessage(KFX_FromWindows1252(KFX_LoadString(editMode_ ? IDS_EDIT_MODE_ON : IDS_EDIT_MODE_OFF)), 5000);
}

// isVisibleTo asks whether the bar would show if this window did. Plain isVisible is false while
// the window itself is hidden, and the toggle could then never hide the bar.
void CFdatViewerMDI::ToggleToolbar() { toolbar_->setVisible(!toolbar_->isVisibleTo(this)); }
void CFdatViewerMDI::ToggleStatusBar() { statusBar()->setVisible(!statusBar()->isVisibleTo(this)); }

void CFdatViewerMDI::About() {
  CAboutDlg dialog(this);
  dialog.exec();
}

void CFdatViewerMDI::PostMessage(const std::string& text, const std::string& caption) {
  // The strings are captured by value, since the caller's are gone when the timer fires. With this
  // window as context, the message is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [text, caption] {
    theProgramServices.ShowMessage(text.c_str(), caption.c_str(), KFX_MessageIcon::Warning);
  });
}

// ---- window events ------------------------------------------------------------------

void CFdatViewerMDI::showEvent(QShowEvent* event) {
  // The first place again, now that the window's frame may be known (unless
  // the window was given another meanwhile).
  if (!shown_ && !firstPlace_.isNull() && firstPlace_ == QRect(pos(), size()) &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    FitToScreen(*this, kFirstSize, true);
  shown_ = true;
  QMainWindow::showEvent(event);
}

bool CFdatViewerMDI::eventFilter(QObject* watched, QEvent* event) {
  // Before the window system maps it: as large as it wants, within the
  // screen.
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched));
    if (dialog && dialog->isWindow()) FitToScreen(*dialog, dialog->size());
  }
  return QMainWindow::eventFilter(watched, event);
}

void CFdatViewerMDI::closeEvent(QCloseEvent* event) {
  // The close is accepted whatever a child frame answers, so a frame cannot keep the program open.
  mdi_->closeAllSubWindows();
  SaveSettings();
  event->accept();
}

void CFdatViewerMDI::dragEnterEvent(QDragEnterEvent* event) {
  // One local file among the dragged items is enough to accept the drag. Without that acceptance
  // Qt would deliver no drop; dropEvent leaves out the items that are not local.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void CFdatViewerMDI::dropEvent(QDropEvent* event) {
  // The paths are copied out now, because the event and its data no longer exist when the timer
  // below fires.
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
