// Fuzz target for opening a job in the report: the input is a whole job log,
// loaded into a copy of the master report with the default layout as a
// document opens it; then the coverage maps are built (on the headless
// graphics) and the job data the report shows is copied as the edit wizard
// copies it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_report.h"
#include "platform/recording_surface.h"
#include "report/report_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<TALVO::REPORT::TEMPLATE> report = fuzzreport::OpenJob(data, size);
  if (!report) return 0;
  const std::string& path = fuzzreport::JobLogPath();
  report->SetJobLogPath(path);
  KFX_RecordingSurface surface(1u << 14);
  (void)BuildCoverageMaps(*report, &surface).ok();
  (void)report->TakeCoverageStatus();
  JobModel job = report->GetJobData();
  report->SetJobData(job);
  (void)report->GetPage().GetHeight();
  return 0;
}
