#pragma once
// The job side of a report object: the passes of the job data library run
// on the job a TEMPLATE holds (its job model, what the loading pass learnt
// and the user's settings), showing what they find in the report's items.
// The report object itself only holds the job; the document runs these.

#include "core/status.h"

class KFX_DrawingSurface;

namespace coverage {
class CoverageMap;
}

namespace TALVO::REPORT {

class TEMPLATE;

// Reads and interprets a job log (the loading pass). False when the path is
// not a regular file that opens as a job log.
bool LoadJob(TEMPLATE& report, const char* path);

// A coverage pass over the job log at `path` into `map` (which the caller
// sets up and finishes), from a fresh state; then each product's target
// range and applied volume are shown. False when the job log does not open.
bool FeedCoverage(TEMPLATE& report, const char* path, coverage::CoverageMap& map);

// Draws one coverage bitmap per product of the report's job log into the
// "Coverage.Map.Image" items and sets the map mark, scales and scouting
// legend (BuildJobCoverageMaps), and marks the maps built unless the job has
// none to build. Shows nothing: a job without valid GPS data gives kNoGpsData
// with IDS_NO_GPS_FOR_COVERAGE_MAP, for the program to show.
KFX_Status BuildCoverageMaps(TEMPLATE& report, KFX_DrawingSurface* surface);

// Appends the job's report records to its job log (SaveJobRecords in the
// job data library); the status says which file and why when it could not.
KFX_Status SaveJob(TEMPLATE& report);

}  // namespace TALVO::REPORT
