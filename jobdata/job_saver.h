#pragma once
// Appending edited job data to its job log.

#include <string>

#include "core/status.h"
#include "jobdata/job_model.h"

// Appends the job's report records (job close, chain, customer, operator,
// field, conditions, misc, weather, products, booms) to the job log at
// `path`, in their newest full length. Chained channels are saved through
// their master's product record. When any of it cannot be written the job
// log is cut back to its length before the call and the status (kIoError)
// says which file and why: IDS_JOB_LOG_NOT_FOUND (the path),
// IDS_JOB_LOG_NOT_WRITABLE, IDS_JOB_DATA_NOT_SAVED or, when the job log could
// not be cut back either, IDS_JOB_DATA_NOT_RESTORED (the path and the
// system's reason). Nothing is shown.
KFX_Status SaveJobRecords(const JobModel& job, const JobFacts& facts, const std::string& path);
