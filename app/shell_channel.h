#pragma once
// The command channel between the desktop and a running viewer: a per-user
// local socket that takes one command a line (UTF-8) and answers each with
// one line, "ok" or "failed". The commands are exactly
//   [open("PATH")]
//   [print("PATH")]
//   [printto("PATH","PRINTER","DRIVER","PORT")]
//   [shape("PATH")]
// A path runs from the opening ("  to the closing ")] at the end of the
// line, so it may hold quotes, brackets and commas itself. In printto the
// printer, the driver and the port are the last three quoted fields and may
// not hold a double quote; everything before them is the path. No line may
// hold a control character (a path with a line break cannot be sent).
//
// The socket lives in $XDG_RUNTIME_DIR/fdatviewer/, or, without a runtime
// folder, in fdatviewer-<uid>/ under the temporary folder. The folder must be
// the user's own and closed to everybody else (mode 0700); when it is not,
// nothing listens there and nothing is sent there.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

struct ShellCommand {
  enum class Kind { Open, Print, PrintTo, Shape };
  Kind kind = Kind::Open;
  QString path;
  QString printer, driver, port;
};

// The command of one line (without its line break), or nothing when the line
// is not exactly one of the four.
std::optional<ShellCommand> ParseShellCommand(const QByteArray& line);
// The line of a command; nothing when one of its texts cannot be sent (a
// control character, a quote in a printer, driver or port, an empty path).
std::optional<QByteArray> FormatShellCommand(const ShellCommand& command);

// The longest line the channel reads; a longer one is answered "failed" and
// its sender is dropped.
inline constexpr qsizetype kShellLineLimit = 64 * 1024;

// The folder of the socket for the current user (not created).
QString ShellSocketFolder();
// The socket itself.
QString ShellSocketPath();
// Creates the folder (mode 0700) when it is missing and checks it: a real
// folder (not a link), owned by this user, closed to group and others. False,
// with the reason, when it cannot be used.
bool PrepareShellSocketFolder(const QString& folder, QString* why);

// What a launch finds at the socket.
enum class ForwardResult { NoViewer, Ok, Failed };
// Hands one command to the viewer that listens at `socketPath`: connects
// within `connectMs`, sends the line and waits up to `answerMs` for its
// answer. NoViewer when nobody listens (or the folder is not safe); Failed
// when the viewer answers "failed" or does not answer in time.
ForwardResult ForwardShellCommand(const QString& socketPath, const QByteArray& line, int connectMs = 1000,
                                  int answerMs = 120000);

// The listening end. Lines are handed to the handler one at a time, in the
// order they arrived; a line that arrives while one is handled (a print
// runs an event loop of its own) waits its turn.
class ShellChannelServer : public QObject {
  Q_OBJECT

 public:
  // The handler gets the raw line and says whether the command was carried out.
  using Handler = std::function<bool(const QByteArray& line)>;
  explicit ShellChannelServer(Handler handler, QObject* parent = nullptr);
  ~ShellChannelServer() override;

  enum class ListenResult { Listening, OtherViewer, Refused };
  // Listens at `socketPath` (its folder is prepared and checked first).
  // OtherViewer when another viewer answers there already; a socket nobody
  // answers at is left over from a viewer that ended, and is replaced.
  ListenResult Listen(const QString& socketPath);
  bool IsListening() const;
  QString SocketPath() const { return socketPath_; }
  // Stops listening and removes the socket.
  void Close();

 private:
  ListenResult ListenLocked(const QString& socketPath);
  void Accept();
  void Read(QLocalSocket* socket);
  void Drop(QLocalSocket* socket);
  void HandlePending();

  Handler handler_;
  QLocalServer* server_ = nullptr;
  QString socketPath_;
  std::deque<std::pair<QPointer<QLocalSocket>, QByteArray>> pending_;
  bool handling_ = false;
};
