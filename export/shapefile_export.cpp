#include "export/shapefile_export.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "core/program_services.h"
#include "core/string_ids.h"
#include "export/coverage_map_shapefile.h"
#include "export/export_files.h"
#include "export/exportable_positions.h"
#include "jobdata/coverage_pass.h"

using TALVO::REPORT::CoverageMapShapeFile;

namespace {

// The failure of the file set, as the export's status.
KFX_Status FilesFailed(const ExportFiles& set) {
  return KFX_Status(set.OutOfMemory() ? KFX_Status::Code::kNoMemory : KFX_Status::Code::kIoError,
                    IDS_SHAPE_FILES_NOT_WRITTEN, {set.ErrorPath(), set.ErrorReason()});
}

KFX_Status WriteShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                           bool manualConsoleDisplay, const std::string& path, ExportFiles& set) {
  const GpsExtents& extents = facts.extents;
  CoverageMapShapeFile map;
  map.SetFiles(&set);
  map.SetNdvi(facts.hasSensorData);
  map.SetHasWeather(facts.hasWeatherData);
  map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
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
  if (!pass.Run(facts.jobLogPath.c_str(), map) && !set.Failed())
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  The job log could not be read again.");
  if (map.Finish() && set.Commit()) return KFX_Status::Ok();

  theProgramServices.DebugPrintf("FDAT EXPORT SHAPE FILE:  %s", set.Error().c_str());
  return map.CreationStatus().ok() ? FilesFailed(set) : map.CreationStatus();
}

}  // namespace

KFX_Status ExportJobShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                               bool manualConsoleDisplay, const std::string& path, ExportFiles* files) {
  if (!HasExportablePositions(facts)) {
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No GPS data collected to create Export Files.");
    return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_SHAPE_FILE);
  }
  ExportFiles ownFiles;
  ExportFiles& set = files ? *files : ownFiles;
  KFX_Status status;
  try {
    status = WriteShapeFiles(job, facts, options, manualConsoleDisplay, path, set);
  } catch (const std::bad_alloc&) {
    // The map and its layers are closed by now; what they wrote goes.
    set.Fail(path, ENOMEM);
    status = FilesFailed(set);
  } catch (const std::exception& e) {
    set.Fail(path, e.what());
    status = FilesFailed(set);
  }
  if (!status.ok()) set.Discard();
  return status;
}

uint32_t ShapeExportCaption(const KFX_Status& status) {
  return status.MessageId() == IDS_SHAPE_LAYER_NOT_CREATED ? IDS_FILE_CREATION_ERROR : IDS_ERROR;
}
