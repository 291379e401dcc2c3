#pragma once
// JobReportBinder: puts a job's values into a report's items by key, record
// by record as the loading pass collects them, so that the report shows what
// the job log says in the order it says it (a later record replaces what an
// earlier one showed).

#include <string>

#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"
#include "jobdata/record_collector.h"
#include "jobdata/report_fields.h"

class CoveragePass;

class JobReportBinder {
 public:
  JobReportBinder(JobReportFields& fields, const JobModel& job, const JobFacts& facts, const JobSettings& settings);

  // The title lines of a job log: its file name and the writing program's
  // version; the start and end dates read `now` until a job close record
  // gives them.
  void BindFile(const std::string& fileName, const std::string& programVersion, const std::string& now);
  // The values of a record the collector has just collected.
  void Bind(const CollectedRecord& record, double formatVersion);
  // The average working speed in the units of the settings.
  void BindSpeed();
  // Each product's target range and applied volume from a coverage pass.
  void BindCoverageResults(const CoveragePass& pass);

  // "Product #n": with chaining, the chained channels count as one product
  // under their master.
  std::string ProductTitle(int product) const;
  // The product's applied area in the units of the settings.
  std::string AppliedArea(int product) const;
  // A job time as the report shows it (English month names, 12-hour clock);
  // a missing or impossible time shows as the zero time.
  static std::string JobTime(const FDAT_SYSTEMTIME& time);
  // The current local time in the same form.
  static std::string Now();

 private:
  // The console channel shown for a product (0 for the first); -1 when a
  // chain leaves none.
  int ProductNumber(int product) const;
  void BindProduct(int product);

  JobReportFields& fields_;
  const JobModel& job_;
  const JobFacts& facts_;
  const JobSettings& settings_;
};
