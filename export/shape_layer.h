#pragma once
// ShapeLayer: one shapefile, written through shapelib: the shapes (.shp and
// .shx), the attribute table (.dbf) and two side files that GIS programs
// read: a .prj declaring WGS 84 geographic coordinates (longitude as X,
// latitude as Y, degrees) and a .cpg naming the table's code page, 1252,
// which the table's language driver byte also states.
//
// Shapes are appended. Attribute writes name their record number; the
// caller writes a record's attributes before its shape and counts the
// records, so attribute record n and shape n belong together. Numbers are
// formatted as shapelib formats them in the C locale, whatever locale the
// process runs in; a value too wide for its column is cut to the column.
//
// Create succeeds when the shape files were created; when only the table
// could not be created the attribute operations do nothing. Every file of a
// layer belongs to an export's file set (temporary names until the set is
// committed, every write counted).
//
// Created with writer threads (ShapeWriters), a layer hands its writes to
// them: the shapes to one, the table to one (the same or another). The
// shapes and the records' values are gathered in blocks (a value the field
// had in the record before is not sent again) that the threads write in
// order, and the caller goes on at once. A failed write shows in the file
// set; Close waits until everything is written.

#include <shapefil.h>

#include "export/populated_buffer.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ExportFiles;

namespace TALVO::REPORT {

class ShapeWriters;

class ShapeLayer {
 public:
  enum ShapeKind { kPoint = SHPT_POINT, kArc = SHPT_ARC, kPolygon = SHPT_POLYGON };
  enum FieldKind { kText = FTString, kInteger = FTInteger, kReal = FTDouble };

  // The ESRI text of WGS 84 geographic coordinates, as written to the .prj.
  static const char kWgs84Wkt[];
  // The code page written to the .cpg.
  static const char kCodePage[];

  ShapeLayer() = default;
  ~ShapeLayer() { Close(); }
  ShapeLayer(const ShapeLayer&) = delete;
  ShapeLayer& operator=(const ShapeLayer&) = delete;

  // `path` names the .shp file; the other files take its name with their
  // own extension. Closes a layer already open first. With `writers` that
  // have lanes, the writes go to them.
  // `shapeCopies`: the .shp paths of layers whose shapes are these, shape
  // for shape; their .shp and .shx are written with this layer's bytes.
  bool Create(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers = nullptr,
              const std::vector<std::string>* shapeCopies = nullptr);
  // A layer whose shapes another layer writes as its copy (see Create): the
  // table and side files only. False when the table cannot be created.
  bool CreateTable(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers = nullptr);
  // Closes the files, once everything has been written.
  void Close();
  // Lets the writer thread close the files after the writes given so far,
  // without waiting; Close (or the destructor) then waits for the thread.
  // Nothing may be written after it.
  void RequestClose();
  bool IsOpen() const { return open_; }
  bool HasTable() const { return hasTable_; }
  ShapeKind Kind() const { return kind_; }

  // The new field's index, or -1 without a table or when shapelib refuses.
  int AddField(const char* name, FieldKind kind, int width, int decimals);
  void WriteInt(int record, int field, int value) {
    if (record == gathering_ && static_cast<unsigned>(field) < kGatheredFields)
      Gather(field, value, true);
    else
      WriteIntOut(record, field, value);
  }
  void WriteDouble(int record, int field, double value) {
    if (record == gathering_ && static_cast<unsigned>(field) < kGatheredFields)
      Gather(field, value, false);
    else
      WriteDoubleOut(record, field, value);
  }
  void WriteString(int record, int field, std::string_view text);
  // Gives `record` the values the record before it got from WriteInt and
  // WriteDouble, in those fields of `mask` (bit f: field f, below 32) that it
  // wrote and `record` has not written yet, without handing them over again
  // ("the same rates and weather as the section before"). Only numeric
  // fields; only where CanRepeat.
  void RepeatFields(int record, uint32_t mask);
  static bool CanRepeat();

  // Appends a point; false when it could not be written (written on a
  // writer thread: when the layer is closed).
  bool WritePoint(double x, double y);
  // Appends a shape of the layer's kind with `count` vertices (z = 0);
  // nothing (false) when count <= 0.
  bool WriteShape(int count, const double* x, const double* y);

 private:
  // Creates the table and side files and takes the lanes, after the shapes
  // (`shapeWeight`: their share of the work, for the choice of lane).
  void Open(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers, int shapeWeight);
  void CloseTable();
  void CloseShapes();
  // What the writes do on the thread that writes the files.
  void WriteIntNow(int record, int field, int value);
  void WriteDoubleNow(int record, int field, double value);
  void WriteStringNow(int record, int field, std::string_view text);
  void WriteValueNow(int record, int field, double value, bool integer);
  // Writes a shape into the .shp and .shx (on the writer thread when the
  // layer has one).
  bool Append(int type, int count, const double* x, const double* y);

  struct CommandBlock {
    PopulatedBuffer data;
    std::size_t size = 0;
  };
  // The writes for the writer threads are gathered in blocks, the table's
  // in block_ and the shapes' in shapeBlock_, which Replay writes there.
  bool OnLane() const { return tableLane_ >= 0; }
  char* Command(CommandBlock& block, int lane, std::size_t size);
  void PostShape(int type, int count, const double* x, const double* y);
  // Gathers a value of the record being written; SendRecord puts the
  // record's values into the block.
  void GatherValue(int record, int field, double value, bool integer);
  void SendRecord();
  // Another value of the record being gathered (0 <= field < 32).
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
  // The writes when the value does not belong to the record being gathered.
  void WriteIntOut(int record, int field, int value);
  void WriteDoubleOut(int record, int field, double value);
  void PostBlock(CommandBlock& block, int lane);
  void Replay(const CommandBlock& block);
  // Waits until the writer thread has done all that was posted.
  void WaitForLane();
  // Formats a number into a numeric column and writes it straight into the
  // record; false for a column shapelib has to format itself.
  bool WriteNumber(int record, int field, double value);

  // The new record being assembled for `record`, blank when it starts; null
  // when `record` is not the next record of the table.
  char* Pending(int record);
  // Hands the record being assembled to shapelib.
  void FlushPending();
  // Appends the record being assembled as the table's next record, when
  // shapelib's own state allows it; false to leave it to shapelib.
  bool AppendPending();
  // The same, before a write of `field` that goes to shapelib's record
  // rather than the one being assembled: the text of the field that record
  // handed over is no longer its value.
  void LeavePending(int record, int field);

  // A column's place in the record, its width and decimals as the table
  // holds them.
  struct Column {
    bool numeric = false;
    int offset = 0;
    int width = 0;
    int decimals = 0;
    // The texts of the last numbers written to the column, by their bits:
    // a job repeats its rates, section numbers and weather from record to
    // record.
    static constexpr std::size_t kTexts = 8;
    uint64_t textBits[kTexts] = {};
    std::size_t texted = 0;    // the texts kept so far
    std::size_t nextText = 0;  // the one a new value replaces
    std::string texts;         // kTexts texts of `width` bytes
    // The record being assembled starts as a copy of the one before: the
    // column's bytes there hold the text of pendingBits (`inPending`, else
    // blanks), last written for record `writtenIn` (both for fields from the
    // 32nd on; the first 32 are told by inPendingLow_ and pendingWritten_).
    bool inPending = false;
    uint64_t pendingBits = 0;
    int writtenIn = -1;
  };
  // The record being assembled has a value for the column of `field`.
  void MarkWritten(Column& column, std::size_t field) {
    if (field < 32)
      pendingWritten_ |= 1u << field;
    else
      column.writtenIn = pendingRecord_;
  }
  bool WrittenInPending(const Column& column, std::size_t field) const {
    return field < 32 ? (pendingWritten_ >> field) & 1u : column.writtenIn == pendingRecord_;
  }
  // The column's text is in the record being assembled.
  bool InPending(const Column& column, std::size_t field) const {
    return field < 32 ? (inPendingLow_ >> field) & 1u : column.inPending;
  }
  void SetInPending(Column& column, std::size_t field) {
    if (field < 32)
      inPendingLow_ |= 1u << field;
    else
      column.inPending = true;
  }
  std::vector<Column> columns_;
  int recordLength_ = 1;  // the deletion flag, then the columns
  // The zero Z and M values shapelib writes for a shape without them, kept
  // from shape to shape.
  std::vector<double> zeros_;
  // A new record's bytes are assembled here and given to shapelib whole;
  // they stay from record to record, so a value a column repeats is left
  // where it is.
  std::string pending_;
  int pendingRecord_ = -1;
  static constexpr char kEndOfFile = 0x1A;
  // The first 32 columns the record being assembled has values for, and
  // those of the record handed to shapelib before it (previousRecord_),
  // whose texts the record being assembled starts with.
  uint32_t pendingWritten_ = 0, previousWritten_ = 0;
  int previousRecord_ = -1;
  // The first 32 columns whose texts are in the record being assembled.
  uint32_t inPendingLow_ = 0;
  // The table's record count, and whether columns_ describes all of its
  // fields, as the writes here left them.
  int tableRecords_ = 0;
  bool columnsKnown_ = true;

  SHPHandle shapes_ = nullptr;
  DBFHandle table_ = nullptr;
  ShapeKind kind_ = kPoint;

  // The caller's view.
  bool open_ = false;
  bool hasTable_ = false;
  // The record being gathered: its number (-1: none), the fields written,
  // those whose value is not the one last sent, the integer ones, and the
  // values; what was last sent for each field.
  static constexpr int kGatheredFields = 32;
  int gathering_ = -1;
  uint32_t written_ = 0, changed_ = 0, integers_ = 0;
  double gathered_[kGatheredFields] = {};
  uint32_t sentFields_ = 0, sentIntegers_ = 0;
  // The last record sent and the fields it wrote.
  int lastRecord_ = -1;
  uint32_t lastWritten_ = 0;
  uint64_t sentBits_[kGatheredFields] = {};
  // The writer thread's copy of the last values sent.
  double replayValues_[kGatheredFields] = {};
  ShapeWriters* writers_ = nullptr;
  // The lanes of the table and of the shapes (none: a layer whose shapes
  // another layer writes).
  int tableLane_ = -1, shapeLane_ = -1;
  bool closeRequested_ = false;
  CommandBlock block_, shapeBlock_;
  // Shared with the writer thread.
  std::mutex laneMutex_;
  std::condition_variable laneDone_;
  uint64_t posted_ = 0, finished_ = 0;
  std::vector<CommandBlock> spareBlocks_;
};

}  // namespace TALVO::REPORT
