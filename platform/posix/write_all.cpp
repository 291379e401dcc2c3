/*
 * Three entry points share one loop, PutAll, and differ only in the lambda that makes the system
 * call. The loop passes the bytes still to go and the count already done, and a size of 0 succeeds
 * without a call.
 */
#include "platform/posix/write_all.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The loop: `put(bytes, count, done)` makes one system call for the `count`
// bytes at `bytes`, `done` bytes having gone before them.
template <typename Put>
bool PutAll(const void* data, std::size_t size, Put put) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = put(bytes + done, size - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A return of 0 sets no errno, and trying again could loop forever.
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool KFX_WriteAll(int fd, const void* data, std::size_t size) {
  return PutAll(data, size, [fd](const char* bytes, std::size_t count, std::size_t) {
    return ::write(fd, bytes, count);
  });
}

bool KFX_WriteAllAt(int fd, const void* data, std::size_t size, int64_t offset) {
  return PutAll(data, size, [fd, offset](const char* bytes, std::size_t count, std::size_t done) {
    // pwrite leaves the file position alone, so the offset must advance by hand: 30 of 50 bytes
    // written at 100 makes the next call write 20 at 130.
    return ::pwrite(fd, bytes, count, static_cast<off_t>(offset + static_cast<int64_t>(done)));
  });
}

bool KFX_SendAll(int fd, const void* data, std::size_t size) {
  return PutAll(data, size, [fd](const char* bytes, std::size_t count, std::size_t) {
    return ::send(fd, bytes, count, MSG_NOSIGNAL);
  });
}
