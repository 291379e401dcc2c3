#pragma once
// The loading pass: reads a job log from start to end into a job model,
// shows its values in a report (through JobReportBinder) and finds the
// worked GPS extents and the average working speed on the way. A damaged job
// log gives what could be read. Trace lines go to `trace` when it is enabled.

#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"

class DebugFile;

// False when `path` is not a regular file that opens as a job log (nothing
// is read then). The settings take the job's coverage colours unless the
// colour override is on (the job then takes the settings' colours), and the
// multicolour switch follows what the job's products allow.
bool LoadJobLog(const char* path, JobModel& job, JobFacts& facts, JobSettings& settings, JobReportFields& fields,
                DebugFile* trace);
