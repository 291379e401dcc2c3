// The coverage maps of a report on their own: one Qt image per product drawn
// from a simulated job log (the pass over the job log included), for jobs of
// growing length.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "report/template.h"
#include "tools/fdatgen/simulator.h"

namespace {

const std::string& JobLog(int64_t records) {
  static std::map<int64_t, std::string> paths;
  std::string& path = paths[records];
  if (path.empty()) {
    path = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + std::string("fdat-coverage-") +
           std::to_string(getpid()) + "-" + std::to_string(records) + ".fdat";
    fdatgen::SimulatorOptions options;
    options.output = path;
    options.records = records;
    options.seed = 7;
    options.products = 3;
    std::string error;
    if (!fdatgen::WriteJobLog(options, &error)) std::abort();
  }
  return path;
}

void BM_BuildCoverageMaps(benchmark::State& state) {
  static KFX_RecordingMessageBox quiet;
  theProgramServices.SetMessageBoxHandler(&quiet);
  theProgramServices.SetDebugMode(false);
  static KFX_QtGraphics graphics;
  KFX_SetGraphics(&graphics);
  static TALVO::REPORT::TEMPLATE master;
  static bool layout = master.LoadTemplate(FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx");
  if (!layout) state.SkipWithError("default layout not found");
  const std::string& path = JobLog(state.range(0));
  std::unique_ptr<TALVO::REPORT::TEMPLATE> report = master.Clone();
  report->LoadJob(path.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TALVO::REPORT::TEMPLATE> copy = report->Clone();
    state.ResumeTiming();
    benchmark::DoNotOptimize(copy->BuildCoverageMaps(path.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  KFX_SetGraphics(nullptr);
}
BENCHMARK(BM_BuildCoverageMaps)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
