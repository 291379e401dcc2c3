// Fuzz target for drawing a job's report: the input is a whole job log,
// loaded into a copy of the master report with the default layout, then
// paginated twice on the recording surface (the second count draws the page
// numbers with the count the first one found) as the view does before it
// paints.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_report.h"
#include "platform/recording_surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<TALVO::REPORT::TEMPLATE> report = fuzzreport::OpenJob(data, size);
  if (!report) return 0;
  KFX_RecordingSurface first(1u << 14);
  const int pages = report->CountPages(&first);
  KFX_RecordingSurface second(1u << 14);
  // The count is settled after the first call: the same job gives the same.
  if (report->CountPages(&second) != pages || pages < 1) std::abort();
  (void)report->TakeCoverageStatus();
  return 0;
}
