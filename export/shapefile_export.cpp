/*
 * Checks the job's extents, sets up a CoverageMapShapeFile from the job and the options, and lets
 * a CoveragePass over the log feed it. Begin, Run, Finish and Commit must come in that order, and
 * the layers go through one ExportFiles set. A failed Finish or Commit is logged, shown to the
 * user once and ends in Discard.
 */
#include "export/shapefile_export.h"

#include <algorithm>

#include "core/program_services.h"
#include "export/coverage_map_shapefile.h"
#include "export/export_files.h"
#include "jobdata/coverage_pass.h"

using TALVO::REPORT::CoverageMapShapeFile;

ExportStatus ExportJobShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                                 bool manualConsoleDisplay, const std::string& path, ExportFiles* files) {
  const GpsExtents& extents = facts.extents;
  if (!extents.IsValid()) {
    theProgramServices.ShowMessage("Invalid GPS data found in FDat file.  The Shape File cannot be exported.", "Error",
                                   KFX_MessageIcon::Error);
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No GPS data collected to create Export Files.");
    return ExportStatus::kNothingToExport;
  }

  ExportFiles ownFiles;
  ExportFiles& set = files ? *files : ownFiles;
  CoverageMapShapeFile map;
  map.SetFiles(&set);
  map.SetNdvi(facts.hasSensorData);
  map.SetHasWeather(facts.hasWeatherData);
  map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
  // A count outside 0 to FDAT_MAX_BOOMS is cut to the nearer end before it goes with the boom
  // array.
  map.SetSections(std::clamp(job.boomCount, 0, FDAT_MAX_BOOMS), job.booms);
  map.SetProducts(job.ProductCount(), job.products.data());
  map.SetWeatherMasks(TALVO::REPORT::ParseWeatherSettings(
      theProgramServices.GetConfigFile().GetString("Export.WeatherSettings", "FF,2F", false)));
  map.Configure(path.c_str(), options.zeroRate, options.filter);

  if (!map.Begin()) {
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No usable export path.");
    return ExportStatus::kFailed;
  }
  // A fresh pass: exporting never changes what the report shows.
  CoveragePass pass(job, facts, manualConsoleDisplay, nullptr);
  // When the set has failed, its own error is reported further down, so the log is not blamed
  // here.
  if (!pass.Run(facts.jobLogPath.c_str(), map) && !set.Failed())
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  The job log could not be read again.");
  // A failed Finish skips Commit, so incomplete layers do not take their final names.
  if (map.Finish() && set.Commit()) return ExportStatus::kWritten;

  const std::string message = "The shape files could not be written.\n" + set.Error();
  theProgramServices.DebugPrintf("FDAT EXPORT SHAPE FILE:  %s", set.Error().c_str());
  if (!map.FailureReported()) theProgramServices.ShowMessage(message.c_str(), "Error", KFX_MessageIcon::Error);
  set.Discard();
  return ExportStatus::kFailed;
}
