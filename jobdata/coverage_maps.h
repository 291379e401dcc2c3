#pragma once
// The report's coverage maps of a loaded job: one bitmap per product, drawn
// by a coverage pass over the job log at the size of the first product's map
// picture, with the map mark (the south-west corner of the worked area), the
// metric and English scales and the scouting legend (16 entries) written into
// every product section, and each product's target range and applied volume.

#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"

class DebugFile;
class KFX_DrawingSurface;

enum class CoverageMapsResult {
  kBuilt,
  // Nothing done: the job is not loaded or has no products.
  kNoProducts,
  // The job has no valid worked extents: no maps (the caller tells the user).
  kNoGpsData,
  // The maps could not be made or the job log could not be read again.
  kNotDrawn,
};

// `path` is the job log to read again. `surface` (may be null) is the
// surface the report will be drawn on; the bitmaps are made to suit it.
CoverageMapsResult BuildJobCoverageMaps(JobReportFields& fields, const JobModel& job, const JobFacts& facts,
                                        const JobSettings& settings, const char* path, KFX_DrawingSurface* surface,
                                        DebugFile* trace);
