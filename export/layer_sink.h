#pragma once
// LayerSink: where the coverage map's layers go, record by record. The
// shapefile layers (ShapeLayer) and the GIS layers written through GDAL
// (export/gdal/) take the same stream: fields declared once, then per
// record its attribute values (by record number, in record order) and last
// its shape, which ends the record.
//
// LayerSinks makes the layers of one export. Plain C++ on both sides: the
// GDAL layers live in a module of their own that hands out these
// interfaces, so nothing but its exports loads GDAL.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace TALVO::REPORT {

// The values are shapelib's shape types, which the shapefile layers use.
enum class LayerShape { kPoint = 1, kArc = 3, kPolygon = 5 };
// What a layer holds, for writers that present the layers differently
// (the KMZ draws the GPS fixes as one path and colours the coverage).
enum class LayerRole { kProduct, kGps, kScoutPoints, kScoutLines, kScoutAreas };
enum class FieldType { kText, kInteger, kReal };
// The rate class of a coverage polygon, as the coverage map colours it.
enum class RateClass { kLow, kOnTarget, kHigh };

// One attribute column. `name` is the column's name in a shapefile table
// (at most 10 characters); `fullName` names it where names may be long;
// `unit` is its unit ("" for none). Width and decimals are the text
// column's of a shapefile table.
struct FieldLayout {
  const char* name;
  const char* fullName;
  FieldType type;
  int width;
  int decimals;
  const char* unit;
};

class LayerSink {
 public:
  virtual ~LayerSink() = default;

  // The new field's index, or -1 when the layer has no table or refuses it.
  virtual int AddField(const FieldLayout& field) = 0;
  virtual void WriteInt(int record, int field, int value) = 0;
  virtual void WriteDouble(int record, int field, double value) = 0;
  // A value the job log stores as a float (a rate, a sensor reading),
  // widened to double. A sink that writes numbers as doubles may give the
  // double of the float's shortest decimal instead (3.3f: 3.3, not
  // 3.299999952316284); the others write it as WriteDouble does.
  virtual void WriteStoredFloat(int record, int field, double value) { WriteDouble(record, field, value); }
  virtual void WriteString(int record, int field, std::string_view text) = 0;
  // Whether RepeatFields may be used.
  virtual bool RepeatsFields() const = 0;
  // Gives `record` the numeric values of the record before it in the fields
  // of `mask` (bit f: field f, below 32) that it has not written yet.
  virtual void RepeatFields(int record, uint32_t mask) = 0;
  // The rate class of the coverage polygon being written (product layers).
  virtual void SetRateClass(RateClass) {}
  // Append the record's shape; false when it could not be written.
  virtual bool WritePoint(double x, double y) = 0;
  virtual bool WriteShape(int count, const double* x, const double* y) = 0;
  // Nothing is written after it; the layer may finish in the background,
  // its destructor waits.
  virtual void RequestClose() = 0;
};

class LayerSinks {
 public:
  virtual ~LayerSinks() = default;
  // A new layer named `name` (the product's name, "GPS", "Point", "Arc",
  // "Poly"); nullptr when it cannot be made (Error says why).
  virtual std::unique_ptr<LayerSink> Create(const std::string& name, LayerShape shape, LayerRole role) = 0;
  // A write failed: the export stops.
  virtual bool Failed() const = 0;
  virtual std::string Error() const = 0;
};

}  // namespace TALVO::REPORT
