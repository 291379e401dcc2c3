// The shapefile export run: the job's extents, sections and products set up
// a CoverageMapShapeFile, and the coverage pass feeds it the job log.

#include <algorithm>

#include "core/program_services.h"
#include "export/coverage_map_shapefile.h"
#include "report/template.h"

namespace TALVO::REPORT {

bool TEMPLATE::ExportShapeFiles(const char* path) {
  CoverageMapShapeFile map;
  map.SetNdvi(HasSensorData());
  map.SetHasWeather(HasWeatherData());

  const GpsExtents& extents = GetExtents();
  if (!extents.IsValid()) {
    theProgramServices.ShowMessage("Invalid GPS data found in FDat file.  The Shape File cannot be exported.", "Error",
                                   KFX_MessageIcon::Error);
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No GPS data collected to create Export Files.");
    return false;
  }

  JobModel& job = GetJobData();
  map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
  map.SetSections(std::clamp(job.boomCount, 0, FDAT_MAX_BOOMS), job.booms);
  map.SetProducts(job.ProductCount(), job.products.data());
  map.SetWeatherMasks(
      ParseWeatherSettings(theProgramServices.GetConfigFile().GetString("Export.WeatherSettings", "FF,2F", false)));
  const ExportOptions& options = GetExportOptions();
  map.Configure(path, options.zeroRate, options.filter);

  if (!map.Begin()) {
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  No usable export path.");
    return false;
  }
  if (!FeedCoverage(GetJobLogPath().c_str(), map))
    theProgramServices.DebugPrint("FDAT EXPORT SHAPE FILE:  The job log could not be read again.");
  map.Finish();
  return true;
}

}  // namespace TALVO::REPORT
