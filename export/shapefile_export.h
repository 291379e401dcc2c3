#pragma once
// The shapefile export of a loaded job: the job's extents, sections and
// products set up a CoverageMapShapeFile, and a coverage pass over the job log
// feeds it. The layers are written under temporary names and take their
// final names beside `path` only when all of them are written, so a failed
// export leaves the files of an earlier one as they were.

#include <string>

#include "export/export_status.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"

class ExportFiles;

// `manualConsoleDisplay` flags zero rates to the map as the report does.
// Shows the message and returns kNothingToExport when the job has no valid
// worked extents; reports the failure (which file, why) and returns kFailed
// when anything could not be written. `files` replaces the export's own file
// set (tests make its writes fail).
ExportStatus ExportJobShapeFiles(const JobModel& job, const JobFacts& facts, const ExportOptions& options,
                                 bool manualConsoleDisplay, const std::string& path, ExportFiles* files = nullptr);
