#include "report/report_job.h"

#include "jobdata/coverage_maps.h"
#include "jobdata/coverage_pass.h"
#include "jobdata/job_loader.h"
#include "jobdata/job_saver.h"
#include "jobdata/report_binder.h"
#include "report/template.h"

namespace TALVO::REPORT {

bool LoadJob(TEMPLATE& report, const char* path) {
  return LoadJobLog(path, report.GetJobData(), report.GetJobFacts(), report.GetSettings(), report, &report.Trace());
}

bool FeedCoverage(TEMPLATE& report, const char* path, coverage::CoverageMap& map) {
  const JobSettings& settings = report.GetSettings();
  CoveragePass pass(report.GetJobData(), report.GetJobFacts(), settings.manualConsoleDisplay, &report.Trace());
  if (!pass.Run(path, map)) return false;
  JobReportBinder(report, report.GetJobData(), report.GetJobFacts(), settings).BindCoverageResults(pass);
  return true;
}

KFX_Status BuildCoverageMaps(TEMPLATE& report, KFX_DrawingSurface* surface) {
  const JobFacts& facts = report.GetJobFacts();
  KFX_Status status = BuildJobCoverageMaps(report, report.GetJobData(), facts, report.GetSettings(),
                                           facts.jobLogPath.c_str(), surface, &report.Trace());
  if (JobHasCoverageMaps(report.GetJobData())) report.SetCoverageBuilt(true);
  return status;
}

KFX_Status SaveJob(TEMPLATE& report) {
  return SaveJobRecords(report.GetJobData(), report.GetJobFacts(), report.GetJobLogPath());
}

}  // namespace TALVO::REPORT
