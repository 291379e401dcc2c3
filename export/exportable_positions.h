#pragma once
// Whether a job has anything for the exports: both the shapefile and the XML
// export write only a job with valid GPS positions (worked extents), and
// both answer KFX_Status::Code::kNoGpsData without them.

#include "jobdata/job_model.h"

inline bool HasExportablePositions(const JobFacts& facts) { return facts.extents.IsValid(); }
