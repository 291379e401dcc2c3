#pragma once
// The shapefile export of a loaded job: the job's extents, sections and
// products set up a CoverageMapShapeFile, and a coverage pass over the job log
// feeds it. The layers are written under temporary names and take their
// final names beside `path` only when all of them are written, so a failed
// export leaves the files of an earlier one as they were.

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"

class ExportFiles;

// The holes of one product's coverage for the holes layers: each hole's
// rings (closed, WGS84 degrees: x longitude, y latitude; outer rings
// clockwise) and its area in square metres.
struct HoleOutline {
  std::vector<std::vector<double>> ringX, ringY;
  double area = 0;
};
using ProductHoleOutlines = std::vector<HoleOutline>;

// `manualConsoleDisplay` flags zero rates to the map as the report does;
// options.weather selects the weather columns. Shows nothing: the status
// says what happened.
//   ok:          every layer written;
//   kNoGpsData:  the job has no valid worked extents, nothing written
//                (IDS_NO_GPS_FOR_SHAPE_FILE);
//   kIoError:    a file could not be created or written
//                (IDS_SHAPE_LAYER_NOT_CREATED: the layer, the file, the
//                reason; IDS_SHAPE_FILES_NOT_WRITTEN: the file, the reason;
//                IDS_SHAPE_PATH_UNUSABLE: the path);
//   kNoMemory:   memory ran out (the same messages, the reason says so).
// `files` replaces the export's own file set (tests make its writes fail).
// `holes` (one entry per product, may be null) adds a polygon layer of each
// product's holes, "<name>Holes<n>.shp" for product n (from 1), one record
// a hole with PRODUCT, AREA_M2, AREA_HA and AREA_AC, in the same file set.
KFX_Status ExportJobShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                               bool manualConsoleDisplay, const std::string& path, ExportFiles* files = nullptr,
                               const std::vector<ProductHoleOutlines>* holes = nullptr);

// The caption to show a status of ExportJobShapeFiles with (a string table
// number): a layer that could not be created is a file creation error.
uint32_t ShapeExportCaption(const KFX_Status& status);
