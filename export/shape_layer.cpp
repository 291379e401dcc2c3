#include "export/shape_layer.h"

#include "export/shape_file_io.h"

#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/program_services.h"
#include "export/export_files.h"
#include "export/number_text.h"
#include "export/shape_writers.h"

namespace TALVO::REPORT {

const char ShapeLayer::kWgs84Wkt[] =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char ShapeLayer::kCodePage[] = "1252";

namespace {

// The table's language driver byte for Windows-1252 (ANSI).
constexpr const char kLanguageDriver[] = "LDID/87";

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

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// When shapelib formats a number itself it uses the C library: keep this
// thread in the C locale while it does.
class CLocaleScope {
 public:
  CLocaleScope() : old_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
  ~CLocaleScope() {
    if (old_) uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

// `path` with the extension of its file name replaced by `extension`, the
// way shapelib names the files of a layer.
std::string SideFile(const std::string& path, const char* extension) {
  std::size_t slash = path.find_last_of("/\\");
  std::size_t dot = path.rfind('.');
  std::size_t stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dot : path.size();
  return path.substr(0, stem) + extension;
}

}  // namespace

bool ShapeLayer::Create(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers,
                        const std::vector<std::string>* shapeCopies) {
  Close();
  {
    ShapeFileScope scope(files, shapeCopies);
    shapes_ = SHPCreateLL(path.c_str(), kind, KFX_ShapeFileHooks());
  }
  if (!shapes_) return false;
  // Writing the copies adds to the shapes' work.
  const int copies = shapeCopies ? static_cast<int>(shapeCopies->size()) : 0;
  Open(path, kind, files, writers, kind == kPoint ? 1 + copies : 2 + copies);
  return true;
}

bool ShapeLayer::CreateTable(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers) {
  Close();
  Open(path, kind, files, writers, 0);
  if (hasTable_) return true;
  Close();
  return false;
}

void ShapeLayer::Open(const std::string& path, ShapeKind kind, ExportFiles& files, ShapeWriters* writers,
                      int shapeWeight) {
  kind_ = kind;
  {
    ShapeFileScope scope(files);
    table_ = DBFCreateLL(path.c_str(), kLanguageDriver, KFX_ShapeFileHooks());
  }
  tableRecords_ = 0;
  columnsKnown_ = true;
  // Without these two the layer opens in the wrong place on the map and with
  // the wrong letters; a failure fails the file set like any other write.
  files.WriteFile(SideFile(path, ".prj"), kWgs84Wkt);
  if (table_) files.WriteFile(SideFile(path, ".cpg"), kCodePage);
  open_ = true;
  hasTable_ = table_ != nullptr;
  // The reference path of the tests writes everything on the caller's thread.
  // The shapes and the table are separate files: each goes to a lane of its
  // own, the one with the least work given to it so far.
  if (writers && writers->Lanes() > 0 && !LibraryWriting()) {
    writers_ = writers;
    if (shapes_) shapeLane_ = writers->LeastBusyLane(shapeWeight);
    tableLane_ = writers->LeastBusyLane(2);
    gathering_ = -1;
    sentFields_ = 0;
    lastRecord_ = -1;
    lastWritten_ = 0;
  }
}

void ShapeLayer::RequestClose() {
  if (!OnLane() || closeRequested_) return;
  closeRequested_ = true;
  SendRecord();
  PostBlock(block_, tableLane_);
  if (shapeLane_ >= 0) PostBlock(shapeBlock_, shapeLane_);
  {
    std::lock_guard<std::mutex> lock(laneMutex_);
    posted_ += shapeLane_ >= 0 ? 2 : 1;
  }
  auto finished = [this] {
    // Notified under the lock: once the count is up the layer may be gone.
    std::lock_guard<std::mutex> lock(laneMutex_);
    ++finished_;
    laneDone_.notify_all();
  };
  writers_->Post(tableLane_, [this, finished] {
    CloseTable();
    finished();
  });
  if (shapeLane_ >= 0) {
    writers_->Post(shapeLane_, [this, finished] {
      CloseShapes();
      finished();
    });
  }
}

void ShapeLayer::Close() {
  if (OnLane()) {
    RequestClose();
    WaitForLane();
    tableLane_ = shapeLane_ = -1;
    writers_ = nullptr;
    closeRequested_ = false;
    block_ = CommandBlock();
    shapeBlock_ = CommandBlock();
    spareBlocks_.clear();
  } else {
    CloseTable();
    CloseShapes();
  }
  open_ = false;
  hasTable_ = false;
}

void ShapeLayer::WaitForLane() {
  std::unique_lock<std::mutex> lock(laneMutex_);
  laneDone_.wait(lock, [this] { return finished_ == posted_; });
}

char* ShapeLayer::Command(CommandBlock& block, int lane, std::size_t size) {
  if (block.size >= kBlockSize) PostBlock(block, lane);
  const std::size_t at = block.size, need = at + Aligned(size);
  if (need > block.data.size()) {
    // Room for the usual blocks, or for one large shape.
    PopulatedBuffer data(std::max(need, kBlockSize + 64 * 1024));
    if (at > 0) std::memcpy(data.data(), block.data.data(), at);
    block.data = std::move(data);
  }
  block.size = need;
  return block.data.data() + at;
}

void ShapeLayer::PostShape(int type, int count, const double* x, const double* y) {
  const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(count);
  char* at = Command(shapeBlock_, shapeLane_, kHeader + 2 * bytes);
  const int32_t header[4] = {kOpShape, type, count, 0};
  std::memcpy(at, header, sizeof header);
  std::memcpy(at + kHeader, x, bytes);
  std::memcpy(at + kHeader + bytes, y, bytes);
}

void ShapeLayer::GatherValue(int record, int field, double value, bool integer) {
  if (field >= kGatheredFields) {
    // Beyond the record command's bits: a command of its own.
    SendRecord();
    char* at = Command(block_, tableLane_, kHeader + sizeof value);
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

void ShapeLayer::SendRecord() {
  if (gathering_ < 0) return;
  const int changes = __builtin_popcount(changed_);
  char* at = Command(block_, tableLane_, kHeader + sizeof(double) * static_cast<std::size_t>(changes) + sizeof(uint64_t));
  const int32_t header[4] = {kOpRecord, gathering_, static_cast<int32_t>(written_), static_cast<int32_t>(changed_)};
  std::memcpy(at, header, sizeof header);
  at += kHeader;
  for (uint32_t bits = changed_; bits != 0; bits &= bits - 1) {
    const int field = __builtin_ctz(bits);
    std::memcpy(at, &gathered_[field], sizeof(double));
    std::memcpy(&sentBits_[field], &gathered_[field], sizeof(double));
    at += sizeof(double);
  }
  const uint64_t integers = integers_;
  std::memcpy(at, &integers, sizeof integers);
  sentFields_ |= written_;
  sentIntegers_ = (sentIntegers_ & ~written_) | (integers_ & written_);
  // A record is sent in parts when a text or a field beyond the 32nd comes
  // between its values.
  lastWritten_ = gathering_ == lastRecord_ ? lastWritten_ | written_ : written_;
  lastRecord_ = gathering_;
  gathering_ = -1;
  written_ = changed_ = integers_ = 0;
}

void ShapeLayer::WriteValueNow(int record, int field, double value, bool integer) {
  if (integer)
    WriteIntNow(record, field, static_cast<int>(value));
  else
    WriteDoubleNow(record, field, value);
}

void ShapeLayer::PostBlock(CommandBlock& current, int lane) {
  if (current.size == 0) return;
  auto block = std::make_shared<CommandBlock>(std::move(current));
  current = CommandBlock();
  {
    std::lock_guard<std::mutex> lock(laneMutex_);
    ++posted_;
    // A block a writer thread is done with takes the place of this one.
    if (!spareBlocks_.empty()) {
      current = std::move(spareBlocks_.back());
      spareBlocks_.pop_back();
    }
  }
  writers_->Post(lane, [this, block] {
    Replay(*block);
    block->size = 0;
    std::lock_guard<std::mutex> lock(laneMutex_);
    // A block grown for one large shape is not kept.
    if (block->data.size() <= 2 * kBlockSize) spareBlocks_.push_back(std::move(*block));
    ++finished_;
    laneDone_.notify_all();
  });
}

void ShapeLayer::Replay(const CommandBlock& block) {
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
        Append(header[1], count, x, x + count);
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
        uint32_t todo = written;
        // The fields of the record before whose values stay: their texts are
        // in place in the record being assembled, which starts as its copy.
        const uint32_t kept = written & ~changed & pendingWritten_;
        if (kept != 0 && record == pendingRecord_ + 1 && Pending(record)) {
          pendingWritten_ |= kept;
          todo &= ~kept;
        }
        for (uint32_t bits = todo; bits != 0; bits &= bits - 1) {
          const int field = __builtin_ctz(bits);
          // A number the record being assembled holds already, as WriteNumber
          // would find it.
          if (record == pendingRecord_ && static_cast<std::size_t>(field) < columns_.size()) {
            Column& column = columns_[static_cast<std::size_t>(field)];
            uint64_t valueBits;
            std::memcpy(&valueBits, &replayValues_[field], sizeof valueBits);
            if (InPending(column, static_cast<std::size_t>(field)) && column.pendingBits == valueBits) {
              MarkWritten(column, static_cast<std::size_t>(field));
              continue;
            }
          }
          WriteValueNow(record, field, replayValues_[field], (integers >> field) & 1u);
        }
        break;
      }
      case kOpText: {
        const auto length = static_cast<std::size_t>(header[3]);
        WriteStringNow(header[1], header[2], std::string_view(body, length));
        size += length;
        break;
      }
      case kOpValue: {
        double value;
        std::memcpy(&value, body, sizeof value);
        WriteValueNow(header[1], header[2], value, header[3] != 0);
        size += sizeof value;
        break;
      }
      default:
        return;
    }
    at += Aligned(size);
  }
}

void ShapeLayer::CloseTable() {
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

void ShapeLayer::CloseShapes() {
  if (shapes_) SHPClose(shapes_);
  shapes_ = nullptr;
}

int ShapeLayer::AddField(const char* name, FieldKind kind, int width, int decimals) {
  if (!hasTable_) return -1;
  if (OnLane()) {
    // The table changes its layout here, on this thread: what went before
    // is written first.
    SendRecord();
    PostBlock(block_, tableLane_);
    WaitForLane();
  }
  if (!table_) return -1;
  FlushPending();
  const int field = DBFAddField(table_, name, static_cast<DBFFieldType>(kind), width, decimals);
  if (field >= 0) {
    Column column;
    char ignored[XBASE_FLDNAME_LEN_READ + 1];
    DBFGetFieldInfo(table_, field, ignored, &column.width, &column.decimals);
    const char type = DBFGetNativeFieldType(table_, field);
    column.numeric = (type == 'N' || type == 'F') && column.width >= 1 && column.width <= kMaxColumnWidth &&
                     column.decimals >= 0 && column.decimals <= kMaxColumnWidth;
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

bool ShapeLayer::WriteNumber(int record, int field, double value) {
  if (LibraryWriting() || static_cast<std::size_t>(field) >= columns_.size()) return false;
  Column& column = columns_[static_cast<std::size_t>(field)];
  if (!column.numeric) return false;
  if (char* bytes = record == pendingRecord_ ? pending_.data() : Pending(record)) {
    char* text = bytes + column.offset;
    const auto width = static_cast<std::size_t>(column.width);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    MarkWritten(column, static_cast<std::size_t>(field));
    if (InPending(column, static_cast<std::size_t>(field)) && column.pendingBits == bits) return true;
    std::size_t slot = 0;
    while (slot < Column::kTexts && !(slot < column.texted && column.textBits[slot] == bits)) ++slot;
    if (slot < Column::kTexts) {
      std::memcpy(text, column.texts.data() + slot * width, width);
    } else {
      // A new value takes the place of the one kept longest.
      FormatColumnNumber(text, column.width, column.decimals, value);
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
  char text[kMaxColumnWidth + 1];
  FormatColumnNumber(text, column.width, column.decimals, value);
  text[column.width] = '\0';
  LeavePending(record, field);
  DBFWriteAttributeDirectly(table_, record, field, text);
  tableRecords_ = DBFGetRecordCount(table_);
  return true;
}

char* ShapeLayer::Pending(int record) {
  if (record == pendingRecord_) return pending_.data();
  FlushPending();
  // The columns known here must be the whole record.
  if (record != tableRecords_ || !columnsKnown_) return nullptr;
  if (pending_.size() != static_cast<std::size_t>(recordLength_) + 1) {
    // The record, then the end-of-file mark written after it.
    pending_.assign(static_cast<std::size_t>(recordLength_), ' ');
    pending_.push_back(kEndOfFile);
    for (Column& column : columns_) column.inPending = false;
    inPendingLow_ = 0;
    previousWritten_ = 0;
  }
  pendingRecord_ = record;
  return pending_.data();
}

void ShapeLayer::LeavePending(int record, int field) {
  FlushPending();
  if (record == previousRecord_ && field < 32) previousWritten_ &= ~(1u << field);
}

void ShapeLayer::FlushPending() {
  if (pendingRecord_ < 0) return;
  // A column this record did not write is blank in it.
  for (uint32_t blank = inPendingLow_ & ~pendingWritten_; blank != 0; blank &= blank - 1) {
    const Column& column = columns_[static_cast<std::size_t>(__builtin_ctz(blank))];
    std::memset(pending_.data() + column.offset, ' ', static_cast<std::size_t>(column.width));
  }
  inPendingLow_ &= pendingWritten_;
  for (std::size_t field = 32; field < columns_.size(); ++field) {
    Column& column = columns_[field];
    if (column.inPending && !WrittenInPending(column, field)) {
      std::memset(pending_.data() + column.offset, ' ', static_cast<std::size_t>(column.width));
      column.inPending = false;
    }
  }
  if (!AppendPending()) DBFWriteTuple(table_, pendingRecord_, pending_.data());
  if (pendingRecord_ >= tableRecords_) tableRecords_ = pendingRecord_ + 1;
  previousWritten_ = pendingWritten_;
  previousRecord_ = pendingRecord_;
  pendingWritten_ = 0;
  pendingRecord_ = -1;
}

// The record assembled whole is appended as DBFWriteTuple would append it,
// without blanking shapelib's record buffer only to copy over all of it:
// the record shapelib still holds is written out first, then this one, with
// the end-of-file mark after it as shapelib writes it after its last record.
// The table's first record, with its header, goes through shapelib.
bool ShapeLayer::AppendPending() {
  DBFInfo& table = *table_;
  if (table.bNoHeader || pendingRecord_ != table.nRecords || table.nRecordLength != recordLength_) return false;
  SAHooks& io = table.sHooks;
  const auto offset = [&table](int record) {
    return static_cast<SAOffset>(table.nRecordLength) * static_cast<SAOffset>(record) + table.nHeaderLength;
  };
  if (table.bCurrentRecordModified && table.nCurrentRecord > -1) {
    table.bCurrentRecordModified = 0;
    io.FSeek(table.fp, offset(table.nCurrentRecord), SEEK_SET);
    io.FWrite(table.pszCurrentRecord, static_cast<SAOffset>(table.nRecordLength), 1, table.fp);
    if (table.nCurrentRecord == table.nRecords - 1 && table.bWriteEndOfFileChar) {
      char mark = kEndOfFile;
      io.FWrite(&mark, 1, 1, table.fp);
    }
  }
  io.FSeek(table.fp, offset(pendingRecord_), SEEK_SET);
  const auto length = static_cast<SAOffset>(table.nRecordLength + (table.bWriteEndOfFileChar ? 1 : 0));
  io.FWrite(pending_.data(), length, 1, table.fp);
  ++table.nRecords;
  table.bUpdated = 1;
  return true;
}

void ShapeLayer::WriteIntOut(int record, int field, int value) {
  if (!hasTable_ || field < 0) return;
  if (OnLane()) {
    GatherValue(record, field, value, true);
    return;
  }
  WriteIntNow(record, field, value);
}

void ShapeLayer::WriteIntNow(int record, int field, int value) {
  if (!table_ || field < 0) return;
  if (WriteNumber(record, field, value)) return;
  LeavePending(record, field);
  CLocaleScope c;
  DBFWriteIntegerAttribute(table_, record, field, value);
  tableRecords_ = DBFGetRecordCount(table_);
}

void ShapeLayer::WriteDoubleOut(int record, int field, double value) {
  if (!hasTable_ || field < 0) return;
  if (OnLane()) {
    GatherValue(record, field, value, false);
    return;
  }
  WriteDoubleNow(record, field, value);
}

void ShapeLayer::WriteDoubleNow(int record, int field, double value) {
  if (!table_ || field < 0) return;
  if (WriteNumber(record, field, value)) return;
  LeavePending(record, field);
  CLocaleScope c;
  DBFWriteDoubleAttribute(table_, record, field, value);
  tableRecords_ = DBFGetRecordCount(table_);
}

bool ShapeLayer::CanRepeat() { return !LibraryWriting(); }

void ShapeLayer::RepeatFields(int record, uint32_t mask) {
  if (!hasTable_ || record < 1 || !CanRepeat()) return;
  if (OnLane()) {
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
    return;
  }
  if (!table_ || !Pending(record) || previousRecord_ != record - 1) return;
  // The record being assembled still holds the texts of the one before.
  pendingWritten_ |= mask & previousWritten_;
}

void ShapeLayer::WriteString(int record, int field, std::string_view text) {
  if (!hasTable_ || field < 0) return;
  if (OnLane()) {
    SendRecord();
    const int32_t length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    char* at = Command(block_, tableLane_, kHeader + static_cast<std::size_t>(length));
    const int32_t header[4] = {kOpText, record, field, length};
    std::memcpy(at, header, sizeof header);
    if (length > 0) std::memcpy(at + kHeader, text.data(), static_cast<std::size_t>(length));
    return;
  }
  WriteStringNow(record, field, text);
}

void ShapeLayer::WriteStringNow(int record, int field, std::string_view text) {
  if (!table_ || field < 0) return;
  LeavePending(record, field);
  std::string terminated(text);
  DBFWriteStringAttribute(table_, record, field, terminated.c_str());
  tableRecords_ = DBFGetRecordCount(table_);
}

bool ShapeLayer::WritePoint(double x, double y) {
  if (OnLane()) {
    if (!open_ || shapeLane_ < 0) return false;
    PostShape(SHPT_POINT, 1, &x, &y);
    return true;
  }
  return Append(SHPT_POINT, 1, &x, &y);
}

bool ShapeLayer::WriteShape(int count, const double* x, const double* y) {
  if (count <= 0) return false;
  if (OnLane()) {
    if (!open_ || shapeLane_ < 0) return false;
    PostShape(kind_, count, x, y);
    return true;
  }
  return Append(kind_, count, x, y);
}

bool ShapeLayer::Append(int type, int count, const double* x, const double* y) {
  if (!shapes_) return false;
  if (!LibraryWriting()) {
    // The object SHPCreateSimpleObject would make, on storage kept from
    // shape to shape: one part starting at the first vertex for lines and
    // areas, none for points; z and m zero.
    SHPObject object{};
    object.nSHPType = type;
    object.nShapeId = -1;
    int partStart = 0;
    int partType = SHPP_RING;
    if (type == SHPT_ARC || type == SHPT_POLYGON) {
      object.nParts = 1;
      object.panPartStart = &partStart;
      object.panPartType = &partType;
    }
    if (zeros_.size() < static_cast<std::size_t>(count)) zeros_.resize(static_cast<std::size_t>(count), 0.0);
    object.nVertices = count;
    // shapelib only reads the vertices of the object it writes.
    object.padfX = const_cast<double*>(x);
    object.padfY = const_cast<double*>(y);
    object.padfZ = zeros_.data();
    object.padfM = zeros_.data();
    SHPComputeExtents(&object);
    return SHPWriteObject(shapes_, -1, &object) >= 0;
  }
  // Without Z values shapelib gives every vertex z = 0.
  SHPObject* object = SHPCreateSimpleObject(type, count, x, y, nullptr);
  if (!object) return false;
  int written = SHPWriteObject(shapes_, -1, object);
  SHPDestroyObject(object);
  return written >= 0;
}

}  // namespace TALVO::REPORT
