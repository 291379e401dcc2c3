// Fuzz target for the command channel's line parser: the input is one line
// as a launch sends it. A line that parses is formatted again, and that line
// must parse to the same command; a line that does not parse is also tried
// as the path of each command, which must survive the round trip whenever it
// can be sent at all.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shell_channel.h"

namespace {

// The printer, driver and port belong to printto alone.
bool Same(const ShellCommand& a, const ShellCommand& b) {
  if (a.kind != b.kind || a.path != b.path) return false;
  return a.kind != ShellCommand::Kind::PrintTo || (a.printer == b.printer && a.driver == b.driver && a.port == b.port);
}

void RoundTrip(const ShellCommand& command) {
  const std::optional<QByteArray> line = FormatShellCommand(command);
  if (!line) return;
  const std::optional<ShellCommand> again = ParseShellCommand(*line);
  if (!again || !Same(*again, command)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const std::optional<ShellCommand> command = ParseShellCommand(line)) {
    const std::optional<QByteArray> formatted = FormatShellCommand(*command);
    // Every command read from a line can be written again, as that line.
    if (!formatted || *formatted != line) std::abort();
    RoundTrip(*command);
    return 0;
  }
  // The bytes as a path.
  ShellCommand command;
  command.path = line;
  for (ShellCommand::Kind kind :
       {ShellCommand::Kind::Open, ShellCommand::Kind::Print, ShellCommand::Kind::PrintTo, ShellCommand::Kind::Shape}) {
    command.kind = kind;
    if (kind == ShellCommand::Kind::PrintTo) {
      command.printer = QStringLiteral("Office printer");
      command.driver = QStringLiteral("winspool");
      command.port = QString();
    }
    RoundTrip(command);
  }
  return 0;
}
