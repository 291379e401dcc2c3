// The desktop window with a large job: opening a job log in the main window
// until its first paint is done, and one full repaint of the visible sheets
// while scrolling, against the same open as the command line's --pdf does
// in one process (load, coverage maps, page count), in the same run. A paint
// lays out and draws the whole report, so it must stay a small part of the
// open; the coverage maps are never rebuilt by a paint.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>

#include "app/fdat_viewer_mdi.h"
#include "app/fdat_viewer_view.h"
#include "app/master_report.h"
#include "bench/simulated_job.h"
#include "core/program_services.h"
#include "platform/message_box.h"
#include "platform/qt/qt_graphics.h"
#include "platform/recording_surface.h"
#include "platform/sheet.h"
#include "platform/user_profile.h"
#include "report/template.h"
#include "report/report_job.h"

namespace {

constexpr int kRecords = 1000000;

struct Desktop {
  Desktop() {
    theProgramServices.SetMessageBoxHandler(&quiet);
    theProgramServices.SetDebugMode(false);
    KFX_SetGraphics(&graphics);
    profile.SetString("Layout", "Default", FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx");
    frame = std::make_unique<CFdatViewerMDI>(profile);
    frame->resize(1100, 900);
    frame->show();
    QApplication::processEvents();
  }
  KFX_RecordingMessageBox quiet;
  KFX_QtGraphics graphics;
  KFX_MemoryProfile profile;
  std::unique_ptr<CFdatViewerMDI> frame;
};

// Made on first use; gone before the application object is.
std::unique_ptr<Desktop> desktop;

Desktop& TheDesktop() {
  if (!desktop) desktop = std::make_unique<Desktop>();
  return *desktop;
}

// What --pdf does before its first page: a copy of the master report, the
// job loaded, the coverage maps drawn, the pages counted.
void BM_OpenJob(benchmark::State& state) {
  TheDesktop();
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<TALVO::REPORT::TEMPLATE> report = TheMasterReport().Clone();
    LoadJob(*report, path.c_str());
    KFX_RecordingSurface counting(0);
    benchmark::DoNotOptimize(report->LayOutSheets(&counting));
    state.PauseTiming();
    report.reset();
    state.ResumeTiming();
  }
}

// File Open in the main window until the first paint of the new view.
void BM_WindowOpenToFirstPaint(benchmark::State& state) {
  Desktop& d = TheDesktop();
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  for (auto _ : state) {
    if (!d.frame->OpenDocument(path)) {
      state.SkipWithError("the job log did not open");
      return;
    }
    CFdatViewerView* view = d.frame->ActiveView();
    view->viewport()->repaint();
    state.PauseTiming();
    d.frame->FileClose();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

// One step down the strip and a full repaint of what the window shows.
void BM_RepaintWhileScrolling(benchmark::State& state) {
  Desktop& d = TheDesktop();
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  if (!d.frame->OpenDocument(path)) {
    state.SkipWithError("the job log did not open");
    return;
  }
  CFdatViewerView* view = d.frame->ActiveView();
  view->viewport()->repaint();
  int y = 0;
  for (auto _ : state) {
    y = (y + 1000) % (view->TotalSize().height() - KFX_Sheet::kHeight);
    view->ScrollTo(QPoint(0, y));
    view->viewport()->repaint();
  }
  d.frame->FileClose();
  QApplication::processEvents();
}

BENCHMARK(BM_OpenJob)->Arg(kRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowOpenToFirstPaint)->Arg(kRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintWhileScrolling)->Arg(kRecords)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  desktop.reset();
  return 0;
}
