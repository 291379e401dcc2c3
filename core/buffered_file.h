#pragma once
// KFX_BufferedFile: moves data between a byte ring and a file in fixed-size
// blocks. A writer stores into the ring (GetBuffer) and calls WriteBlock to
// move at most one block to the file; a reader calls ReadBlock to move at
// most one block (no more than the ring has room for) into the ring and then
// takes from the ring. Close writes whatever the ring still holds.
//
// The file is opened in one of three modes: 1 write (truncates), 2 append
// (then behaves as 1), 3 read. Open failures are NonCritical reports.
//
// When a ring lock is given, every ring operation of this class runs under
// it, so another thread may store into (or take from) the ring at the same
// time under the same lock. The disk is never touched while the lock is held.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/circular_buffer.h"

class KFX_BufferedFile {
 public:
  enum Mode : uint8_t { kClosed = 0, kWrite = 1, kAppend = 2, kRead = 3 };

  // A 1024-byte ring and 256-byte blocks.
  KFX_BufferedFile();
  // A block size of 0 becomes 1. `ringLock` is not owned and may be null.
  KFX_BufferedFile(uint32_t ringSize, uint32_t blockSize, std::mutex* ringLock = nullptr);
  KFX_BufferedFile(const KFX_BufferedFile&) = delete;
  KFX_BufferedFile& operator=(const KFX_BufferedFile&) = delete;
  virtual ~KFX_BufferedFile();

  // Closes any open file first. False (after a NonCritical report) when the
  // name is missing, the mode is not 1 to 3 or the file cannot be opened.
  virtual bool Open(const char* name, uint8_t mode);
  // The ring holds more than one block.
  virtual bool HasBlockToWrite();
  // The ring has room for more than one block.
  virtual bool HasRoomForBlock();
  // Writing only: takes up to one block from the ring and writes it. True
  // when bytes were taken and all of them reached the file.
  virtual bool WriteBlock();
  // Reading only: reads up to one block, no more than the ring's free space,
  // into the ring. True when bytes were read.
  virtual bool ReadBlock();
  // Writes what the ring holds, closes the file, mode 0. False when the file
  // was being written and some data did not reach it (now or earlier).
  virtual bool Close();
  virtual uint8_t GetMode() const { return mode_; }
  // The ring; a caller sharing it between threads must hold the ring lock.
  virtual KFX_CircularBuffer& GetBuffer() { return ring_; }
  virtual uint32_t GetBlockSize() const { return blockSize_; }
  // Replaces the block buffer (zeroed); 0 becomes 1.
  virtual void SetBlockSize(uint32_t blockSize);

  // Some written data was lost since Open (a short write or a failed close).
  bool HasWriteFailed() const { return writeFailed_; }

 private:
  std::unique_lock<std::mutex> LockRing();

  KFX_CircularBuffer ring_;
  std::vector<uint8_t> block_;
  uint32_t blockSize_;
  uint8_t mode_ = kClosed;
  std::FILE* file_ = nullptr;
  std::mutex* ringLock_;
  bool writeFailed_ = false;
};
