#pragma once
// The shapefile export of a loaded job: the job's extents, sections and
// products set up a CoverageMapShapeFile, and a coverage pass over the job log
// feeds it. The layers are written under temporary names and take their
// final names beside `path` only when all of them are written, so a failed
// export leaves the files of an earlier one as they were.

#include <cstdint>
#include <string>

#include "core/status.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"

class ExportFiles;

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
KFX_Status ExportJobShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                               bool manualConsoleDisplay, const std::string& path, ExportFiles* files = nullptr);

// The caption to show a status of ExportJobShapeFiles with (a string table
// number): a layer that could not be created is a file creation error.
uint32_t ShapeExportCaption(const KFX_Status& status);
