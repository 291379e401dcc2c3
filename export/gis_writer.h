#pragma once
// GisWriter: the layers of one GeoPackage, GeoJSON or KMZ export, written
// through GDAL by the module libfdat_gis.so (export/gis/). The program loads
// the module only for these exports (export/gis_export.cpp), so the other
// exports and the usage message never load GDAL.
//
// The writer writes into a folder of the export's own (a private temporary
// folder beside the destination); the caller moves Files() into place once
// Close has succeeded, and removes the folder otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "export/layer_sink.h"

namespace TALVO::REPORT {

enum class GisFormat { kGeoPackage, kGeoJson, kKmz };

struct GisWriterRequest {
  GisFormat format = GisFormat::kGeoPackage;
  // The writer's folder, and the file's name in it (GeoPackage, KMZ; the
  // GeoJSON files are named after their layers: "GPS.geojson").
  std::string folder;
  std::string fileName;
  // The rate class colours (0x00BBGGRR): the KMZ's styles and legend.
  uint32_t lowColor = 0x0000FF, onTargetColor = 0x00FF00, highColor = 0xFF0000;
  // The KMZ's names (UTF-8): the rate classes' placemarks, the legend, the
  // GPS path.
  std::string lowName = "Low rate", onTargetName = "On target", highName = "High rate";
  std::string legendName = "Rate: high (top), on target, low (bottom)";
  std::string pathName = "GPS path";
};

class GisWriter : public LayerSinks {
 public:
  // Finishes every file (a GeoPackage's one transaction is committed here);
  // false when something failed (Error says what). Every layer made by
  // Create must be gone first.
  virtual bool Close() = 0;
  // The files written into the folder, by name.
  virtual std::vector<std::string> Files() const = 0;
};

// The module's one entry point; nullptr when GDAL lacks the format's
// driver. The caller deletes the writer.
using GisWriterFactory = GisWriter* (*)(const GisWriterRequest& request, std::string& error);
inline constexpr char kGisWriterFactoryName[] = "FdatCreateGisWriter";
inline constexpr char kGisModuleName[] = "libfdat_gis.so";

}  // namespace TALVO::REPORT
