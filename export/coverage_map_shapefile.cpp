#include "export/coverage_map_shapefile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/c_number.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/unit_constants.h"
#include "export/export_files.h"
#include "export/number_text.h"
#include "export/shape_layer.h"
#include "export/shape_writers.h"
#include "platform/windows1252.h"

namespace TALVO::REPORT {

using coverage::kRadiansPerDegree;
using coverage::TruncateToInt;

namespace {

constexpr int kWeatherColumns = 7;
constexpr int kGpsFileBit = 5;  // file mask bits 0-4 are products 1-5

struct WeatherColumn {
  const char* name;
  const char* fullName;
  const char* unit;
  int productDecimals;  // product layers: width 4 with these decimals
};
// In field mask bit order. GPS layers use width 4 with one decimal for all.
// "Humidty" is the column name the readers of these files know; it stays.
constexpr WeatherColumn kWeather[kWeatherColumns] = {
    {"Temp", "temperature", "", 2},
    {"Humidty", "relative_humidity", "%", 2},
    {"DewPoint", "dew_point", "", 2},
    {"BarPress", "barometric_pressure", "", 2},
    {"WndSpd", "wind_speed", "", 1},
    {"MaxWndSpd", "wind_gust", "", 2},
    {"WndDir", "wind_direction", "deg", 2},
};
// Bits 4 to 6 hold the wind values, present only when the record says so.
constexpr int kFirstWindColumn = 4;

// The weather station's temperature, pressure and speeds come in the units
// the station was set to, which the job log does not name: their unit is
// left blank.

// Product layer columns.
enum { kRate, kRateCal, kBoomId, kBoomCal };
// GPS layer columns.
enum { kHours, kMinutes, kSeconds, kAltitude, kSog, kCog, kMask };
// Scouting layer columns.
enum { kName, kColor, kCount };

using kfx_units::kMetresPerFoot;
using kfx_units::kMetresPerInch;
using kfx_units::kMetresPerSecondPerMph;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int HexDigits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + digit;
  }
  return value;
}

// Windows-1252 bytes as UTF-8; a byte the code page leaves undefined (a C1
// control) becomes '_'.
std::string Utf8FromWindows1252(std::string_view text) {
  std::string bytes(text);
  for (char& c : bytes) {
    const char32_t cp = KFX_Windows1252CodePoint(static_cast<unsigned char>(c));
    if (cp >= 0x80 && cp < 0xA0) c = '_';
  }
  return KFX_Windows1252ToUtf8(bytes);
}

}  // namespace

// One output file and the record numbers and column indices it is written with.
struct CoverageMapShapeFile::Layer {
  std::unique_ptr<LayerSink> file;  // none: not created, or creation failed
  std::string path;
  bool tried = false;  // creation was attempted (a failure is reported once)
  // The shape files are written by an earlier product's layer, whose shapes
  // are the same: only the records are written here.
  bool shapesCopied = false;
  int records = 0;     // next record number
  int ndviField = -1;
  int weatherFields[kWeatherColumns] = {-1, -1, -1, -1, -1, -1, -1};
  // The weather the layer's record `weatherRecord` was given (-1: none):
  // the values, whether the wind was in them, and the fields written.
  int weatherRecord = -1;
  double weatherValues[kWeatherColumns] = {};
  bool weatherWind = false;
  uint32_t weatherMask = 0;
};

// The scouting object being received.
struct CoverageMapShapeFile::ScoutArea {
  bool started = false;   // the first point has arrived
  bool finished = false;  // written, or never writable: its later points are ignored
  int expected = 0;       // the header's point count
  std::vector<double> x, y;
  // Lines: the previous point.
  bool hasPrevious = false;
  double previousX = 0, previousY = 0;
};

CoverageMapShapeFile::CoverageMapShapeFile()
    : gps_(std::make_unique<Layer>()),
      points_(std::make_unique<Layer>()),
      lines_(std::make_unique<Layer>()),
      areas_(std::make_unique<Layer>()) {}

CoverageMapShapeFile::~CoverageMapShapeFile() { CloseAll(); }

void CoverageMapShapeFile::Configure(const char* path, bool zeroRate, bool filter) {
  path_.clear();
  if (path && std::strlen(path) <= kMaxPath) path_ = path;
  zeroRate_ = zeroRate;
  filter_ = filter;
}

std::string CoverageMapShapeFile::LayerPath(std::string_view stem) const {
  std::string name = path_.size() >= 4 ? path_.substr(0, path_.size() - 4) : path_;
  name += stem;
  name += ".shp";
  return name;
}

std::string CoverageMapShapeFile::FreeLayerPath(std::string_view stem) const {
  std::vector<std::string> used = {Lower(LayerPath("GPS")), Lower(LayerPath("Point")), Lower(LayerPath("Arc")),
                                    Lower(LayerPath("Poly"))};
  for (const Layer& layer : productLayers_) used.push_back(Lower(layer.path));
  std::string path = LayerPath(stem);
  for (int k = 2; std::find(used.begin(), used.end(), Lower(path)) != used.end(); ++k)
    path = LayerPath(std::string(stem) + "_" + std::to_string(k));
  return path;
}

std::string CoverageMapShapeFile::ProductLayerPath(int index) const {
  if (index < 0 || index >= static_cast<int>(productLayers_.size())) return {};
  return productLayers_[static_cast<std::size_t>(index)].path;
}

bool CoverageMapShapeFile::CreateLayer(Layer& layer, const std::string& path, int kind, LayerRole role,
                                       const std::vector<std::string>* copies, bool tableOnly) {
  layer = Layer();
  layer.path = path;
  layer.tried = true;
  if (sinks_) {
    if (sinks_->Failed()) return false;
    // The layer's name is what the shapefile's name adds to the export path.
    const std::size_t prefix = path_.size() >= 4 ? path_.size() - 4 : path_.size();
    const std::string name = path.substr(prefix, path.size() - prefix - 4);
    auto sink = sinks_->Create(name, static_cast<LayerShape>(kind), role);
    if (!sink) {
      if (creation_.ok())
        creation_ = KFX_Status(KFX_Status::Code::kIoError, IDS_GIS_LAYER_NOT_CREATED, {name, sinks_->Error()});
      return false;
    }
    layer.file = std::move(sink);
    return true;
  }
  // After the first failure the export is over: nothing more is created.
  if (files_->Failed()) return false;
  auto file = std::make_unique<ShapeLayer>();
  const auto shapeKind = static_cast<ShapeLayer::ShapeKind>(kind);
  const bool created = tableOnly ? file->CreateTable(path, shapeKind, *files_, writers_.get())
                                 : file->Create(path, shapeKind, *files_, writers_.get(), copies);
  if (!created) {
    std::string message = KFX_Format("Could not create %s Shape file.", path.c_str());
    if (files_->Failed()) message += "\n" + files_->Error();
    theProgramServices.DebugPrint(message.c_str());
    // What shapelib refuses without a failed file is memory it could not have.
    if (!files_->Failed()) files_->Fail(path, ENOMEM);
    if (creation_.ok()) {
      creation_ = KFX_Status(files_->OutOfMemory() ? KFX_Status::Code::kNoMemory : KFX_Status::Code::kIoError,
                             IDS_SHAPE_LAYER_NOT_CREATED, {path, files_->ErrorPath(), files_->ErrorReason()});
    }
    return false;
  }
  layer.file = std::move(file);
  layer.shapesCopied = tableOnly;
  return true;
}

void CoverageMapShapeFile::AddWeatherFields(Layer& layer, int fileBit, bool gps) {
  if (!hasWeather_ || fileBit < 0 || fileBit > kGpsFileBit) return;
  if (!(weatherMasks_.files & (1u << fileBit))) return;
  for (int k = 0; k < kWeatherColumns; ++k) {
    if (!(weatherMasks_.fields & (1u << k))) continue;
    const WeatherColumn& c = kWeather[k];
    layer.weatherFields[k] =
        layer.file->AddField({c.name, c.fullName, FieldType::kReal, 4, gps ? 1 : c.productDecimals, c.unit});
  }
}

void CoverageMapShapeFile::AddProductFields(Layer& layer, int index) {
  LayerSink& f = *layer.file;
  f.AddField({"RATE", "rate", FieldType::kReal, 6, 2, "product unit/area unit"});
  f.AddField({"RATE_CAL", "target_rate", FieldType::kReal, 6, 2, "product unit/area unit"});
  f.AddField({"BOOM_ID", "section", FieldType::kInteger, 2, 0, ""});
  f.AddField({"BOOM_CAL", "section_width", FieldType::kReal, 6, 2, "in"});
  if (index == 0 && ndvi_) layer.ndviField = f.AddField({"NDVI", "ndvi", FieldType::kReal, 6, 4, ""});
  // Products beyond the fifth have no bit of their own in the file mask.
  if (index < kGpsFileBit) AddWeatherFields(layer, index, false);
}

void CoverageMapShapeFile::AddGpsFields(Layer& layer) {
  LayerSink& f = *layer.file;
  f.AddField({"HOURS", "hours", FieldType::kInteger, 2, 0, "h"});
  f.AddField({"MINUTES", "minutes", FieldType::kInteger, 2, 0, "min"});
  f.AddField({"SECONDS", "seconds", FieldType::kReal, 4, 1, "s"});
  f.AddField({"ALTITUDE", "altitude", FieldType::kReal, 4, 1, "ft"});
  f.AddField({"SOG", "speed_over_ground", FieldType::kReal, 4, 1, "mph"});
  f.AddField({"COG", "course_over_ground", FieldType::kReal, 4, 1, "deg"});
  f.AddField({"MASK", "mask", FieldType::kReal, 4, 1, ""});
  AddWeatherFields(layer, kGpsFileBit, true);
}

bool CoverageMapShapeFile::Begin() {
  CloseAll();
  scout_.reset();
  creation_ = KFX_Status::Ok();
  if (path_.empty()) return false;
  if (!sinks_ && (!files_ || files_ == ownFiles_.get())) {
    ownFiles_ = std::make_unique<ExportFiles>();
    files_ = ownFiles_.get();
  }
  if (!writers_ && !sinks_) {
    const int lanes = ShapeWriters::LanesForThisMachine();
    if (lanes > 0) writers_ = std::make_unique<ShapeWriters>(lanes);
  }

  // Every layer gets its own file: the GPS and scouting names are taken
  // first, then each product's, made unique with "_2", "_3", ...
  std::vector<std::string> used = {Lower(LayerPath("GPS")), Lower(LayerPath("Point")), Lower(LayerPath("Arc")),
                                    Lower(LayerPath("Poly"))};
  const int productCount = static_cast<int>(products_.size());
  productLayers_.clear();
  productLayers_.resize(static_cast<std::size_t>(productCount));
  swaths_.clear();
  if (productCount > 0) {
    swaths_.resize(sections_.size());
    for (std::size_t j = 0; j < sections_.size(); ++j) swaths_[j].halfWidth = sections_[j].width / 2;
  }
  std::vector<std::string> paths;
  for (int i = 0; i < productCount; ++i) {
    std::string_view name = FDAT_Text(products_[static_cast<std::size_t>(i)].name);
    std::string stem = name.empty() ? KFX_Format("Product%d", i + 1) : SafeFileNamePart(name);
    std::string path = LayerPath(stem);
    for (int k = 2; std::find(used.begin(), used.end(), Lower(path)) != used.end(); ++k)
      path = LayerPath(stem + "_" + std::to_string(k));
    used.push_back(Lower(path));
    paths.push_back(std::move(path));
  }
  // With zero rates shown, a product gets a polygon for every swath of its
  // sections: products on the same sections have the same shapes, and their
  // shape files are written once, by the first of them, into all of theirs.
  // (The reference path of the tests writes every layer's own.)
  const std::size_t sectionCount = sections_.size();
  const uint32_t sectionBits = sectionCount >= 32 ? ~0u : (1u << sectionCount) - 1u;
  std::vector<int> shapesFrom(static_cast<std::size_t>(productCount), -1);
  for (int i = 0; zeroRate_ && !LibraryWriting() && !sinks_ && i < productCount; ++i) {
    for (int p = 0; p < i; ++p) {
      if (shapesFrom[static_cast<std::size_t>(p)] < 0 &&
          ((products_[static_cast<std::size_t>(p)].sectionMask ^ products_[static_cast<std::size_t>(i)].sectionMask) &
           sectionBits) == 0) {
        shapesFrom[static_cast<std::size_t>(i)] = p;
        break;
      }
    }
  }
  for (int i = 0; i < productCount; ++i) {
    if (shapesFrom[static_cast<std::size_t>(i)] >= 0) continue;
    std::vector<std::string> copies;
    for (int j = i + 1; j < productCount; ++j)
      if (shapesFrom[static_cast<std::size_t>(j)] == i) copies.push_back(paths[static_cast<std::size_t>(j)]);
    Layer& layer = productLayers_[static_cast<std::size_t>(i)];
    if (CreateLayer(layer, paths[static_cast<std::size_t>(i)], ShapeLayer::kPolygon, LayerRole::kProduct, &copies))
      AddProductFields(layer, i);
  }
  for (int i = 0; i < productCount; ++i) {
    const int from = shapesFrom[static_cast<std::size_t>(i)];
    if (from < 0) continue;
    Layer& layer = productLayers_[static_cast<std::size_t>(i)];
    // Without the first layer its copies were never made: the layer writes
    // its own shapes.
    const bool copied = productLayers_[static_cast<std::size_t>(from)].file != nullptr;
    if (CreateLayer(layer, paths[static_cast<std::size_t>(i)], ShapeLayer::kPolygon, LayerRole::kProduct, nullptr,
                    copied))
      AddProductFields(layer, i);
  }

  if (CreateLayer(*gps_, GpsLayerPath(), ShapeLayer::kPoint, LayerRole::kGps))
    AddGpsFields(*gps_);
  else
    theProgramServices.DebugPrint("Could not create GPS Shape File.");
  return CoverageMap::Begin();
}

void CoverageMapShapeFile::WriteWeather(Layer& layer, int record) {
  if (!weather_) {
    layer.weatherRecord = -1;
    return;
  }
  const FDAT_JOBDATA_WEATHERDATA& w = *weather_;
  const double values[kWeatherColumns] = {w.temperature, w.humidity,  w.dewPoint,     w.pressure,
                                          w.windSpeed,   w.windGust, w.windDirection};
  const bool wind = w.windPresent != 0;
  // Weather changes far more slowly than records come: the same weather as
  // the record before is carried over.
  if (layer.weatherRecord == record - 1 && layer.weatherRecord >= 0 && wind == layer.weatherWind &&
      std::memcmp(values, layer.weatherValues, sizeof values) == 0 && layer.file->RepeatsFields()) {
    layer.file->RepeatFields(record, layer.weatherMask);
    layer.weatherRecord = record;
    return;
  }
  uint32_t mask = 0;
  for (int k = 0; k < kWeatherColumns; ++k) {
    if (layer.weatherFields[k] < 0) continue;
    if (k >= kFirstWindColumn && !wind) continue;
    layer.file->WriteDouble(record, layer.weatherFields[k], values[k]);
    if (layer.weatherFields[k] < 32) mask |= 1u << layer.weatherFields[k];
  }
  // A field beyond the first 32 is never carried over.
  const bool carried = std::all_of(std::begin(layer.weatherFields), std::end(layer.weatherFields),
                                   [](int field) { return field < 32; });
  layer.weatherRecord = carried ? record : -1;
  std::memcpy(layer.weatherValues, values, sizeof values);
  layer.weatherWind = wind;
  layer.weatherMask = mask;
}

void CoverageMapShapeFile::AddFix() {
  const int sectionCount = static_cast<int>(std::min(sections_.size(), swaths_.size()));
  const bool havePosition = boomPosition_ || fix_;
  if (sectionCount > 0 && !productLayers_.empty() && havePosition) {
    for (coverage::SwathState& s : swaths_) {
      s.doneThisFix = false;
      s.ready = false;
    }
    // Once a boom position has been read it places the sections for the
    // rest of the pass; before that the fix and its course do.
    const double latitude = boomPosition_ ? boomPosition_->latitude : fix_->latitude;
    const double longitude = boomPosition_ ? boomPosition_->longitude : fix_->longitude;
    const double heading = boomPosition_ ? boomPosition_->heading : static_cast<double>(fix_->heading);
    // A section's polygon is built once per fix and written into every
    // product that uses the section.
    uint32_t built = 0;
    for (std::size_t i = 0; i < productLayers_.size(); ++i) {
      Layer& layer = productLayers_[i];
      if (!layer.file) continue;
      const coverage::CoverageProduct& product = products_[i];
      // The layer's first record of this fix (-1: none yet).
      int firstRecord = -1;
      for (int j = 0; j < sectionCount; ++j) {
        const uint32_t bit = 1u << j;
        if (!(product.sectionMask & bit)) continue;
        coverage::SwathState& swath = swaths_[static_cast<std::size_t>(j)];
        const coverage::CoverageSection& section = sections_[static_cast<std::size_t>(j)];
        if (!(built & bit)) {
          built |= bit;
          coverage::PlanePoint centre =
              coverage::PlaceSection(plane_, latitude, longitude, heading, section.foreAft, section.lateral);
          coverage::BuildSwath(swath, plane_, centre, section.on, filter_);
        }
        if (!swath.ready) continue;
        if (!zeroRate_ && !(product.actual > 0)) continue;
        LayerSink& f = *layer.file;
        const int record = layer.records;
        // The sections of one fix have the same rates, sensor reading and
        // weather: after the first, only the section's own columns differ.
        const bool carried = firstRecord >= 0 && f.RepeatsFields();
        if (carried) {
          f.RepeatFields(record, ~0u);
        } else {
          firstRecord = record;
          f.WriteStoredFloat(record, kRate, product.actual);
          f.WriteStoredFloat(record, kRateCal, product.target);
        }
        f.WriteInt(record, kBoomId, j + 1);
        f.WriteInt(record, kBoomCal, TruncateToInt(section.width / kMetresPerInch));
        if (carried) {
          if (layer.weatherRecord == record - 1) layer.weatherRecord = record;
        } else {
          if (layer.ndviField >= 0 && sensor_) f.WriteStoredFloat(record, layer.ndviField, sensor_->reading);
          WriteWeather(layer, record);
        }
        if (sinks_) f.SetRateClass(product.color == colors_.low    ? RateClass::kLow
                                   : product.color == colors_.high ? RateClass::kHigh
                                                                   : RateClass::kOnTarget);
        if (!layer.shapesCopied) f.WriteShape(swath.VertexCount(), swath.x, swath.y);
        ++layer.records;
      }
    }
  }
  WriteGpsPoint();
}

void CoverageMapShapeFile::WriteGpsPoint() {
  if (!gps_->file || !fix_) return;
  LayerSink& f = *gps_->file;
  const int record = gps_->records;
  // Time of day, rounded to the millisecond; a minute is never carried, so
  // 59.9995 seconds and more read as 0 in the same minute.
  const double t = static_cast<double>(fix_->time) + 0.0005;
  const int hours = TruncateToInt(t / 3600);
  const int minutes = TruncateToInt((t - hours * 3600.0) / 60);
  double seconds = t - hours * 3600.0 - minutes * 60.0;
  if (seconds > 59.999) seconds = 0;
  f.WriteInt(record, kHours, hours);
  f.WriteInt(record, kMinutes, minutes);
  f.WriteDouble(record, kSeconds, seconds);
  f.WriteDouble(record, kAltitude, fix_->altitude / kMetresPerFoot);
  f.WriteDouble(record, kSog, fix_->speed / kMetresPerSecondPerMph);
  f.WriteDouble(record, kCog, fix_->heading / kRadiansPerDegree);
  // kMask stays blank.
  WriteWeather(*gps_, record);
  f.WritePoint(fix_->longitude / kRadiansPerDegree, fix_->latitude / kRadiansPerDegree);
  ++gps_->records;
}

void CoverageMapShapeFile::AddScoutHeader(const FDAT_SCOUTHDR* header) {
  CoverageMap::AddScoutHeader(header);
  // An object whose points stopped short of its count is dropped unwritten.
  scout_.reset();
  if (header) scout_ = std::make_unique<ScoutArea>();
}

CoverageMapShapeFile::Layer* CoverageMapShapeFile::ScoutLayer(Layer& layer, const char* stem, int kind,
                                                               LayerRole role) {
  if (layer.file) return &layer;
  if (layer.tried) return nullptr;
  if (!CreateLayer(layer, LayerPath(stem), kind, role)) return nullptr;
  layer.file->AddField({"NAME", "name", FieldType::kText, 30, 0, ""});
  layer.file->AddField({"COLOR", "color", FieldType::kText, 8, 0, "0xRRGGBB"});
  if (kind != ShapeLayer::kPoint) layer.file->AddField({"COUNT", "point_count", FieldType::kInteger, 8, 0, ""});
  return &layer;
}

void CoverageMapShapeFile::WriteScoutAttributes(Layer& layer, int record, bool withCount) {
  const FDAT_SCOUTHDR& h = *scoutHeader_;
  layer.file->WriteString(record, kName, FDAT_Text(h.name));
  // 0x00BBGGRR, written as red, green, blue.
  layer.file->WriteString(record, kColor,
                          KFX_Format("0x%02X%02X%02X", h.color & 0xFFu, (h.color >> 8) & 0xFFu, (h.color >> 16) & 0xFFu));
  if (withCount) layer.file->WriteInt(record, kCount, h.pointCount);
}

void CoverageMapShapeFile::AddScoutPoint(const FDAT_SCOUTPOINT& point) {
  if (!scoutHeader_ || !scout_) return;
  ScoutArea& object = *scout_;
  const double x = point.longitude / kRadiansPerDegree;
  const double y = point.latitude / kRadiansPerDegree;
  switch (scoutHeader_->typeFlags & 7u) {
    case 2: {  // point: every point is a record
      Layer* layer = ScoutLayer(*points_, "Point", ShapeLayer::kPoint, LayerRole::kScoutPoints);
      if (!layer) return;
      WriteScoutAttributes(*layer, layer->records, false);
      layer->file->WritePoint(x, y);
      ++layer->records;
      break;
    }
    case 4: {  // line: an arc from each point to the next
      Layer* layer = ScoutLayer(*lines_, "Arc", ShapeLayer::kArc, LayerRole::kScoutLines);
      if (!layer) return;
      if (object.hasPrevious) {
        const double ax[2] = {object.previousX, x};
        const double ay[2] = {object.previousY, y};
        WriteScoutAttributes(*layer, layer->records, true);
        layer->file->WriteShape(2, ax, ay);
        ++layer->records;
      }
      object.hasPrevious = true;
      object.previousX = x;
      object.previousY = y;
      break;
    }
    case 1: {  // area: one polygon once the header's count of points is in
      Layer* layer = ScoutLayer(*areas_, "Poly", ShapeLayer::kPolygon, LayerRole::kScoutAreas);
      if (!layer || object.finished) return;
      if (!object.started) {
        object.started = true;
        object.expected = scoutHeader_->pointCount;
        // A count that no number of points can reach (none, negative, or
        // more than an area may hold) is never written: keep nothing.
        if (object.expected <= 0 || object.expected > kMaxAreaVertices) {
          object.finished = true;
          return;
        }
      }
      // The vertex store grows with the points that actually arrive, never
      // ahead of them from the header's count.
      object.x.push_back(x);
      object.y.push_back(y);
      const int received = static_cast<int>(object.x.size());
      if (received < object.expected) return;
      const int record = layer->records;
      WriteScoutAttributes(*layer, record, object.expected > 1);
      layer->file->WriteShape(received, object.x.data(), object.y.data());
      ++layer->records;
      // Points beyond the count are ignored until the next header starts
      // another object.
      object.finished = true;
      object.x = {};
      object.y = {};
      break;
    }
    default:
      break;
  }
}

void CoverageMapShapeFile::CloseAll() {
  // Every writer thread finishes its layers and closes them side by side.
  auto each = [this](auto&& action) {
    if (gps_) action(*gps_);
    for (Layer& layer : productLayers_) action(layer);
    for (Layer* layer : {points_.get(), lines_.get(), areas_.get()})
      if (layer) action(*layer);
  };
  each([](Layer& layer) {
    if (layer.file) layer.file->RequestClose();
  });
  if (gps_) gps_->file.reset();
  // The product layers keep their names for ProductLayerPath.
  for (Layer& layer : productLayers_) layer.file.reset();
  for (Layer* layer : {points_.get(), lines_.get(), areas_.get()})
    if (layer) *layer = Layer();
}

bool CoverageMapShapeFile::Finish() {
  CloseAll();
  swaths_.clear();
  scout_.reset();
  if (sinks_) return !sinks_->Failed();
  if (!files_) return true;
  if (files_ == ownFiles_.get()) return ownFiles_->Commit();
  return !files_->Failed();
}

bool CoverageMapShapeFile::Failed() const { return sinks_ ? sinks_->Failed() : files_ && files_->Failed(); }

coverage::WeatherExportMasks ParseWeatherSettings(std::string_view text) {
  coverage::WeatherExportMasks masks;
  masks.fields = static_cast<uint32_t>(HexDigits(text.substr(0, std::min<std::size_t>(2, text.size()))));
  masks.files = text.size() > 3 ? static_cast<uint32_t>(HexDigits(text.substr(3, 2))) : 0u;
  return masks;
}

std::string SafeFileNamePart(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("/\\:*?\"<>|", c)) c = '_';
  }
  for (std::size_t i = 0; i < safe.size() && safe[i] == '.'; ++i) safe[i] = '_';
  for (std::size_t i = 0; i + 1 < safe.size(); ++i) {
    if (safe[i] == '.' && safe[i + 1] == '.') safe[i] = safe[i + 1] = '_';
  }
  return Utf8FromWindows1252(safe);
}

}  // namespace TALVO::REPORT
