#pragma once
// CoverageMap: the receiver of one pass over a job log's application data.
// The coverage pass hands it, in file order, the boom sections, the products
// with their section masks, the class colours and factors, section on/off
// events, target and actual rates, GPS fixes, boom positions, sensor and
// weather data and scouting objects. The base keeps that state and classes
// each product's current rate as low, on target or high; the bitmap and the
// shapefile maps turn the stream into pictures and files.
//
// Call order for one pass: SetProducts, SetSections, SetColors, optionally
// SetClassifyAll, SetExtent, Begin; the events; Finish.

#include <cstdint>
#include <memory>
#include <vector>

#include "coverage/local_plane.h"
#include "joblog/fdat_records.h"

namespace coverage {

struct CoverageSection {
  double width = 0;    // metres
  double lateral = 0;  // metres to the right of travel
  double foreAft = 0;  // metres forward
  bool on = false;
};

constexpr double kInitialHighLimit = 1.7976931348623157e308;
constexpr double kInitialLowLimit = 2.2250738585072014e-308;

struct CoverageProduct {
  char name[28] = {};
  uint32_t color = 0;  // the colour of the current rate class
  bool classify = false;
  double highLimit = kInitialHighLimit;
  double lowLimit = kInitialLowLimit;
  double target = 0;
  double actual = 0;
  uint32_t sectionMask = 0;  // bit j: section j applies this product
};

// One scouting legend entry per distinct object name (case-sensitive).
struct ScoutLegend {
  char name[32] = {};  // at most 31 characters
  uint32_t color = 0;
};

// The class colours (0x00BBGGRR) and the factors that make a target's limits.
struct CoverageColorBlock {
  uint32_t high = 0xFF0000;
  uint32_t ok = 0x00FF00;
  uint32_t low = 0x0000FF;
  double highFactor = 0;
  double lowFactor = 0;
};

// Which weather columns the shapefile export writes: the field mask (bits
// 0 to 6: temperature, humidity, dew point, pressure, wind speed, gust,
// direction) and the file mask (bits 0 to 4: products 1 to 5, bit 5: GPS).
struct WeatherExportMasks {
  uint32_t fields = 0xFF;
  uint32_t files = 0x2F;
};

// Most sections a map handles: the products' section masks have 32 bits.
constexpr int kMaxSections = 32;

class CoverageMap {
 public:
  CoverageMap() = default;
  virtual ~CoverageMap() = default;
  CoverageMap(const CoverageMap&) = delete;
  CoverageMap& operator=(const CoverageMap&) = delete;

  // Stores the job's bounds (radians) and puts the plane's origin at the
  // south-west corner.
  virtual void SetExtent(double maxLatitude, double maxLongitude, double minLatitude, double minLongitude);
  // Replaces the sections with the booms' width and offsets, all off.
  // At most kMaxSections are kept.
  virtual bool SetSections(int count, const FDAT_APPLRPT_BOOM* booms);
  virtual void SetColors(const CoverageColorBlock& colors) { colors_ = colors; }
  // Replaces the products: names, classes on unless single-coloured, the ok
  // colour, initial limits, the boom masks.
  virtual bool SetProducts(int count, const FDAT_PRODUCT_INFORMATION* products);
  // Every product classed (false) or shown in one colour (true).
  virtual void SetClassifyAll(bool singleColour);
  // Starts the pass: the legend is emptied.
  virtual bool Begin();
  virtual void SetSectionState(int index, bool on);
  virtual void SetTarget(int index, double rate);
  virtual void SetActual(int index, double rate, bool zeroFlag);
  // A GPS fix was set with SetFix.
  virtual void AddFix() = 0;
  // A scouting object starts (nullptr: no current object).
  virtual void AddScoutHeader(const FDAT_SCOUTHDR* header);
  virtual void AddScoutPoint(const FDAT_SCOUTPOINT& point) = 0;
  virtual bool Finish() { return true; }
  // The map cannot take more (its output failed): the pass feeding it stops.
  virtual bool Failed() const { return false; }

  // The latest record of each kind; the caller keeps them alive for the pass.
  void SetBoomPosition(const FDAT_GPS_BOOMPOS* record) { boomPosition_ = record; }
  void SetFix(const FDAT_GPS_SOLUTION* record) { fix_ = record; }
  void SetSensorData(const FDAT_SRI_CURRENTDATA* record) { sensor_ = record; }
  void SetWeather(const FDAT_JOBDATA_WEATHERDATA* record) { weather_ = record; }
  void SetHasWeather(bool has) { hasWeather_ = has; }
  void SetWeatherMasks(const WeatherExportMasks& masks) { weatherMasks_ = masks; }

  const std::vector<ScoutLegend>& Legend() const { return legend_; }
  const std::vector<CoverageSection>& Sections() const { return sections_; }
  const std::vector<CoverageProduct>& Products() const { return products_; }
  const CoverageColorBlock& Colors() const { return colors_; }
  const LocalPlane& Plane() const { return plane_; }
  const FDAT_SCOUTHDR* ScoutHeader() const { return scoutHeader_.get(); }
  bool ZeroFlag() const { return zeroFlag_; }

 protected:
  std::vector<ScoutLegend> legend_;
  CoverageColorBlock colors_;
  LocalPlane plane_;
  double maxLatitude_ = 0, maxLongitude_ = 0, minLatitude_ = 0, minLongitude_ = 0;
  std::vector<CoverageSection> sections_;
  std::vector<CoverageProduct> products_;
  std::unique_ptr<FDAT_SCOUTHDR> scoutHeader_;
  bool zeroFlag_ = false;
  const FDAT_GPS_BOOMPOS* boomPosition_ = nullptr;
  const FDAT_GPS_SOLUTION* fix_ = nullptr;
  const FDAT_SRI_CURRENTDATA* sensor_ = nullptr;
  const FDAT_JOBDATA_WEATHERDATA* weather_ = nullptr;
  bool hasWeather_ = false;
  WeatherExportMasks weatherMasks_;
};

}  // namespace coverage
