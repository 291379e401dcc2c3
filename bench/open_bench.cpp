// Opening a job as the viewer does (loading the job log into a copy of the
// report, drawing the coverage maps with Qt, counting the pages) against
// reading the same file three times the way cat does, in the same run.
// The ratio of the two is what the open time is judged by; a thousand-record
// job shows the fixed part.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/simulated_job.h"
#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_gui_runtime.h"
#include "platform/recording_surface.h"
#include "report/template.h"
#include "report/layout_loader.h"
#include "report/report_job.h"

namespace {

void BM_ReadThreeTimes(benchmark::State& state) {
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  std::vector<char> buffer(128 * 1024);  // what cat reads at a time
  for (auto _ : state) {
    long total = 0;
    for (int pass = 0; pass < 3; ++pass) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
      ::close(fd);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The master report with the default layout, drawn with Qt.
const TALVO::REPORT::TEMPLATE* Master() {
  static KFX_RecordingMessageBox quiet;
  theProgramServices.SetMessageBoxHandler(&quiet);
  theProgramServices.SetDebugMode(false);
  static KFX_QtGuiRuntime gui;
  static KFX_QtGraphics graphics;
  KFX_SetGraphics(&graphics);
  static TALVO::REPORT::TEMPLATE master;
  static bool layout = LoadLayout(master, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx");
  return layout ? &master : nullptr;
}

// Opening with or without the first page count (which draws the coverage
// maps): the difference is the coverage pass.
void Open(benchmark::State& state, bool countPages) {
  const TALVO::REPORT::TEMPLATE* master = Master();
  if (!master) {
    state.SkipWithError("default layout not found");
    return;
  }
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<TALVO::REPORT::TEMPLATE> report = master->Clone();
    LoadJob(*report, path.c_str());
    if (countPages) {
      KFX_RecordingSurface counting(0);
      benchmark::DoNotOptimize(report->LayOutSheets(&counting));
    }
    state.PauseTiming();
    report.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadJob(benchmark::State& state) { Open(state, false); }
void BM_OpenJob(benchmark::State& state) { Open(state, true); }

BENCHMARK(BM_ReadThreeTimes)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJob)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJob)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
