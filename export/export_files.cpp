/*
 * Stages the files of one export and keeps the first failure among them. Create and Reopen note
 * the final path of each descriptor in open_, so that Write, CopyWithin and Close, which are given
 * a descriptor only, can name the file that failed. One mutex guards both lists and the failure
 * texts, while the bytes are written outside it. Commit and Discard close whatever is still open,
 * so callers must have finished with their descriptors by then.
 */
#include "export/export_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/write_all.h"

ExportFiles::~ExportFiles() { Discard(); }

using Lock = std::lock_guard<std::mutex>;

// The text must match exactly: "a.shp" and "./a.shp" are two entries. The pointer is good only
// while the lock is held, since a later push_back or erase can move the entries.
const ExportFiles::Staged* ExportFiles::Find(const std::string& finalPath) const {
  for (const Staged& s : staged_)
    if (s.finalPath == finalPath) return &s;
  return nullptr;
}

bool ExportFiles::IsCreated(const std::string& finalPath) const {
  Lock lock(mutex_);
  return Find(finalPath) != nullptr;
}

std::string ExportFiles::PathOf(int fd) const {
  for (const auto& [descriptor, path] : open_)
    if (descriptor == fd) return path;
  return std::string();
}

void ExportFiles::Fail(const std::string& path, int error) noexcept {
  Lock lock(mutex_);
  FailLocked(path, std::strerror(error ? error : EIO), error == ENOMEM);
}

void ExportFiles::Fail(const std::string& path, const std::string& reason) noexcept {
  Lock lock(mutex_);
  FailLocked(path, reason);
}

void ExportFiles::FailFile(int fd, int error) noexcept {
  Lock lock(mutex_);
  std::string path;
  // Copying the path can run out of memory, and an exception leaving a noexcept function ends the
  // program; the failure is then recorded with an empty path.
  try {
    path = PathOf(fd);
  } catch (...) {
  }
  FailLocked(path, std::strerror(error ? error : EIO), error == ENOMEM);
}

void ExportFiles::FailLocked(const std::string& path, std::string_view reason, bool outOfMemory) noexcept {
  if (failed_.load(std::memory_order_relaxed)) return;
  outOfMemory_ = outOfMemory;
  try {
    errorPath_ = path;
    errorReason_ = reason;
    error_ = path + ": " + errorReason_;
  } catch (...) {
    // Without the memory for the texts the failure still counts.
    outOfMemory_ = true;
  }
  // Set last, with release order: a thread that sees Failed() true may read the texts without the
  // lock. Nothing sets it back, so a failed set stays failed after Discard.
  failed_.store(true, std::memory_order_release);
}

ExportFiles::Staged* ExportFiles::Find(const std::string& finalPath) {
  for (Staged& s : staged_)
    if (s.finalPath == finalPath) return &s;
  return nullptr;
}

int ExportFiles::Create(const std::string& finalPath) {
  Lock lock(mutex_);
  int fd = -1;
  if (Staged* s = Find(finalPath)) {
    // Created before: start it again, empty.
    fd = s->file.Reopen(true);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
      // close may overwrite errno, which the report below reads.
      const int error = errno;
      ::close(fd);
      fd = -1;
      errno = error;
    }
  } else {
    KFX_ReplaceFile file;
    if (file.Open(finalPath, 0666)) {
      fd = file.Reopen(true);
      if (fd >= 0) staged_.push_back({finalPath, std::move(file)});
    }
  }
  if (fd < 0) {
    const int error = errno;
    FailLocked(finalPath, error == EINVAL || error == EISDIR ? std::string("not a regular file") : std::strerror(error ? error : EIO));
    return -1;
  }
  open_.emplace_back(fd, finalPath);
  return fd;
}

int ExportFiles::Reopen(const std::string& finalPath, bool write) {
  Lock lock(mutex_);
  const Staged* s = Find(finalPath);
  if (!s) return -1;
  int fd = s->file.Reopen(write);
  if (fd < 0) {
    // Only a reopening for writing fails the set; a caller that wants to read just gets -1.
    if (write) FailLocked(finalPath, std::strerror(errno ? errno : EIO));
    return -1;
  }
  open_.emplace_back(fd, finalPath);
  return fd;
}

void ExportFiles::Remove(const std::string& finalPath) {
  Lock lock(mutex_);
  auto it = std::find_if(staged_.begin(), staged_.end(), [&](const Staged& s) { return s.finalPath == finalPath; });
  if (it == staged_.end()) return;
  staged_.erase(it);
}

bool ExportFiles::RawWrite(int fd, const void* data, std::size_t size, int64_t offset) {
  return offset >= 0 ? KFX_WriteAllAt(fd, data, size, offset) : KFX_WriteAll(fd, data, size);
}

bool ExportFiles::RawCopy(int fd, uint64_t from, std::size_t size) {
  auto offset = static_cast<off_t>(from);
  while (size > 0) {
    // The kernel advances offset itself, and the null target offset means the file's own position.
    // The loop below can therefore carry on after a partial copy: with 300 of 1000 bytes copied,
    // offset is from + 300 and size is 700.
    const ssize_t n = ::copy_file_range(fd, &offset, fd, nullptr, size, 0);
    if (n > 0) {
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {  // the source ends early
      errno = EIO;
      return false;
    }
    // A file system or kernel that cannot copy within the kernel.
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return false;
    break;
  }
  // At most 1 MiB at a time: 3,000,000 bytes take two blocks of 1,048,576 and one of 902,848 when
  // the reads come back full.
  std::vector<char> buffer(std::min<std::size_t>(size, 1 << 20));
  while (size > 0) {
    const ssize_t n = ::pread(fd, buffer.data(), std::min(size, buffer.size()), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!RawWrite(fd, buffer.data(), static_cast<std::size_t>(n), -1)) return false;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ExportFiles::CopyWithin(int fd, uint64_t from, std::size_t size) {
  if (Failed()) return false;
  if (size == 0 || RawCopy(fd, from, size)) return true;
  const int error = errno;
  Lock lock(mutex_);
  FailLocked(PathOf(fd), std::strerror(error ? error : EIO));
  return false;
}

bool ExportFiles::Write(int fd, const void* data, std::size_t size, int64_t offset) {
  if (Failed()) return false;
  if (RawWrite(fd, data, size, offset)) return true;
  const int error = errno;
  Lock lock(mutex_);
  FailLocked(PathOf(fd), std::strerror(error ? error : EIO));
  return false;
}

bool ExportFiles::Close(int fd) {
  Lock lock(mutex_);
  auto it = std::find_if(open_.begin(), open_.end(), [&](const auto& entry) { return entry.first == fd; });
  std::string path = it != open_.end() ? it->second : std::string();
  // Dropped from the list even when the close fails, so that Commit or Discard does not close the
  // same number again, which may by then belong to another file.
  if (it != open_.end()) open_.erase(it);
  if (::close(fd) != 0) {
    FailLocked(path, std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}

bool ExportFiles::WriteFile(const std::string& finalPath, std::string_view text) {
  int fd = Create(finalPath);
  if (fd < 0) return false;
  bool ok = Write(fd, text.data(), text.size());
  // Close stands first in the condition so that the descriptor is closed after a failed write too.
  return Close(fd) && ok;
}

bool ExportFiles::Commit() {
  Lock lock(mutex_);
  for (const auto& [fd, path] : open_) ::close(fd);
  open_.clear();
  if (Failed()) {
    DiscardLocked();
    return false;
  }
  // The exports are large and rewritten at will: they are renamed into
  // place without waiting for the disk.
  for (Staged& s : staged_) {
    if (!s.file.Commit(false)) {
      FailLocked(s.finalPath, std::strerror(errno ? errno : EIO));
      DiscardLocked();
      return false;
    }
  }
  staged_.clear();
  return true;
}

void ExportFiles::Discard() {
  Lock lock(mutex_);
  DiscardLocked();
}

// Needs the caller's lock: Commit calls it with the mutex held, and one thread cannot lock a
// std::mutex twice.
void ExportFiles::DiscardLocked() {
  for (const auto& [fd, path] : open_) ::close(fd);
  open_.clear();
  staged_.clear();  // each uncommitted file is dropped
}
