// The coverage maps of a report on their own: one Qt image per product drawn
// from a simulated job log (the pass over the job log included), for jobs of
// growing length.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/simulated_job.h"
#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "report/template.h"
#include "report/layout_loader.h"
#include "report/report_job.h"

namespace {

void BM_BuildCoverageMaps(benchmark::State& state) {
  static KFX_RecordingMessageBox quiet;
  theProgramServices.SetMessageBoxHandler(&quiet);
  theProgramServices.SetDebugMode(false);
  static KFX_QtGraphics graphics;
  KFX_SetGraphics(&graphics);
  static TALVO::REPORT::TEMPLATE master;
  static bool layout = LoadLayout(master, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx");
  if (!layout) state.SkipWithError("default layout not found");
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0), 3);
  std::unique_ptr<TALVO::REPORT::TEMPLATE> report = master.Clone();
  LoadJob(*report, path.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TALVO::REPORT::TEMPLATE> copy = report->Clone();
    state.ResumeTiming();
    benchmark::DoNotOptimize(BuildCoverageMaps(*copy, nullptr).ok());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  KFX_SetGraphics(nullptr);
}
BENCHMARK(BM_BuildCoverageMaps)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
