/*
 * Two positions chase each other through fixed storage, and used_ tells a full ring from an empty
 * one when they are equal. A position may rest at capacity_ after a call; the next Write or Read
 * that moves data through it wraps it to 0 first.
 */
#include "core/circular_buffer.h"

#include <algorithm>
#include <cstring>

KFX_CircularBuffer::KFX_CircularBuffer(uint32_t capacity)
    : storage_(capacity ? capacity : 1), capacity_(capacity ? capacity : 1) {}

void KFX_CircularBuffer::Clear() {
  used_ = 0;
  readPos_ = 0;
  writePos_ = 0;
}

void KFX_CircularBuffer::Resize(uint32_t capacity) {
  if (capacity == 0) capacity = 1;
  if (capacity == capacity_) return;
  storage_.assign(capacity, 0);
  capacity_ = capacity;
  Clear();
}

uint32_t KFX_CircularBuffer::Write(const void* source, uint32_t count) {
  const uint8_t* from = static_cast<const uint8_t*>(source);
  uint32_t stored = 0;
  // At most two passes: up to the end of the storage, then from its start.
  while (count > 0 && used_ < capacity_) {
    // With capacity 8, readPos_ 3 and writePos_ 8, the write position wraps to 0 and the room is 3
    // bytes.
    if (writePos_ >= capacity_) writePos_ = 0;
    uint32_t room;
    if (readPos_ < writePos_) {
      room = capacity_ - writePos_;
    } else if (readPos_ == writePos_) {
      // The loop condition has ruled out a full ring, so equal positions mean empty here.
      Clear();  // empty: start again at the beginning
      room = capacity_;
    } else {
      room = readPos_ - writePos_;
    }
    uint32_t n = std::min(count, room);
    std::memcpy(storage_.data() + writePos_, from, n);
    used_ += n;
    writePos_ += n;
    from += n;
    count -= n;
    stored += n;
  }
  return stored;
}

uint32_t KFX_CircularBuffer::Read(void* destination, uint32_t count) {
  uint8_t* to = static_cast<uint8_t*>(destination);
  uint32_t taken = 0;
  while (count > 0 && used_ > 0) {
    if (readPos_ >= capacity_) readPos_ = 0;
    // Equal positions mean a full ring here, so this pass runs to the end of the storage and the
    // next one starts at 0.
    uint32_t held = readPos_ < writePos_ ? writePos_ - readPos_ : capacity_ - readPos_;
    uint32_t n = std::min(count, held);
    std::memcpy(to, storage_.data() + readPos_, n);
    used_ -= n;
    readPos_ += n;
    to += n;
    count -= n;
    taken += n;
  }
  return taken;
}
