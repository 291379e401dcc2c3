/*
 * Appends trace lines to a log file chosen by settings read once, at construction. The descriptor
 * opens at the first Write or Truncate and stays open until destruction or an error. Open and
 * write errors end in Fail, which stops logging for this object.
 */
#include "core/debug_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/c_number.h"
#include "core/program_services.h"
#include "platform/posix/write_all.h"

namespace {

bool NamesFolder(const std::string& path) {
  std::size_t first = path.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  return path.find('/', first) != std::string::npos;
}

}  // namespace

DebugFile::DebugFile(const char* settingsPath) {
  config_.SetFileName(settingsPath ? settingsPath : theProgramServices.GetConfigFile().GetFileName().c_str());
  enabled_ = config_.GetBool("Debug.Enable", false, true);
  // While tracing is off, Debug.LogFile is neither read nor added to the settings, and path_ stays
  // empty.
  if (!enabled_) return;
  std::string path = config_.GetString("Debug.LogFile", "log.txt", true);
  if (path.size() > 1023) path.resize(1023);
  path_ = NamesFolder(path) ? path : KFX_WritableProgramFolder() + path;
}

DebugFile::~DebugFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Taking the code by value keeps it intact if close changes errno.
void DebugFile::Fail(int error) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = true;
  char text[64];
  KFX_FormatTo(text, sizeof text, "Error: %d", error);
  theProgramServices.ShowMessage(text, "Trace log", KFX_MessageIcon::Warning);
}

bool DebugFile::EnsureOpen() {
  if (fd_ >= 0) return true;
  if (failed_) return false;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    Fail(errno);
    return false;
  }
  return true;
}

void DebugFile::Truncate() {
  if (!enabled_ || failed_) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  // A failed open has already set fd_ to -1, so Fail cannot close the old descriptor twice.
  if (fd_ < 0) Fail(errno);
}

void DebugFile::Write(const char* text, bool newline) {
  if (!enabled_ || !EnsureOpen()) return;
  line_.assign(text ? text : "");
  // Runs before the line end is added, so "a\nb" becomes "a b" plus one line feed.
  std::replace(line_.begin(), line_.end(), '\n', ' ');
  if (newline) line_ += '\n';
  if (!KFX_WriteAll(fd_, line_.data(), line_.size())) Fail(errno);
}
