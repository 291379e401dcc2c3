// The application figures of a simulated job log (the loading pass, the
// coverage pass into the swath raster, the holes and the time reading)
// against the shapefile export of the same loaded job in the same run: the
// ratio of the two is what the analysis is judged by. The raster on its own
// shows what the cell size costs.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/simulated_job.h"
#include "core/program_services.h"
#include "export/shapefile_export.h"
#include "jobdata/job_loader.h"
#include "platform/message_box.h"
#include "quality/application_quality.h"
#include "quality/coverage_raster.h"
#include "quality/raster_set.h"
#include "report/report_job.h"
#include "report/template.h"

namespace {

void Quiet() {
  static KFX_RecordingMessageBox quiet;
  theProgramServices.SetMessageBoxHandler(&quiet);
  theProgramServices.SetDebugMode(false);
}

void BM_AnalyzeJobLog(benchmark::State& state) {
  Quiet();
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  quality::QualityOptions options;
  options.cellSize = static_cast<double>(state.range(1)) / 1000;
  std::size_t bytes = 0;
  for (auto _ : state) {
    quality::JobQuality q;
    if (!quality::AnalyzeJobLog(path.c_str(), options, q).ok()) state.SkipWithError("analysis failed");
    bytes = q.rasterBytes;
    benchmark::DoNotOptimize(q.netArea);
  }
  state.counters["raster_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnalyzeJobLog)
    ->Args({1000000, 100})
    ->Args({1000000, 125})
    ->Args({1000000, 200})
    ->Args({1000000, 250})
    ->Unit(benchmark::kMillisecond);

// The reference: what FdatViewer -d does with the job log (loading it,
// then writing its shapefiles).
void BM_ShapefileExport(benchmark::State& state) {
  Quiet();
  const std::string& path = fdatbench::SimulatedJobLog(state.range(0));
  // The shapefiles go into a folder of their own, removed afterwards.
  std::string folder = std::filesystem::path(path).parent_path() / "fdat-bench-shapes-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("no folder for the shapefiles");
    return;
  }
  const std::string out = folder + "/day.shp";
  static TALVO::REPORT::TEMPLATE master;
  for (auto _ : state) {
    std::unique_ptr<TALVO::REPORT::TEMPLATE> report = master.Clone();
    TALVO::REPORT::LoadJob(*report, path.c_str());
    if (!ExportJobShapeFiles(report->GetJobData(), report->GetJobFacts(), report->GetExportOptions(),
                             report->IsManualConsoleDisplay(), out)
             .ok())
      state.SkipWithError("export failed");
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShapefileExport)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A serpentine of 3 m by 0.6 m quadrilaterals, 100 passes 300 m long, each
// overlapping the one before by 6 cm, at the cell size given in millimetres.
void BM_RasterFill(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) / 1000;
  for (auto _ : state) {
    quality::CoverageRaster raster(cell);
    for (int pass = 0; pass < 100; ++pass) {
      const double x0 = pass * 2.94;
      for (int step = 0; step < 500; ++step) {
        const double y0 = step * 0.6, y1 = y0 + 0.6;
        const double x[4] = {x0 + 3, x0, x0 + 0.01, x0 + 3.01};
        const double y[4] = {y0, y0, y1, y1};
        raster.FillPolygon(x, y, 4);
      }
    }
    benchmark::DoNotOptimize(raster.CoveredCells());
    benchmark::DoNotOptimize(raster.FindHoles(quality::kMinimumHoleArea).count);
  }
  state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_RasterFill)->Arg(100)->Arg(125)->Arg(200)->Arg(250)->Unit(benchmark::kMillisecond);

// A 1000-hectare field (3162 m square) sprayed in serpentine passes of six
// 3 m sections at 1.2 m a fix, the passes wandering about 10 cm
// (GPS noise) so that every seam between them leaves slivers and overlaps:
// the raster's memory at its worst for a field of this size.
void BM_Field1000Hectares(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) / 1000;
  const double side = 3162.3;
  std::size_t bytes = 0, tiles = 0;
  double net = 0;
  for (auto _ : state) {
    quality::RasterSet set(1, cell, 0);
    uint64_t seed = 12345;
    auto noise = [&seed] {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 0.2;
    };
    const int passes = static_cast<int>(side / 18) + 1;
    const int steps = static_cast<int>(side / 1.2);
    for (int pass = 0; pass < passes; ++pass) {
      double wobble = 0;
      for (int step = 0; step < steps; ++step) {
        const double y0 = step * 1.2, y1 = y0 + 1.2;
        const double before = wobble;
        wobble = 0.8 * wobble + noise();
        for (int section = 0; section < 6; ++section) {
          const double x0 = pass * 18.0 + section * 3.0;
          const double x[4] = {x0 + 3 + before, x0 + before, x0 + wobble, x0 + 3 + wobble};
          const double y[4] = {y0, y0, y1, y1};
          set.Fill(0, x, y);
        }
      }
    }
    if (!set.Finish()) state.SkipWithError("out of memory");
    std::unique_ptr<quality::CoverageRaster> raster = set.Take(0);
    bytes = raster->PeakBytes();
    tiles = raster->TileCount();
    net = raster->CoveredArea();
    benchmark::DoNotOptimize(raster->FindHoles(quality::kMinimumHoleArea).count);
  }
  state.counters["raster_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["net_ha"] = net / 1e4;
}
BENCHMARK(BM_Field1000Hectares)->Arg(100)->Arg(125)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
