#include "export/xml_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/c_number.h"
#include "core/kfx_error.h"
#include "jobdata/job_rules.h"
#include "joblog/fdat_input_file.h"
#include "report/template.h"

namespace TALVO::REPORT {

namespace {

constexpr double kDegree = 0.017453292519943295;      // radians
constexpr double kSquareMetresPerAcre = 4046.8564224;
constexpr std::size_t kBufferLimit = 64 * 1024;

// Unicode code points of the Windows-1252 bytes 0x80 to 0x9F; 0 where the code
// page leaves the byte undefined (such bytes are dropped).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// The code point of a Windows-1252 byte; 0 for bytes that are not written:
// control characters other than tab, line feed and carriage return, DEL and
// the undefined bytes.
uint32_t CodePoint(unsigned char byte) {
  if (byte < 0x20) return (byte == '\t' || byte == '\n' || byte == '\r') ? byte : 0;
  if (byte == 0x7F) return 0;
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The writer of the export in progress, for the template's ReadJobForXML.
WriteXMLFile* activeWriter = nullptr;

class ActiveWriterScope {
 public:
  explicit ActiveWriterScope(WriteXMLFile* writer) : previous_(activeWriter) { activeWriter = writer; }
  ~ActiveWriterScope() { activeWriter = previous_; }

 private:
  WriteXMLFile* previous_;
};

// Reads a record into `record`; a shorter, older record is still used after
// the size warning under `warningName`.
template <class T>
void ReadWithWarning(const KFX_FDATInputFile& in, T& record, const char* warningName) {
  if (!in.GetRecord(record)) FDAT_WarnSizeChange(warningName);
}

}  // namespace

WriteXMLFile::WriteXMLFile(std::string outputPath, int boomCount, int productCount)
    : path_(std::move(outputPath)),
      boomCount_(std::clamp(boomCount, 0, FDAT_MAX_BOOMS)),
      productCount_(std::clamp(productCount, 0, kMaxProducts)) {}

WriteXMLFile::~WriteXMLFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool WriteXMLFile::Open() {
  if (fd_ >= 0) return true;
  buffer_.clear();
  buffer_.reserve(kBufferLimit + 1024);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    Fail("created", errno);
    return false;
  }
  Put("<?xml version=\"1.0\"?>");
  EndLine();
  return !failed_;
}

void WriteXMLFile::Fail(const char* what, int error) {
  if (failed_) return;
  failed_ = true;
  KFX_Error("ExportXML", UserInformative, "WriteXMLFile", __LINE__, "The XML file \"%s\" could not be %s: %s.",
            path_.c_str(), what, std::strerror(error))
      .Report();
}

bool WriteXMLFile::Flush() {
  if (failed_ || fd_ < 0) {
    buffer_.clear();
    return !failed_;
  }
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("written", errno);
      break;
    }
    if (n == 0) {
      Fail("written", ENOSPC);
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return !failed_;
}

bool WriteXMLFile::Close() {
  if (fd_ >= 0) {
    Flush();
    if (::close(fd_) != 0) Fail("written", errno);
    fd_ = -1;
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  return !failed_;
}

void WriteXMLFile::Put(std::string_view bytes) {
  if (failed_ || fd_ < 0) return;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferLimit) Flush();
}

void WriteXMLFile::Tabs(int count) {
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t";
  Put(std::string_view(kTabs, static_cast<std::size_t>(count)));
}

void WriteXMLFile::PutText(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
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
        AppendUtf8(out, cp);
    }
  }
  Put(out);
}

void WriteXMLFile::PutInt(long long value) {
  char text[32];
  int n = KFX_FormatTo(text, sizeof text, "%lld", value);
  if (n > 0) Put(std::string_view(text, static_cast<std::size_t>(n)));
}

void WriteXMLFile::PutReal(double value) {
  char text[64];
  int n = KFX_FormatTo(text, sizeof text, "%g", value);
  if (n > 0) Put(std::string_view(text, std::min(static_cast<std::size_t>(n), sizeof text - 1)));
}

void WriteXMLFile::PutPos(double value) {
  // Wide enough for the largest double in fixed notation.
  char text[384];
  int n = KFX_FormatTo(text, sizeof text, "%3.12f", value);
  if (n > 0) Put(std::string_view(text, std::min(static_cast<std::size_t>(n), sizeof text - 1)));
}

void WriteXMLFile::Meta(int tabs, const char* name, std::string_view text) {
  Tabs(tabs);
  Put("<meta name=\"");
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

bool WriteXMLFile::ReadMetadata(const char* jobLogPath) {
  KFX_FDATInputFile in;
  if (!jobLogPath || !in.Open(jobLogPath)) return false;
  // The product list follows the job loading pass: a job close record starts
  // the products again from the first, and the first one after the boom
  // records fixes the list's size.
  bool boomsSeen = false;
  bool boomsComplete = false;
  int next = 0;  // index of the next product record
  int id;
  while ((id = in.LoadNext()) != 0) {
    switch (id) {
      case FDAT_ID_APPLRPT_CUSTOMER:
        ReadWithWarning(in, customer_, "FDAT_ID_APPLRPT_CUSTOMER");
        break;
      case FDAT_ID_APPLRPT_APPLICATOR:
        ReadWithWarning(in, applicator_, "FDAT_ID_APPLRPT_APPLICATOR");
        break;
      case FDAT_ID_APPLRPT_FLDCOND:
        ReadWithWarning(in, fieldCondition_, "FDAT_ID_APPLRPT_FLDCOND");
        break;
      case FDAT_ID_APPLRPT_FLDINFO:
        ReadWithWarning(in, fieldInfo_, "FDAT_ID_APPLRPT_FLDINFO");
        break;
      case FDAT_ID_APPLRPT_MISC:
        ReadWithWarning(in, misc_, "FDAT_ID_APPLRPT_MISC");
        break;
      case FDAT_ID_APPLRPT_WEATHER:
        ReadWithWarning(in, weather_, "FDAT_ID_APPLRPT_WEATHER");
        break;
      case FDAT_ID_JOBCLOSE: {
        FDAT_JOBCLOSE close;
        ReadWithWarning(in, close, "FDAT_ID_JOBCLOSE");
        if (!boomsComplete) {
          int count = std::min(FDAT_JobProductCount(close), kMaxProducts);
          products_.assign(static_cast<std::size_t>(count), FDAT_PRODUCT_INFORMATION{});
          if (boomsSeen) boomsComplete = true;
        }
        next = 0;
        break;
      }
      case APPREPORT_PRODUCT_INFORMATION: {
        if (next >= static_cast<int>(products_.size())) break;
        ReadWithWarning(in, products_[static_cast<std::size_t>(next)], "APPREPORT_PRODUCT_INFORMATION");
        FDAT_MakeProductNameUnique(products_, next);
        ++next;
        break;
      }
      case FDAT_ID_APPLRPT_BOOM: {
        FDAT_APPLRPT_BOOM boom;
        ReadWithWarning(in, boom, "FDAT_ID_APPLRPT_BOOM");
        boomsSeen = true;
        if (storedBooms_ < FDAT_MAX_BOOMS) booms_[storedBooms_++] = boom;
        break;
      }
      case FDAT_ID_APPLRPT_BOOMOFFSET: {
        FDAT_APPLRPT_BOOMOFFSET offset;
        ReadWithWarning(in, offset, "FDAT_ID_APPLRPT_BOOM");
        if (!boomsComplete) FDAT_ApplyBoomOffset(booms_, storedBooms_, offset);
        pointMode_ = 2;
        break;
      }
      case FDAT_ID_PRODCHAIN: {
        FDAT_PRODCHAIN chain;
        if (in.GetRecord(chain)) productChain_ = chain;
        break;
      }
      case FDAT_ID_JOBDATA_WEATHERDATA: {
        FDAT_JOBDATA_WEATHERDATA station;
        if (in.GetRecord(station)) {
          stationWeather_ = station;
          hasStationWeather_ = true;
        }
        break;
      }
      default:
        break;
    }
  }
  in.Close();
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
    const FDAT_APPLRPT_BOOM& boom = booms_[n];
    Tabs(3);
    Put("<boom forwardoffset=\"");
    PutReal(boom.forwardOffset);
    Put("\" boom_id=\"");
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

  Meta(2, "Appicator Name", FDAT_Text(applicator_.name));
  Meta(2, "Appicator Address", FDAT_Text(applicator_.address));
  Meta(2, "Appicator Lisence Number", FDAT_Text(applicator_.licence));

  Meta(2, "Customer Name", FDAT_Text(customer_.name));
  Meta(2, "Customer Address", FDAT_Text(customer_.address));
  Meta(2, "Customer Number", FDAT_Text(customer_.number));

  Meta(2, "Field Name", FDAT_Text(fieldInfo_.name));
  Meta(2, "Field Section", FDAT_Text(fieldInfo_.section));
  Meta(2, "Field County", FDAT_Text(fieldInfo_.county));
  Meta(2, "Field Township", FDAT_Text(fieldInfo_.township));
  Meta(2, "Field Crop", FDAT_Text(fieldInfo_.crop));
  Meta(2, "Field Area", FDAT_Text(fieldInfo_.area));

  Meta(2, "Application Type", FDAT_Text(fieldCondition_.applicationType));
  Meta(2, "Moisture", FDAT_Text(fieldCondition_.moisture));
  Meta(2, "Soil Condition", FDAT_Text(fieldCondition_.soilCondition));

  Meta(2, "Observation Humidity", FDAT_Text(weather_.humidity));
  Meta(2, "Observation Time", FDAT_Text(weather_.observationTime));
  Meta(2, "Observation Temperature", FDAT_Text(weather_.temperature));
  Meta(2, "Observation Wind Direction", FDAT_Text(weather_.windDirection));
  Meta(2, "Observation Wind Speed", FDAT_Text(weather_.windSpeed));

  if (hasStationWeather_) {
    MetaReal(2, "Temperature", stationWeather_.temperature);
    MetaReal(2, "Relative Humidity", stationWeather_.humidity);
    MetaReal(2, "Dew Point", stationWeather_.dewPoint);
    MetaReal(2, "Barometric Pressure", stationWeather_.pressure);
    MetaReal(2, "Wind Speed", stationWeather_.windSpeed);
    MetaReal(2, "Wind Highest Gust", stationWeather_.windGust);
    MetaReal(2, "Wind Direction", stationWeather_.windDirection);
  }

  // The notes go on one line: each line break character becomes a blank.
  std::string notes(FDAT_Text(misc_.notes));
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

bool WriteXMLFile::WriteProduct(int index, const char* jobLogPath) {
  // A product the metadata pass did not find is written with empty values.
  FDAT_PRODUCT_INFORMATION product{};
  if (index < static_cast<int>(products_.size())) product = products_[static_cast<std::size_t>(index)];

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
  KFX_FDATInputFile in;
  if (in.Open(jobLogPath)) {
    int id;
    while (!failed_ && (id = in.LoadNext()) != 0) {
      switch (id) {
        case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
          FDAT_CONSOLE_BOOMEVENT event;
          in.GetRecord(event);
          if (event.boom < FDAT_MAX_BOOMS) {
            if (event.event == FDAT_BOOM_ON) boomOn_[event.boom] = true;
            else if (event.event == FDAT_BOOM_OFF) boomOn_[event.boom] = false;
          }
          break;
        }
        case KFX_FDAT_ID_CONSOLE_RATETARGET: {
          FDAT_CONSOLE_RATE rate;
          in.GetRecord(rate);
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
          lastFix_.latitude /= kDegree;
          lastFix_.longitude /= kDegree;
          if (pointMode_ == 1) WritePoint();
          break;
        case KFX_FDAT_ID_GPS_BOOMPOS:
          in.GetRecord(lastBoomPos_);
          if (pointMode_ == 2) WritePoint();
          break;
        default:
          break;
      }
    }
    complete = !failed_;
    in.Close();
  }

  Tabs(2);
  Put("</segment>");
  EndLine();
  Tabs(1);
  Put("</product>");
  EndLine();
  return complete;
}

void WriteXMLFile::WritePoint() {
  Tabs(3);
  Put("<point heading=\"");
  if (pointMode_ == 2) {
    PutReal(lastBoomPos_.heading);
    Put("\" speed=\"");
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
  Tabs(4);
  Put("<gps ref=\"gml:point\" srsName=\"EPSG:4326\" type=\"gml:pos\">");
  if (pointMode_ == 2) {
    PutPos(lastBoomPos_.latitude / kDegree);
    Put(" ");
    PutPos(lastBoomPos_.longitude / kDegree);
  } else {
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

// ---- the report's operations ---------------------------------------------

bool TEMPLATE::ExportXML(const char* path) {
  // Without a GPS position there is nothing to export and no file is written.
  if (!GetExtents().IsValid()) return true;
  JobModel& job = GetJobData();
  WriteXMLFile writer(path ? path : "", job.boomCount, job.ProductCount());
  if (!writer.Open()) return false;
  {
    ActiveWriterScope scope(&writer);
    ReadJobForXML(GetJobLogPath().c_str());
  }
  return writer.Close();
}

bool TEMPLATE::ReadJobForXML(const char* path) {
  // Only meaningful while ExportXML has a file open.
  if (!activeWriter) return false;
  return activeWriter->WriteDocument(path);
}

}  // namespace TALVO::REPORT
