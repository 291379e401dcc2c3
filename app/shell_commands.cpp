#include "app/shell_commands.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <cstdlib>

#include "app/fdat_viewer_app.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "app/fv_message_box.h"
#include "app/dialogs/dialog_texts.h"
#include "core/c_number.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/files.h"

namespace {

std::string ToLocal(const QString& text) { return QFile::encodeName(text).toStdString(); }

uint32_t BoxText(ShellCommand::Kind kind) {
  switch (kind) {
    case ShellCommand::Kind::Open: return IDS_SHELL_OPENING;
    case ShellCommand::Kind::Print:
    case ShellCommand::Kind::PrintTo: return IDS_SHELL_PRINTING;
    case ShellCommand::Kind::Shape: return IDS_SHELL_EXPORTING_SHAPE;
  }
  return IDS_SHELL_OPENING;
}

// Notes the first paint of a widget.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
  ~PaintWatch() override { widget_.removeEventFilter(this); }
  bool Painted() const { return painted_; }
  void OnPaint(std::function<void()> then) { then_ = std::move(then); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &widget_ && event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      if (then_) then_();
    }
    return false;
  }

 private:
  QWidget& widget_;
  bool painted_ = false;
  std::function<void()> then_;
};

// Shows the box and returns once its text is on the screen. A window manager
// maps a new window a few turns of the event loop after it is shown, and the
// command's work keeps the loop busy until it is done: without the wait the
// user would see the box's frame with whatever was behind it inside. The
// user's input waits meanwhile, so nothing else starts; a box the window
// system never shows (on a hidden workspace) holds the command up for
// kShowLimitMs at most.
void ShowPainted(FVMessageBox& box) {
  constexpr int kShowLimitMs = 2000;
  QWidget* text = box.findChild<QLabel*>(QStringLiteral("message"));
  PaintWatch watch(text ? *text : box);
  box.ShowNow();
  if (watch.Painted()) return;
  QEventLoop loop;
  watch.OnPaint([&loop] { loop.quit(); });
  QTimer::singleShot(kShowLimitMs, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

CShellCommands::CShellCommands(CFdatViewerMDI& frame, bool userControl) : frame_(frame), userControl_(userControl) {}

std::optional<std::string> CShellCommands::JobLogPath(const QByteArray& path) {
  if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
  char* resolved = ::realpath(path.constData(), nullptr);
  if (!resolved) return std::nullopt;
  const std::string canonical = resolved;
  std::free(resolved);
  if (!KFX_IsRegularFile(canonical)) return std::nullopt;
  static constexpr char kExtension[] = ".fdat";
  const size_t extension = sizeof kExtension - 1;
  const std::string name = canonical.substr(canonical.rfind('/') + 1);
  if (name.size() < extension || ::strcasecmp(name.c_str() + name.size() - extension, kExtension) != 0)
    return std::nullopt;
  // Readable by us, not merely by its mode bits.
  const int fd = ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return canonical;
}

bool CShellCommands::OnDDECommand(const QByteArray& command) {
  const std::optional<ShellCommand> parsed = ParseShellCommand(command);
  if (!parsed) {
    theProgramServices.DebugPrintf("Command channel: not a command (%lld bytes)", static_cast<long long>(command.size()));
    return false;
  }
  return Run(*parsed);
}

bool CShellCommands::Run(const ShellCommand& command) {
  const std::optional<std::string> path = JobLogPath(command.path);
  if (!path) {
    theProgramServices.DebugPrintf("Command channel: %s is not a readable job log", command.path.constData());
    return false;
  }
  FVMessageBox box;
  box.SetMessage(fdat_dialogs::StringText(BoxText(command.kind)));
  box.PlaceAtTop();
  ShowPainted(box);
  // Nothing stale under the box.
  if (frame_.isVisible()) frame_.repaint();
  if (boxObserver_) boxObserver_(box);

  switch (command.kind) {
    case ShellCommand::Kind::Open: return Open(*path);
    case ShellCommand::Kind::Print:
    case ShellCommand::Kind::PrintTo: return Print(command, *path);
    case ShellCommand::Kind::Shape: return ExportShape(*path);
  }
  return false;
}

bool CShellCommands::Open(const std::string& path) {
  // The user gets the window, and with it the program.
  if (!frame_.isVisible()) frame_.show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) frame_.raise();
  frame_.activateWindow();
  userControl_ = true;
  return frame_.OpenDocument(path);
}

bool CShellCommands::Print(const ShellCommand& command, const std::string& path) {
  ShellRequest request;
  request.kind = command.kind == ShellCommand::Kind::PrintTo ? ShellRequest::Kind::PrintTo : ShellRequest::Kind::Print;
  request.path = path;
  request.printer = ToLocal(command.printer);
  request.driver = ToLocal(command.driver);
  request.port = ToLocal(command.port);
  // A printer the print system does not know: the answer goes back at once
  // and the message shows afterwards, so that the launch never waits for
  // somebody to close it.
  if (const std::optional<std::string> unknown = UnknownPrinterMessage(request)) {
    auto show = [text = *unknown] {
      theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Error);
    };
    // A command from the channel arrives in the running event loop; a
    // launch that does its own work has none yet and says it at once.
    if (QThread::currentThread()->loopLevel() > 0)
      QTimer::singleShot(0, &frame_, show);
    else
      show();
    if (!userControl_ && closeProgram_) closeProgram_();
    return false;
  }
  // A printer named by the command is for this command only.
  const QString chosen = frame_.Printer().printerName();
  const bool printed = PrintJob(frame_, request) == 0;
  frame_.Printer().setPrinterName(chosen);
  if (!userControl_ && closeProgram_) closeProgram_();
  return printed;
}

bool CShellCommands::ExportShape(const std::string& path) {
  bool written = false;
  if (frame_.OpenDocument(path)) {
    // The shapefiles go beside the job log, named after it.
    if (CFdatViewerView* view = frame_.ActiveView())
      written = view->ExportShapeTo(view->Document()->GetShapeFileName());
  }
  if (!userControl_ && closeProgram_) closeProgram_();
  return written;
}
