// The application figures of one job log on standard output, one
// "key value" line each: the driver the whole-command timing runs.
//
//   quality_summary [--cell METRES] [--threads N] [--dump SWATHS.bin] JOB.fdat

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/program_services.h"
#include "platform/message_box.h"
#include "quality/application_quality.h"

// Turns the arguments into one set of options, runs a single analysis with them and prints the
// result. The analysis fills one JobQuality, which the printing only reads: first the figures of
// the whole job, then a block for each product. Figures are printed only after a successful
// analysis, and messages go to standard error, apart from them. The exit status is 2 without a job
// log, 1 when the analysis fails and 0 otherwise, even when the swaths could not be written.
int main(int argc, char** argv) {
  quality::QualityOptions options;
  std::unique_ptr<quality::SwathDump> dump;
  const char* path = nullptr;
  // An option takes the argument after it by advancing i: with "--cell 0.2 day.fdat", i goes from
  // 1 to 2 for the value, then to 3 for the path. When an option or the path is repeated, the last
  // one counts.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--cell") == 0 && i + 1 < argc) {
      options.cellSize = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      options.threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      dump = std::make_unique<quality::SwathDump>(argv[++i]);
      // The sink holds a reference to the pointer, not the dump itself, so dump must stay in place
      // until the analysis returns.
      options.swathSink = [&dump](int product, const quality::SwathPolygon& swath) { dump->Add(product, swath); };
    } else {
      path = argv[i];
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: quality_summary [--cell METRES] [--threads N] [--dump SWATHS.bin] JOB.fdat\n");
    return 2;
  }
  static KFX_RecordingMessageBox quiet;
  theProgramServices.SetMessageBoxHandler(&quiet);
  theProgramServices.SetDebugMode(false);
  quality::JobQuality q;
  const KFX_Status status = quality::AnalyzeJobLog(path, options, q);
  // Closed before the status is looked at, so a failed analysis still finishes the dump and
  // reports its write errors.
  if (dump && !dump->Close()) std::fprintf(stderr, "the swaths could not be written\n");
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.Message().c_str());
    return 1;
  }
  std::printf("net_area %.3f\nraster_bytes %zu\n", q.netArea, q.rasterBytes);
  const quality::TimeFigures& t = q.time;
  std::printf("working_s %.1f\nmoving_off_s %.1f\nstanding_off_s %.1f\npaused_s %.1f\ntotal_s %.1f\n", t.workingSeconds,
              t.movingOffSeconds, t.standingOffSeconds, t.pausedSeconds, t.totalSeconds);
  std::printf("working_speed %.3f\nworked_area_per_hour %.1f\n", t.averageWorkingSpeed, t.workedAreaPerHour);
  for (std::size_t i = 0; i < q.products.size(); ++i) {
    const quality::ProductQuality& p = q.products[i];
    std::printf("product %zu %s\n", i, p.name.c_str());
    std::printf(" swaths %lld skipped %lld\n", static_cast<long long>(p.swathCount),
                static_cast<long long>(p.swathsSkipped));
    std::printf(" swath_area %.3f\n net_area %.3f\n overlap_area %.3f\n overlap_share %.5f\n", p.swathArea, p.netArea,
                p.overlapArea, p.overlapShare);
    std::printf(" holes %d\n hole_area %.3f\n largest_hole %.3f\n", p.holes.count, p.holes.totalArea,
                p.holes.largestArea);
    std::printf(" hole_list");
    for (const quality::Hole& hole : p.holes.holes) std::printf(" %.2f@%.1f,%.1f", hole.area, hole.x, hole.y);
    std::printf("\n");
    const quality::RateAccuracy& r = p.rates;
    std::printf(" low %.4f\n on_target %.4f\n high %.4f\n within5 %.4f\n within10 %.4f\n", r.lowShare,
                r.onTargetShare, r.highShare, r.within5Share, r.within10Share);
    std::printf(" mean_actual %.4f\n mean_target %.4f\n implied %.3f\n logged %.3f\n difference %.3f\n",
                r.meanActual, r.meanTarget, r.impliedQuantity, r.loggedVolume, r.quantityDifference);
    std::printf(" working_s %.1f\n", p.workingSeconds);
  }
  return 0;
}
