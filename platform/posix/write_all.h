#pragma once
// Writing a whole buffer to a POSIX file descriptor: one loop for every
// writer of the program. Each call retries after an interrupted call (EINTR)
// and after a short write until every byte is out. On failure it returns
// false with errno set; a call that takes no bytes at all counts as a full
// device (ENOSPC). Bytes written before a failure stay written.

#include <cstddef>
#include <cstdint>

// Writes `size` bytes at the file position (write).
bool KFX_WriteAll(int fd, const void* data, std::size_t size);

// Writes `size` bytes at file offset `offset` (pwrite); the file position
// does not move.
bool KFX_WriteAllAt(int fd, const void* data, std::size_t size, int64_t offset);

// Sends `size` bytes on a connected stream socket (send); a peer that has
// gone gives EPIPE, never the SIGPIPE signal.
bool KFX_SendAll(int fd, const void* data, std::size_t size);
