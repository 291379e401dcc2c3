/*
 * Turns a job log into an XML document: one read of the log gathers the metadata, then a further
 * pass over it for each product writes that product's points. Output collects in a buffer that
 * goes to the file when full, and the first error is kept and turns later output into nothing, so
 * the writing methods need no checks of their own. Boom states, rates and positions carry over
 * from pass to pass. Once a pass reaches a point in the same state as the pass before, the rest is
 * copied within the file instead of being formatted again. The order is Open, WriteDocument,
 * Close, then the commit of the file set.
 */
#include "export/xml_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "core/c_number.h"
#include "core/string_ids.h"
#include "core/unit_constants.h"
#include "export/export_files.h"
#include "export/exportable_positions.h"
#include "export/number_text.h"
#include "jobdata/record_collector.h"
#include "joblog/fdat_input_file.h"
#include "platform/windows1252.h"

namespace TALVO::REPORT {

namespace {

using kfx_units::kSquareMetresPerAcre;
constexpr double kDegree = kfx_units::kRadiansPerDegree;
// 262144 bytes. The buffer grows beyond this only when a single piece is larger, in Room.
constexpr std::size_t kBufferSize = 256 * 1024;

// The code point of a Windows-1252 byte; 0 for bytes that are not written:
// control characters other than tab, line feed and carriage return, DEL and
// the five bytes the code page leaves undefined (C1 controls).
uint32_t CodePoint(unsigned char byte) {
  const uint32_t cp = KFX_Windows1252CodePoint(byte);
  // A bell character (0x07) gives 0 and is dropped by PutText, while a tab stays.
  if (cp < 0x20) return (cp == '\t' || cp == '\n' || cp == '\r') ? cp : 0;
  // The test is on the code point, not the byte: the euro sign, byte 0x80, is 0x20AC and passes.
  if (cp >= 0x7F && cp <= 0x9F) return 0;
  return cp;
}

}  // namespace

WriteXMLFile::WriteXMLFile(std::string outputPath, ExportFiles& files)
    : path_(std::move(outputPath)), files_(files) {}

WriteXMLFile::~WriteXMLFile() {
  // Reached with an open descriptor when Close was not called, as when an exception unwinds. Bytes
  // still in the buffer are dropped, not written.
  if (fd_ >= 0) files_.Close(fd_);
}

bool WriteXMLFile::Open() {
  // A second call on an open file changes nothing; going on would empty the buffer and lose what
  // it holds.
  if (fd_ >= 0) return true;
  buffer_.assign(kBufferSize, '\0');
  used_ = 0;
  written_ = 0;
  fd_ = files_.Create(path_);
  if (fd_ < 0) {
    Fail(IDS_XML_NOT_CREATED, errno);
    return false;
  }
  // Comes after Create because Put ignores its bytes while fd_ is negative.
  Put("<?xml version=\"1.0\"?>");
  EndLine();
  return !failed_;
}

void WriteXMLFile::Fail(uint32_t messageId, int error) {
  // The first error wins: later ones are mostly its consequences, and status_ should name the
  // cause.
  if (failed_) return;
  failed_ = true;
  // A failed call may leave errno at 0; EIO then gives the message a reason to show.
  if (error == 0) error = EIO;
  status_ = KFX_Status(error == ENOMEM ? KFX_Status::Code::kNoMemory : KFX_Status::Code::kIoError, messageId,
                       {path_, std::strerror(error)});
}

bool WriteXMLFile::Flush() {
  if (failed_ || fd_ < 0 || used_ == 0) {
    // After a failure the buffered bytes are dropped, so used_ goes back to 0 without a write.
    used_ = 0;
    return !failed_;
  }
  if (!files_.Write(fd_, buffer_.data(), used_)) Fail(IDS_XML_FILE_NOT_WRITTEN, errno);
  written_ += used_;
  used_ = 0;
  return !failed_;
}

bool WriteXMLFile::Close() {
  if (fd_ >= 0) {
    Flush();
    // The descriptor is closed even if the flush failed, and a failing close counts as a write
    // error too. A second call finds fd_ at -1 and just returns the same result.
    if (!files_.Close(fd_)) Fail(IDS_XML_FILE_NOT_WRITTEN, errno);
    fd_ = -1;
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  used_ = 0;
  return !failed_;
}

// Gives a place for `size` bytes in a row, or null after an error or without an open file. used_
// does not move: the caller adds the length it really wrote, before anything else is put.
char* WriteXMLFile::Room(std::size_t size) {
  if (failed_ || fd_ < 0) return nullptr;
  // With 262140 bytes used, a request for 32 does not fit in 262144, so the buffer is written out
  // and the room starts at its beginning.
  if (used_ + size > buffer_.size() && !Flush()) return nullptr;
  // A piece larger than the whole buffer has just caused a flush, so used_ is 0 and the new size
  // is enough.
  if (size > buffer_.size()) buffer_.resize(size);
  return buffer_.data() + used_;
}

void WriteXMLFile::Put(std::string_view bytes) {
  // Most pieces are short and fit, so they are copied without going through Room.
  if (used_ + bytes.size() <= buffer_.size() && !failed_ && fd_ >= 0) {
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  if (char* room = Room(bytes.size())) {
    std::memcpy(room, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
}

void WriteXMLFile::Tabs(int count) {
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t";
  // kTabs holds eight tabs, so count must lie between 0 and 8.
  Put(std::string_view(kTabs, static_cast<std::size_t>(count)));
}

void WriteXMLFile::PutText(std::string_view text, bool attribute) {
  std::string out;
  // The 16 spare bytes cover a few escapes; a text with more just makes the string grow.
  out.reserve(text.size() + 16);
  for (char c : text) {
    // Escapes are chosen by code point, and other characters are converted from the original byte:
    // A&B becomes A&amp;B, and a byte with code point 0 leaves nothing.
    uint32_t cp = CodePoint(static_cast<unsigned char>(c));
    switch (cp) {
      case 0:
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // In an attribute value a reader turns literal tabs and line ends into
      // blanks; references keep them, and keep each element on its own line.
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':
        out += attribute ? "&#13;" : "\r";
        break;
      default:
        KFX_AppendWindows1252AsUtf8(out, static_cast<unsigned char>(c));
    }
  }
  Put(out);
}

void WriteXMLFile::PutInt(long long value) {
  char text[32];
  static_assert(sizeof text >= kIntegerSize);
  if (LibraryWriting()) {
    int n = KFX_FormatTo(text, sizeof text, "%lld", value);
    if (n > 0) Put(std::string_view(text, static_cast<std::size_t>(n)));
    return;
  }
  // Room is asked for the longest possible text, but used_ moves by the real length: 42 adds two
  // bytes.
  if (char* room = Room(kIntegerSize)) used_ += FormatInteger(room, value);
}

void WriteXMLFile::PutReal(double value) {
  char text[64];
  static_assert(sizeof text >= kGeneralSize);
  if (LibraryWriting()) {
    // %g keeps six significant digits: 1234567 is written as 1.23457e+06.
    int n = KFX_FormatTo(text, sizeof text, "%g", value);
    if (n > 0) Put(std::string_view(text, std::min(static_cast<std::size_t>(n), sizeof text - 1)));
    return;
  }
  if (char* room = Room(kGeneralSize)) used_ += FormatGeneral(room, value);
}

void WriteXMLFile::PutPos(double value) {
  // Wide enough for the largest double in fixed notation.
  char text[384];
  // The largest double has 309 digits before the point; with a sign, the point and 12 decimals
  // that makes 323 characters.
  static_assert(sizeof text >= kPositionSize);
  if (LibraryWriting()) {
    // The width of 3 has no effect on a finite number: with 12 decimals even 0 takes 14
    // characters.
    int n = KFX_FormatTo(text, sizeof text, "%3.12f", value);
    if (n > 0) Put(std::string_view(text, std::min(static_cast<std::size_t>(n), sizeof text - 1)));
    return;
  }
  if (char* room = Room(kPositionSize)) used_ += FormatPosition(room, value);
}

void WriteXMLFile::Meta(int tabs, const char* name, std::string_view text) {
  Tabs(tabs);
  Put("<meta name=\"");
  // The name is put without escaping, so it must hold no markup characters; the callers here pass
  // plain literals. Only the value goes through PutText.
  Put(name);
  Put("\" value=\"");
  PutText(text, true);
  Put("\"/>");
  EndLine();
}

void WriteXMLFile::MetaReal(int tabs, const char* name, double value) {
  Tabs(tabs);
  Put("<meta name=\"");
  Put(name);
  Put("\" value=\"");
  PutReal(value);
  Put("\"/>");
  EndLine();
}

// Reads the whole log once and fills job_ and facts_, which the rest of the document is written
// from. It has to run before WriteMetadata and WriteProduct, as it also sets the counts they loop
// to.
bool WriteXMLFile::ReadMetadata(const char* jobLogPath) {
  KFX_FDATInputFile in;
  if (!jobLogPath || !in.Open(jobLogPath)) return false;
  JobRecordCollector collector(job_, facts_, FDAT_VersionNumber(in.FormatVersion()));
  while (int id = in.LoadNext()) collector.Collect(id, in);
  in.Close();
  // The counts come from the log, so they are held to the limits before they serve as loop bounds
  // over job_.booms and boomOn_.
  boomCount_ = std::clamp(job_.boomCount, 0, FDAT_MAX_BOOMS);
  productCount_ = std::clamp(job_.ProductCount(), 0, kMaxProducts);
  // Mode 2 writes a point for each boom position record; in mode 1 each GPS fix gives one.
  if (collector.HasBoomOffset()) pointMode_ = 2;
  return true;
}

bool WriteXMLFile::WriteDocument(const char* jobLogPath) {
  if (!ReadMetadata(jobLogPath)) {
    Close();
    return false;
  }
  Put("<logged_data type=\"\" version=\"\" xmlns=\"\">");
  EndLine();
  WriteMetadata();
  bool complete = true;
  // WriteProduct stands before the &&, so a product is still written when an earlier one was
  // incomplete. Only a write error ends the loop.
  for (int i = 0; i < productCount_ && !failed_; ++i) complete = WriteProduct(i, jobLogPath) && complete;
  Put("</logged_data>");
  EndLine();
  return complete && !failed_;
}

void WriteXMLFile::WriteMetadata() {
  Tabs(1);
  Put("<metadata>");
  EndLine();

  Tabs(2);
  Put("<boomsetup>");
  EndLine();
  for (int n = 0; n < boomCount_; ++n) {
    const FDAT_APPLRPT_BOOM& boom = job_.booms[n];
    Tabs(3);
    Put("<boom forwardoffset=\"");
    PutReal(boom.forwardOffset);
    Put("\" boom_id=\"");
    // boom_id counts from 1, here and in the point data, while the arrays count from 0.
    PutInt(n + 1);
    Put("\" rightoffset=\"");
    PutReal(boom.rightOffset);
    Put("\" width=\"");
    PutReal(boom.width);
    Put("\"/>");
    EndLine();
  }
  Tabs(2);
  Put("</boomsetup>");
  EndLine();

  // "Appicator" and "Lisence" are the names the readers of this file know;
  // they stay as they are.
  Meta(2, "Appicator Name", FDAT_Text(job_.applicator.name));
  Meta(2, "Appicator Address", FDAT_Text(job_.applicator.address));
  Meta(2, "Appicator Lisence Number", FDAT_Text(job_.applicator.licence));

  // These entries are written whether or not the log had a text for them; an empty one gives an
  // empty value attribute.
  Meta(2, "Customer Name", FDAT_Text(job_.customer.name));
  Meta(2, "Customer Address", FDAT_Text(job_.customer.address));
  Meta(2, "Customer Number", FDAT_Text(job_.customer.number));

  Meta(2, "Field Name", FDAT_Text(job_.fieldInfo.name));
  Meta(2, "Field Section", FDAT_Text(job_.fieldInfo.section));
  Meta(2, "Field County", FDAT_Text(job_.fieldInfo.county));
  Meta(2, "Field Township", FDAT_Text(job_.fieldInfo.township));
  Meta(2, "Field Crop", FDAT_Text(job_.fieldInfo.crop));
  Meta(2, "Field Area", FDAT_Text(job_.fieldInfo.area));

  Meta(2, "Application Type", FDAT_Text(job_.fieldCondition.applicationType));
  Meta(2, "Moisture", FDAT_Text(job_.fieldCondition.moisture));
  Meta(2, "Soil Condition", FDAT_Text(job_.fieldCondition.soilCondition));

  Meta(2, "Observation Humidity", FDAT_Text(job_.weather.humidity));
  Meta(2, "Observation Time", FDAT_Text(job_.weather.observationTime));
  Meta(2, "Observation Temperature", FDAT_Text(job_.weather.temperature));
  Meta(2, "Observation Wind Direction", FDAT_Text(job_.weather.windDirection));
  Meta(2, "Observation Wind Speed", FDAT_Text(job_.weather.windSpeed));

  // Without weather data from the log this group is left out, since zeros would read as
  // measurements.
  if (facts_.hasWeatherData) {
    MetaReal(2, "Temperature", job_.stationWeather.temperature);
    MetaReal(2, "Relative Humidity", job_.stationWeather.humidity);
    MetaReal(2, "Dew Point", job_.stationWeather.dewPoint);
    MetaReal(2, "Barometric Pressure", job_.stationWeather.pressure);
    MetaReal(2, "Wind Speed", job_.stationWeather.windSpeed);
    MetaReal(2, "Wind Highest Gust", job_.stationWeather.windGust);
    MetaReal(2, "Wind Direction", job_.stationWeather.windDirection);
  }

  // The notes go on one line: each line break character becomes a blank.
  std::string notes(FDAT_Text(job_.misc.notes));
  // A carriage return followed by a line feed leaves two blanks.
  std::replace(notes.begin(), notes.end(), '\r', ' ');
  std::replace(notes.begin(), notes.end(), '\n', ' ');
  Tabs(2);
  Put("<notes>");
  PutText(notes, false);
  Put("</notes>");
  EndLine();

  Tabs(2);
  Put("<units>");
  EndLine();
  Tabs(3);
  Put("<unit type=\"Actual Rate\" value=\"unknown\"/>");
  EndLine();
  Tabs(3);
  Put("<unit type=\"Target Rate\" value=\"unknown\"/>");
  EndLine();
  Tabs(2);
  Put("</units>");
  EndLine();

  Tabs(1);
  Put("</metadata>");
  EndLine();
}

// Reads the log again from its start and writes the points into this product's segment. The points
// do not depend on the product, which is why one pass can be copied from another. Boom states,
// rates and positions are not reset, so a pass begins with what the one before left.
bool WriteXMLFile::WriteProduct(int index, const char* jobLogPath) {
  // A product the metadata pass did not find is written with empty values.
  FDAT_PRODUCT_INFORMATION product{};
  if (index < job_.ProductCount()) product = job_.products[static_cast<std::size_t>(index)];

  Tabs(1);
  Put("<product name=\"");
  PutText(FDAT_Text(product.name), true);
  Put("\" product_type=\"\">");
  EndLine();
  Tabs(2);
  Put("<metadata>");
  EndLine();
  Meta(3, "EPA", FDAT_Text(product.epaNumber));
  Meta(3, "Manufacturer", FDAT_Text(product.manufacturer));
  Meta(3, "Target Pests", FDAT_Text(product.targetPests));
  MetaReal(3, "Total Volume", product.appliedVolume);
  // The area is divided down from square metres to acres: 8093.7 comes out as about 2.
  MetaReal(3, "Applied Area", product.appliedArea / kSquareMetresPerAcre);
  Tabs(2);
  Put("</metadata>");
  EndLine();
  Tabs(2);
  Put("<segment number=\"");
  PutInt(index + 1);
  Put("\">");
  EndLine();

  // The point pass.
  bool complete = false;
  bool copied = false;  // the rest of the pass came from the previous one
  pointIndex_ = 0;
  KFX_FDATInputFile in;
  if (in.Open(jobLogPath)) {
    int id;
    // copied is tested before LoadNext, so no further record is read once the rest is in place.
    // WritePoint also gives false on an error; failed_ tells the two apart below.
    while (!failed_ && !copied && (id = in.LoadNext()) != 0) {
      switch (id) {
        case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
          FDAT_CONSOLE_BOOMEVENT event;
          in.GetRecord(event);
          // Keeps the index inside boomOn_. Events other than on and off leave the boom as it was.
          if (event.boom < FDAT_MAX_BOOMS) {
            if (event.event == FDAT_BOOM_ON) boomOn_[event.boom] = true;
            else if (event.event == FDAT_BOOM_OFF) boomOn_[event.boom] = false;
          }
          break;
        }
        case KFX_FDAT_ID_CONSOLE_RATETARGET: {
          FDAT_CONSOLE_RATE rate;
          in.GetRecord(rate);
          // Kept until the next target record, and written with each point up to then for the
          // booms that are on.
          lastTargetRate_ = rate.rate;
          break;
        }
        case KFX_FDAT_ID_CONSOLE_RATEACTUAL: {
          FDAT_CONSOLE_RATE rate;
          in.GetRecord(rate);
          lastActualRate_ = rate.rate;
          break;
        }
        case KFX_FDAT_ID_GPS_SOLUTION:
          in.GetRecord(lastFix_);
          // The fix is changed to degrees as it is read; the boom position stays as it came and is
          // divided in WritePosition.
          lastFix_.latitude /= kDegree;
          lastFix_.longitude /= kDegree;
          // In mode 2 a fix writes no point: it only supplies the speed of the points that follow.
          if (pointMode_ == 1) copied = !WritePoint();
          break;
        case KFX_FDAT_ID_GPS_BOOMPOS:
          in.GetRecord(lastBoomPos_);
          if (pointMode_ == 2) copied = !WritePoint();
          break;
        default:
          break;
      }
    }
    complete = !failed_;
    in.Close();
    // A copied pass needs no snapshot: WritePoint has already moved the offsets and the end to the
    // new copy.
    if (complete && !copied && !LibraryWriting()) {
      // This pass is the one the next pass compares itself with.
      const std::size_t tracked = std::min(pointIndex_, kMaxTracked);
      // Drops entries left by a longer earlier pass, whose offsets do not belong to this one.
      passStates_.resize(tracked);
      passOffsets_.resize(tracked);
      // Taken before the closing tags, so a later copy ends with the last point and the next
      // product writes its own tags.
      passEnd_ = Position();
      havePass_ = true;
      // A pass that is copied reads no more records, so the values it would have ended with are
      // kept here for it.
      std::copy(std::begin(boomOn_), std::end(boomOn_), passCarried_.boomOn);
      passCarried_.lastTargetRate = lastTargetRate_;
      passCarried_.lastActualRate = lastActualRate_;
      passCarried_.lastFix = lastFix_;
      passCarried_.lastBoomPos = lastBoomPos_;
    }
  }

  Tabs(2);
  Put("</segment>");
  EndLine();
  Tabs(1);
  Put("</product>");
  EndLine();
  return complete;
}

// Collects what can differ between two passes at the same point. lastBoomPos_ is left out: in mode
// 2 it has just been read from the same record, and in mode 1 it is not written.
WriteXMLFile::PointState WriteXMLFile::State() const {
  PointState state;
  // One bit for each boom: with the booms at indexes 0 and 2 on, bits 0 and 2 are set, which is 5.
  for (int n = 0; n < FDAT_MAX_BOOMS; ++n)
    if (boomOn_[n]) state.boomsOn |= 1u << n;
  // The bits are copied rather than the numbers compared, so a NaN rate equals itself and 0.0
  // differs from -0.0.
  std::memcpy(&state.target, &lastTargetRate_, sizeof state.target);
  std::memcpy(&state.actual, &lastActualRate_, sizeof state.actual);
  std::memcpy(&state.fixTime, &lastFix_.time, sizeof state.fixTime);
  std::memcpy(&state.fixSpeed, &lastFix_.speed, sizeof state.fixSpeed);
  std::memcpy(&state.fixHeading, &lastFix_.heading, sizeof state.fixHeading);
  std::memcpy(&state.fixLatitude, &lastFix_.latitude, sizeof state.fixLatitude);
  std::memcpy(&state.fixLongitude, &lastFix_.longitude, sizeof state.fixLongitude);
  return state;
}

// True when the point was written and the pass goes on; false when the rest of the pass was copied
// or a write failed, both of which end it.
bool WriteXMLFile::WritePoint() {
  const std::size_t index = pointIndex_++;
  // Only the first points of a pass are compared and kept.
  if (index < kMaxTracked && !LibraryWriting()) {
    const PointState state = State();
    // Both passes read the same log, so an equal index means the same record. With equal state as
    // well, what follows would come out byte for byte the same.
    if (havePass_ && index < passStates_.size() && passStates_[index] == state) {
      // The same state at the same record as in the previous pass: the rest
      // of this pass is the rest of that one.
      const uint64_t from = passOffsets_[index];
      const uint64_t length = passEnd_ - from;
      // CopyWithin works on the file, so buffered bytes must be there first: they may belong to
      // the range copied, and the copy has to land after them.
      if (!Flush()) return false;
      const uint64_t at = Position();
      if (!files_.CopyWithin(fd_, from, static_cast<std::size_t>(length))) {
        Fail(IDS_XML_FILE_NOT_WRITTEN, errno);
        return false;
      }
      // The copied bytes did not pass through the buffer, so Flush has not counted them.
      written_ += length;
      // Moves the entries to the new copy: with from 1000 and at 9000, the offset 1000 becomes
      // 9000 and 1300 becomes 9300. Entries below index already hold this pass's offsets.
      for (std::size_t j = index; j < passOffsets_.size(); ++j) passOffsets_[j] += at - from;
      passEnd_ = at + length;
      // Leaves the state as if the remaining records had been read, since the next pass starts
      // from it.
      std::copy(std::begin(passCarried_.boomOn), std::end(passCarried_.boomOn), boomOn_);
      lastTargetRate_ = passCarried_.lastTargetRate;
      lastActualRate_ = passCarried_.lastActualRate;
      lastFix_ = passCarried_.lastFix;
      lastBoomPos_ = passCarried_.lastBoomPos;
      return false;
    }
    if (index < passStates_.size()) {
      passStates_[index] = state;
      // Taken before the point's first byte is put, so a copy from here starts with the whole
      // point element.
      passOffsets_[index] = Position();
    } else {
      // Indexes come one by one, so a new entry lands at exactly `index` in both vectors, which
      // stay the same length.
      passStates_.push_back(state);
      passOffsets_.push_back(Position());
    }
  }
  Tabs(3);
  Put("<point heading=\"");
  if (pointMode_ == 2) {
    PutReal(lastBoomPos_.heading);
    Put("\" speed=\"");
    // The speed comes from the last GPS fix in both modes; heading and time come from the boom
    // position here.
    PutReal(lastFix_.speed);
    Put("\" time=\"");
    PutReal(lastBoomPos_.time);
  } else {
    PutReal(lastFix_.heading);
    Put("\" speed=\"");
    PutReal(lastFix_.speed);
    Put("\" time=\"");
    PutReal(lastFix_.time);
  }
  Put("\">");
  EndLine();
  WriteBoomLines();
  WritePosition();
  return true;
}

void WriteXMLFile::WriteBoomLines() {
  if (!LibraryWriting()) {
    // Every boom that is on gets the same two rates: each is formatted once.
    char actual[kGeneralSize], target[kGeneralSize];
    // The views point into the two local arrays, so they hold only until this method returns.
    const std::string_view actualText(actual, FormatGeneral(actual, lastActualRate_));
    const std::string_view targetText(target, FormatGeneral(target, lastTargetRate_));
    for (int n = 0; n < boomCount_; ++n) {
      // Events may have switched on a boom above boomCount_; the loop does not reach it. With no
      // boom on, the point has only its position.
      if (!boomOn_[n]) continue;
      Put("\t\t\t\t<data boom_id=\"");
      PutInt(n + 1);
      Put("\" name=\"Actual Rate\" value=\"");
      Put(actualText);
      Put("\"/>\r\n\t\t\t\t<data boom_id=\"");
      PutInt(n + 1);
      Put("\" name=\"Target Rate\" value=\"");
      Put(targetText);
      Put("\"/>\r\n");
    }
    return;
  }
  // The same lines built piece by piece; a change to their layout has to be made in both branches.
  for (int n = 0; n < boomCount_; ++n) {
    if (!boomOn_[n]) continue;
    Tabs(4);
    Put("<data boom_id=\"");
    PutInt(n + 1);
    Put("\" name=\"Actual Rate\" value=\"");
    PutReal(lastActualRate_);
    Put("\"/>");
    EndLine();
    Tabs(4);
    Put("<data boom_id=\"");
    PutInt(n + 1);
    Put("\" name=\"Target Rate\" value=\"");
    PutReal(lastTargetRate_);
    Put("\"/>");
    EndLine();
  }
}

void WriteXMLFile::WritePosition() {
  Tabs(4);
  Put("<gps ref=\"gml:point\" srsName=\"EPSG:4326\" type=\"gml:pos\">");
  if (pointMode_ == 2) {
    PutPos(lastBoomPos_.latitude / kDegree);
    Put(" ");
    PutPos(lastBoomPos_.longitude / kDegree);
  } else {
    // Already in degrees since WriteProduct read the fix, so it is not divided again.
    PutPos(lastFix_.longitude);
    Put(" ");
    PutPos(lastFix_.latitude);
  }
  Put("</gps>");
  EndLine();
  Tabs(3);
  Put("</point>");
  EndLine();
}

}  // namespace TALVO::REPORT

namespace {

KFX_Status WriteXML(const JobFacts& facts, const std::string& outputPath, ExportFiles& set) {
  TALVO::REPORT::WriteXMLFile writer(outputPath, set);
  if (!writer.Open()) return writer.Status();
  writer.WriteDocument(facts.jobLogPath.c_str());
  // Close comes before Commit because it writes out the last buffered bytes, and an error may show
  // only then.
  if (!writer.Close()) {
    set.Discard();
    return writer.Status();
  }
  if (!set.Commit()) {
    return KFX_Status(set.OutOfMemory() ? KFX_Status::Code::kNoMemory : KFX_Status::Code::kIoError,
                      IDS_XML_FILE_NOT_WRITTEN, {outputPath, set.ErrorReason()});
  }
  return KFX_Status::Ok();
}

}  // namespace

// Exports one job and turns failures, exceptions included, into a status. With `files` null it
// uses a set of its own; otherwise the caller's set is the one committed or discarded here.
KFX_Status ExportJobXML(const JobFacts& facts, const std::string& outputPath, ExportFiles* files) {
  // Without a GPS position there is nothing to export and no file is written;
  // there is nothing to say either.
  if (!HasExportablePositions(facts)) return KFX_Status(KFX_Status::Code::kNoGpsData, 0);
  ExportFiles ownFiles;
  ExportFiles& set = files ? *files : ownFiles;
  // Strings and vectors in the writer may throw when memory runs out. bad_alloc is caught first
  // because it is itself a std::exception.
  try {
    return WriteXML(facts, outputPath, set);
  } catch (const std::bad_alloc&) {
    // The writer is gone by now; what it wrote goes.
    set.Discard();
    return KFX_Status(KFX_Status::Code::kNoMemory, IDS_XML_FILE_NOT_WRITTEN, {outputPath, std::strerror(ENOMEM)});
  } catch (const std::exception& e) {
    set.Discard();
    return KFX_Status(KFX_Status::Code::kIoError, IDS_XML_FILE_NOT_WRITTEN, {outputPath, e.what()});
  }
}
