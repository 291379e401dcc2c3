#pragma once
// LayerLanes: the part of a shapefile layer that hands its writes to writer
// threads (ShapeWriters): the shapes to one lane, the table to one (the same
// or another). The shapes and the records' values are gathered in blocks of
// commands (a value a field had in the record before is not sent again),
// which the lanes replay in order into the layer's files while the caller
// goes on at once.
//
// Nothing is thrown: memory that cannot be had, on either side, fails the
// layer's file set (ENOMEM) and drops the writes, so the export stops and
// says so, and the lanes still close the files.

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "export/populated_buffer.h"

class ExportFiles;

namespace TALVO::REPORT {

class ShapeWriters;
class TableRecords;

// The layer's shape files, as the lanes write and close them.
class LaneShapes {
 public:
  virtual bool AppendShape(int type, int count, const double* x, const double* y) = 0;
  virtual void CloseShapes() = 0;

 protected:
  ~LaneShapes() = default;
};

class LayerLanes {
 public:
  static constexpr int kGatheredFields = 32;

  LayerLanes(TableRecords& table, LaneShapes& shapes) : table_(table), shapes_(shapes) {}
  LayerLanes(const LayerLanes&) = delete;
  LayerLanes& operator=(const LayerLanes&) = delete;

  // Takes lanes of `writers`: one for the table, one for the shapes unless
  // `shapeWeight` is negative (no shapes of its own); `shapeWeight` is the
  // shapes' share of the work, for the choice of lane. A failure is recorded
  // for `path` in `files`.
  void Start(ShapeWriters& writers, int shapeWeight, ExportFiles& files, const std::string& path);
  bool Active() const { return tableLane_ >= 0; }
  bool HasShapeLane() const { return shapeLane_ >= 0; }

  // Lets the lanes close the files after the writes given so far, without
  // waiting.
  void RequestClose();
  // RequestClose, then waits until the lanes are done; the lanes are given
  // back.
  void Finish();
  // Sends what was gathered and waits until the lanes have written it.
  void Drain();

  // A value of `record`; WriteValue for any record and field.
  bool Gathers(int record, int field) const {
    return record == gathering_ && static_cast<unsigned>(field) < kGatheredFields;
  }
  // Another value of the record being gathered (Gathers is true).
  void Gather(int field, double value, bool integer) {
    const uint32_t bit = 1u << field;
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    written_ |= bit;
    integers_ = integer ? integers_ | bit : integers_ & ~bit;
    if ((sentFields_ & bit) && sentBits_[field] == bits && ((sentIntegers_ & bit) != 0) == integer) {
      changed_ &= ~bit;
    } else {
      changed_ |= bit;
      gathered_[field] = value;
    }
  }
  void WriteValue(int record, int field, double value, bool integer);
  void WriteString(int record, int field, std::string_view text);
  // RepeatFields of the layer: the values last sent for the fields of
  // `mask` that the record before wrote.
  void RepeatFields(int record, uint32_t mask);
  // False (the export failed) without the memory for it.
  bool PostShape(int type, int count, const double* x, const double* y);

 private:
  struct CommandBlock {
    PopulatedBuffer data;
    std::size_t size = 0;
  };
  // Room for a command of `size` bytes at the end of `block`; null (the
  // export failed) without the memory for it.
  char* Command(CommandBlock& block, int lane, std::size_t size);
  // Puts the gathered values of the record into the table's block.
  void SendRecord();
  void PostBlock(CommandBlock& block, int lane);
  // Runs `work` on `lane`, counted until it is done; false (the export
  // failed, nothing runs) without the memory to post it.
  template <class Work>
  bool Post(int lane, Work&& work) noexcept;
  void Replay(const CommandBlock& block);
  // Waits until the lanes have done all that was posted.
  void Wait();
  // Records that memory ran out.
  void NoMemory() noexcept;
  void Done();

  TableRecords& table_;
  LaneShapes& shapes_;
  ShapeWriters* writers_ = nullptr;
  ExportFiles* files_ = nullptr;
  std::string path_;
  // The lanes of the table and of the shapes (none: a layer whose shapes
  // another layer writes).
  int tableLane_ = -1, shapeLane_ = -1;
  bool closeRequested_ = false;
  // The closes that could not be posted: Finish does them itself.
  bool closeHere_ = false;
  // The record being gathered: its number (-1: none), the fields written,
  // those whose value is not the one last sent, the integer ones, and the
  // values; what was last sent for each field.
  int gathering_ = -1;
  uint32_t written_ = 0, changed_ = 0, integers_ = 0;
  double gathered_[kGatheredFields] = {};
  uint32_t sentFields_ = 0, sentIntegers_ = 0;
  uint64_t sentBits_[kGatheredFields] = {};
  // The last record sent and the fields it wrote.
  int lastRecord_ = -1;
  uint32_t lastWritten_ = 0;
  // The writer thread's copy of the last values sent.
  double replayValues_[kGatheredFields] = {};
  // The writes are gathered in blocks, the table's in block_ and the shapes'
  // in shapeBlock_.
  CommandBlock block_, shapeBlock_;
  // Shared with the writer threads.
  std::mutex mutex_;
  std::condition_variable done_;
  uint64_t posted_ = 0, finished_ = 0;
  std::vector<CommandBlock> spareBlocks_;
};

}  // namespace TALVO::REPORT
