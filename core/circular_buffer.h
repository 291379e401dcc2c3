#pragma once
// KFX_CircularBuffer: a fixed-size byte ring. Write stores as many of the
// offered bytes as there is room for and returns that count; Read takes as
// many as are held (up to the count asked for) and returns that count. A
// capacity of 0 becomes 1. The ring has no lock of its own: whoever shares
// one between threads guards every call (the threaded file does).

#include <cstdint>
#include <vector>

class KFX_CircularBuffer {
 public:
  explicit KFX_CircularBuffer(uint32_t capacity = 1024);
  KFX_CircularBuffer(const KFX_CircularBuffer&) = default;
  KFX_CircularBuffer& operator=(const KFX_CircularBuffer&) = default;
  virtual ~KFX_CircularBuffer() = default;

  // Empties the ring and puts both positions at 0.
  virtual void Clear();
  virtual bool HasData() const { return used_ > 0; }
  virtual bool HasRoom() const { return used_ < capacity_; }
  virtual uint32_t GetUsed() const { return used_; }
  virtual uint32_t GetFree() const { return capacity_ - used_; }
  virtual uint32_t Write(const void* source, uint32_t count);
  virtual uint32_t Read(void* destination, uint32_t count);
  virtual uint32_t GetCapacity() const { return capacity_; }
  // A different capacity replaces the storage and empties the ring; the same
  // capacity keeps both.
  virtual void Resize(uint32_t capacity);

  uint32_t ReadPosition() const { return readPos_; }
  uint32_t WritePosition() const { return writePos_; }

 private:
  std::vector<uint8_t> storage_;
  uint32_t capacity_;
  uint32_t used_ = 0;
  uint32_t readPos_ = 0;
  uint32_t writePos_ = 0;
};
