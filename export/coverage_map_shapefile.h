#pragma once
// CoverageMapShapeFile: the coverage map that writes one pass over a job log
// as shapefiles beside an export path such as "/data/job.shp":
//   - one polygon layer per product, named after the product ("jobCorn.shp",
//     "jobProduct2.shp" for a product without a name): per fix, one polygon
//     for each of the product's sections that covered ground since the last
//     fix, with its rates, section number and width;
//   - "jobGPS.shp": a point per GPS fix with time, altitude, speed, course;
//   - "jobPoint.shp", "jobArc.shp", "jobPoly.shp": the scouting points,
//     lines and areas, each created when its first point arrives.
// Product and GPS layers carry weather columns when the job has weather data
// and the weather export masks select them; the first product's layer
// carries the crop sensor reading when the job has sensor data.
//
// A layer name is the export path with its last four characters (".shp")
// replaced by the layer's suffix, or with the suffix appended when the path
// is shorter. Product names are made safe for a file name in the export
// folder, and two layers never share a name ("jobCorn_2.shp").
//
// A layer that cannot be created fails the export: a debug line, the set
// fails (when nothing else failed it first: memory ran out) and
// CreationStatus() tells which layer and why (IDS_SHAPE_LAYER_NOT_CREATED).
//
// The layers are written on threads of their own (ShapeWriters) while the
// pass goes on, where the machine has the cores for it.
//
// Every file is written into an export file set (ExportFiles): under a
// temporary name until Finish commits the set, so that the files of an
// earlier export stay as they were until all of the new ones are written.
// The first failed create, write or close fails the set; Failed() tells the
// coverage pass to stop, no layer is created after it, and Finish removes
// what was written and returns false.
//
//   CoverageMapShapeFile map;
//   map.SetExtent(...); map.SetSections(...); map.SetProducts(...);
//   map.Configure(path, zeroRate, filter);
//   map.Begin();  ... the coverage pass ...;  map.Finish();

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "coverage/coverage_map.h"
#include "coverage/geometry.h"
#include "export/layer_sink.h"

namespace TALVO::REPORT {

class ShapeLayer;
class ShapeWriters;

}  // namespace TALVO::REPORT

class ExportFiles;

namespace TALVO::REPORT {

class CoverageMapShapeFile : public coverage::CoverageMap {
 public:
  // Longest export path kept; a longer one is refused by Begin rather than
  // cut, which would send the files elsewhere.
  static constexpr std::size_t kMaxPath = 4095;
  // Most vertices kept for one scouting area.
  static constexpr int kMaxAreaVertices = 1 << 20;

  CoverageMapShapeFile();
  ~CoverageMapShapeFile() override;

  // The export path and the two switches: zero-rate polygons written
  // ("Show Entire Vehicle Path") and turns clipped to triangles ("Filter
  // Boom Overlap").
  void Configure(const char* path, bool zeroRate, bool filter);
  // The job has crop sensor data: the first product's layer gets "NDVI".
  void SetNdvi(bool on) { ndvi_ = on; }
  // The file set to write into (not owned); without one the map keeps a set
  // of its own, which Finish commits.
  void SetFiles(ExportFiles* files) { files_ = files; }
  // Writes the layers into these instead of shapefiles (not owned): the
  // same records, one sink a layer, named by what the shapefile's name adds
  // to the export path ("GPS", the product's name, "Point", ...). No file
  // set is used; a failure of the sinks stops the pass.
  void SetSinks(LayerSinks* sinks) { sinks_ = sinks; }

  // Closes any open layers, creates the product and GPS layers and empties
  // the legend. False (nothing created) without a usable export path.
  bool Begin() override;
  // Writes the polygons of the fix given with SetFix, and its GPS point.
  void AddFix() override;
  void AddScoutHeader(const FDAT_SCOUTHDR* header) override;
  void AddScoutPoint(const FDAT_SCOUTPOINT& point) override;
  // Closes every layer; commits the map's own file set. False when any file
  // failed (the set's files are then removed).
  bool Finish() override;
  bool Failed() const override;
  // Why the first layer that could not be created was not; ok when every
  // layer was.
  const KFX_Status& CreationStatus() const { return creation_; }

  const std::string& ExportPath() const { return path_; }
  // The file name Begin gave product `index`'s layer, also after Finish
  // (empty when none).
  std::string ProductLayerPath(int index) const;
  std::string GpsLayerPath() const { return LayerPath("GPS"); }
  // The name of a further layer `stem` beside the export's own: "_2",
  // "_3", ... added while it is the name of one of them (any case).
  std::string FreeLayerPath(std::string_view stem) const;

 private:
  struct Layer;
  struct ScoutArea;

  std::string LayerPath(std::string_view stem) const;
  // Creates a layer; records the failure and returns false. `copies`: the
  // layers that get this one's shape files (Begin); `tableOnly`: a layer
  // whose shape files another layer writes.
  bool CreateLayer(Layer& layer, const std::string& path, int kind, LayerRole role,
                   const std::vector<std::string>* copies = nullptr, bool tableOnly = false);
  void AddProductFields(Layer& layer, int index);
  void AddGpsFields(Layer& layer);
  // The weather columns of a layer whose bit in the file mask is `fileBit`.
  void AddWeatherFields(Layer& layer, int fileBit, bool gps);
  void WriteWeather(Layer& layer, int record);
  void WriteGpsPoint();
  void WriteScoutAttributes(Layer& layer, int record, bool withCount);
  // The scouting layer of a header type, created on first use.
  Layer* ScoutLayer(Layer& layer, const char* stem, int kind, LayerRole role);
  void CloseAll();

  // Declared first: the layers are closed before the threads end.
  std::unique_ptr<ShapeWriters> writers_;
  std::string path_;
  bool zeroRate_ = true;
  bool filter_ = true;
  bool ndvi_ = false;
  std::unique_ptr<Layer> gps_;
  std::vector<Layer> productLayers_;
  std::unique_ptr<Layer> points_, lines_, areas_;
  std::vector<coverage::SwathState> swaths_;
  std::unique_ptr<ScoutArea> scout_;
  ExportFiles* files_ = nullptr;
  LayerSinks* sinks_ = nullptr;
  std::unique_ptr<ExportFiles> ownFiles_;
  KFX_Status creation_;
};

// The two masks of the "Export.WeatherSettings" text ("FF,2F"): the field
// mask in hexadecimal in its first two characters, the file mask in the
// fourth and fifth. A mask missing or not hexadecimal reads as its digits so
// far (0 without any).
coverage::WeatherExportMasks ParseWeatherSettings(std::string_view text);

// A product name as a safe part of a file name: characters not allowed in
// file names, path separators, control bytes, ".." and leading dots become
// '_'; Windows-1252 letters become UTF-8.
std::string SafeFileNamePart(std::string_view name);

}  // namespace TALVO::REPORT
