/*
 * Turns a loaded job into a set of shapefiles. ExportJobShapeFiles chooses the file set and turns
 * exceptions into a status, while WriteShapeFiles sets up the map, runs a coverage pass into it,
 * adds the holes layers and commits. Every layer shares the one file set, so a single failure
 * keeps them all from being committed, and any status but ok from the writing discards the set.
 */
#include "export/shapefile_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "core/c_number.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/unit_constants.h"
#include "export/coverage_map_shapefile.h"
#include "export/export_files.h"
#include "export/exportable_positions.h"
#include "export/shape_layer.h"
#include "jobdata/coverage_pass.h"

using TALVO::REPORT::CoverageMapShapeFile;
using TALVO::REPORT::ShapeLayer;

namespace {

// The failure of the file set, as the export's status.
KFX_Status FilesFailed(const ExportFiles& set) {
  return KFX_Status(set.OutOfMemory() ? KFX_Status::Code::kNoMemory : KFX_Status::Code::kIoError,
                    IDS_SHAPE_FILES_NOT_WRITTEN, {set.ErrorPath(), set.ErrorReason()});
}

// One product's holes layer; false when it could not be created (the file
// set then says why) or a hole could not be written.
bool WriteHolesLayer(const std::string& layerPath, std::string_view product, const ProductHoleOutlines& holes,
                     ExportFiles& set) {
  ShapeLayer layer;
  // Created without writers, because WriteRings refuses a layer whose lanes are active.
  if (!layer.Create(layerPath, ShapeLayer::kPolygon, set)) return false;
  const int name = layer.AddField("PRODUCT", ShapeLayer::kText, 30, 0);
  const int squareMetres = layer.AddField("AREA_M2", ShapeLayer::kReal, 12, 2);
  const int hectares = layer.AddField("AREA_HA", ShapeLayer::kReal, 12, 4);
  const int acres = layer.AddField("AREA_AC", ShapeLayer::kReal, 12, 4);
  bool written = true;
  int record = 0;
  std::vector<double> x, y;
  std::vector<int> starts;
  for (const HoleOutline& hole : holes) {
    x.clear();
    y.clear();
    starts.clear();
    for (std::size_t r = 0; r < hole.ringX.size() && r < hole.ringY.size(); ++r) {
      // A closed ring repeats its first point, so a triangle already takes four.
      if (hole.ringX[r].size() != hole.ringY[r].size() || hole.ringX[r].size() < 4) continue;
      // Each ring starts where the vertices so far end: rings of 5 and 4 points give starts 0 and
      // 5 and a count of 9.
      starts.push_back(static_cast<int>(x.size()));
      x.insert(x.end(), hole.ringX[r].begin(), hole.ringX[r].end());
      y.insert(y.end(), hole.ringY[r].begin(), hole.ringY[r].end());
    }
    // A hole with no usable ring takes no record number, which keeps attribute record n beside
    // shape n.
    if (starts.empty()) continue;
    layer.WriteString(record, name, product);
    layer.WriteDouble(record, squareMetres, hole.area);
    layer.WriteDouble(record, hectares, hole.area / kfx_units::kSquareMetresPerHectare);
    layer.WriteDouble(record, acres, hole.area / kfx_units::kSquareMetresPerAcre);
    // WriteRings stands first in the condition so that later holes are still written after one has
    // failed.
    written = layer.WriteRings(static_cast<int>(starts.size()), starts.data(), static_cast<int>(x.size()), x.data(),
                               y.data()) &&
              written;
    ++record;
  }
  // Closing can write out buffered bytes, so the set is asked for failures only afterwards.
  layer.Close();
  return written && !set.Failed();
}

KFX_Status WriteShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                           bool manualConsoleDisplay, const std::string& path, ExportFiles& set,
                           const std::vector<ProductHoleOutlines>* holes) {
  const GpsExtents& extents = facts.extents;
  CoverageMapShapeFile map;
  map.SetFiles(&set);
  map.SetNdvi(facts.hasSensorData);
  map.SetHasWeather(facts.hasWeatherData);
  map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
  // The count is held within 0 to FDAT_MAX_BOOMS before it goes to the map along with the booms
  // array.
  map.SetSections(std::clamp(job.boomCount, 0, FDAT_MAX_BOOMS), job.booms);
  map.SetProducts(job.ProductCount(), job.products.data());
  map.SetWeatherMasks(options.weather);
  map.Configure(path.c_str(), options.zeroRate, options.filter);

  if (!map.Begin()) {
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No usable export path.");
    return KFX_Status(KFX_Status::Code::kIoError, IDS_SHAPE_PATH_UNUSABLE, {path});
  }
  // A fresh pass: exporting never changes what the report shows.
  CoveragePass pass(job, facts, manualConsoleDisplay, nullptr);
  // If the set has already failed, the job log is not blamed. The return value only decides this
  // message; whether the export goes on is up to Finish.
  if (!pass.Run(facts.jobLogPath.c_str(), map) && !set.Failed())
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  The job log could not be read again.");
  bool finished = map.Finish();
  if (finished && holes) {
    // Stops at the shorter of the two lists and at the first layer that fails. Layer numbers start
    // at 1, so product index 0 gets "Holes1".
    for (std::size_t i = 0; finished && i < holes->size() && i < job.products.size(); ++i) {
      const std::string layerPath = map.FreeLayerPath(KFX_Format("Holes%d", static_cast<int>(i + 1)));
      if (!WriteHolesLayer(layerPath, FDAT_Text(job.products[i].name), (*holes)[i], set)) {
        // A shape can be refused without any file failing. The set is then failed here, so that
        // FilesFailed has a path and a reason to report and Commit is not reached.
        if (!set.Failed()) set.Fail(layerPath, "the holes layer could not be written");
        finished = false;
      }
    }
  }
  // Commit comes last, after the map has finished and each holes layer has closed its files.
  if (finished && set.Commit()) return KFX_Status::Ok();

  theProgramServices.DebugPrintf("FDAT EXPORT SHAPE FILE:  %s", set.Error().c_str());
  // A creation failure recorded by the map takes precedence over the general failure of the set.
  return map.CreationStatus().ok() ? FilesFailed(set) : map.CreationStatus();
}

}  // namespace

KFX_Status ExportJobShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                               bool manualConsoleDisplay, const std::string& path, ExportFiles* files,
                               const std::vector<ProductHoleOutlines>* holes) {
  // Checked before a file set is chosen, so a set passed in by the caller is left untouched on
  // this return.
  if (!HasExportablePositions(facts)) {
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No GPS data collected to create Export Files.");
    return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_SHAPE_FILE);
  }
  ExportFiles ownFiles;
  ExportFiles& set = files ? *files : ownFiles;
  KFX_Status status;
  try {
    status = WriteShapeFiles(job, facts, options, manualConsoleDisplay, path, set, holes);
  } catch (const std::bad_alloc&) {
    // The map and its layers are closed by now; what they wrote goes.
    set.Fail(path, ENOMEM);
    status = FilesFailed(set);
  } catch (const std::exception& e) {
    set.Fail(path, e.what());
    status = FilesFailed(set);
  }
  // This applies to a set passed in by the caller as well as to the local one.
  if (!status.ok()) set.Discard();
  return status;
}

uint32_t ShapeExportCaption(const KFX_Status& status) {
  // Decided by the message, not the code, since kIoError also covers failed writes and an unusable
  // path.
  return status.MessageId() == IDS_SHAPE_LAYER_NOT_CREATED ? IDS_FILE_CREATION_ERROR : IDS_ERROR;
}
