// Commands from the desktop: the command lines and their strict parsing, a
// running viewer answering over a real socket in a temporary runtime folder,
// the real program handing its job log to a running viewer and starting
// hidden with /dde, hostile clients and unsafe socket folders, and the
// registration of the file type in a temporary data folder. Runs on Qt's
// offscreen platform.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QPrinterInfo>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "app/fdat_viewer_app.h"
#include "app/fdat_viewer_mdi.h"
#include "app/fv_message_box.h"
#include "app/shell_channel.h"
#include "app/shell_commands.h"
#include "app/shell_registration.h"
#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "platform/user_profile.h"

namespace {

// Tests don't hand this file to the viewer. They copy it into folders under root_ first, because
// an export writes its files beside the job log it reads.
const QString kSample = QStringLiteral(FDAT_SOURCE_DIR "/samples/sample.fdat");
const std::string kLayout = FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx";
// The built program, started as a child process by the launch tests. The registration tests also
// use its path as an example of a program that is not a system install.
const QString kViewer = QStringLiteral(FDAT_VIEWER_PROGRAM);

using Kind = ShellCommand::Kind;

// Every file and folder under `root` with its size (folders -1), by path.
std::map<QString, qint64> Listing(const QString& root) {
  // Keyed by absolute path and sorted, so two listings can be compared with ==. Only path and size
  // are recorded, so a test that cares about contents has to read the file as well.
  std::map<QString, qint64> files;
  // QDir::System is needed for sockets to be listed, and the command socket lies under the folders
  // the tests compare. The iterator does not follow links, so a linked folder counts as one entry
  // and is not descended into.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    // A folder's own size can change when an entry is added to it. With the fixed -1, a new file
    // shows up as itself and not as a change to its parent too.
    files[info.absoluteFilePath()] = info.isDir() ? -1 : info.size();
  }
  return files;
}

// Compares two results of Listing(). With a:10 before and a:12, b:5 after, it returns a and b. A
// path that has gone is not reported, and neither is a file rewritten at the same size.
QStringList Added(const std::map<QString, qint64>& before, const std::map<QString, qint64>& after) {
  QStringList added;
  for (const auto& [path, size] : after) {
    auto it = before.find(path);
    if (it == before.end() || it->second != size) added << path;
  }
  return added;
}

// The sample job log copied to a path given as its bytes.
bool CopySampleTo(const QByteArray& path) {
  // The source has a plain name, so QFile will do here. The target is handled apart because it may
  // hold bytes that a QString could not carry unchanged.
  QFile sample(kSample);
  if (!sample.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = sample.readAll();
  // A narrow stream passes the path's bytes to the system as they are, so a name holding the byte
  // 0xF1 is created with that byte.
  std::ofstream out(path.constData(), std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), std::streamsize(bytes.size()));
  // The flush makes a failed write show in the result. Without it the last bytes could still be in
  // the stream's buffer when the function reports success.
  return bool(out.flush());
}

// Asks the system with the raw bytes, so two names that would decode to the same text are still
// told apart.
bool Exists(const QByteArray& path) { return ::access(path.constData(), F_OK) == 0; }

// A socket file nobody listens at, as a viewer that was killed leaves it.
bool MakeStaleSocket(const QString& path) {
  // bind() creates the socket file and close() does not remove it. As listen() is never called, a
  // later connect to the file is refused, which is how a server can tell it from a live one.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  // The comparison is strict so that one byte stays free for the terminating NUL, which the zeroed
  // address already holds.
  if (name.size() >= qsizetype(sizeof(address.sun_path))) return false;
  memcpy(address.sun_path, name.constData(), size_t(name.size()));
  // bind() fails if the path exists, so callers need a path that is still free, in a folder that
  // is already there.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return bound;
}

// A client of the channel in the test's own thread: the server answers from
// the event loop, so every wait spins it.
class Client {
 public:
  // Waits up to five seconds for the connection but does not report a failure. A test that depends
  // on being connected has to ask Connected() itself.
  explicit Client(const QString& path) {
    // Kept as it arrives: a client that the viewer drops loses what its
    // socket had not read.
    QObject::connect(&socket_, &QLocalSocket::readyRead, [this] { received_ += socket_.readAll(); });
    // The readyRead handler is in place before connecting, so nothing the server sends early is
    // missed. The handler captures this, so a Client must stay where it was built; the test with
    // many clients holds them by pointer.
    socket_.connectToServer(path);
    (void)QTest::qWaitFor([&] { return socket_.state() == QLocalSocket::ConnectedState; }, 5000);
  }
  bool Connected() const { return socket_.state() == QLocalSocket::ConnectedState; }
  // Adds no line break, which lets tests send half a line or several lines in one go. Send() is
  // the variant that ends the line and waits.
  void Write(const QByteArray& bytes) {
    socket_.write(bytes);
    // Pushes the bytes to the socket now, without waiting for the next turn of the event loop.
    // What the socket does not take at once stays buffered and goes out as the loop runs.
    socket_.flush();
  }
  // The next answer line, empty when none came within the time.
  QByteArray Answer(int ms = 60000) {
    (void)QTest::qWaitFor([&] { return received_.contains('\n') || socket_.state() != QLocalSocket::ConnectedState; },
                          ms);
    // Takes one line and leaves the rest for the next call: from "failed\nok\n" it returns
    // "failed" and keeps "ok\n". The wait above also ends on a disconnect, so an answer sent just
    // before the viewer dropped the client can still be fetched.
    const qsizetype end = received_.indexOf('\n');
    if (end < 0) return {};
    const QByteArray line = received_.left(end);
    received_.remove(0, end + 1);
    return line;
  }
  // Looks only at what has already arrived and does not run the event loop, so a loop that polls
  // it must spin the loop itself.
  bool HasAnswer() const { return received_.contains('\n'); }
  QByteArray Send(const QByteArray& line) {
    Write(line + '\n');
    return Answer();
  }

 private:
  QLocalSocket socket_;
  QByteArray received_;
};

QProcessEnvironment ViewerEnvironment(const QString& runtime, const QString& data) {
  // Starts from the test's own environment, so the child keeps PATH and the like. Each insert
  // replaces an inherited value of the same name.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
  // The viewer's profile (recent files, default layout) stays in the test's
  // folder too (beside the data folder), away from the user's own.
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data + QStringLiteral("-config"));
  // Lets the child run without a display. The tests of a launch without one remove this variable
  // again, together with DISPLAY and WAYLAND_DISPLAY.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

// A window manager that takes a few turns of the event loop to map a new
// window: it holds back the first exposures of the command box's window and
// hands each on at the next turn. Notes every text the box paints.
class SlowWindowManager : public QObject {
 public:
  // Installed on the application object, the filter sees events before the objects they are meant
  // for. The turns are exposures to hold back, counted over the box windows together.
  explicit SlowWindowManager(int turns) : turns_(turns) { qApp->installEventFilter(this); }
  ~SlowWindowManager() override { qApp->removeEventFilter(this); }
  QStringList Painted() const { return painted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is noted and then passed on, so the label still paints. The text is read just
    // before the label handles the event and is therefore the text about to be drawn.
    if (event->type() == QEvent::Paint) {
      auto* label = qobject_cast<QLabel*>(watched);
      if (label && qobject_cast<FVMessageBox*>(label->window()) && label->objectName() == QLatin1String("message"))
        painted_ << label->text();
    }
    // Once the count is used up, exposures go straight through. Painted texts are still noted
    // after that.
    if (event->type() != QEvent::Expose || turns_ == 0) return false;
    auto* window = qobject_cast<QWindow*>(watched);
    // Other windows, such as the viewer's frame, get their exposures without delay and do not use
    // up the count.
    if (!window || !IsBox(window)) return false;
    // An exposure handed on passes through this filter again. With three turns a single exposure
    // is held three times (3 to 2, 2 to 1, 1 to 0) and gets through on its fourth delivery.
    --turns_;
    // The window may be gone by the next turn, so it is held by a QPointer and checked. Having
    // this object as the timer's context cancels the call if the filter is destroyed first.
    QTimer::singleShot(0, this, [window = QPointer<QWindow>(window)] {
      if (!window) return;
      QExposeEvent again(QRegion(QRect(QPoint(), window->size())));
      QCoreApplication::sendEvent(window, &again);
    });
    // Returning true keeps the event from the window, so the box cannot paint in answer to it yet.
    return true;
  }

 private:
  static bool IsBox(QWindow* window) {
    // A QWindow does not lead back to its widget, so the top-level widgets are searched for the
    // box that owns it.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<FVMessageBox*>(widget) && widget->windowHandle() == window) return true;
    return false;
  }

  int turns_;
  QStringList painted_;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows of the test it is named after. One frame, one command object and one server
// serve the tests in turn, so open windows and exported files carry over from one test to the
// next. Tests that count windows or look for an export clear these first.
class ShellChannelTest : public QObject {
  Q_OBJECT

 private:
  KFX_QtGraphics graphics_;
  // Takes the place of the program's message box handler, so a message lands in a list the tests
  // can read and nobody has to dismiss a box.
  KFX_RecordingMessageBox messages_;
  // The handler found at the start, put back in cleanupTestCase.
  KFX_MessageBoxHandler* previousBox_ = nullptr;
  KFX_MemoryProfile profile_;
  // Holds the folders the tests create, apart from the prefix of knowsTheSystemInstall, and is
  // removed together with the fixture.
  QTemporaryDir root_;
  QString runtime_;  // the viewer's XDG_RUNTIME_DIR
  QString jobs_;     // the job logs, and nothing else
  // Declared in order of dependence: the commands work on the frame, and the server's handler
  // calls the commands. cleanupTestCase releases them in reverse.
  std::unique_ptr<CFdatViewerMDI> frame_;
  std::unique_ptr<CShellCommands> commands_;
  std::unique_ptr<ShellChannelServer> server_;
  // One entry for each call of the box observer. The entry is an empty string if the box was not
  // visible then, so a hidden box fails a comparison with the expected text.
  QStringList boxTexts_;
  int closeRequests_ = 0;

  QString Job(const QString& name) const { return jobs_ + QLatin1Char('/') + name; }
  // Spelled out by hand, not asked of the program, so that initTestCase can check
  // ShellSocketPath() against it.
  QString SocketPath() const { return runtime_ + QStringLiteral("/fdatviewer/commands"); }

  // QFile::copy does not overwrite, so a copy that is already there counts as success.
  bool CopySample(const QString& name) { return QFile::exists(Job(name)) || QFile::copy(kSample, Job(name)); }

  // The open documents' windows.
  int Views() const { return int(frame_->Views().size()); }

 private slots:
  // The order matters. Graphics, message handler and layout are in place before the frame is
  // built, and the runtime folder and its variable before the server asks for the socket path.
  void initTestCase() {
    KFX_SetGraphics(&graphics_);
    previousBox_ = theProgramServices.SetMessageBoxHandler(&messages_);
    profile_.SetString("Layout", "Default", kLayout);
    QVERIFY(root_.isValid());
    runtime_ = root_.filePath(QStringLiteral("runtime"));
    jobs_ = root_.filePath(QStringLiteral("jobs"));
    QVERIFY(QDir().mkpath(runtime_));
    // Mode 0700, as the XDG base directory specification requires of a runtime folder.
    QVERIFY(QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(jobs_));
    // A folder with a job log's extension. Its refusal has to come from its being a folder, since
    // its name alone would pass.
    QVERIFY(QDir().mkpath(Job(QStringLiteral("folder.fdat"))));
    QVERIFY(CopySample(QStringLiteral("sample.fdat")));
    // This name and the next contain the very characters that delimit a command: quotes, brackets
    // and the "," between fields. They check that a path is not cut short at one of them.
    QVERIFY(CopySample(QStringLiteral("we\"ird (1)].fdat")));
    QVERIFY(CopySample(QStringLiteral("a\",\"b\")].fdat")));
    QVERIFY(CopySample(QStringLiteral("SHOUT.FDAT")));
    // The contents are a valid job log, so only the extension can be the reason for refusing it.
    QVERIFY(CopySample(QStringLiteral("job.txt")));
    qputenv("XDG_RUNTIME_DIR", runtime_.toUtf8());

    frame_ = std::make_unique<CFdatViewerMDI>(profile_);
    frame_->resize(900, 700);
    frame_->show();
    // The true says that a user controls the program, so a finished print or export must not ask
    // for the program to be closed. printAndShapeEndAProgramNobodyControls passes false for the
    // other case.
    commands_ = std::make_unique<CShellCommands>(*frame_, true);
    commands_->SetBoxObserver([this](FVMessageBox& box) { boxTexts_ << (box.isVisible() ? box.Message() : QString()); });
    commands_->SetCloseProgram([this] { ++closeRequests_; });
    // The handler's result becomes the answer line: true is sent as "ok", false as "failed".
    server_ = std::make_unique<ShellChannelServer>(
        [this](const QByteArray& line) { return commands_->OnDDECommand(line); });
    // The fdatviewer folder does not exist yet in the new runtime folder, so this also covers the
    // server making it. socketIsTheUsersOwn checks the result's permissions later.
    QCOMPARE(server_->Listen(ShellSocketPath()), ShellChannelServer::ListenResult::Listening);
    QCOMPARE(ShellSocketPath(), SocketPath());
  }

  void cleanupTestCase() {
    // The server goes first, so that no command can arrive once the commands are gone. The
    // commands go before the frame they refer to.
    server_.reset();
    commands_.reset();
    frame_.reset();
    theProgramServices.SetMessageBoxHandler(previousBox_);
    KFX_SetGraphics(nullptr);
  }

  // Qt Test calls this before each test function and again before each data row, so the records
  // hold what the current row caused. It leaves open windows alone.
  void init() {
    messages_.messages.clear();
    boxTexts_.clear();
    closeRequests_ = 0;
  }

  // ---- the command lines ------------------------------------------------------

  void parsesCommandsStrictly_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("path");  // its bytes
    QTest::addColumn<QStringList>("printer");  // printer, driver, port
    // The printer column of rows that are not compared on it.
    const QStringList none;
    QTest::newRow("open") << QByteArray("[open(\"/d/job.fdat\")]") << true << int(Kind::Open)
                          << QByteArray("/d/job.fdat") << none;
    QTest::newRow("print") << QByteArray("[print(\"/d/job.fdat\")]") << true << int(Kind::Print)
                           << QByteArray("/d/job.fdat") << none;
    QTest::newRow("printto") << QByteArray("[printto(\"/d/job.fdat\",\"PDF\",\"cups\",\"lp0\")]") << true
                             << int(Kind::PrintTo) << QByteArray("/d/job.fdat") << QStringList{"PDF", "cups", "lp0"};
    // Driver and port may be empty, but the printer's name may not; the rejected lines below
    // include an empty printer.
    QTest::newRow("printto, empty driver and port")
        << QByteArray("[printto(\"/d/job.fdat\",\"PDF\",\"\",\"\")]") << true << int(Kind::PrintTo)
        << QByteArray("/d/job.fdat") << QStringList{"PDF", "", ""};
    QTest::newRow("shape") << QByteArray("[shape(\"/d/job.fdat\")]") << true << int(Kind::Shape)
                           << QByteArray("/d/job.fdat") << none;
    // The path runs to the closing characters at the end of the line.
    QTest::newRow("quotes and brackets in the path")
        << QByteArray("[open(\"/d/a\")] [b(\"c\")].fdat\")]") << true << int(Kind::Open)
        << QByteArray("/d/a\")] [b(\"c\")].fdat") << none;
    // The fields can only be told apart from the end: P, D and O are the last three, and whatever
    // stands before them is the path, separators included.
    QTest::newRow("printto, the field separator in the path")
        << QByteArray("[printto(\"/d/a\",\"b\",\"c.fdat\",\"P\",\"D\",\"O\")]") << true << int(Kind::PrintTo)
        << QByteArray("/d/a\",\"b\",\"c.fdat") << QStringList{"P", "D", "O"};
    // A hex escape in C++ takes in every hex digit that follows. The o after \xa3 ends it here; a
    // letter from a to f in that place would become part of the escape.
    QTest::newRow("UTF-8 path") << QByteArray("[shape(\"/d/Jo\xc3\xa3o.fdat\")]") << true << int(Kind::Shape)
                                << QByteArray("/d/Jo\xc3\xa3o.fdat") << none;
    // A file name is bytes: one that is not UTF-8 is read as it is.
    QTest::newRow("path not UTF-8") << QByteArray("[open(\"/d/\xff\xfe.fdat\")]") << true << int(Kind::Open)
                                    << QByteArray("/d/\xff\xfe.fdat") << none;
    // Only the path may hold such bytes. A printer name that is not UTF-8 makes the line invalid,
    // as a row below checks.
    QTest::newRow("printto, path not UTF-8")
        << QByteArray("[printto(\"/d/a\xf1o.fdat\",\"P\",\"D\",\"O\")]") << true << int(Kind::PrintTo)
        << QByteArray("/d/a\xf1o.fdat") << QStringList{"P", "D", "O"};
    // Not a command.
    const auto invalid = [&](const char* name, const QByteArray& line) {
      // The kind and the path are fillers, because the test returns before it looks at them in an
      // invalid row.
      QTest::newRow(name) << line << false << 0 << QByteArray() << none;
    };
    invalid("empty", "");
    invalid("unknown", "[delete(\"/d/job.fdat\")]");
    invalid("upper case", "[OPEN(\"/d/job.fdat\")]");
    invalid("no quote", "[open(/d/job.fdat)]");
    // The beginning [shape(" and the end ")] would have to share one quote. They take 8 and 3
    // characters, while this line has 10, so testing the two ends alone would accept it.
    invalid("shape too short for a name", "[shape(\")]");
    invalid("open too short for a name", "[open(\")]");
    // With 11 characters both ends fit, but nothing is left between them for a name.
    invalid("empty name", "[shape(\"\")]");
    invalid("unclosed", "[open(\"/d/job.fdat\"");
    invalid("text after the command", "[open(\"/d/job.fdat\")] ");
    invalid("text before the command", " [open(\"/d/job.fdat\")]");
    invalid("carriage return", "[open(\"/d/job.fdat\")]\r");
    invalid("line break in the path", "[open(\"/d/a\nb.fdat\")]");
    // The length is given because a byte array built from a plain literal would stop at the NUL.
    // It counts 7 characters up to the quote, 11 for the path with its NUL, and 3 to close.
    invalid("NUL in the path", QByteArray("[open(\"/d/a\0b.fdat\")]", 21));
    invalid("printto, printer not UTF-8", "[printto(\"/d/job.fdat\",\"\xff\",\"D\",\"O\")]");
    invalid("printto without a printer", "[printto(\"/d/job.fdat\")]");
    invalid("printto, empty printer", "[printto(\"/d/job.fdat\",\"\",\"D\",\"O\")]");
    invalid("printto, three fields", "[printto(\"/d/job.fdat\",\"P\",\"D\")]");
    // Unlike the path, the printer, driver and port may not contain a quote.
    invalid("printto, quote in the port", "[printto(\"/d/job.fdat\",\"P\",\"D\",\"O\"x\")]");
  }

  void parsesCommandsStrictly() {
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    const std::optional<ShellCommand> command = ParseShellCommand(line);
    QCOMPARE(command.has_value(), valid);
    // An invalid line gives an empty optional, which must not be dereferenced by the checks below.
    if (!valid) return;
    QTEST(int(command->kind), "kind");
    QTEST(command->path, "path");
    QFETCH(QStringList, printer);
    if (command->kind == Kind::PrintTo) QCOMPARE((QStringList{command->printer, command->driver, command->port}), printer);
    // What a launch sends reads back the same.
    const std::optional<QByteArray> again = FormatShellCommand(*command);
    QVERIFY(again);
    // Formatter and parser must agree to the byte, so a change to one side's syntax has to be made
    // on the other as well.
    QCOMPARE(*again, line);
  }

  void refusesToFormatWhatCannotBeSent_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("printer");
    // On the channel a line break ends a command, so such a path would arrive as two broken lines.
    QTest::newRow("line break in the path") << "/d/a\nb.fdat" << "P";
    QTest::newRow("empty path") << "" << "P";
    QTest::newRow("quote in the printer") << "/d/job.fdat" << "P\"Q";
    QTest::newRow("empty printer") << "/d/job.fdat" << "";
  }

  void refusesToFormatWhatCannotBeSent() {
    QFETCH(QString, path);
    QFETCH(QString, printer);
    ShellCommand command;
    // PrintTo carries both a path and a printer, so one kind can check both columns. Each row
    // spoils one of them and leaves the other valid.
    command.kind = Kind::PrintTo;
    command.path = path.toUtf8();
    command.printer = printer;
    QVERIFY(!FormatShellCommand(command));
  }

  void shapeVerbOnTheCommandLine() {
    const ShellRequest request = ParseShellRequest({"/es", "/data/job.fdat"});
    QCOMPARE(int(request.kind), int(ShellRequest::Kind::Shape));
    QCOMPARE(QString::fromStdString(request.path), QStringLiteral("/data/job.fdat"));
    // The verb without a job log gives no request at all, not a Shape request with an empty path.
    QCOMPARE(int(ParseShellRequest({"/es"}).kind), int(ShellRequest::Kind::Nothing));
  }

  // ---- a running viewer over the socket ---------------------------------------

  void answersEachCommand_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("boxText");      // empty: no box
    QTest::addColumn<QStringList>("written");  // files the command adds in the job folder
    QTest::addColumn<int>("views");            // windows afterwards
    // Gives the absolute path as bytes. The data functions run after initTestCase, so jobs_ is
    // already set.
    const auto path = [this](const QString& name) { return Job(name).toUtf8(); };
    const QStringList nothing;
    QTest::newRow("open") << "[open(\"" + path("sample.fdat") + "\")]" << QByteArray("ok") << "Opening FDAT file..."
                          << nothing << 1;
    QTest::newRow("open, quotes and brackets in the name")
        << "[open(\"" + path("we\"ird (1)].fdat") + "\")]" << QByteArray("ok") << "Opening FDAT file..." << nothing << 1;
    QTest::newRow("open, upper-case extension")
        << "[open(\"" + path("SHOUT.FDAT") + "\")]" << QByteArray("ok") << "Opening FDAT file..." << nothing << 1;
    // Added() notices a file only if it is new or has another size. This row therefore relies on
    // no earlier test having exported sample.fdat in the job folder. The window count of 1 shows
    // that an export leaves the job log open.
    QTest::newRow("shape") << "[shape(\"" + path("sample.fdat") + "\")]" << QByteArray("ok")
                           << "Exporting to Shape File..."
                           << QStringList{"sampleGPS.shp", "sampleGPS.dbf", "sampleGPS.shx"} << 1;
    // The written column names files that must appear and need not be complete. Other files are
    // accepted as long as they lie in the job folder.
    QTest::newRow("shape, the field separator in the name")
        << "[shape(\"" + path("a\",\"b\")].fdat") + "\")]" << QByteArray("ok") << "Exporting to Shape File..."
        << QStringList{"a\",\"b\")]GPS.shp"} << 1;
    // The box is shown although the command fails, but no window opens.
    QTest::newRow("printto an unknown printer")
        << "[printto(\"" + path("sample.fdat") + "\",\"NoSuchPrinter-7f3a\",\"\",\"\")]" << QByteArray("failed")
        << "Printing FDAT file..." << nothing << 0;
    // The expected answer depends on the machine: "ok" where a default printer is set up, "failed"
    // where there is none.
    QTest::newRow("print on the default printer")
        << "[print(\"" + path("sample.fdat") + "\")]"
        << QByteArray(QPrinterInfo::defaultPrinter().isNull() ? "failed" : "ok") << "Printing FDAT file..." << nothing
        << 0;
    // Refused before anything shows or changes.
    QTest::newRow("unknown command") << QByteArray("[delete(\"") + path("sample.fdat") + "\")]" << QByteArray("failed")
                                     << "" << nothing << 0;
    // Here and in the other refused rows the empty box text means that the observer must not have
    // been called at all.
    QTest::newRow("a folder") << "[shape(\"" + path("folder.fdat") + "\")]" << QByteArray("failed") << "" << nothing << 0;
    QTest::newRow("a missing file") << "[open(\"" + path("missing.fdat") + "\")]" << QByteArray("failed") << ""
                                    << nothing << 0;
    QTest::newRow("not a job log's name") << "[shape(\"" + path("job.txt") + "\")]" << QByteArray("failed") << ""
                                          << nothing << 0;
    // A relative path would be resolved against the viewer's working folder, which need not be the
    // sender's. A launch makes its path absolute before handing it over, as
    // aSecondLaunchHandsOverItsJobLog checks.
    QTest::newRow("a relative path") << QByteArray("[open(\"jobs/sample.fdat\")]") << QByteArray("failed") << ""
                                     << nothing << 0;
    QTest::newRow("shape too short") << QByteArray("[shape(\")]") << QByteArray("failed") << "" << nothing << 0;
  }

  void answersEachCommand() {
    QFETCH(QByteArray, line);
    QFETCH(QString, boxText);
    QFETCH(QStringList, written);
    // The rows share one frame and the expected count is absolute, so each starts from zero
    // windows. QTRY_COMPARE gives the event loop time to finish the closing.
    frame_->MdiArea()->closeAllSubWindows();
    QTRY_COMPARE(Views(), 0);
    // Taken after the fixture's socket exists, so the socket is in both listings and does not
    // count as added.
    const auto before = Listing(root_.path());
    Client client(SocketPath());
    QVERIFY(client.Connected());
    QTEST(client.Send(line), "answer");
    QFETCH(int, views);
    QTRY_COMPARE(Views(), views);
    QCOMPARE(boxTexts_, boxText.isEmpty() ? QStringList() : QStringList{boxText});
    // The box is gone once the command is answered.
    for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<FVMessageBox*>(widget));
    // A user who started the viewer keeps it.
    QCOMPARE(closeRequests_, 0);
    // Nothing is written anywhere but beside the job log, and only by the export.
    const QStringList added = Added(before, Listing(root_.path()));
    // Checks the added files in both directions: none may lie outside the job folder, and the
    // expected ones must be among them. A row that expects no files also requires that nothing was
    // added.
    for (const QString& file : added) QVERIFY2(QFileInfo(file).absolutePath() == jobs_, qPrintable(file));
    for (const QString& name : written) QVERIFY2(added.contains(Job(name)), qPrintable(name));
    if (written.isEmpty()) QCOMPARE(added, QStringList());
  }

  void commandsOfOneClientAreAnsweredInOrder() {
    Client client(SocketPath());
    // Three commands in one write. The first and last are refused, which also shows that a bad
    // line does not cost the client its connection or the commands after it.
    client.Write("[nonsense]\n[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]\n[open(\"\")]\n");
    QCOMPARE(client.Answer(), QByteArray("failed"));
    QCOMPARE(client.Answer(), QByteArray("ok"));
    QCOMPARE(client.Answer(), QByteArray("failed"));
  }

  void anUnknownPrinterPrintsNothing() {
    // Qt takes the default printer for a name the print system does not
    // know; the command names a printer that is not there. The job log is
    // not even opened.
    frame_->MdiArea()->closeAllSubWindows();
    QTRY_COMPARE(Views(), 0);
    // Remembered so the test can check that the failed command did not change the printer the user
    // had selected.
    const QString chosen = frame_->Printer().printerName();
    const QByteArray job = Job(QStringLiteral("sample.fdat")).toUtf8();
    Client client(SocketPath());
    QCOMPARE(client.Send("[printto(\"" + job + "\",\"NoSuchPrinter-7f3a\",\"drv\",\"port\")]"), QByteArray("failed"));
    // One message and no more, recorded by messages_ and not shown on the screen.
    QCOMPARE(messages_.messages.size(), size_t(1));
    QCOMPARE(QString::fromStdString(messages_.messages[0].text),
             "The printer \"NoSuchPrinter-7f3a\" is not known here. " + QString::fromUtf8(job) + " was not printed.");
    QCOMPARE(messages_.messages[0].icon, KFX_MessageIcon::Error);
    QCOMPARE(frame_->Printer().printerName(), chosen);
    QCOMPARE(Views(), 0);
  }

  void theBoxIsPaintedBeforeTheWorkStarts_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("text");
    QTest::newRow("open") << QByteArray("open") << "Opening FDAT file...";
    QTest::newRow("shape") << QByteArray("shape") << "Exporting to Shape File...";
    QTest::newRow("printto") << QByteArray("printto") << "Printing FDAT file...";
  }

  void theBoxIsPaintedBeforeTheWorkStarts() {
    // The work keeps the event loop busy: what the box has not painted when
    // the work starts stays unpainted on the screen until it is done.
    QFETCH(QByteArray, verb);
    QFETCH(QString, text);
    frame_->MdiArea()->closeAllSubWindows();
    QTRY_COMPARE(Views(), 0);
    // Three turns pass before the box can paint, so a command that only shows the box and goes
    // straight to work fails this test.
    SlowWindowManager windowManager(3);
    // A separate command object on the shared frame, so that its observer does not replace the
    // fixture's. It is called directly, without the socket.
    CShellCommands commands(*frame_, true);
    QStringList paintedBeforeTheWork;
    // Copies what has been painted up to this call. Looking only after the command would also
    // count what is painted while the work runs or later.
    commands.SetBoxObserver([&](FVMessageBox&) { paintedBeforeTheWork = windowManager.Painted(); });
    const QByteArray job = Job(QStringLiteral("sample.fdat")).toUtf8();
    // printto needs its three printer fields; the other verbs take the path alone.
    const QByteArray line = verb == "printto" ? "[printto(\"" + job + "\",\"NoSuchPrinter-7f3a\",\"\",\"\")]"
                                              : "[" + verb + "(\"" + job + "\")]";
    // The result is not checked, because printto fails for the unknown printer and only the
    // painting matters here.
    commands.OnDDECommand(line);
    QVERIFY2(paintedBeforeTheWork.contains(text), qPrintable(paintedBeforeTheWork.join(QLatin1String(", "))));
  }

  void printAndShapeEndAProgramNobodyControls() {
    // With false nobody controls the program yet, as after a start made only to carry out a
    // command.
    CShellCommands commands(*frame_, false);
    int closes = 0;
    commands.SetCloseProgram([&closes] { ++closes; });
    QVERIFY(commands.OnDDECommand("[shape(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]"));
    QCOMPARE(closes, 1);
    // A failed print asks for the close too; otherwise a program without a user would be left
    // running. The count goes from 1 to 2.
    QVERIFY(!commands.OnDDECommand("[printto(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() +
                                   "\",\"NoSuchPrinter-7f3a\",\"\",\"\")]"));
    QCOMPARE(closes, 2);
    // Opening gives the user the window and the program.
    QVERIFY(commands.OnDDECommand("[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]"));
    // Control has passed to the user, so the export that follows leaves the count at 2.
    QVERIFY(commands.UserControl());
    QVERIFY(commands.OnDDECommand("[shape(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]"));
    QCOMPARE(closes, 2);
  }

  void hostileClients_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("keepsWriting");  // an endless line
    // The limit applies to the line without its break: kShellLineLimit + 1 characters are one too
    // many, while aLineAtTheLimitIsRead sends exactly the limit.
    QTest::newRow("a line just over the limit") << QByteArray(kShellLineLimit + 1, 'x') + '\n' << false;
    QTest::newRow("a path over the limit")
        << "[open(\"/" + QByteArray(kShellLineLimit, 'a') + ".fdat\")]\n" << false;
    QTest::newRow("no line break, ever") << QByteArray(256 * 1024, '[') << true;
  }

  void hostileClients() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, keepsWriting);
    const int views = Views();
    Client client(SocketPath());
    client.Write(bytes);
    // Bounded to 64 more writes after the first, at most 65 times 256 KiB or 16.25 MiB, so the
    // test ends even if the viewer never cuts the client off.
    if (keepsWriting) {
      // It is cut off while it writes.
      for (int i = 0; i < 64 && client.Connected() && !client.HasAnswer(); ++i) {
        client.Write(bytes);
        // Runs the event loop, which lets the server read and lets this client notice the answer
        // or the disconnect.
        QTest::qWait(5);
      }
    }
    // An overlong line gets an answer and then loses its connection. An ordinary refused command
    // keeps it.
    QCOMPARE(client.Answer(), QByteArray("failed"));
    QTRY_VERIFY_WITH_TIMEOUT(!client.Connected(), 20000);
    QCOMPARE(Views(), views);
    // The viewer still answers the next one.
    Client next(SocketPath());
    QCOMPARE(next.Send("[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]"), QByteArray("ok"));
  }

  void aLineAtTheLimitIsRead() {
    // A long but lawful line is read whole and answered.
    const QByteArray line = "[open(\"/" + QByteArray(kShellLineLimit - 16, 'a') + ".fdat\")]";
    QCOMPARE(line.size(), kShellLineLimit);
    Client client(SocketPath());
    // The answer is "failed" because there is no such file, not because of the length. The
    // connection staying open is what tells the two cases apart.
    QCOMPARE(client.Send(line), QByteArray("failed"));
    QVERIFY(client.Connected());
    QCOMPARE(client.Send("[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]"), QByteArray("ok"));
  }

  void idleClientsCannotHoldTheChannel() {
    // More clients than the channel holds connect and send nothing. Those it
    // took are answered and dropped after a while, the others at once.
    std::vector<std::unique_ptr<Client>> idle;
    // Held by pointer because a Client cannot be moved. None of them sends anything, so it is up
    // to the server to end them.
    for (int i = 0; i < 48; ++i) idle.push_back(std::make_unique<Client>(SocketPath()));
    for (const auto& client : idle) QTRY_VERIFY_WITH_TIMEOUT(!client->Connected(), 60000);
    // The first client was among those taken, so it must have had an answer before it was dropped.
    // No waiting is needed: it is disconnected, and its readyRead handler has kept the bytes.
    QCOMPARE(idle.front()->Answer(0), QByteArray("failed"));
    // A client that sends half a line and then nothing more goes the same way.
    Client slow(SocketPath());
    slow.Write("[open(\"");
    QCOMPARE(slow.Answer(), QByteArray("failed"));
    QTRY_VERIFY_WITH_TIMEOUT(!slow.Connected(), 60000);
    // The channel takes commands again.
    Client next(SocketPath());
    QCOMPARE(next.Send("[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]"), QByteArray("ok"));
  }

  void aClientThatClosesItsSideGetsItsAnswers_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answers");
    const QByteArray open = "[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]\n";
    QTest::newRow("one command") << open << QByteArray("ok\n");
    QTest::newRow("two commands") << open + "[nonsense]\n" << QByteArray("ok\nfailed\n");
    // The last line lacks its break, so it is answered as a failure and not carried out, since it
    // may have been cut short.
    QTest::newRow("a command without its line break") << open.chopped(1) << QByteArray("failed\n");
    // A client that sends nothing and closes its side gets no answer line, just the end of the
    // connection.
    QTest::newRow("nothing") << QByteArray() << QByteArray();
  }

  void aClientThatClosesItsSideGetsItsAnswers() {
    // The client sends its lines and closes its side at once, as a shell
    // client does at the end of its input.
    QFETCH(QByteArray, sent);
    // A plain socket, because the test must end its sending side alone and go on reading.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(SocketPath());
    QVERIFY(name.size() < qsizetype(sizeof(address.sun_path)));
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // The kernel queues the connection, so this returns although the server, in the same thread,
    // has not accepted it yet.
    QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // MSG_NOSIGNAL turns a send to a closed peer into an error. Otherwise SIGPIPE would end the
    // whole test program.
    QCOMPARE(::send(fd, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL), ssize_t(sent.size()));
    QCOMPARE(::shutdown(fd, SHUT_WR), 0);
    // Read until the viewer closes, without blocking its event loop.
    QByteArray received;
    bool closed = false;
    (void)QTest::qWaitFor(
        [&] {
          char buffer[256];
          ssize_t n;
          while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) received.append(buffer, n);
          // Zero means the viewer has closed. EAGAIN means nothing has come yet, so the wait goes
          // on; other errors, such as a reset, count as closed.
          closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
          return closed;
        },
        60000);
    ::close(fd);
    QVERIFY(closed);
    // The bytes are compared as a whole, line breaks included, so an extra or missing answer shows
    // as well.
    QTEST(received, "answers");
  }

  // ---- the socket and its folder ---------------------------------------------------

  void socketIsTheUsersOwn() {
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(SocketPath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // The mask 077 keeps the bits for group and others, none of which may be set.
    QCOMPARE(st.st_mode & 077, 0u);
    QCOMPARE(::stat(QFile::encodeName(runtime_ + QStringLiteral("/fdatviewer")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
    QCOMPARE(st.st_uid, ::geteuid());
  }

  void withoutARuntimeFolderTheSocketIsInTheTemporaryFolder() {
    // Put back right after the one call that needs it unset and before the check, which leaves the
    // function on failure. Later tests depend on the variable.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = ShellSocketFolder();
    qputenv("XDG_RUNTIME_DIR", runtime);
    // For user id 1000 and a temporary folder /tmp this is /tmp/fdatviewer-1000. The id keeps the
    // users of a shared folder apart.
    QCOMPARE(folder, QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/fdatviewer-%1").arg(::geteuid()));
  }

  void refusesAnUnsafeFolder_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("another user's") << "owner";
    QTest::newRow("open to everybody") << "mode";
    QTest::newRow("a link to the user's own folder") << "link";
  }

  void refusesAnUnsafeFolder() {
    QFETCH(QString, how);
    const QString base = root_.filePath(QStringLiteral("unsafe-") + how);
    QVERIFY(QDir().mkpath(base));
    const QString folder = base + QStringLiteral("/fdatviewer");
    const QString socket = folder + QStringLiteral("/commands");
    // Somebody listens there already and would swallow every command.
    ShellChannelServer squatter([](const QByteArray&) { return true; });
    if (how == QLatin1String("link")) {
      const QString real = base + QStringLiteral("/real");
      // The folder behind the link meets the requirements, so the link itself is the only ground
      // for refusing it.
      QVERIFY(PrepareShellSocketFolder(real, nullptr));
      QCOMPARE(squatter.Listen(real + QStringLiteral("/commands")), ShellChannelServer::ListenResult::Listening);
      QVERIFY(QFile::link(real, folder));
    } else {
      // The squatter has to listen while the folder is still acceptable; owner or mode are changed
      // afterwards.
      QCOMPARE(squatter.Listen(socket), ShellChannelServer::ListenResult::Listening);
      if (how == QLatin1String("owner")) {
        // Giving a folder to another user takes root's rights on Linux, so this row needs a test
        // run that has them.
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
      } else {
        // Set with chmod because its mode, unlike that of mkdir, is not reduced by the umask.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
      }
    }
    // Taken after the folder has been spoiled. The equal listing at the end shows that the refused
    // attempts created and removed nothing.
    const auto before = Listing(base);
    QString why;
    QVERIFY(!PrepareShellSocketFolder(folder, &why));
    QVERIFY(!why.isEmpty());
    // Nothing is sent there, and nothing listens there for us.
    QCOMPARE(ForwardShellCommand(socket, "[open(\"" + Job(QStringLiteral("sample.fdat")).toUtf8() + "\")]", 500, 2000),
             ForwardResult::NoViewer);
    ShellChannelServer server([](const QByteArray&) { return true; });
    // Refused, not OtherViewer: the folder is judged before the socket in it is considered.
    QCOMPARE(server.Listen(socket), ShellChannelServer::ListenResult::Refused);
    QVERIFY(!server.IsListening());
    QCOMPARE(Listing(base), before);
  }

  void listenersMeet() {
    const QString folder = root_.filePath(QStringLiteral("meet"));
    QVERIFY(PrepareShellSocketFolder(folder, nullptr));
    const QString socket = folder + QStringLiteral("/commands");
    // A socket left by a viewer that was killed is taken over.
    QVERIFY(MakeStaleSocket(socket));
    // The first server answers true and the second false, so an "ok" together with a count of 1
    // proves that the first one still owns the socket.
    int firstHandled = 0;
    ShellChannelServer first([&](const QByteArray&) {
      ++firstHandled;
      return true;
    });
    QCOMPARE(first.Listen(socket), ShellChannelServer::ListenResult::Listening);
    // A second viewer finds the first and leaves its socket alone.
    ShellChannelServer second([](const QByteArray&) { return false; });
    QCOMPARE(second.Listen(socket), ShellChannelServer::ListenResult::OtherViewer);
    QVERIFY(!second.IsListening());
    Client client(socket);
    // The file need not exist, because the handler above accepts any line without reading it.
    QCOMPARE(client.Send("[open(\"/x.fdat\")]"), QByteArray("ok"));
    QCOMPARE(firstHandled, 1);
    // Without a viewer a launch finds nobody, promptly.
    first.Close();
    // Closing removes the socket file, so the launch that follows finds nothing to connect to.
    QVERIFY(!QFile::exists(socket));
    QCOMPARE(ForwardShellCommand(socket, "[open(\"/x.fdat\")]", 500, 2000), ForwardResult::NoViewer);
  }

  // ---- the real program -------------------------------------------------------------

  void aSecondLaunchHandsOverItsJobLog_data() {
    QTest::addColumn<QStringList>("args");
    // The launch's exit code: 0 when the viewer carried the command out, 1 when it could not.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("views");
    QTest::addColumn<QString>("written");
    // Paths relative to the job folder, where the launch runs.
    QTest::newRow("open") << QStringList{"sample.fdat"} << 0 << 1 << "";
    QTest::newRow("shape verb") << QStringList{"/es", "sample.fdat"} << 0 << 1 << "sampleGPS.shp";
    QTest::newRow("print to an unknown printer")
        << QStringList{"/pt", "sample.fdat", "NoSuchPrinter-7f3a", "drv", "port"} << 1 << 0 << "";
    QTest::newRow("a missing file") << QStringList{"missing.fdat"} << 1 << 0 << "";
    QTest::newRow("a folder") << QStringList{"folder.fdat"} << 1 << 0 << "";
  }

  void aSecondLaunchHandsOverItsJobLog() {
    QFETCH(QStringList, args);
    QFETCH(QString, written);
    frame_->MdiArea()->closeAllSubWindows();
    QTRY_COMPARE(Views(), 0);
    // An export left by an earlier test would satisfy the check below even if this launch wrote
    // nothing.
    if (!written.isEmpty()) QFile::remove(Job(written));
    const QString data = root_.filePath(QStringLiteral("launch-data"));
    QProcess launch;
    launch.setWorkingDirectory(jobs_);
    // The launch gets the fixture's runtime folder and so finds the server in this process.
    launch.setProcessEnvironment(ViewerEnvironment(runtime_, data));
    launch.start(kViewer, args);
    QVERIFY(launch.waitForStarted());
    // The test's viewer answers from this event loop.
    QVERIFY(QTest::qWaitFor([&] { return launch.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    QTEST(launch.exitCode(), "status");
    QFETCH(int, views);
    QTRY_COMPARE(Views(), views);
    if (!written.isEmpty()) QVERIFY(QFile::exists(Job(written)));
    // The viewer got the full path.
    if (Views() == 1) {
      // The launch was given just sample.fdat, relative to its working folder, so the absolute
      // path here shows that it completed the name before sending it.
      QCOMPARE(QString::fromStdString(frame_->RecentFiles().front()), Job(QStringLiteral("sample.fdat")));
    }
  }

  void aLaunchNobodyTakesDoesItsOwnWork_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // on standard error
    QTest::addColumn<QString>("written");
    QTest::newRow("shape verb") << QStringList{"/es", "sample.fdat"} << 0 << "" << "sampleGPS.shp";
    QTest::newRow("print to an unknown printer")
        << QStringList{"/pt", "sample.fdat", "NoSuchPrinter-7f3a", "drv", "port"} << 1 << "NoSuchPrinter-7f3a" << "";
    QTest::newRow("print a missing file") << QStringList{"/p", "missing.fdat"} << 1 << "missing.fdat" << "";
  }

  void aLaunchNobodyTakesDoesItsOwnWork() {
    // No viewer listens, and there is no display: the launch prints or
    // exports by itself, says what failed on standard error, and ends.
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, written);
    if (!written.isEmpty()) QFile::remove(Job(written));
    // A runtime folder of its own, without a socket, so the launch cannot reach the fixture's
    // server.
    const QString runtime = root_.filePath(QStringLiteral("alone-runtime"));
    const QString data = root_.filePath(QStringLiteral("alone-data"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = ViewerEnvironment(runtime, data);
    // Removes the offscreen setting as well as the displays, so the program has to manage with
    // none of them.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    QProcess launch;
    launch.setWorkingDirectory(jobs_);
    launch.setProcessEnvironment(environment);
    launch.start(kViewer, args);
    // Blocking is fine here, because the launch needs no answer from this process.
    QVERIFY(launch.waitForFinished(120000));
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    QTEST(launch.exitCode(), "status");
    const QString errors = QString::fromUtf8(launch.readAllStandardError());
    if (!message.isEmpty()) QVERIFY2(errors.contains(message), qPrintable(errors));
    if (!written.isEmpty()) QVERIFY(QFile::exists(Job(written)));
    // Nothing listens after it, and a start without a display registers nothing.
    QVERIFY(!QFileInfo::exists(runtime + QStringLiteral("/fdatviewer/commands")));
    // The profile goes to a sibling folder ending in -config, so the data folder could only have
    // appeared through a registration.
    QVERIFY(!QFileInfo::exists(data));
  }

  void aLaunchThatGetsNoAnswerDoesItsOwnWork_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // on standard error
    QTest::addColumn<QString>("written");
    QTest::newRow("shape verb") << QStringList{"/es", "sample.fdat"} << 0 << "" << "sampleGPS.shp";
    QTest::newRow("print to an unknown printer")
        << QStringList{"/pt", "sample.fdat", "NoSuchPrinter-7f3a", "drv", "port"} << 1 << "NoSuchPrinter-7f3a" << "";
  }

  void aLaunchThatGetsNoAnswerDoesItsOwnWork() {
    // Something listens at the socket but closes every connection unanswered,
    // as a viewer whose places are all taken does: the launch does its work
    // itself instead of reporting that the viewer could not.
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, written);
    if (!written.isEmpty()) QFile::remove(Job(written));
    const QString runtime = root_.filePath(QStringLiteral("mute-runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The launch refuses a socket folder that does not meet its rules. Without this step it might
    // never try the listener, and the test would not reach its case.
    QVERIFY(PrepareShellSocketFolder(runtime + QStringLiteral("/fdatviewer"), nullptr));
    QLocalServer mute;
    mute.setSocketOptions(QLocalServer::UserAccessOption);
    int connections = 0;
    connect(&mute, &QLocalServer::newConnection, &mute, [&] {
      while (QLocalSocket* socket = mute.nextPendingConnection()) {
        // Counted so the test can tell a launch that was turned away from one that never
        // connected.
        ++connections;
        // Drops the connection at once without a byte, which is a different outcome from a
        // "failed" answer.
        socket->abort();
        socket->deleteLater();
      }
    });
    QVERIFY(mute.listen(runtime + QStringLiteral("/fdatviewer/commands")));
    QProcessEnvironment environment = ViewerEnvironment(runtime, root_.filePath(QStringLiteral("mute-data")));
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    QProcess launch;
    launch.setWorkingDirectory(jobs_);
    launch.setProcessEnvironment(environment);
    launch.start(kViewer, args);
    QVERIFY(launch.waitForStarted());
    // The listener answers from this event loop.
    QVERIFY(QTest::qWaitFor([&] { return launch.state() == QProcess::NotRunning; }, 120000));
    QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromUtf8(launch.readAllStandardError());
    QVERIFY2(connections > 0, "the launch did not try the socket");
    QVERIFY2(!errors.contains(QLatin1String("could not carry out")), qPrintable(errors));
    QTEST(launch.exitCode(), "status");
    if (!message.isEmpty()) QVERIFY2(errors.contains(message), qPrintable(errors));
    if (!written.isEmpty()) QVERIFY(QFile::exists(Job(written)));
  }

  void aHiddenStartWaitsForCommands() {
    const QString runtime = root_.filePath(QStringLiteral("dde-runtime"));
    const QString data = root_.filePath(QStringLiteral("dde-data"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString socket = runtime + QStringLiteral("/fdatviewer/commands");
    QProcess viewer;
    viewer.setProcessEnvironment(ViewerEnvironment(runtime, data));
    viewer.start(kViewer, {QStringLiteral("/dde")});
    QVERIFY(viewer.waitForStarted());
    // Waiting for either event ends the wait early if the viewer fails to start, and the next line
    // then reports it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(socket).exists() || viewer.state() == QProcess::NotRunning, 60000);
    QCOMPARE(viewer.state(), QProcess::Running);
    // A second hidden start finds the first and ends.
    QProcess second;
    second.setProcessEnvironment(ViewerEnvironment(runtime, data));
    second.start(kViewer, {QStringLiteral("/dde")});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 1);
    // It says why.
    const QString secondErrors = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(secondErrors.contains(QLatin1String("another viewer takes the desktop's commands")), qPrintable(secondErrors));

    const QByteArray job = Job(QStringLiteral("sample.fdat")).toUtf8();
    // The blocking call is fine here, since the viewer that answers is another process with its
    // own event loop.
    QCOMPARE(ForwardShellCommand(socket, "[bogus(\"" + job + "\")]"), ForwardResult::Failed);
    QCOMPARE(ForwardShellCommand(socket, "[open(\"" + Job(QStringLiteral("folder.fdat")).toUtf8() + "\")]"),
             ForwardResult::Failed);
    // Refused commands do not end a hidden viewer, unlike the export below.
    QCOMPARE(viewer.state(), QProcess::Running);
    // A shape command in a program started for commands ends it.
    QFile::remove(Job(QStringLiteral("sampleGPS.shp")));
    QCOMPARE(ForwardShellCommand(socket, "[shape(\"" + job + "\")]"), ForwardResult::Ok);
    QVERIFY(QFile::exists(Job(QStringLiteral("sampleGPS.shp"))));
    // Nothing tells the viewer to quit; it ends by itself once the export is answered, and takes
    // its socket file with it.
    QVERIFY(viewer.waitForFinished(60000));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socket));
    // Its start registered the file type in the data folder it was given,
    // as long as the program lies where nobody else can change it (a build
    // under /tmp does not).
    QString why;
    // Asks the program's own rule, so the test expects the files where registration is allowed and
    // their absence where it is not.
    const bool registrable = RegistrableProgramPath(QFile::encodeName(kViewer), &why).has_value();
    QCOMPARE(QFile::exists(data + QStringLiteral("/mime/packages/fdatviewer.xml")), registrable);
    QCOMPARE(QFile::exists(data + QStringLiteral("/applications/FdatViewer.desktop")), registrable);
  }

  // ---- file names that are not UTF-8 -------------------------------------------------

  // A job log whose name holds a Latin-1 byte lies beside a decoy named as a
  // UTF-8 reading of that name spells it (U+FFFD for the byte): a command
  // over the socket and a launch that hands its job log over reach the
  // first, and nothing touches the decoy.
  void aNameThatIsNotUtf8IsThatFile_data() {
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("shape over the socket") << QByteArray("shape");
    QTest::newRow("open over the socket") << QByteArray("open");
    QTest::newRow("a second launch with /es") << QByteArray("launch");
  }

  void aNameThatIsNotUtf8IsThatFile() {
    QFETCH(QByteArray, how);
    frame_->MdiArea()->closeAllSubWindows();
    QTRY_COMPARE(Views(), 0);
    const QString folderName = root_.filePath(QStringLiteral("names"));
    QVERIFY(QDir().mkpath(folderName));
    const QByteArray folder = QFile::encodeName(folderName);
    // The names differ only in one character: the single byte 0xF1 in the job's, and the three
    // UTF-8 bytes of U+FFFD in the decoy's.
    const QByteArray job = folder + "/campo_a\xf1o", decoy = folder + "/campo_a\xef\xbf\xbdo";
    // Both files are real job logs, so a path that was decoded on the way would still find a file
    // and export it. The missing decoy export is what rules this out.
    for (const QByteArray& name : {job, decoy}) {
      QVERIFY(CopySampleTo(name + ".fdat"));
      ::unlink((name + "GPS.shp").constData());
    }
    if (how == "launch") {
      QProcess launch;
      launch.setWorkingDirectory(folderName);
      launch.setProcessEnvironment(ViewerEnvironment(runtime_, root_.filePath(QStringLiteral("launch-data"))));
      // The shell gives the program the name's bytes; QProcess would make
      // its arguments UTF-8.
      const QString script = QStringLiteral("exec \"$0\" /es \"$(printf 'campo_a\\361o.fdat')\"");
      launch.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, kViewer});
      QVERIFY(launch.waitForStarted());
      // The test's viewer answers from this event loop.
      QVERIFY(QTest::qWaitFor([&] { return launch.state() == QProcess::NotRunning; }, 120000));
      QCOMPARE(launch.exitCode(), 0);
    } else {
      Client client(SocketPath());
      // The row's name for the way doubles as the command's verb here, either shape or open.
      QCOMPARE(client.Send("[" + how + "(\"" + job + ".fdat\")]"), QByteArray("ok"));
    }
    if (how == "open") {
      QTRY_COMPARE(Views(), 1);
      // Compared as bytes, since a conversion to QString would replace the byte this test is
      // about.
      QCOMPARE(QByteArray::fromStdString(frame_->RecentFiles().front()), job + ".fdat");
    } else {
      QVERIFY(Exists(job + "GPS.shp"));
    }
    QVERIFY(!Exists(decoy + "GPS.shp"));
  }

  // ---- registration -------------------------------------------------------------------

  void quotesExecArguments_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "/usr/bin/FdatViewer" << "\"/usr/bin/FdatViewer\"";
    QTest::newRow("blank") << "/opt/Fdat Viewer/FdatViewer" << "\"/opt/Fdat Viewer/FdatViewer\"";
    // The name /opt/a"b becomes "/opt/a\"b". In an Exec argument a quote, backtick, dollar sign or
    // backslash needs a backslash before it.
    QTest::newRow("quote") << "/opt/a\"b" << "\"/opt/a\\\"b\"";
    QTest::newRow("backtick and dollar") << "/opt/`x`$HOME" << "\"/opt/\\`x\\`\\$HOME\"";
    QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\b\"";
    // In an Exec line a percent sign starts a field code such as %f, so a literal one is doubled.
    QTest::newRow("percent") << "/opt/100%f" << "\"/opt/100%%f\"";
  }

  void quotesExecArguments() {
    QFETCH(QString, argument);
    QTEST(QuoteExecArgument(argument), "quoted");
  }

  void registersWhatIsMissingOnce() {
    const QString data = root_.filePath(QStringLiteral("registration"));
    // Holds a blank, a dollar sign and a backslash, so each layer of escaping checked below has
    // something to act on.
    const QString program = QStringLiteral("/opt/Fdat $Viewer/a\\b/FdatViewer");
    const ShellRegistrationResult first = RegisterShellFileTypes(data, program, false);
    QCOMPARE(first.failed, QStringList());
    // The lists are compared in order: the type, the menu entry, the icons by rising size, and the
    // scalable icon last.
    QStringList expected{data + "/mime/packages/fdatviewer.xml", data + "/applications/FdatViewer.desktop"};
    for (int size : {16, 24, 32, 48, 64, 128, 256})
      expected << data + QStringLiteral("/icons/hicolor/%1x%1/apps/fdatviewer.png").arg(size);
    expected << data + "/icons/hicolor/scalable/apps/fdatviewer.svg";
    QCOMPARE(first.written, expected);

    // The packaged files, byte for byte where nothing changes.
    const auto read = [](const QString& path) {
      QFile file(path);
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    };
    QCOMPARE(read(expected[0]), read(FDAT_SOURCE_DIR "/packaging/fdatviewer.xml"));
    QCOMPARE(read(expected[2]), read(FDAT_SOURCE_DIR "/packaging/icons/fdatviewer-16.png"));
    const QByteArray entry = read(expected[1]);
    const QByteArray exec = "\"/opt/Fdat \\\\$Viewer/a\\\\\\\\b/FdatViewer\"";
    QVERIFY2(entry.contains("\nExec=" + exec + " %f\n"), entry.constData());
    QVERIFY(entry.contains("\nExec=" + exec + " /p %f\n"));
    QVERIFY(entry.contains("\nExec=" + exec + " /es %f\n"));
    // TryExec is a plain path without Exec quoting, so only the second layer applies: the dollar
    // sign stays and the backslash is doubled.
    QVERIFY(entry.contains("\nTryExec=/opt/Fdat $Viewer/a\\\\b/FdatViewer\n"));
    QVERIFY(entry.contains("\nName=Export to Shape File\n"));
    QVERIFY(entry.contains("\nMimeType=application/x-fdat;\n"));
    // The paths of the packaged entry must have been replaced in every line, not just in those
    // checked above.
    QVERIFY(!entry.contains("/usr/bin"));

    // A second run, from elsewhere, leaves everything as it is, a changed
    // file included.
    QFile changed(expected[1]);
    QVERIFY(changed.open(QIODevice::WriteOnly));
    changed.write("[Desktop Entry]\nName=Mine\n");
    changed.close();
    const auto before = Listing(data);
    // A different program path, so an entry written again would differ from the one in place.
    const ShellRegistrationResult second = RegisterShellFileTypes(data, QStringLiteral("/elsewhere/FdatViewer"), false);
    QCOMPARE(second.written, QStringList());
    QCOMPARE(second.failed, QStringList());
    QCOMPARE(Listing(data), before);
    // Listing() compares sizes only, so the changed entry's contents are checked separately.
    QCOMPARE(read(expected[1]), QByteArray("[Desktop Entry]\nName=Mine\n"));
  }

  void registrationRefreshesTheCaches() {
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
      QSKIP("update-mime-database is not installed");
    const QString data = root_.filePath(QStringLiteral("caches"));
    // The true asks for the caches to be refreshed; the other registration tests pass false and
    // look at the plain files.
    RegisterShellFileTypes(data, QStringLiteral("/opt/FdatViewer"), true);
    QFile globs(data + QStringLiteral("/mime/globs2"));
    QVERIFY(globs.open(QIODevice::ReadOnly));
    // Lines in globs2 begin with a weight, which the check leaves out so as not to depend on its
    // value.
    QVERIFY(globs.readAll().contains("application/x-fdat:*.fdat"));
  }

  void aFailureDoesNotStopTheRegistration() {
    // The applications folder cannot be made: a file has its name.
    const QString data = root_.filePath(QStringLiteral("blocked"));
    QVERIFY(QDir().mkpath(data));
    // A regular file where a folder is needed makes creating the folder fail whatever rights the
    // test runs with, which removing write permission would not do for root.
    QFile blocker(data + QStringLiteral("/applications"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const ShellRegistrationResult result = RegisterShellFileTypes(data, QStringLiteral("/opt/FdatViewer"), false);
    // Exactly one failure is reported. The type before it and the scalable icon after it are still
    // written.
    QCOMPARE(result.failed, QStringList{data + QStringLiteral("/applications/FdatViewer.desktop")});
    QVERIFY(result.written.contains(data + QStringLiteral("/mime/packages/fdatviewer.xml")));
    QVERIFY(result.written.contains(data + QStringLiteral("/icons/hicolor/scalable/apps/fdatviewer.svg")));
    // A path no entry can hold writes no entry.
    QVERIFY(DesktopEntryFor(QStringLiteral("/opt/a\nb/FdatViewer")).isEmpty());
  }

  void knowsTheSystemInstall_data() {
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<bool>("system");
    QTest::newRow("PREFIX/lib/fdatviewer with the menu entry") << true << true;
    QTest::newRow("PREFIX/lib/fdatviewer alone") << false << false;
  }

  void knowsTheSystemInstall() {
    QFETCH(bool, withEntry);
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("lib/fdatviewer"))));
    const QString program = prefix.filePath(QStringLiteral("lib/fdatviewer/FdatViewer"));
    // Any file will do in the program's place, as the test passes its path and does not run it.
    QVERIFY(QFile::copy(kSample, program));
    if (withEntry) {
      QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/applications"))));
      // The entry is what makes the difference: the same program path counts as a system install
      // with it and not without it.
      QVERIFY(QFile::copy(FDAT_SOURCE_DIR "/packaging/FdatViewer.desktop",
                          prefix.filePath(QStringLiteral("share/applications/FdatViewer.desktop"))));
    }
    QTEST(RunsFromSystemInstall(program), "system");
    QVERIFY(!RunsFromSystemInstall(kViewer));
  }

  // ---- the box ----------------------------------------------------------------------------

  void theBoxSaysWhatIsDone_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("opening") << "Opening FDAT file...";
    QTest::newRow("printing") << "Printing FDAT file...";
    QTest::newRow("exporting") << "Exporting to Shape File...";
  }

  void theBoxSaysWhatIsDone() {
    QFETCH(QString, text);
    FVMessageBox box;
    box.PlaceAtTop();
    box.ShowNow();
    // The text is set while the box is already on screen, so the width check below also covers a
    // label that has to adapt after being shown.
    box.SetMessage(text);
    QCOMPARE(box.windowTitle(), QStringLiteral("Fdat Viewer Message:"));
    QVERIFY(!box.isModal());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The top edge lies an eighth of the usable height down: 100 pixels on a screen area 800 high
    // that starts at 0.
    QCOMPARE(box.frameGeometry().top(), screen.top() + screen.height() / 8);
    // The text fits on its line.
    auto* label = box.findChild<QLabel*>(QStringLiteral("message"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
    // When this variable names a folder, each row also saves a picture of the box there, for
    // instance fv_message_box_opening.png. Otherwise nothing is written.
    const QString pictures = qEnvironmentVariable("FDAT_DIALOG_PICTURES");
    if (!pictures.isEmpty()) {
      QDir().mkpath(pictures);
      QVERIFY(box.grab().save(pictures + QStringLiteral("/fv_message_box_%1.png").arg(QTest::currentDataTag())));
    }
  }
};

QTEST_MAIN(ShellChannelTest)
#include "shell_channel_test.moc"
