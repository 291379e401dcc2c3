#include "app/shell_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QStringDecoder>

#include "core/program_services.h"

namespace {

// How long a dropped client may go on writing before its connection closes.
constexpr int kDropGraceMs = 1000;


constexpr char kSuffix[] = "\")]";
// Must equal the length of kSuffix without its terminating zero.
constexpr qsizetype kSuffixSize = 3;
constexpr char kFieldSeparator[] = "\",\"";
// Clients connected at once; one more is dropped at the door.
constexpr int kMaxClients = 32;

struct CommandName {
  const char* prefix;
  ShellCommand::Kind kind;
};
// "[print(" does not begin "[printto(": the seventh character tells them apart.
constexpr CommandName kCommands[] = {
    {"[open(\"", ShellCommand::Kind::Open},
    {"[print(\"", ShellCommand::Kind::Print},
    {"[printto(\"", ShellCommand::Kind::PrintTo},
    {"[shape(\"", ShellCommand::Kind::Shape},
};

// The cast matters where char is signed: the bytes of accented UTF-8 letters would be negative
// there and count as control characters.
bool HasControlCharacter(const QByteArray& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  return false;
}

bool HasControlCharacter(const QString& text) { return HasControlCharacter(text.toUtf8()); }

std::optional<QString> DecodeUtf8(const QByteArray& bytes) {
  // Stateless makes a character cut off at the end an error instead of something kept for a next
  // call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// Splits "PATH","PRINTER","DRIVER","PORT" from its right end: the last three
// fields hold no double quote, the path is all that is left.
bool SplitPrintTo(const QByteArray& body, ShellCommand& command) {
  QByteArray rest = body;
  QByteArray fields[3];
  for (int i = 2; i >= 0; --i) {
    const qsizetype at = rest.lastIndexOf(kFieldSeparator);
    if (at < 0) return false;
    fields[i] = rest.mid(at + 3);
    if (fields[i].contains('"')) return false;
    rest.truncate(at);
  }
  if (rest.isEmpty() || fields[0].isEmpty()) return false;
  const auto printer = DecodeUtf8(fields[0]), driver = DecodeUtf8(fields[1]), port = DecodeUtf8(fields[2]);
  if (!printer || !driver || !port) return false;
  command.path = rest;
  command.printer = *printer;
  command.driver = *driver;
  command.port = *port;
  return true;
}

bool FolderIsSafe(const QString& folder, QString* why) {
  struct stat st;
  const QByteArray name = QFile::encodeName(folder);
  // lstat does not follow a symbolic link, so a link to a folder is refused by the next test.
  if (::lstat(name.constData(), &st) != 0) {
    if (why) *why = QStringLiteral("%1 cannot be used: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (why) *why = QStringLiteral("%1 is not a folder").arg(folder);
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    if (why) *why = QStringLiteral("%1 belongs to another user (%2)").arg(folder).arg(st.st_uid);
    return false;
  }
  // No permission bit for group or others may be set: 0700 passes, while 0750 leaves 050 and
  // fails.
  if ((st.st_mode & 077) != 0) {
    if (why) *why = QStringLiteral("%1 is open to other users (mode %2)").arg(folder).arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return false;
  }
  return true;
}

void Trace(const QString& text) { theProgramServices.DebugPrintf("Command channel: %s", text.toUtf8().constData()); }

// A local server that hands each connection over as its descriptor: a
// client that closes its side after its line still gets the answer, which a
// QLocalSocket, closing on the end of its input, could not send.
class DescriptorServer : public QLocalServer {
 public:
  DescriptorServer(std::function<void(int)> take, QObject* parent) : QLocalServer(parent), take_(std::move(take)) {}

 protected:
  void incomingConnection(quintptr descriptor) override { take_(int(descriptor)); }

 private:
  std::function<void(int)> take_;
};

}  // namespace

// One connected client: its socket, what it sent that is not yet handled,
// and the time it has for a complete line.
class ShellChannelServer::Client : public QObject {
 public:
  Client(int descriptor, QObject* parent)
      : QObject(parent), fd(descriptor), reader(descriptor, QSocketNotifier::Read, this), idle(this) {
    idle.setSingleShot(true);
  }
  ~Client() override {
    reader.setEnabled(false);
    ::close(fd);
  }

  const int fd;
  QSocketNotifier reader;
  QTimer idle;
  QByteArray buffer;
  bool waiting = false;  // a line of it waits for its answer
  bool ended = false;    // it closed its side of the connection
  bool dropped = false;  // answered "failed" for good; what it sends is thrown away
};

std::optional<ShellCommand> ParseShellCommand(const QByteArray& line) {
  if (line.size() > kShellLineLimit || HasControlCharacter(line) || !line.endsWith(kSuffix)) return std::nullopt;
  for (const CommandName& name : kCommands) {
    const qsizetype prefixSize = qsizetype(strlen(name.prefix));
    if (!line.startsWith(name.prefix)) continue;
    // The prefix and the closing characters may not share the quote.
    if (line.size() < prefixSize + kSuffixSize) return std::nullopt;
    const QByteArray body = line.mid(prefixSize, line.size() - prefixSize - kSuffixSize);
    ShellCommand command;
    command.kind = name.kind;
    if (command.kind == ShellCommand::Kind::PrintTo) {
      if (!SplitPrintTo(body, command)) return std::nullopt;
    } else {
      command.path = body;
    }
    if (command.path.isEmpty()) return std::nullopt;
    return command;
  }
  return std::nullopt;
}

std::optional<QByteArray> FormatShellCommand(const ShellCommand& command) {
  if (command.path.isEmpty() || HasControlCharacter(command.path)) return std::nullopt;
  QByteArray line;
  switch (command.kind) {
    case ShellCommand::Kind::Open: line = "[open(\""; break;
    case ShellCommand::Kind::Print: line = "[print(\""; break;
    case ShellCommand::Kind::PrintTo: line = "[printto(\""; break;
    case ShellCommand::Kind::Shape: line = "[shape(\""; break;
  }
  line += command.path;
  if (command.kind == ShellCommand::Kind::PrintTo) {
    for (const QString* field : {&command.printer, &command.driver, &command.port}) {
      if (field->contains(QLatin1Char('"')) || HasControlCharacter(*field)) return std::nullopt;
      line += kFieldSeparator;
      line += field->toUtf8();
    }
    if (command.printer.isEmpty()) return std::nullopt;
  }
  line += kSuffix;
  if (line.size() > kShellLineLimit) return std::nullopt;
  return line;
}

QString ShellSocketFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) return QDir::cleanPath(runtime) + QStringLiteral("/fdatviewer");
  // The user's number keeps the folders of different users apart in the shared temporary folder.
  return QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/fdatviewer-%1").arg(::geteuid());
}

QString ShellSocketPath() { return ShellSocketFolder() + QStringLiteral("/commands"); }

bool PrepareShellSocketFolder(const QString& folder, QString* why) {
  const QByteArray name = QFile::encodeName(folder);
  // A folder that exists already is accepted here and then has to pass the same checks as a new
  // one.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    if (why) *why = QStringLiteral("%1 cannot be created: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
    return false;
  }
  return FolderIsSafe(folder, why);
}

ForwardResult ForwardShellCommand(const QString& socketPath, const QByteArray& line, int connectMs, int answerMs) {
  QString why;
  if (!FolderIsSafe(QFileInfo(socketPath).absolutePath(), &why)) {
    if (QFileInfo::exists(QFileInfo(socketPath).absolutePath())) Trace(why);
    return ForwardResult::NoViewer;
  }
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(connectMs)) return ForwardResult::NoViewer;
  socket.write(line + '\n');
  QDeadlineTimer deadline(answerMs);
  QByteArray answer;
  while (!answer.contains('\n')) {
    if (socket.bytesAvailable() > 0) {
      answer += socket.read(64);
      if (answer.size() > 64) break;
      continue;
    }
    if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) break;
    socket.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
  }
  socket.abort();
  if (answer.startsWith("ok\n")) return ForwardResult::Ok;
  if (answer.startsWith("failed\n")) return ForwardResult::Failed;
  // Closed, refused or not answered: nobody took the command.
  Trace(QStringLiteral("no answer at %1").arg(socketPath));
  return ForwardResult::NoViewer;
}

// ---- the listening end --------------------------------------------------------

ShellChannelServer::ShellChannelServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

ShellChannelServer::~ShellChannelServer() { Close(); }

bool ShellChannelServer::IsListening() const { return server_ && server_->isListening(); }

// Accepted clients belong to this object, not to server_, and so outlive the deletion; connections
// not yet accepted go with it.
void ShellChannelServer::Close() {
  if (!server_) return;
  server_->close();
  delete server_;
  server_ = nullptr;
}

ShellChannelServer::ListenResult ShellChannelServer::Listen(const QString& socketPath) {
  Close();
  error_.clear();
  QString why;
  if (!PrepareShellSocketFolder(QFileInfo(socketPath).absolutePath(), &why)) {
    Trace(why + QStringLiteral("; commands from the desktop are not taken"));
    error_ = why;
    return ListenResult::Refused;
  }
  // Viewers that start together take turns: whoever comes first listens,
  // the other finds it.
  const int lock = ::open(QFile::encodeName(QFileInfo(socketPath).absolutePath() + QStringLiteral("/lock")).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    error_ = QStringLiteral("cannot lock %1: %2").arg(socketPath, QString::fromLocal8Bit(strerror(errno)));
    Trace(error_);
    if (lock >= 0) ::close(lock);
    return ListenResult::Refused;
  }
  const ListenResult result = ListenLocked(socketPath);
  ::close(lock);
  return result;
}

ShellChannelServer::ListenResult ShellChannelServer::ListenLocked(const QString& socketPath) {
  // Listening replaces a socket that is there, so look first: a viewer that
  // answers keeps it; one nobody answers at was left by a viewer that ended.
  if (QFileInfo(socketPath).exists() || QFileInfo(socketPath).isSymLink()) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(1000)) {
      probe.abort();
      return ListenResult::OtherViewer;
    }
    Trace(QStringLiteral("replacing the stale socket %1").arg(socketPath));
    QLocalServer::removeServer(socketPath);
  }
  server_ = new DescriptorServer([this](int fd) { Accept(fd); }, this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(kMaxClients);
  if (server_->listen(socketPath)) {
    socketPath_ = server_->fullServerName();
    return ListenResult::Listening;
  }
  error_ = QStringLiteral("cannot listen at %1: %2").arg(socketPath, server_->errorString());
  Trace(error_);
  Close();
  return ListenResult::Refused;
}

void ShellChannelServer::Accept(int fd) {
  // One more than the channel holds is closed at once, unanswered: its
  // launch does the work itself.
  if (clients_.size() >= size_t(kMaxClients) || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    ::close(fd);
    return;
  }
  const quint64 id = nextClient_++;
  auto* client = new Client(fd, this);
  clients_[id] = client;
  connect(&client->reader, &QSocketNotifier::activated, this, [this, id] { Read(id); });
  connect(&client->idle, &QTimer::timeout, this, [this, id] {
    Trace(QStringLiteral("no command within %1 ms; the client is dropped").arg(kShellIdleLimitMs));
    Drop(id);
  });
  client->idle.start(kShellIdleLimitMs);
}

void ShellChannelServer::Read(quint64 id) {
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Client& client = *found->second;
  char scratch[4096];
  // A dropped client's bytes are thrown away until the connection closes.
  if (client.dropped) {
    for (;;) {
      const ssize_t n = ::recv(client.fd, scratch, sizeof scratch, 0);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Remove(id);
      return;
    }
  }
  // One line of a client at a time: the next one is read when this one is
  // answered.
  if (client.waiting) {
    client.reader.setEnabled(false);
    return;
  }
  while (!client.ended && !client.buffer.contains('\n') && client.buffer.size() <= kShellLineLimit) {
    const qsizetype room = std::min<qsizetype>(qsizetype(sizeof scratch), kShellLineLimit + 1 - client.buffer.size());
    const ssize_t n = ::recv(client.fd, scratch, size_t(room), 0);
    if (n > 0) {
      client.buffer.append(scratch, n);
    } else if (n == 0) {
      // The client closed its side; what it sent is still answered.
      client.ended = true;
      client.reader.setEnabled(false);
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else {
      Remove(id);
      return;
    }
  }
  const qsizetype end = client.buffer.indexOf('\n');
  if ((end < 0 && client.buffer.size() > kShellLineLimit) || end > kShellLineLimit) {
    Trace(QStringLiteral("a line longer than %1 bytes; the client is dropped").arg(kShellLineLimit));
    Drop(id);
    return;
  }
  if (end >= 0) {
    QByteArray line = client.buffer.left(end);
    client.buffer.remove(0, end + 1);
    client.waiting = true;
    client.idle.stop();
    client.reader.setEnabled(false);
    pending_.emplace_back(id, std::move(line));
    QMetaObject::invokeMethod(this, &ShellChannelServer::HandlePending, Qt::QueuedConnection);
    return;
  }
  if (client.ended) {
    // Closed in the middle of a line: that command cannot be carried out.
    if (!client.buffer.isEmpty()) Answer(id, false);
    Remove(id);
  }
}

void ShellChannelServer::Answer(quint64 id, bool ok) {
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  const char* text = ok ? "ok\n" : "failed\n";
  const size_t size = strlen(text);
  ssize_t sent;
  do {
    sent = ::send(found->second->fd, text, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  // A client that leaves its answers unread, or has gone, is closed.
  if (sent != ssize_t(size)) Remove(id);
}

void ShellChannelServer::Drop(quint64 id) {
  const auto found = clients_.find(id);
  if (found == clients_.end() || found->second->dropped) return;
  Client& client = *found->second;
  client.dropped = true;
  client.buffer.clear();
  client.idle.stop();
  Answer(id, false);
  if (clients_.find(id) == clients_.end()) return;
  // The answer, then the end of the connection. Closing on bytes not yet
  // read would reset the connection, and a client that is still writing
  // could lose the answer: what it sends is read and thrown away until it
  // closes, for a moment at most.
  ::shutdown(client.fd, SHUT_WR);
  if (!client.ended) client.reader.setEnabled(true);
  QTimer::singleShot(client.ended ? 0 : kDropGraceMs, &client, [this, id] { Remove(id); });
}

void ShellChannelServer::Remove(quint64 id) {
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Client* client = found->second;
  clients_.erase(found);
  client->reader.setEnabled(false);
  client->idle.stop();
  // Not while its notifier or timer may be the one calling.
  client->deleteLater();
}

void ShellChannelServer::HandlePending() {
  if (handling_) return;
  handling_ = true;
  while (!pending_.empty()) {
    auto [id, line] = std::move(pending_.front());
    pending_.pop_front();
    const bool ok = handler_(line);
    // The client may have gone while its command ran.
    const auto found = clients_.find(id);
    if (found == clients_.end() || found->second->dropped) continue;
    Answer(id, ok);
    const auto still = clients_.find(id);
    if (still == clients_.end()) continue;
    Client& client = *still->second;
    client.waiting = false;
    if (client.ended && client.buffer.isEmpty()) {
      Remove(id);
      continue;
    }
    client.idle.start(kShellIdleLimitMs);
    if (!client.ended) client.reader.setEnabled(true);
    // Lines that came with this one.
    Read(id);
  }
  handling_ = false;
}
