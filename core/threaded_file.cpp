/*
 * Moves bytes between a caller and a ring in memory while a worker thread moves blocks between the
 * ring and the disk. Write and Read copy under ringLock_ and start a worker when there is a block
 * to move; when the ring falls short they halt the worker and move blocks themselves. ringLock_
 * guards the ring, while workerLock_ guards only the flag that tells whether a worker runs. Calls
 * that move blocks on the caller's thread halt the worker first, so two threads never work on the
 * file's blocks together.
 */
#include "core/threaded_file.h"

#include <chrono>
#include <system_error>

#include "core/kfx_error.h"

namespace {
constexpr const char kModule[] = "KFX_ThreadedFile";
}

KFX_ThreadedFile::KFX_ThreadedFile() : KFX_ThreadedFile(1024, 256) {}

KFX_ThreadedFile::KFX_ThreadedFile(uint32_t ringSize, uint32_t blockSize)
    : file_(ringSize, blockSize, &ringLock_) {}

// A virtual call in a destructor stays in this class, so a derived class's own Close does not run
// here.
KFX_ThreadedFile::~KFX_ThreadedFile() { Close(); }

bool KFX_ThreadedFile::Open(const char* name, uint8_t mode) {
  HaltThread();
  file_.Close();
  bool ok = file_.Open(name, mode);
  error_ = !ok;
  if (ok && file_.GetMode() == KFX_BufferedFile::kRead) Preread();
  return ok;
}

// The worker only frees space when writing and only adds bytes when reading, so a false answer
// holds until the caller's own next operation.
bool KFX_ThreadedFile::WouldBlock(uint32_t count) {
  std::lock_guard<std::mutex> lock(ringLock_);
  switch (file_.GetMode()) {
    case KFX_BufferedFile::kWrite: return file_.GetBuffer().GetFree() < count;
    case KFX_BufferedFile::kRead: return file_.GetBuffer().GetUsed() < count;
    default: return false;
  }
}

bool KFX_ThreadedFile::Write(const void* source, uint32_t count) {
  if (file_.GetMode() != KFX_BufferedFile::kWrite) return false;
  const uint8_t* from = static_cast<const uint8_t*>(source);
  uint32_t stored;
  {
    std::lock_guard<std::mutex> lock(ringLock_);
    stored = file_.GetBuffer().Write(from, count);
  }
  bool ok = true;
  if (stored < count) {
    KFX_Error("Write", NonCritical, kModule, __LINE__, "BUFFER OVERRUN, FORCED TO BLOCK CALL").Report();
    HaltThread();
    // The lock is dropped before each WriteBlock, which works on the ring under the same
    // non-recursive mutex. With 124 bytes free and 256-byte blocks, a Write of 300 stores 124
    // first, and one block written makes room for the other 176.
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(ringLock_);
        stored += file_.GetBuffer().Write(from + stored, count - stored);
      }
      if (stored == count) break;
      if (!file_.WriteBlock()) {  // the ring is full, so only the disk can fail here
        error_ = true;
        ok = false;
        break;
      }
    }
  }
  if (!WorkerRunning() && file_.HasBlockToWrite()) StartWorker(true);
  return ok;
}

uint32_t KFX_ThreadedFile::Read(void* destination, uint32_t count) {
  if (file_.GetMode() != KFX_BufferedFile::kRead) return 0;
  uint8_t* to = static_cast<uint8_t*>(destination);
  uint32_t got;
  {
    std::lock_guard<std::mutex> lock(ringLock_);
    got = file_.GetBuffer().Read(to, count);
  }
  if (got < count) {
    KFX_Error("Read", NonCritical, kModule, __LINE__, "BUFFER UNDERRUN, FORCED TO BLOCK CALL").Report();
    HaltThread();
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(ringLock_);
        got += file_.GetBuffer().Read(to + got, count - got);
      }
      // The ring is empty now, so a failed block read means the file ended.
      if (got == count || !file_.ReadBlock()) break;
    }
  }
  // Also restarts the read-ahead after an underrun has halted the worker.
  Preread();
  return got;
}

bool KFX_ThreadedFile::Flush() {
  if (file_.GetMode() != KFX_BufferedFile::kWrite) return false;
  HaltThread();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(ringLock_);
      if (!file_.GetBuffer().HasData()) break;
    }
    if (!file_.WriteBlock()) {
      error_ = true;
      break;
    }
  }
  // error_ lasts until Close or the next Open, so an earlier failed write makes this false even
  // when the ring was emptied now.
  return !error_;
}

bool KFX_ThreadedFile::Fill() {
  if (file_.GetMode() != KFX_BufferedFile::kRead) return false;
  HaltThread();
  while (file_.ReadBlock()) {
  }
  return true;
}

bool KFX_ThreadedFile::Close() {
  HaltThread();
  // The mode is taken before the file closes, because the result depends on what was open.
  bool writing = file_.GetMode() == KFX_BufferedFile::kWrite;
  bool ok = file_.Close();
  bool lost = writing && (error_ || !ok);
  error_ = false;
  return !lost;
}

void KFX_ThreadedFile::HaltThread() {
  // Set before the wait, since the worker looks at it only between blocks. The wait is at most 100
  // rounds of 100 ms; after a timeout the flag stays set and the thread stays unjoined.
  stop_ = true;
  {
    std::unique_lock<std::mutex> lock(workerLock_);
    int timeouts = 0;
    while (workerRunning_ && timeouts < 100) {
      if (!finished_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !workerRunning_; })) ++timeouts;
    }
    if (workerRunning_) {
      lock.unlock();
      KFX_Error("HaltThread", Critical, kModule, __LINE__, "THREAD TIMEOUT ERROR").Report();
      return;
    }
  }
  if (worker_.joinable()) worker_.join();
  // Cleared only after the join; otherwise the old worker could miss the request.
  stop_ = false;
}

void KFX_ThreadedFile::Preread() {
  if (file_.GetMode() != KFX_BufferedFile::kRead) return;
  if (!WorkerRunning() && file_.HasRoomForBlock()) StartWorker(false);
}

bool KFX_ThreadedFile::WorkerRunning() {
  std::lock_guard<std::mutex> lock(workerLock_);
  return workerRunning_;
}

void KFX_ThreadedFile::WorkerFinished() {
  std::lock_guard<std::mutex> lock(workerLock_);
  workerRunning_ = false;
  finished_.notify_all();
}

void KFX_ThreadedFile::StartWorker(bool writer) {
  // A finished worker may still be returning; its handle is joined here.
  if (worker_.joinable()) worker_.join();
  {
    std::lock_guard<std::mutex> lock(workerLock_);
    // Must be set before the thread exists: a fast worker could finish first, and its cleared flag
    // would then be set again for good.
    workerRunning_ = true;
  }
  stop_ = false;
  try {
    worker_ = writer ? std::thread(WriteThread, this) : std::thread(ReadThread, this);
    ++workersStarted_;
  } catch (const std::system_error&) {
    // No thread will clear the flag, so it is cleared here; otherwise HaltThread would wait for
    // its full timeout.
    WorkerFinished();
    KFX_Error(writer ? "Write" : "Preread", Critical, kModule, __LINE__, "THREAD CREATION FAILURE").Report();
  }
}

int KFX_ThreadedFile::WriteThread(KFX_ThreadedFile* file) {
  if (!file) {
    KFX_Error("WriteThread", NonCritical, kModule, __LINE__, "ILLEGAL PARAMETER").Report();
    return 87;
  }
  while (!file->stop_ && file->file_.WriteBlock()) {
  }
  file->WorkerFinished();  // the last act: the caller may join from here on
  return 0;
}

int KFX_ThreadedFile::ReadThread(KFX_ThreadedFile* file) {
  if (!file) {
    KFX_Error("ReadThread", NonCritical, kModule, __LINE__, "ILLEGAL PARAMETER").Report();
    return 87;
  }
  while (!file->stop_ && file->file_.ReadBlock()) {
  }
  file->WorkerFinished();
  return 0;
}
