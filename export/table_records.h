#pragma once
// TableRecords: a layer's attribute table (.dbf), written through shapelib
// on whichever thread writes the layer's table.
//
// Writes name their record number. The table's next record is assembled
// whole here and handed to shapelib in one call (DBFWriteTuple) when a write
// for another record comes or the table closes; its bytes stay from record to
// record, so a value a column repeats is left where it is. Numbers go into
// numeric columns formatted as shapelib formats them in the C locale,
// whatever locale the process runs in; a value too wide for its column is cut
// to the column. Writes to a record shapelib holds already, and the
// reference path of the tests (LibraryWriting), go through shapelib's own
// attribute writes.

#include <shapefil.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ExportFiles;

namespace TALVO::REPORT {

class TableRecords {
 public:
  TableRecords() = default;
  ~TableRecords() { Close(); }
  TableRecords(const TableRecords&) = delete;
  TableRecords& operator=(const TableRecords&) = delete;

  // Creates the table of the layer whose .shp is `path` in `files` (code
  // page 1252 in its language driver byte); false when it cannot.
  bool Create(const std::string& path, ExportFiles& files);
  bool IsOpen() const { return table_ != nullptr; }
  // Writes the record being assembled and closes the table.
  void Close();

  // The new field's index (an FTString, FTInteger or FTDouble field), or -1
  // when shapelib refuses it.
  int AddField(const char* name, DBFFieldType type, int width, int decimals);
  void WriteInt(int record, int field, int value);
  void WriteDouble(int record, int field, double value);
  void WriteValue(int record, int field, double value, bool integer) {
    if (integer)
      WriteInt(record, field, static_cast<int>(value));
    else
      WriteDouble(record, field, value);
  }
  void WriteString(int record, int field, std::string_view text);

  // Gives `record` the texts the record before it wrote in those fields of
  // `mask` (bit f: field f, below 32), when `record` is the next record and
  // the one before was assembled here.
  void RepeatFields(int record, uint32_t mask);
  // The same for the fields of `fields` the record being assembled wrote,
  // when `record` is the one after it; the fields it gave `record`.
  uint32_t CarryForward(int record, uint32_t fields);
  // True (and the field counts as written) when the record being assembled
  // is `record` and holds `value` in `field` already.
  bool HoldsAlready(int record, int field, double value);

 private:
  // Formats a number into a numeric column and writes it straight into the
  // record; false for a column shapelib has to format itself.
  bool WriteNumber(int record, int field, double value);
  // The new record being assembled for `record`, blank when it starts; null
  // when `record` is not the next record of the table.
  char* Pending(int record);
  // Hands the record being assembled to shapelib.
  void FlushPending();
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

  DBFHandle table_ = nullptr;
  std::vector<Column> columns_;
  int recordLength_ = 1;  // the deletion flag, then the columns
  // The record being assembled.
  std::string pending_;
  int pendingRecord_ = -1;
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
};

}  // namespace TALVO::REPORT
