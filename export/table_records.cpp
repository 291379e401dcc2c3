/*
 * Assembles new records of a .dbf table in memory and hands each to shapelib as one tuple when a
 * write moves on to another record. A number goes into those bytes at its column's offset; text,
 * or a change to a record already handed over, first flushes them and then uses shapelib's
 * attribute calls. The bytes outlive the flush, while bit masks tell which columns hold a text and
 * which the current record has claimed. Create has to come first: without a table the writes do
 * nothing.
 */
#include "export/table_records.h"

#include <locale.h>

#include <algorithm>
#include <cstring>

#include "export/export_files.h"
#include "export/number_text.h"
#include "export/shape_file_io.h"

namespace TALVO::REPORT {

namespace {

// The table's language driver byte for Windows-1252 (ANSI).
constexpr const char kLanguageDriver[] = "LDID/87";

// Made once, on the first call, and kept from then on. It is null when newlocale fails, and
// CLocaleScope then leaves the thread's locale alone.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// When shapelib formats a number itself it uses the C library: keep this
// thread in the C locale while it does.
class CLocaleScope {
 public:
  // uselocale changes only the calling thread and returns the locale it had, which the destructor
  // puts back.
  CLocaleScope() : old_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
  ~CLocaleScope() {
    if (old_) uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

}  // namespace

bool TableRecords::Create(const std::string& path, ExportFiles& files) {
  Close();
  {
    ShapeFileScope scope(files);
    table_ = DBFCreateLL(path.c_str(), kLanguageDriver, KFX_ShapeFileHooks());
  }
  tableRecords_ = 0;
  columnsKnown_ = true;
  return table_ != nullptr;
}

void TableRecords::Close() {
  // Goes first: the flush needs the open table and the column offsets that are cleared below.
  FlushPending();
  if (table_) DBFClose(table_);
  table_ = nullptr;
  columns_.clear();
  pending_.clear();
  recordLength_ = 1;
  pendingRecord_ = -1;
  pendingWritten_ = previousWritten_ = inPendingLow_ = 0;
  previousRecord_ = -1;
  tableRecords_ = 0;
  columnsKnown_ = true;
}

int TableRecords::AddField(const char* name, DBFFieldType type, int width, int decimals) {
  if (!table_) return -1;
  // A record begun with the old columns goes out before the layout grows; the changed length then
  // makes Pending start from blanks.
  FlushPending();
  const int field = DBFAddField(table_, name, type, width, decimals);
  if (field >= 0) {
    Column column;
    char ignored[XBASE_FLDNAME_LEN_READ + 1];
    DBFGetFieldInfo(table_, field, ignored, &column.width, &column.decimals);
    const char native = DBFGetNativeFieldType(table_, field);
    column.numeric = (native == 'N' || native == 'F') && column.width >= 1 && column.width <= kMaxColumnWidth &&
                     column.decimals >= 0 && column.decimals <= kMaxColumnWidth;
    // Byte 0 is the deletion flag: a first column of width 10 starts at 1 and makes the record 11
    // bytes long, so the second starts at 11.
    column.offset = recordLength_;
    recordLength_ += column.width;
    if (column.numeric) column.texts.assign(Column::kTexts * static_cast<std::size_t>(column.width), ' ');
    columns_.resize(static_cast<std::size_t>(field) + 1);
    columns_[static_cast<std::size_t>(field)] = column;
  }
  columnsKnown_ = static_cast<int>(columns_.size()) == DBFGetFieldCount(table_);
  tableRecords_ = DBFGetRecordCount(table_);
  return field;
}

bool TableRecords::WriteNumber(int record, int field, double value) {
  if (LibraryWriting() || static_cast<std::size_t>(field) >= columns_.size()) return false;
  Column& column = columns_[static_cast<std::size_t>(field)];
  if (!column.numeric) return false;
  if (char* bytes = record == pendingRecord_ ? pending_.data() : Pending(record)) {
    char* text = bytes + column.offset;
    const auto width = static_cast<std::size_t>(column.width);
    uint64_t bits;
    // Values are compared by their bits, so 0.0 and -0.0 count as different and a NaN matches an
    // identical NaN.
    std::memcpy(&bits, &value, sizeof bits);
    // Marked before the early return below: a repeated value has to count as written too, or
    // FlushPending would blank it.
    MarkWritten(column, static_cast<std::size_t>(field));
    if (InPending(column, static_cast<std::size_t>(field)) && column.pendingBits == bits) return true;
    std::size_t slot = 0;
    while (slot < Column::kTexts && !(slot < column.texted && column.textBits[slot] == bits)) ++slot;
    if (slot < Column::kTexts) {
      std::memcpy(text, column.texts.data() + slot * width, width);
    } else {
      // A new value takes the place of the one kept longest.
      FormatColumnNumber(text, column.width, column.decimals, value);
      // The slots fill in turn: the eighth distinct value goes to slot 7 and sets nextText to 0,
      // so the ninth overwrites slot 0.
      slot = column.nextText;
      column.nextText = (slot + 1) % Column::kTexts;
      column.texted = std::max(column.texted, slot + 1);
      std::memcpy(column.texts.data() + slot * width, text, width);
      column.textBits[slot] = bits;
    }
    SetInPending(column, static_cast<std::size_t>(field));
    column.pendingBits = bits;
    return true;
  }
  // Pending refused the record: it is not the table's next one, or some column is not described
  // here. The finished text goes to shapelib's own record instead.
  char text[kMaxColumnWidth + 1];
  FormatColumnNumber(text, column.width, column.decimals, value);
  text[column.width] = '\0';
  LeavePending(record, field);
  DBFWriteAttributeDirectly(table_, record, field, text);
  tableRecords_ = DBFGetRecordCount(table_);
  return true;
}

char* TableRecords::Pending(int record) {
  if (record == pendingRecord_) return pending_.data();
  // Flushing comes before the test because it raises tableRecords_: with record 4 pending, asking
  // for 5 makes the count 5 and is accepted, while 3 or 7 gives null.
  FlushPending();
  // The columns known here must be the whole record.
  if (record != tableRecords_ || !columnsKnown_) return nullptr;
  if (pending_.size() != static_cast<std::size_t>(recordLength_)) {
    pending_.assign(static_cast<std::size_t>(recordLength_), ' ');
    for (Column& column : columns_) column.inPending = false;
    inPendingLow_ = 0;
    previousWritten_ = 0;
  }
  pendingRecord_ = record;
  return pending_.data();
}

void TableRecords::LeavePending(int record, int field) {
  FlushPending();
  // Without this, RepeatFields could claim a text in pending_ that shapelib's record no longer
  // has.
  if (record == previousRecord_ && field < 32) previousWritten_ &= ~(1u << field);
}

void TableRecords::FlushPending() {
  if (pendingRecord_ < 0) return;
  // A column this record did not write is blank in it.
  for (uint32_t blank = inPendingLow_ & ~pendingWritten_; blank != 0; blank &= blank - 1) {
    // Takes the lowest set bit each round: with texts in columns 0 to 2 (0b111) and 0 and 2
    // written (0b101), blank is 0b010 and only column 1 is cleared.
    const Column& column = columns_[static_cast<std::size_t>(__builtin_ctz(blank))];
    std::memset(pending_.data() + column.offset, ' ', static_cast<std::size_t>(column.width));
  }
  inPendingLow_ &= pendingWritten_;
  // These columns have no mask bit; the test compares writtenIn with pendingRecord_, which must
  // not be reset before this loop.
  for (std::size_t field = 32; field < columns_.size(); ++field) {
    Column& column = columns_[field];
    if (column.inPending && !WrittenInPending(column, field)) {
      std::memset(pending_.data() + column.offset, ' ', static_cast<std::size_t>(column.width));
      column.inPending = false;
    }
  }
  // shapelib writes the record it held before and takes this one as its
  // new last record.
  DBFWriteTuple(table_, pendingRecord_, pending_.data());
  if (pendingRecord_ >= tableRecords_) tableRecords_ = pendingRecord_ + 1;
  previousWritten_ = pendingWritten_;
  previousRecord_ = pendingRecord_;
  pendingWritten_ = 0;
  pendingRecord_ = -1;
}

void TableRecords::WriteInt(int record, int field, int value) {
  if (!table_ || field < 0) return;
  if (WriteNumber(record, field, value)) return;
  LeavePending(record, field);
  CLocaleScope c;
  DBFWriteIntegerAttribute(table_, record, field, value);
  tableRecords_ = DBFGetRecordCount(table_);
}

void TableRecords::WriteDouble(int record, int field, double value) {
  if (!table_ || field < 0) return;
  if (WriteNumber(record, field, value)) return;
  LeavePending(record, field);
  CLocaleScope c;
  DBFWriteDoubleAttribute(table_, record, field, value);
  tableRecords_ = DBFGetRecordCount(table_);
}

void TableRecords::WriteString(int record, int field, std::string_view text) {
  if (!table_ || field < 0) return;
  // Text ends the assembling of its record: if record 5 was pending, the count becomes 6, and
  // later numbers for 5 go straight to shapelib.
  LeavePending(record, field);
  // shapelib takes a C string and a view need not end in a null byte, so the text is copied.
  std::string terminated(text);
  DBFWriteStringAttribute(table_, record, field, terminated.c_str());
  tableRecords_ = DBFGetRecordCount(table_);
}

void TableRecords::RepeatFields(int record, uint32_t mask) {
  // Pending may flush the record before, which sets previousRecord_ and previousWritten_, so it
  // has to run before they are read.
  if (!table_ || !Pending(record) || previousRecord_ != record - 1) return;
  // The record being assembled still holds the texts of the one before.
  pendingWritten_ |= mask & previousWritten_;
}

uint32_t TableRecords::CarryForward(int record, uint32_t fields) {
  // The record being assembled becomes the one before `record`, whose copy
  // `record` starts as: the texts of its fields are in place.
  const uint32_t kept = fields & pendingWritten_;
  // kept was taken before Pending, whose flush zeroes pendingWritten_. A record that is not the
  // next one gives 0 and flushes nothing.
  if (kept == 0 || record != pendingRecord_ + 1 || !Pending(record)) return 0;
  pendingWritten_ |= kept;
  return kept;
}

bool TableRecords::HoldsAlready(int record, int field, double value) {
  if (record != pendingRecord_ || field < 0 || static_cast<std::size_t>(field) >= columns_.size()) return false;
  Column& column = columns_[static_cast<std::size_t>(field)];
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // On a mismatch nothing is marked, so the caller still has to write the value.
  if (!InPending(column, static_cast<std::size_t>(field)) || column.pendingBits != bits) return false;
  MarkWritten(column, static_cast<std::size_t>(field));
  return true;
}

}  // namespace TALVO::REPORT
