/*
 * Bytes pass between the ring and a stdio file through block_, a staging buffer filled or emptied
 * under the ring lock and handed to stdio outside it. Open empties the ring and sets the mode,
 * which decides whether WriteBlock or ReadBlock does anything. Close moves what is left and
 * reports whether all written data arrived; the destructor goes through it too.
 */
#include "core/buffered_file.h"

#include "core/kfx_error.h"

namespace {
constexpr const char kModule[] = "KFX_BufferedFile";
}

KFX_BufferedFile::KFX_BufferedFile() : KFX_BufferedFile(1024, 256) {}

KFX_BufferedFile::KFX_BufferedFile(uint32_t ringSize, uint32_t blockSize, std::mutex* ringLock)
    : ring_(ringSize), block_(blockSize ? blockSize : 1, 0), blockSize_(blockSize ? blockSize : 1),
      ringLock_(ringLock) {}

KFX_BufferedFile::~KFX_BufferedFile() { Close(); }

std::unique_lock<std::mutex> KFX_BufferedFile::LockRing() {
  // Without a ring lock the returned unique_lock owns nothing, so callers need no second path.
  return ringLock_ ? std::unique_lock<std::mutex>(*ringLock_) : std::unique_lock<std::mutex>();
}

void KFX_BufferedFile::SetBlockSize(uint32_t blockSize) {
  if (blockSize == 0) blockSize = 1;
  // block_ and blockSize_ must change together: WriteBlock and ReadBlock use blockSize_ as the
  // limit for what goes into block_.
  block_.assign(blockSize, 0);
  blockSize_ = blockSize;
}

bool KFX_BufferedFile::Open(const char* name, uint8_t mode) {
  Close();
  if (!name || !*name) {
    KFX_Error("Open", NonCritical, kModule, __LINE__, "NO FILENAME").Report();
    return false;
  }
  const char* how = nullptr;
  switch (mode) {
    case kWrite: how = "wbe"; break;
    case kAppend: how = "abe"; break;
    case kRead: how = "rbe"; break;
    default:
      KFX_Error("Open", NonCritical, kModule, __LINE__, "WRONG FILE MODE").Report();
      return false;
  }
  file_ = std::fopen(name, how);
  if (!file_) {
    KFX_Error("Open", NonCritical, kModule, __LINE__, "COULDN'T OPEN FILE").Report();
    return false;
  }
  {
    auto lock = LockRing();
    ring_.Clear();  // nothing of an earlier file carries over
  }
  // Append differs only in how fopen treats the file, so later checks test kWrite alone.
  mode_ = mode == kAppend ? kWrite : mode;
  writeFailed_ = false;
  return true;
}

bool KFX_BufferedFile::HasBlockToWrite() {
  auto lock = LockRing();
  return ring_.GetUsed() > blockSize_;
}

bool KFX_BufferedFile::HasRoomForBlock() {
  auto lock = LockRing();
  return ring_.GetFree() > blockSize_;
}

bool KFX_BufferedFile::WriteBlock() {
  if (mode_ != kWrite || !file_) return false;
  uint32_t n;
  {
    auto lock = LockRing();
    // The bytes leave the ring before fwrite runs, so a failed write is not retried; writeFailed_
    // remembers the loss until the next successful Open.
    n = ring_.Read(block_.data(), blockSize_);
  }
  if (n == 0) return false;
  if (std::fwrite(block_.data(), 1, n, file_) != n) {
    writeFailed_ = true;
    return false;
  }
  return true;
}

bool KFX_BufferedFile::ReadBlock() {
  if (mode_ != kRead || !file_) return false;
  uint32_t room;
  {
    auto lock = LockRing();
    room = ring_.GetFree();
  }
  // With 256-byte blocks and 100 bytes free, only 100 bytes are read, so the ring can take them
  // all.
  if (room > blockSize_) room = blockSize_;
  if (room == 0) return false;
  // Only the reading side stores into the ring, so the room can only grow
  // while the lock is not held.
  std::size_t n = std::fread(block_.data(), 1, room, file_);
  if (n == 0) return false;
  auto lock = LockRing();
  ring_.Write(block_.data(), static_cast<uint32_t>(n));
  return true;
}

bool KFX_BufferedFile::Close() {
  if (!file_) {
    mode_ = kClosed;
    return true;
  }
  bool ok = true;
  if (mode_ == kWrite) {
    while (WriteBlock()) {
    }
    bool left;
    {
      auto lock = LockRing();
      left = ring_.HasData();
      if (left) ring_.Clear();
    }
    if (left) writeFailed_ = true;
  } else {
    // Fills the ring until it is full or the file ends; the bytes stay available there after the
    // file is closed.
    while (ReadBlock()) {
    }
  }
  // fclose flushes stdio's own buffer, so a full disk may show up only here.
  if (std::fclose(file_) != 0 && mode_ == kWrite) writeFailed_ = true;
  file_ = nullptr;
  if (mode_ == kWrite) ok = !writeFailed_;
  mode_ = kClosed;
  return ok;
}
