#pragma once
// The GeoPackage, GeoJSON and KMZ exports of a loaded job: the same coverage
// pass and records as the shapefile export (CoverageMapShapeFile), written
// through GDAL by the module libfdat_gis.so beside the program, which is
// loaded here, on the first of these exports, and by nothing else.
//
//   GeoPackage  `output` is the .gpkg file: every layer in it;
//   GeoJSON     `output` is a folder (made when missing): LAYER.geojson for
//               every layer ("GPS.geojson", "Corn.geojson", "Point.geojson");
//   KMZ         `output` is the .kmz file.
//
// Everything is written into a private temporary folder made inside the
// destination folder, and moved into place only once all of it is written:
// a failed export leaves the files of an earlier one as they were.
//
// The statuses are the shapefile export's: kNoGpsData without valid worked
// extents (IDS_NO_GPS_FOR_GIS_FILES), kIoError for a layer or file that
// could not be written (IDS_GIS_LAYER_NOT_CREATED, IDS_GIS_NOT_WRITTEN,
// IDS_GIS_NO_TEMPORARY) or a module that cannot be loaded
// (IDS_GIS_MODULE_MISSING).

#include <string>

#include "core/status.h"
#include "export/gis_writer.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"

KFX_Status ExportJobGis(TALVO::REPORT::GisFormat format, const JobModel& job, const JobFacts& facts,
                        const ExportOptions& options, bool manualConsoleDisplay, const std::string& output);

// Where the module is looked for: the folder of the running program unless
// set here (tests); "" restores that.
void SetGisModuleFolder(const std::string& folder);
