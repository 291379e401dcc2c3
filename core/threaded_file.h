#pragma once
// KFX_ThreadedFile: a buffered file with a worker thread behind it, so that a
// producer only copies into memory while blocks go to the disk in the
// background (or a consumer takes from memory while blocks are read ahead).
//
// One caller thread uses the object; at most one worker runs at a time. The
// caller and the worker share the ring, and every ring operation of either
// runs under the object's lock. A writer worker starts once the ring holds
// more than one block and runs until the ring is empty; a reader worker
// starts whenever the ring has room for more than one block and runs until
// the ring is full or the file ends.
//
// When the ring cannot take everything offered (or cannot deliver everything
// asked for) the call reports a NonCritical "BUFFER OVERRUN" ("UNDERRUN"),
// stops the worker and moves blocks on the calling thread until it is done:
// nothing is lost, the caller only waits. Close writes what is left.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/buffered_file.h"

class KFX_ThreadedFile {
 public:
  // A 1024-byte ring and 256-byte blocks.
  KFX_ThreadedFile();
  KFX_ThreadedFile(uint32_t ringSize, uint32_t blockSize);
  KFX_ThreadedFile(const KFX_ThreadedFile&) = delete;
  KFX_ThreadedFile& operator=(const KFX_ThreadedFile&) = delete;
  // Closes the file (writing what is left).
  virtual ~KFX_ThreadedFile();

  // Modes as KFX_BufferedFile (1 write, 2 append, 3 read); stops a running
  // worker and closes an open file first. Reading starts the read-ahead.
  virtual bool Open(const char* name, uint8_t mode);
  // Writing: the ring has less free space than `count`. Reading: it holds
  // fewer than `count` bytes. Closed: false.
  virtual bool WouldBlock(uint32_t count);
  // Writing only. True when all `count` bytes were taken (they are then
  // written at the latest by Close); false when not writing or when a block
  // write failed while the call had to wait for the disk.
  virtual bool Write(const void* source, uint32_t count);
  // Reading only. Returns the count delivered: `count`, or less at the end
  // of the file (0 when not reading).
  virtual uint32_t Read(void* destination, uint32_t count);
  // Writing: stops the worker and writes everything the ring holds.
  virtual bool Flush();
  // Reading: stops the worker and fills the ring from the file.
  virtual bool Fill();
  // Stops the worker, writes what is left and closes the file. False when
  // some written data did not reach the file.
  virtual bool Close();
  // Tells a running worker to stop after its current block and waits for it
  // (at most about 10 seconds, then a Critical report).
  virtual void HaltThread();
  // Reading: starts a reader worker when none runs and the ring has room.
  virtual void Preread();

  // The workers' bodies; given no file they report "ILLEGAL PARAMETER" and
  // return 87, else 0.
  static int WriteThread(KFX_ThreadedFile* file);
  static int ReadThread(KFX_ThreadedFile* file);

  // A block failed to reach the file since Open (the caller's view; exact
  // once the worker is halted).
  bool HasError() const { return error_; }
  // How many workers this object has started; for diagnostics and tests.
  uint32_t WorkersStarted() const { return workersStarted_; }

 private:
  void StartWorker(bool writer);
  bool WorkerRunning();
  void WorkerFinished();

  std::mutex ringLock_;  // guards the ring; declared before the file that uses it
  KFX_BufferedFile file_;
  std::mutex workerLock_;
  std::condition_variable finished_;
  bool workerRunning_ = false;  // guarded by workerLock_
  std::thread worker_;
  std::atomic<bool> stop_{false};
  bool error_ = false;
  uint32_t workersStarted_ = 0;
};
