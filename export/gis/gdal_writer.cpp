// The GDAL side of the GeoPackage, GeoJSON and KMZ exports: a GisWriter whose
// layers turn the coverage map's record stream into OGR features.
//
//   GeoPackage: one file, every layer, WGS 84, the drivers' spatial index,
//               written in one transaction; each layer's metadata names the
//               unit of its fields ("UNIT_rate" ...).
//   GeoJSON:    one RFC 7946 file per layer (lon,lat order, no crs member,
//               counter-clockwise exterior rings), coordinates to 1e-12
//               degrees, numbers with all their digits.
//   KMZ:        one KML document (LIBKML) with a folder per layer: the
//               coverage polygons styled by rate class (a shared style each),
//               the GPS fixes as one path, the scouting objects with their
//               names, and a legend overlay; zipped with the legend picture.
//
// Numbers are handed to GDAL as the doubles they are, except the values the
// job log stores as floats: the double of the float's shortest decimal.
// Nothing is thrown; GDAL's messages are kept for Error instead of being
// printed.

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/gis_writer.h"

namespace TALVO::REPORT {
namespace {

constexpr const char* kStyleNames[3] = {"rate_low", "rate_on_target", "rate_high"};
constexpr const char* kLegendPicture = "legend.png";

// "#RRGGBB" of a 0x00BBGGRR colour, with an alpha when given.
std::string KmlColor(uint32_t bgr, const char* alpha = "") {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X%s", bgr & 0xFFu, (bgr >> 8) & 0xFFu, (bgr >> 16) & 0xFFu, alpha);
  return text;
}

OGRFieldType OgrType(FieldType type) {
  switch (type) {
    case FieldType::kText: return OFTString;
    case FieldType::kInteger: return OFTInteger;
    case FieldType::kReal: break;
  }
  return OFTReal;
}

// Collects GDAL's messages while the writer lives, instead of printing them.
void CPL_STDCALL KeepMessage(CPLErr level, CPLErrorNum, const char* message) {
  if (level < CE_Failure || !message) return;
  auto* kept = static_cast<std::string*>(CPLGetErrorHandlerUserData());
  if (!kept || !kept->empty()) return;
  // SQLite's failures quote the whole statement: the reason is what counts.
  const std::string text = message;
  const std::size_t failed = text.rfind(") failed: ");
  if (text.rfind("sqlite3_", 0) == 0 && failed != std::string::npos)
    *kept = text.substr(0, text.find('(')) + " failed: " + text.substr(failed + 10);
  else
    *kept = text;
}

// Closes a dataset, which writes what it still holds; false when that
// failed.
bool CloseDataset(GDALDataset* dataset) {
  CPLErrorReset();
  GDALClose(dataset);
  return CPLGetLastErrorType() < CE_Failure;
}

// Whether a file ends with `end` (white space apart, and white space
// allowed between its characters): a GeoJSON file the closing "]}" of its
// feature collection, a KML document its "</kml>".
bool EndsWhole(const std::string& path, const std::string& end) {
  VSIStatBufL st;
  if (VSIStatL(path.c_str(), &st) != 0 || st.st_size < static_cast<long long>(end.size())) return false;
  VSILFILE* file = VSIFOpenL(path.c_str(), "rb");
  if (!file) return false;
  char tail[64] = {};
  const vsi_l_offset at = st.st_size > 63 ? st.st_size - 63 : 0;
  const size_t n = VSIFSeekL(file, at, SEEK_SET) == 0 ? VSIFReadL(tail, 1, 63, file) : 0;
  VSIFCloseL(file);
  std::string text(tail, n);
  for (auto c = end.rbegin(); c != end.rend(); ++c) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty() || text.back() != *c) return false;
    text.pop_back();
  }
  return true;
}

// Why writing `path` failed: the error of the failed write when it was
// kept, else what a further write to the file says (a size limit, a full
// disk; the file is cut back to its size after), else EIO.
int WriteFailure(int kept, const std::string& path) {
  if (kept == EFBIG || kept == ENOSPC || kept == EDQUOT) return kept;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return EIO;
  struct stat st;
  int why = EIO;
  if (::fstat(fd, &st) == 0) {
    std::vector<char> block(1 << 16, 0);
    std::size_t written = 0;
    while (written < block.size()) {
      const ssize_t n = ::write(fd, block.data() + written, block.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n < 0) why = errno;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, st.st_size) != 0) why = why == EIO ? errno : why;
  }
  ::close(fd);
  return why;
}

// The double nearest to the shortest decimal that reads back as the float
// `value` holds (3.3f widened: 3.3); a value that is no float's stays.
double ShortestFloatDecimal(double value) {
  const float single = static_cast<float>(value);
  if (!std::isfinite(value) || static_cast<double>(single) != value) return value;
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, single);
  if (end.ec != std::errc()) return value;
  double shortest = value;
  if (std::from_chars(text, end.ptr, shortest).ec != std::errc()) return value;
  return shortest;
}

class GdalWriter;

class GdalLayer final : public LayerSink {
 public:
  GdalLayer(GdalWriter& writer, OGRLayer* layer, LayerShape shape, LayerRole role, bool kml)
      : writer_(writer),
        layer_(layer),
        shape_(shape),
        kml_(kml),
        path_(kml && role == LayerRole::kGps),
        merged_(kml && role == LayerRole::kProduct) {
    if (path_ || merged_) fields_ = 1;
  }
  ~GdalLayer() override { RequestClose(); }

  int AddField(const FieldLayout& field) override;
  void WriteInt(int record, int field, int value) override {
    if (Takes(record, field)) current_->SetField(field, value);
  }
  void WriteDouble(int record, int field, double value) override {
    if (Takes(record, field)) current_->SetField(field, value);
  }
  void WriteStoredFloat(int record, int field, double value) override {
    WriteDouble(record, field, ShortestFloatDecimal(value));
  }
  void WriteString(int record, int field, std::string_view text) override {
    if (Takes(record, field)) current_->SetField(field, std::string(text).c_str());
  }
  bool RepeatsFields() const override { return true; }
  void RepeatFields(int record, uint32_t mask) override {
    if (!previous_ || record != record_ || !Prepare()) return;
    for (int f = 0; f < fields_ && f < 32; ++f) {
      if (!(mask & (1u << f)) || (written_ & (1u << f)) || !previousSet_[static_cast<std::size_t>(f)]) continue;
      current_->SetField(f, previous_->GetRawFieldRef(f));
      written_ |= 1u << f;
    }
  }
  void SetRateClass(RateClass rateClass) override { rateClass_ = static_cast<int>(rateClass); }
  bool WritePoint(double x, double y) override;
  bool WriteShape(int count, const double* x, const double* y) override;
  void RequestClose() override;

 private:
  bool Takes(int record, int field) {
    if (field < 0 || field >= fields_ || record != record_ || !Prepare()) return false;
    if (field < 32) written_ |= 1u << field;
    return true;
  }
  bool Prepare();
  bool Append(std::unique_ptr<OGRGeometry> geometry);

  GdalWriter& writer_;
  OGRLayer* layer_;
  LayerShape shape_;
  bool kml_;
  // The KMZ's GPS layer: one path, named, without the fixes' fields.
  bool path_;
  // The KMZ's coverage: the polygons of a run of one rate class make one
  // placemark, named after the class, without the polygons' fields (a
  // viewer on a phone draws a few thousand placemarks, not a field's
  // hundred thousand polygons).
  bool merged_;
  std::unique_ptr<OGRMultiPolygon> run_;
  int runClass_ = -1;
  void FlushRun();
  int fields_ = 0;
  int record_ = 0;
  uint32_t written_ = 0;
  int rateClass_ = -1;
  bool closed_ = false;
  std::unique_ptr<OGRFeature> current_, previous_;
  std::vector<bool> previousSet_;
  // The KMZ's GPS path.
  std::vector<double> pathX_, pathY_;
};

class GdalWriter final : public GisWriter {
 public:
  explicit GdalWriter(const GisWriterRequest& request) : request_(request) {
    CPLPushErrorHandlerEx(KeepMessage, &gdalMessage_);
    srs_.importFromEPSG(4326);
    srs_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }
  ~GdalWriter() override {
    CloseDatasets();
    CPLPopErrorHandler();
  }

  bool Start(std::string& error);
  std::unique_ptr<LayerSink> Create(const std::string& name, LayerShape shape, LayerRole role) override;
  bool Failed() const override { return failed_; }
  std::string Error() const override { return error_; }
  bool Close() override;
  std::vector<std::string> Files() const override { return files_; }

  void Fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    const int kept = errno;
    error_ = what;
    if (!gdalMessage_.empty()) error_ += ": " + gdalMessage_;
    // SQLite says only "disk I/O error": the GeoPackage's file says why.
    if (request_.format == GisFormat::kGeoPackage && dataset_) {
      const int why = WriteFailure(kept, PathOf(request_.fileName));
      if (why != EIO) error_ += std::string(": ") + std::strerror(why);
    }
  }
  const GisWriterRequest& Request() const { return request_; }

 private:
  std::string PathOf(const std::string& name) const { return request_.folder + "/" + name; }
  bool CloseDatasets();
  bool WriteLegend();
  bool ZipKmz(std::string& error);

  GisWriterRequest request_;
  OGRSpatialReference srs_;
  GDALDriver* driver_ = nullptr;
  // The GeoPackage or the KML document; the GeoJSON files, one a layer.
  GDALDataset* dataset_ = nullptr;
  std::vector<GDALDataset*> layerFiles_;
  std::vector<std::string> files_;
  bool transaction_ = false;
  bool failed_ = false;
  std::string error_;
  std::string gdalMessage_;
};

int GdalLayer::AddField(const FieldLayout& layout) {
  if (path_ || merged_) return -1;
  OGRFieldDefn field(layout.fullName, OgrType(layout.type));
  if (layout.type == FieldType::kText) field.SetWidth(layout.width);
  if (layer_->CreateField(&field) != OGRERR_NONE) {
    writer_.Fail(std::string("field ") + layout.fullName);
    return -1;
  }
  if (layout.unit && *layout.unit) layer_->SetMetadataItem((std::string("UNIT_") + layout.fullName).c_str(), layout.unit);
  return fields_++;
}

bool GdalLayer::Prepare() {
  if (current_) return true;
  if (closed_ || writer_.Failed()) return false;
  current_.reset(new OGRFeature(layer_->GetLayerDefn()));
  written_ = 0;
  return true;
}

bool GdalLayer::Append(std::unique_ptr<OGRGeometry> geometry) {
  if (!Prepare()) return false;
  if (kml_ && rateClass_ >= 0) current_->SetStyleString((std::string("@") + kStyleNames[rateClass_]).c_str());
  current_->SetGeometryDirectly(geometry.release());
  // A value the record does not have is null (GeoJSON then still names the
  // field).
  for (int f = 0; f < fields_; ++f)
    if (!current_->IsFieldSet(f)) current_->SetFieldNull(f);
  if (layer_->CreateFeature(current_.get()) != OGRERR_NONE) {
    writer_.Fail("feature " + std::to_string(record_ + 1) + " of " + layer_->GetName());
    return false;
  }
  previousSet_.assign(static_cast<std::size_t>(fields_), false);
  for (int f = 0; f < fields_; ++f) previousSet_[static_cast<std::size_t>(f)] = current_->IsFieldSetAndNotNull(f);
  // The feature just written stands for the previous record; the other
  // one, emptied, takes the next.
  std::swap(current_, previous_);
  if (current_) {
    for (int f = 0; f < fields_; ++f) current_->UnsetField(f);
    current_->SetStyleString(nullptr);
    current_->SetFID(OGRNullFID);
    written_ = 0;
  }
  rateClass_ = -1;
  ++record_;
  return true;
}

bool GdalLayer::WritePoint(double x, double y) {
  if (path_) {
    pathX_.push_back(x);
    pathY_.push_back(y);
    ++record_;
    return true;
  }
  return Append(std::make_unique<OGRPoint>(x, y));
}

bool GdalLayer::WriteShape(int count, const double* x, const double* y) {
  if (count <= 0) return false;
  if (shape_ == LayerShape::kArc) {
    auto line = std::make_unique<OGRLineString>();
    line->setPoints(count, x, y);
    return Append(std::move(line));
  }
  auto ring = std::make_unique<OGRLinearRing>();
  ring->setPoints(count, x, y);
  auto polygon = std::make_unique<OGRPolygon>();
  polygon->addRingDirectly(ring.release());
  polygon->closeRings();
  if (merged_) {
    constexpr int kMostPolygonsInRun = 2000;
    const int rateClass = rateClass_;
    if (run_ && (rateClass != runClass_ || run_->getNumGeometries() >= kMostPolygonsInRun)) FlushRun();
    if (!run_) {
      run_ = std::make_unique<OGRMultiPolygon>();
      runClass_ = rateClass;
    }
    run_->addGeometryDirectly(polygon.release());
    rateClass_ = -1;
    ++record_;
    return !writer_.Failed();
  }
  return Append(std::move(polygon));
}

void GdalLayer::FlushRun() {
  if (!run_) return;
  const GisWriterRequest& request = writer_.Request();
  const std::string* names[3] = {&request.lowName, &request.onTargetName, &request.highName};
  const int rateClass = runClass_ >= 0 && runClass_ < 3 ? runClass_ : 1;
  std::unique_ptr<OGRGeometry> run = std::move(run_);
  runClass_ = -1;
  if (writer_.Failed()) return;
  current_.reset();
  if (!Prepare()) return;
  current_->SetField(0, names[rateClass]->c_str());
  rateClass_ = rateClass;
  const int records = record_;
  Append(std::move(run));
  record_ = records;
}

void GdalLayer::RequestClose() {
  if (closed_) return;
  FlushRun();
  if (path_ && !pathX_.empty() && !writer_.Failed()) {
    auto line = std::make_unique<OGRLineString>();
    line->setPoints(static_cast<int>(pathX_.size()), pathX_.data(), pathY_.data());
    record_ = 0;
    current_.reset();
    if (Prepare()) {
      current_->SetField(0, writer_.Request().pathName.c_str());
      Append(std::move(line));
    }
  }
  closed_ = true;
  current_.reset();
  previous_.reset();
}

bool GdalWriter::Start(std::string& error) {
  GDALAllRegister();
  const char* driverName = request_.format == GisFormat::kGeoPackage ? "GPKG"
                           : request_.format == GisFormat::kGeoJson  ? "GeoJSON"
                                                                     : "LIBKML";
  driver_ = GetGDALDriverManager()->GetDriverByName(driverName);
  if (!driver_) {
    error = std::string("GDAL has no ") + driverName + " driver";
    return false;
  }
  if (request_.format == GisFormat::kGeoJson) return true;
  const std::string name = request_.format == GisFormat::kKmz ? std::string("doc.kml") : request_.fileName;
  dataset_ = driver_->Create(PathOf(name).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!dataset_) {
    const int kept = errno;
    error = request_.fileName + (gdalMessage_.empty() ? "" : ": " + gdalMessage_);
    const int why = WriteFailure(kept, PathOf(name));
    if (why != EIO) error += std::string(": ") + std::strerror(why);
    return false;
  }
  if (request_.format == GisFormat::kGeoPackage) {
    transaction_ = dataset_->StartTransaction() == OGRERR_NONE;
    files_.push_back(name);
  } else {
    // One shared style per rate class, which the polygons name.
    OGRStyleTable styles;
    const uint32_t colors[3] = {request_.lowColor, request_.onTargetColor, request_.highColor};
    for (int k = 0; k < 3; ++k) {
      const std::string style = "BRUSH(fc:" + KmlColor(colors[k], "B0") + ");PEN(c:" + KmlColor(colors[k]) + ",w:1px)";
      styles.AddStyle(kStyleNames[k], style.c_str());
    }
    dataset_->SetStyleTable(&styles);
  }
  return true;
}

std::unique_ptr<LayerSink> GdalWriter::Create(const std::string& name, LayerShape shape, LayerRole role) {
  if (failed_) return nullptr;
  const bool kml = request_.format == GisFormat::kKmz;
  OGRwkbGeometryType type = shape == LayerShape::kPoint ? wkbPoint : shape == LayerShape::kArc ? wkbLineString : wkbPolygon;
  if (kml && role == LayerRole::kGps) type = wkbLineString;
  if (kml && role == LayerRole::kProduct) type = wkbMultiPolygon;
  CPLStringList options;
  GDALDataset* target = dataset_;
  if (request_.format == GisFormat::kGeoJson) {
    const std::string file = name + ".geojson";
    target = driver_->Create(PathOf(file).c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!target) {
      Fail(file);
      return nullptr;
    }
    layerFiles_.push_back(target);
    files_.push_back(file);
    options.SetNameValue("RFC7946", "YES");
    options.SetNameValue("COORDINATE_PRECISION", "12");
    options.SetNameValue("SIGNIFICANT_FIGURES", "17");
  } else if (kml) {
    options.SetNameValue("FOLDER", "YES");
  }
  OGRLayer* layer = target->CreateLayer(name.c_str(), &srs_, type, options.List());
  if (!layer) {
    Fail("layer " + name);
    return nullptr;
  }
  if (kml && (role == LayerRole::kGps || role == LayerRole::kProduct)) {
    // The path and the coverage have their names only; the values are in
    // the other exports.
    OGRFieldDefn field("name", OFTString);
    if (layer->CreateField(&field) != OGRERR_NONE) {
      Fail("layer " + name);
      return nullptr;
    }
  }
  return std::make_unique<GdalLayer>(*this, layer, shape, role, kml);
}

bool GdalWriter::WriteLegend() {
  // Three bands of colour, low at the bottom, high at the top, as the
  // report's legend stacks them; the overlay's name says which is which.
  constexpr int kWidth = 24, kBand = 16;
  GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  GDALDriver* png = GetGDALDriverManager()->GetDriverByName("PNG");
  if (!mem || !png) return false;
  std::unique_ptr<GDALDataset> picture(mem->Create("", kWidth, 3 * kBand, 3, GDT_Byte, nullptr));
  if (!picture) return false;
  const uint32_t colors[3] = {request_.highColor, request_.onTargetColor, request_.lowColor};
  std::vector<GByte> row(kWidth);
  for (int band = 0; band < 3; ++band) {
    for (int k = 0; k < 3; ++k) {
      std::fill(row.begin(), row.end(), static_cast<GByte>((colors[k] >> (8 * band)) & 0xFFu));
      for (int y = k * kBand; y < (k + 1) * kBand; ++y) {
        if (picture->GetRasterBand(band + 1)->RasterIO(GF_Write, 0, y, kWidth, 1, row.data(), kWidth, 1, GDT_Byte, 0,
                                                       0) != CE_None)
          return false;
      }
    }
  }
  std::unique_ptr<GDALDataset> written(
      png->CreateCopy(PathOf(kLegendPicture).c_str(), picture.get(), FALSE, nullptr, nullptr, nullptr));
  return written != nullptr;
}

// The KMZ: the document first, then the legend picture it names. The
// archive is read back: each part must be in it whole.
bool GdalWriter::ZipKmz(std::string& error) {
  const std::string path = PathOf(request_.fileName);
  const std::string zip = "/vsizip/" + path;
  const char* parts[2] = {"doc.kml", kLegendPicture};
  vsi_l_offset sizes[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    VSILFILE* in = VSIFOpenL(PathOf(parts[k]).c_str(), "rb");
    errno = 0;
    VSILFILE* out = in ? VSIFOpenL((zip + "/" + parts[k]).c_str(), "wb") : nullptr;
    bool ok = in && out;
    std::vector<char> buffer(1 << 16);
    while (ok) {
      const size_t n = VSIFReadL(buffer.data(), 1, buffer.size(), in);
      if (n == 0) break;
      sizes[k] += n;
      ok = VSIFWriteL(buffer.data(), 1, n, out) == n;
    }
    if (out && VSIFCloseL(out) != 0) ok = false;
    if (in) VSIFCloseL(in);
    if (!ok) {
      error = std::strerror(WriteFailure(errno, path));
      return false;
    }
  }
  for (int k = 0; k < 2; ++k) {
    VSIStatBufL st;
    if (VSIStatL((zip + "/" + parts[k]).c_str(), &st) != 0 || static_cast<vsi_l_offset>(st.st_size) != sizes[k]) {
      error = std::strerror(WriteFailure(0, path));
      return false;
    }
  }
  for (const char* part : parts) VSIUnlink(PathOf(part).c_str());
  files_.push_back(request_.fileName);
  return true;
}

bool GdalWriter::CloseDatasets() {
  bool ok = true;
  if (dataset_) {
    if (transaction_ && dataset_->CommitTransaction() != OGRERR_NONE) ok = false;
    transaction_ = false;
    if (!CloseDataset(dataset_)) ok = false;
    dataset_ = nullptr;
  }
  for (GDALDataset* file : layerFiles_)
    if (!CloseDataset(file)) ok = false;
  layerFiles_.clear();
  return ok;
}

bool GdalWriter::Close() {
  if (request_.format == GisFormat::kKmz && dataset_ && !failed_) {
    if (WriteLegend()) {
      CPLStringList options;
      options.SetNameValue("SO_HREF", kLegendPicture);
      options.SetNameValue("SO_NAME", request_.legendName.c_str());
      options.SetNameValue("SO_OVERLAY_X", "0");
      options.SetNameValue("SO_OVERLAY_Y", "1");
      options.SetNameValue("SO_OVERLAY_XUNITS", "fraction");
      options.SetNameValue("SO_OVERLAY_YUNITS", "fraction");
      options.SetNameValue("SO_SCREEN_X", "0.02");
      options.SetNameValue("SO_SCREEN_Y", "0.95");
      options.SetNameValue("SO_SCREEN_XUNITS", "fraction");
      options.SetNameValue("SO_SCREEN_YUNITS", "fraction");
      if (!dataset_->CreateLayer("Legend", &srs_, wkbNone, options.List())) Fail("layer Legend");
    } else {
      Fail(kLegendPicture);
    }
  }
  errno = 0;
  const bool closed = CloseDatasets();
  // What the last failed write of a file cut short said.
  const int lastError = errno;
  const std::string single =
      request_.format == GisFormat::kKmz ? std::string("doc.kml") : request_.fileName;
  if (!closed) {
    const int why = single.empty() ? (lastError == EFBIG || lastError == ENOSPC || lastError == EDQUOT ? lastError : EIO)
                                   : WriteFailure(lastError, PathOf(single));
    Fail(single.empty() ? request_.folder + ": " + std::strerror(why) : std::string(std::strerror(why)));
  }
  // The GeoJSON and KML drivers do not report a failed write: a file that
  // the disk or a size limit cut short lacks its end.
  if (request_.format == GisFormat::kGeoJson) {
    for (const std::string& file : files_)
      if (!failed_ && !EndsWhole(PathOf(file), "]}"))
        Fail(file + ": " + std::strerror(WriteFailure(lastError, PathOf(file))));
  }
  if (request_.format == GisFormat::kKmz && !failed_) {
    if (!EndsWhole(PathOf("doc.kml"), "</kml>"))
      Fail(std::strerror(WriteFailure(lastError, PathOf("doc.kml"))));
  }
  std::string zipError;
  if (!failed_ && request_.format == GisFormat::kKmz && !ZipKmz(zipError)) Fail(zipError);
  return !failed_;
}

}  // namespace
}  // namespace TALVO::REPORT

extern "C" __attribute__((visibility("default"))) TALVO::REPORT::GisWriter* FdatCreateGisWriter(
    const TALVO::REPORT::GisWriterRequest& request, std::string& error) {
  auto writer = std::make_unique<TALVO::REPORT::GdalWriter>(request);
  if (!writer->Start(error)) return nullptr;
  return writer.release();
}
