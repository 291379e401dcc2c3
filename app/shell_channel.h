#pragma once
// The command channel between the desktop and a running viewer: a per-user
// local socket that takes one command a line and answers each with one line,
// "ok" or "failed". The commands are exactly
//   [open("PATH")]
//   [print("PATH")]
//   [printto("PATH","PRINTER","DRIVER","PORT")]
//   [shape("PATH")]
// PATH is the path's bytes as the file system holds them (a file name need
// not be UTF-8). A path runs from the opening ("  to the closing ")] at the
// end of the line, so it may hold quotes, brackets and commas itself. In
// printto the printer, the driver and the port are the last three quoted
// fields and may not hold a double quote; everything before them is the
// path. No line may hold a control character (a path with a line break
// cannot be sent).
//
// The socket lives in $XDG_RUNTIME_DIR/fdatviewer/, or, without a runtime
// folder, in fdatviewer-<uid>/ under the temporary folder. The folder must be
// the user's own and closed to everybody else (mode 0700); when it is not,
// nothing listens there and nothing is sent there.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>

class QLocalServer;
class QLocalSocket;

struct ShellCommand {
  enum class Kind { Open, Print, PrintTo, Shape };
  Kind kind = Kind::Open;
  // The path's bytes, never decoded: a file name that is not UTF-8 would
  // come back from a QString as another name.
  QByteArray path;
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
// How long a client may take to send a complete line, from when it connects
// or was last answered; then it is answered "failed" and dropped, so that
// clients which send nothing cannot hold every place of the channel.
inline constexpr int kShellIdleLimitMs = 3000;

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
// answer. Ok and Failed are the viewer's answers; NoViewer when nobody takes
// the command: nobody listens, the folder is not safe, or the connection is
// refused, closed or not answered in time. The launch then does the work
// itself.
ForwardResult ForwardShellCommand(const QString& socketPath, const QByteArray& line, int connectMs = 1000,
                                  int answerMs = 120000);

// The listening end. Lines are handed to the handler one at a time, in the
// order they arrived; a line that arrives while one is handled (a print
// runs an event loop of its own) waits its turn. Each line is answered,
// also when its client closed its side of the connection after sending it.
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
  // Why the last Listen was refused.
  QString Error() const { return error_; }
  // Stops listening and removes the socket.
  void Close();

 private:
  class Client;
  ListenResult ListenLocked(const QString& socketPath);
  void Accept(int fd);
  void Read(quint64 id);
  void Answer(quint64 id, bool ok);
  void Drop(quint64 id);
  void Remove(quint64 id);
  void HandlePending();

  Handler handler_;
  QLocalServer* server_ = nullptr;
  QString socketPath_;
  QString error_;
  // The connected clients by number; a line waits with its client's number,
  // since the client may go before it is answered.
  std::map<quint64, Client*> clients_;
  quint64 nextClient_ = 0;
  std::deque<std::pair<quint64, QByteArray>> pending_;
  bool handling_ = false;
};
