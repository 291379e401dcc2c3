/*
 * Builds error records, turns them into text and passes them to one process-wide sink. The
 * constructor formats the description at once, so Report needs only the record. Report copies the
 * sink under the lock and calls it after unlocking; with no sink it prints FormatText's result to
 * standard error. Installing a sink takes the same lock, so reports and installations may come
 * from different threads.
 */
#include "core/kfx_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/c_number.h"

namespace {

// The sink and its lock, made on first use (the program services install
// theirs while the program's static objects are made).
struct Sink {
  std::mutex lock;
  KFX_ErrorSink sink;
};

Sink& TheSink() {
  static Sink sink;
  return sink;
}

}  // namespace

KFX_ErrorSink KFX_SetErrorSink(KFX_ErrorSink sink) {
  Sink& s = TheSink();
  std::lock_guard<std::mutex> guard(s.lock);
  std::swap(s.sink, sink);
  return sink;
}

KFX_Error::KFX_Error(const char* name, int severity, const char* module, int line, const char* format, ...)
    : name_(name), module_(module), severity_(severity), line_(line) {
  if (!format) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  int n = KFX_VFormat(buf, sizeof buf, format, args);
  va_end(args);
  // A failed format still leaves a description, only an empty one, so HasDescription is true.
  if (n < 0) buf[0] = '\0';
  description_.emplace(buf);
}

void KFX_Error::Report() const {
  KFX_ErrorSink sink;
  {
    Sink& s = TheSink();
    std::lock_guard<std::mutex> guard(s.lock);
    // The copy keeps the callable alive for this call even when another thread replaces the sink
    // meanwhile.
    sink = s.sink;
  }
  if (sink) {
    sink(*this);  // outside the lock: a sink may show a window or report again
    return;
  }
  char text[1024];
  FormatText(text, sizeof text);
  std::fputs(text, stderr);
}

namespace {

// Appends `piece` when it fits whole together with the terminator.
void AppendPiece(char* buffer, std::size_t capacity, std::size_t& used, const char* piece) {
  std::size_t len = std::strlen(piece);
  // With used 1000 and capacity 1024, 23 characters still fit (1000 + 23 + 1) and 24 do not.
  if (used + len + 1 > capacity) return;
  std::memcpy(buffer + used, piece, len);
  used += len;
  buffer[used] = '\0';
}

}  // namespace

void KFX_Error::FormatText(char* buffer, std::size_t capacity) const {
  if (!buffer || capacity == 0) return;
  buffer[0] = '\0';
  std::size_t used = 0;

  const char* prefix;
  switch (severity_) {
    case Informative: prefix = "Informative Error: "; break;
    case UserInformative: prefix = "User Informative Error: "; break;
    case NonCritical: prefix = "NonCritical Error: "; break;
    case Critical: prefix = "Critical Error: "; break;
    default: prefix = "Unknown Error: "; break;
  }
  AppendPiece(buffer, capacity, used, prefix);
  AppendPiece(buffer, capacity, used, Name());
  AppendPiece(buffer, capacity, used, "\r\n--");
  std::string module = std::string("Module: ") + Module();
  AppendPiece(buffer, capacity, used, module.c_str());
  AppendPiece(buffer, capacity, used, "\r\n--");
  char line[32];
  KFX_FormatTo(line, sizeof line, "Line: %d", line_);
  AppendPiece(buffer, capacity, used, line);
  AppendPiece(buffer, capacity, used, "\r\n--");
  // The label adds 13 characters, so the longest description shown, 986, makes a piece of 999. A
  // longer one is dropped whole, leaving only the "--" of its line.
  if (description_ && description_->size() < 987) {
    std::string desc = "Description: " + *description_;
    AppendPiece(buffer, capacity, used, desc.c_str());
  }
  AppendPiece(buffer, capacity, used, "\r\n");
}
