#pragma once
// Appending edited job data to its job log.

#include <string>

#include "jobdata/job_model.h"

// Appends the job's report records (job close, chain, customer, operator,
// field, conditions, misc, weather, products, booms) to the job log at
// `path`, in their newest full length. Chained channels are saved through
// their master's product record. False, with the job log cut back to its
// length before the call and the error reported, when any of it cannot be
// written.
bool SaveJobRecords(const JobModel& job, const JobFacts& facts, const std::string& path);
