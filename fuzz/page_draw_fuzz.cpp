// Fuzz target for drawing a job's report: the input is a whole job log,
// loaded into a copy of the master report with the default layout, then
// laid out and drawn twice on the recording surface, as the view does when
// it paints (the second layout finds the count the first one drew).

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
  const int pages = report->LayOutSheets(&first);
  report->DrawSheets(first);
  KFX_RecordingSurface second(1u << 14);
  // The count is settled after the first layout: the same job gives the same.
  if (report->LayOutSheets(&second) != pages || pages < 1) std::abort();
  report->DrawSheets(second);
  (void)report->TakeCoverageStatus();
  return 0;
}
