#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool KFX_IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

KFX_FileText KFX_ReadFileToString(const std::string& path, std::size_t maxSize) {
  using Result = KFX_FileText::Result;
  KFX_FileText file;
  // Opened without waiting: opening a FIFO for reading otherwise waits for a
  // writer that may never come. A regular file reads the same either way.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    file.error = errno;
    file.result = file.error == ENOENT || file.error == ENOTDIR ? Result::Missing : Result::Failed;
    return file;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    file.error = errno;
    ::close(fd);
    return file;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    file.result = Result::NotRegular;
    return file;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    ::close(fd);
    file.result = Result::TooLarge;
    return file;
  }
  file.text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      file.error = errno;
      file.text.clear();
      break;
    }
    if (n == 0) {
      file.result = Result::Read;
      break;
    }
    // A file that grew while it was read.
    if (file.text.size() + static_cast<std::size_t>(n) > maxSize) {
      file.text.clear();
      file.result = Result::TooLarge;
      break;
    }
    file.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return file;
}
