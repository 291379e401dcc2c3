/*
 * Carries commands between program instances as single text lines over a local socket. A sender
 * formats a command, connects, writes the line and waits for "ok" or "failed". The listener takes
 * a file lock, looks for another instance that answers, and only then listens. Each client's bytes
 * are gathered into lines, the lines of all clients go into one queue, and the handler works
 * through that queue one at a time. State for each connection lives in properties on its socket,
 * and a client's next line is taken only after its last one is answered.
 */
#include "app/shell_channel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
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
  // Working from the right lets the path itself contain the separator. For a","b","P","D","X the
  // loop takes X, D and P, and the path is a","b.
  QByteArray rest = body;
  QByteArray fields[3];
  for (int i = 2; i >= 0; --i) {
    const qsizetype at = rest.lastIndexOf(kFieldSeparator);
    if (at < 0) return false;
    fields[i] = rest.mid(at + 3);
    if (fields[i].contains('"')) return false;
    rest.truncate(at);
  }
  // Driver and port may be empty; path and printer may not.
  if (rest.isEmpty() || fields[0].isEmpty()) return false;
  // All four are decoded before the command is touched, so a failure leaves it as it was.
  const auto path = DecodeUtf8(rest), printer = DecodeUtf8(fields[0]), driver = DecodeUtf8(fields[1]),
             port = DecodeUtf8(fields[2]);
  if (!path || !printer || !driver || !port) return false;
  command.path = *path;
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

}  // namespace

std::optional<ShellCommand> ParseShellCommand(const QByteArray& line) {
  if (line.size() > kShellLineLimit || HasControlCharacter(line) || !line.endsWith(kSuffix)) return std::nullopt;
  for (const CommandName& name : kCommands) {
    const qsizetype prefixSize = qsizetype(strlen(name.prefix));
    if (!line.startsWith(name.prefix)) continue;
    // The prefix and the closing characters may not share the quote.
    if (line.size() < prefixSize + kSuffixSize) return std::nullopt;
    // The body is what lies between prefix and suffix: [open("/a.fdt")] has 16 bytes, and taking
    // off 7 and 3 leaves the 6 of the path.
    const QByteArray body = line.mid(prefixSize, line.size() - prefixSize - kSuffixSize);
    ShellCommand command;
    command.kind = name.kind;
    if (command.kind == ShellCommand::Kind::PrintTo) {
      if (!SplitPrintTo(body, command)) return std::nullopt;
    } else {
      const auto path = DecodeUtf8(body);
      if (!path) return std::nullopt;
      command.path = *path;
    }
    if (command.path.isEmpty()) return std::nullopt;
    return command;
  }
  return std::nullopt;
}

// The inverse of ParseShellCommand; it gives nothing for a command that could not be read back. A
// double quote is allowed in the path, because the parser finds the path's end from the right, but
// not in the printer fields. The line comes without its newline, which the sender adds.
std::optional<QByteArray> FormatShellCommand(const ShellCommand& command) {
  if (command.path.isEmpty() || HasControlCharacter(command.path)) return std::nullopt;
  QByteArray line;
  switch (command.kind) {
    case ShellCommand::Kind::Open: line = "[open(\""; break;
    case ShellCommand::Kind::Print: line = "[print(\""; break;
    case ShellCommand::Kind::PrintTo: line = "[printto(\""; break;
    case ShellCommand::Kind::Shape: line = "[shape(\""; break;
  }
  line += command.path.toUtf8();
  if (command.kind == ShellCommand::Kind::PrintTo) {
    // The order must match the one SplitPrintTo expects.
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

// NoViewer means that nothing was sent; Failed covers a refusal, a lost connection and an answer
// that came too late. After Failed the command may therefore still have been carried out.
ForwardResult ForwardShellCommand(const QString& socketPath, const QByteArray& line, int connectMs, int answerMs) {
  QString why;
  if (!FolderIsSafe(QFileInfo(socketPath).absolutePath(), &why)) {
    // A missing folder just means that no instance has listened yet, so it is not traced.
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
    // Bytes that have arrived are read before the deadline and the connection are looked at, so an
    // answer followed at once by a disconnect still counts.
    if (socket.bytesAvailable() > 0) {
      answer += socket.read(64);
      if (answer.size() > 64) break;
      continue;
    }
    if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) break;
    socket.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
  }
  socket.abort();
  return answer.startsWith("ok\n") ? ForwardResult::Ok : ForwardResult::Failed;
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
  QString why;
  if (!PrepareShellSocketFolder(QFileInfo(socketPath).absolutePath(), &why)) {
    Trace(why + QStringLiteral("; commands from the desktop are not taken"));
    return ListenResult::Refused;
  }
  // Viewers that start together take turns: whoever comes first listens,
  // the other finds it.
  const int lock = ::open(QFile::encodeName(QFileInfo(socketPath).absolutePath() + QStringLiteral("/lock")).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    Trace(QStringLiteral("cannot lock %1: %2").arg(socketPath, QString::fromLocal8Bit(strerror(errno))));
    if (lock >= 0) ::close(lock);
    return ListenResult::Refused;
  }
  // The lock is held across both the probe and the start of listening. Otherwise two instances
  // could each find no answer, and the second would remove the first one's socket.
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
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(kMaxClients);
  connect(server_, &QLocalServer::newConnection, this, &ShellChannelServer::Accept);
  if (server_->listen(socketPath)) {
    socketPath_ = server_->fullServerName();
    return ListenResult::Listening;
  }
  Trace(QStringLiteral("cannot listen at %1: %2").arg(socketPath, server_->errorString()));
  Close();
  return ListenResult::Refused;
}

// One signal may stand for several connections, so the loop empties the list.
void ShellChannelServer::Accept() {
  while (server_ && server_->hasPendingConnections()) {
    QLocalSocket* socket = server_->nextPendingConnection();
    if (!socket) break;
    // The search goes through all descendants, and the new socket, still a child of server_, is
    // counted too: with 32 clients connected it makes 33 and is turned away.
    if (findChildren<QLocalSocket*>().size() > kMaxClients) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setParent(this);
    // Qt stops reading from the socket when this much waits in its buffer.
    socket->setReadBufferSize(kShellLineLimit + 1);
    socket->setProperty("fdatBuffer", QByteArray());
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    // A client may send and leave at once; this last read still queues the complete lines it left
    // behind.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      Read(socket);
      socket->deleteLater();
    });
    // Bytes that came before the signals were connected would otherwise wait for the next
    // readyRead.
    Read(socket);
  }
}

// Moves complete lines from the socket to pending_ and keeps the unfinished rest in the fdatBuffer
// property. It runs when data arrives, when the client disconnects, and from HandlePending after
// an answer.
void ShellChannelServer::Read(QLocalSocket* socket) {
  // A dropped client's bytes are thrown away until the connection closes.
  if (socket->property("fdatDropped").toBool()) {
    socket->readAll();
    return;
  }
  // One line of a client at a time: the next one is read when this one is answered.
  if (socket->property("fdatWaiting").toBool() && socket->state() == QLocalSocket::ConnectedState) return;
  QByteArray buffer = socket->property("fdatBuffer").toByteArray();
  for (;;) {
    const qsizetype end = buffer.indexOf('\n');
    if (end >= 0) {
      if (end > kShellLineLimit) break;
      QByteArray line = buffer.left(end);
      buffer.remove(0, end + 1);
      socket->setProperty("fdatBuffer", buffer);
      socket->setProperty("fdatWaiting", true);
      pending_.emplace_back(socket, std::move(line));
      // A connected client gives one line and then waits for its answer. For one that has gone no
      // answer will trigger another read, so the loop goes on to take all its lines now.
      if (socket->state() == QLocalSocket::ConnectedState) break;
      continue;
    }
    if (buffer.size() > kShellLineLimit || socket->bytesAvailable() <= 0) break;
    // One byte more than the limit is enough: a line of exactly the limit fits with its newline,
    // and a full buffer without a newline proves the line too long.
    buffer += socket->read(kShellLineLimit + 1 - buffer.size());
  }
  socket->setProperty("fdatBuffer", buffer);
  const qsizetype newline = buffer.indexOf('\n');
  if ((newline < 0 && buffer.size() > kShellLineLimit) || newline > kShellLineLimit) {
    Trace(QStringLiteral("a line longer than %1 bytes; the client is dropped").arg(kShellLineLimit));
    Drop(socket);
  }
  // Queued, so that the handler runs from the event loop and not inside a socket's signal.
  QMetaObject::invokeMethod(this, &ShellChannelServer::HandlePending, Qt::QueuedConnection);
}

// Marks the client first, so that Read discards whatever else it sends and HandlePending writes it
// no second answer.
void ShellChannelServer::Drop(QLocalSocket* socket) {
  socket->setProperty("fdatDropped", true);
  socket->setProperty("fdatBuffer", QByteArray());
  if (socket->state() == QLocalSocket::ConnectedState) {
    socket->write("failed\n");
    socket->flush();
    // Closing on bytes not yet read would reset the connection, and a client
    // that is still writing could lose the answer: read and discard what it
    // sends for a moment, then close.
    QTimer::singleShot(kDropGraceMs, socket, [socket] { socket->disconnectFromServer(); });
  }
}

void ShellChannelServer::HandlePending() {
  // A handler that runs an event loop can bring control back here. The inner call leaves at once,
  // and the outer loop picks up the lines added meanwhile, so commands never overlap.
  if (handling_) return;
  handling_ = true;
  while (!pending_.empty()) {
    auto [client, line] = std::move(pending_.front());
    pending_.pop_front();
    const bool ok = handler_(line);
    // The client may have gone while its command ran.
    if (client && client->state() == QLocalSocket::ConnectedState && !client->property("fdatDropped").toBool()) {
      client->write(ok ? "ok\n" : "failed\n");
      client->flush();
      // Cleared before the call to Read, which would otherwise return at once. A line that Read
      // finds goes to the end of pending_, behind those of other clients, and this same loop
      // handles it.
      client->setProperty("fdatWaiting", false);
      Read(client);
    }
  }
  handling_ = false;
}
