#pragma once
// Shared by the fuzz targets: quiet program services and the input written
// as a job log file.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/program_services.h"
#include "platform/message_box.h"

// Error reports and debug output go nowhere: fuzz inputs provoke many.
inline void QuietProgramServices() {
  static KFX_RecordingMessageBox quiet;
  theProgramServices.SetMessageBoxHandler(&quiet);
  theProgramServices.SetDebugMode(false);
}

// Writes the input to `path` (a real file: the job loader resolves its path,
// which an anonymous memory file would not survive). False when it could not.
inline bool WriteFuzzInput(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  return written;
}
