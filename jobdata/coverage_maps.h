#pragma once
// The report's coverage maps of a loaded job: one bitmap per product, drawn
// by a coverage pass over the job log at the size of the first product's map
// picture, with the map mark (the south-west corner of the worked area), the
// metric and English scales and the scouting legend (16 entries) written into
// every product section, and each product's target range and applied volume;
// places the caller names (the holes) are ringed on the maps.

#include <functional>
#include <vector>

#include "core/status.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"

class DebugFile;
class KFX_DrawingSurface;

// Whether the job has coverage maps to build: it is loaded and has products.
bool JobHasCoverageMaps(const JobModel& job);

// A place to ring on a product's map: latitude and longitude in radians,
// and its radius in metres.
struct MapMark {
  double latitude = 0;
  double longitude = 0;
  double radius = 0;
};
// Asked once the pass has drawn the maps, before they are finished: the
// marks of each product, by product index (fewer entries: no marks).
using MapMarkSource = std::function<std::vector<std::vector<MapMark>>()>;
// The colour of the marks, 0x00BBGGRR (magenta: no rate class has it).
inline constexpr uint32_t kMapMarkColor = 0xFF00FF;

// `path` is the job log to read again. `surface` (may be null) is the
// surface the report will be drawn on; the bitmaps are made to suit it.
// Ok when the maps are built. Otherwise nothing is shown and:
//   kNoGpsData with IDS_NO_GPS_FOR_COVERAGE_MAP: the job has no valid worked
//     extents, so it gets no maps (the program tells the user);
//   kInvalidInput, no message: the job has no maps to build (see
//     JobHasCoverageMaps); nothing was done;
//   kIoError, no message: the maps could not be made or the job log could
//     not be read again.
KFX_Status BuildJobCoverageMaps(JobReportFields& fields, const JobModel& job, const JobFacts& facts,
                                const JobSettings& settings, const char* path, KFX_DrawingSurface* surface,
                                DebugFile* trace, const MapMarkSource& marks = {});
