#include "export/layer_lanes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <new>

#include "export/export_files.h"
#include "export/shape_writers.h"
#include "export/table_records.h"

namespace TALVO::REPORT {

namespace {

// A block of commands is handed to the writer thread once it holds this much.
constexpr std::size_t kBlockSize = 256 * 1024;

// The commands of a block, each a header of four numbers and what follows
// it, as it is in memory (the block never leaves the process). Every
// command takes a multiple of eight bytes, so the numbers that follow a
// header are read in place.
//   shape:  type, vertex count; the x values, then the y values
//   record: record number, the fields written (a bit each), the fields whose
//           value differs from the one last sent for them; then those
//           values, by field, and a word with the integer fields' bits
//   text:   record number, field, length; the bytes
//   value:  record number, field, 1 for an integer; the value (fields the
//           record command has no bit for)
enum Op : int32_t { kOpShape, kOpRecord, kOpText, kOpValue };
constexpr std::size_t kHeader = 16;

constexpr std::size_t Aligned(std::size_t size) { return (size + 7) & ~std::size_t{7}; }

}  // namespace

void LayerLanes::Start(ShapeWriters& writers, int shapeWeight, ExportFiles& files, const std::string& path) {
  path_ = path;
  files_ = &files;
  writers_ = &writers;
  if (shapeWeight >= 0) shapeLane_ = writers.LeastBusyLane(shapeWeight);
  tableLane_ = writers.LeastBusyLane(2);
  gathering_ = -1;
  sentFields_ = 0;
  lastRecord_ = -1;
  lastWritten_ = 0;
}

void LayerLanes::NoMemory() noexcept {
  if (files_) files_->Fail(path_, ENOMEM);
}

void LayerLanes::Done() {
  // Notified under the lock: once the count is up the layer may be gone.
  std::lock_guard<std::mutex> lock(mutex_);
  ++finished_;
  done_.notify_all();
}

template <class Work>
bool LayerLanes::Post(int lane, Work&& work) noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++posted_;
  }
  try {
    writers_->Post(lane, [this, work = std::forward<Work>(work)]() mutable {
      // On the writer thread: nothing may leave it.
      try {
        work();
      } catch (...) {
        NoMemory();
      }
      Done();
    });
    return true;
  } catch (...) {
    NoMemory();
    Done();
    return false;
  }
}

void LayerLanes::RequestClose() {
  if (!Active() || closeRequested_) return;
  closeRequested_ = true;
  SendRecord();
  PostBlock(block_, tableLane_);
  if (shapeLane_ >= 0) PostBlock(shapeBlock_, shapeLane_);
  if (!Post(tableLane_, [this] { table_.Close(); })) closeHere_ = true;
  if (shapeLane_ >= 0 && !Post(shapeLane_, [this] { shapes_.CloseShapes(); })) closeHere_ = true;
}

void LayerLanes::Finish() {
  if (!Active()) return;
  RequestClose();
  Wait();
  if (closeHere_) {
    // The lanes are done with everything posted: the files are closed here.
    table_.Close();
    shapes_.CloseShapes();
    closeHere_ = false;
  }
  tableLane_ = shapeLane_ = -1;
  writers_ = nullptr;
  closeRequested_ = false;
  block_ = CommandBlock();
  shapeBlock_ = CommandBlock();
  spareBlocks_.clear();
}

void LayerLanes::Drain() {
  SendRecord();
  PostBlock(block_, tableLane_);
  Wait();
}

void LayerLanes::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return finished_ == posted_; });
}

char* LayerLanes::Command(CommandBlock& block, int lane, std::size_t size) {
  if (block.size >= kBlockSize) PostBlock(block, lane);
  const std::size_t at = block.size, need = at + Aligned(size);
  if (need > block.data.size()) {
    // Room for the usual blocks, or for one large shape.
    PopulatedBuffer data(std::max(need, kBlockSize + 64 * 1024));
    if (!data.data()) {
      NoMemory();
      return nullptr;
    }
    if (at > 0) std::memcpy(data.data(), block.data.data(), at);
    block.data = std::move(data);
  }
  block.size = need;
  return block.data.data() + at;
}

bool LayerLanes::PostShape(int type, int count, const double* x, const double* y) {
  const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(count);
  char* at = Command(shapeBlock_, shapeLane_, kHeader + 2 * bytes);
  if (!at) return false;
  const int32_t header[4] = {kOpShape, type, count, 0};
  std::memcpy(at, header, sizeof header);
  std::memcpy(at + kHeader, x, bytes);
  std::memcpy(at + kHeader + bytes, y, bytes);
  return true;
}

void LayerLanes::WriteValue(int record, int field, double value, bool integer) {
  if (field >= kGatheredFields) {
    // Beyond the record command's bits: a command of its own.
    SendRecord();
    char* at = Command(block_, tableLane_, kHeader + sizeof value);
    if (!at) return;
    const int32_t header[4] = {kOpValue, record, field, integer ? 1 : 0};
    std::memcpy(at, header, sizeof header);
    std::memcpy(at + kHeader, &value, sizeof value);
    return;
  }
  if (record != gathering_) {
    SendRecord();
    gathering_ = record;
  }
  Gather(field, value, integer);
}

void LayerLanes::SendRecord() {
  if (gathering_ < 0) return;
  const int changes = __builtin_popcount(changed_);
  char* at = Command(block_, tableLane_, kHeader + sizeof(double) * static_cast<std::size_t>(changes) + sizeof(uint64_t));
  if (at) {
    const int32_t header[4] = {kOpRecord, gathering_, static_cast<int32_t>(written_), static_cast<int32_t>(changed_)};
    std::memcpy(at, header, sizeof header);
    at += kHeader;
  }
  for (uint32_t bits = changed_; bits != 0; bits &= bits - 1) {
    const int field = __builtin_ctz(bits);
    if (at) {
      std::memcpy(at, &gathered_[field], sizeof(double));
      at += sizeof(double);
    }
    std::memcpy(&sentBits_[field], &gathered_[field], sizeof(double));
  }
  const uint64_t integers = integers_;
  if (at) std::memcpy(at, &integers, sizeof integers);
  sentFields_ |= written_;
  sentIntegers_ = (sentIntegers_ & ~written_) | (integers_ & written_);
  // A record is sent in parts when a text or a field beyond the 32nd comes
  // between its values.
  lastWritten_ = gathering_ == lastRecord_ ? lastWritten_ | written_ : written_;
  lastRecord_ = gathering_;
  gathering_ = -1;
  written_ = changed_ = integers_ = 0;
}

void LayerLanes::RepeatFields(int record, uint32_t mask) {
  if (record != gathering_) {
    SendRecord();
    gathering_ = record;
  }
  if (lastRecord_ != record - 1) return;
  // What was sent last for these fields is what the record before had.
  const uint32_t carried = mask & lastWritten_ & ~written_;
  written_ |= carried;
  changed_ &= ~carried;
  integers_ = (integers_ & ~carried) | (sentIntegers_ & carried);
}

void LayerLanes::WriteString(int record, int field, std::string_view text) {
  SendRecord();
  const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  char* at = Command(block_, tableLane_, kHeader + static_cast<std::size_t>(length));
  if (!at) return;
  const int32_t header[4] = {kOpText, record, field, length};
  std::memcpy(at, header, sizeof header);
  if (length > 0) std::memcpy(at + kHeader, text.data(), static_cast<std::size_t>(length));
}

void LayerLanes::PostBlock(CommandBlock& current, int lane) {
  if (current.size == 0) return;
  std::shared_ptr<CommandBlock> block;
  try {
    block = std::make_shared<CommandBlock>(std::move(current));
  } catch (const std::bad_alloc&) {
    NoMemory();
    current.size = 0;
    return;
  }
  current = CommandBlock();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A block a writer thread is done with takes the place of this one.
    if (!spareBlocks_.empty()) {
      current = std::move(spareBlocks_.back());
      spareBlocks_.pop_back();
    }
  }
  Post(lane, [this, block] {
    Replay(*block);
    block->size = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // A block grown for one large shape is not kept.
    if (block->data.size() <= 2 * kBlockSize) {
      try {
        spareBlocks_.push_back(std::move(*block));
      } catch (const std::bad_alloc&) {
      }
    }
  });
}

void LayerLanes::Replay(const CommandBlock& block) {
  const char* at = block.data.data();
  const char* end = at + block.size;
  while (at < end) {
    int32_t header[4];
    std::memcpy(header, at, sizeof header);
    const char* body = at + kHeader;
    std::size_t size = kHeader;
    switch (header[0]) {
      case kOpShape: {
        const int count = header[2];
        // Blocks start where new storage starts and every command is a
        // multiple of eight bytes long: the coordinates are aligned.
        const auto* x = reinterpret_cast<const double*>(body);
        shapes_.AppendShape(header[1], count, x, x + count);
        size += 2 * sizeof(double) * static_cast<std::size_t>(count);
        break;
      }
      case kOpRecord: {
        const auto written = static_cast<uint32_t>(header[2]), changed = static_cast<uint32_t>(header[3]);
        for (uint32_t bits = changed; bits != 0; bits &= bits - 1) {
          std::memcpy(&replayValues_[__builtin_ctz(bits)], body, sizeof(double));
          body += sizeof(double);
        }
        uint64_t integers;
        std::memcpy(&integers, body, sizeof integers);
        size += sizeof(double) * static_cast<std::size_t>(__builtin_popcount(changed)) + sizeof integers;
        const int record = header[1];
        // The fields of the record before whose values stay: their texts are
        // in place in the record being assembled, which starts as its copy.
        const uint32_t todo = written & ~table_.CarryForward(record, written & ~changed);
        for (uint32_t bits = todo; bits != 0; bits &= bits - 1) {
          const int field = __builtin_ctz(bits);
          // A number the record being assembled holds already.
          if (table_.HoldsAlready(record, field, replayValues_[field])) continue;
          table_.WriteValue(record, field, replayValues_[field], (integers >> field) & 1u);
        }
        break;
      }
      case kOpText: {
        const auto length = static_cast<std::size_t>(header[3]);
        table_.WriteString(header[1], header[2], std::string_view(body, length));
        size += length;
        break;
      }
      case kOpValue: {
        double value;
        std::memcpy(&value, body, sizeof value);
        table_.WriteValue(header[1], header[2], value, header[3] != 0);
        size += sizeof value;
        break;
      }
      default:
        return;
    }
    at += Aligned(size);
  }
}

}  // namespace TALVO::REPORT
