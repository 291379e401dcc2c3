#include "report/report_job.h"

#include <cmath>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "coverage/local_plane.h"
#include "jobdata/coverage_maps.h"
#include "jobdata/coverage_pass.h"
#include "jobdata/job_loader.h"
#include "jobdata/job_saver.h"
#include "jobdata/report_binder.h"
#include "quality/application_quality.h"
#include "quality/quality_texts.h"
#include "report/template.h"

namespace TALVO::REPORT {

bool LoadJob(TEMPLATE& report, const char* path) {
  report.ClearQuality();
  return LoadJobLog(path, report.GetJobData(), report.GetJobFacts(), report.GetSettings(), report, &report.Trace());
}

bool FeedCoverage(TEMPLATE& report, const char* path, coverage::CoverageMap& map) {
  const JobSettings& settings = report.GetSettings();
  CoveragePass pass(report.GetJobData(), report.GetJobFacts(), settings.manualConsoleDisplay, &report.Trace());
  if (!pass.Run(path, map)) return false;
  JobReportBinder(report, report.GetJobData(), report.GetJobFacts(), settings).BindCoverageResults(pass);
  return true;
}

namespace {

// The rings of the holes on each product's map.
std::vector<std::vector<MapMark>> HoleMarks(const quality::JobQuality& figures) {
  coverage::LocalPlane plane;
  plane.SetOrigin(figures.originLatitude, figures.originLongitude);
  std::vector<std::vector<MapMark>> marks(figures.products.size());
  for (std::size_t i = 0; i < figures.products.size(); ++i)
    for (const quality::Hole& hole : figures.products[i].holes.holes)
      marks[i].push_back({plane.LatitudeOf(hole.y), plane.LongitudeOf(hole.x), std::sqrt(hole.area / M_PI)});
  return marks;
}

// Whether anything of this opening needs the application figures: the
// layout's quality block, or the holes ringed on the maps. A layout without
// the block and maps without the holes leave them to be worked out when
// asked for.
bool FiguresWanted(const TEMPLATE& report) {
  if (report.IsHolesShown()) return true;
  for (int i = 0; i < report.ProductSectionCount(); ++i)
    if (const SECTION* section = report.GetProductSection(i))
      for (const char* key : quality::kQualityKeys)
        if (section->items.Find(key)) return true;
  return false;
}

}  // namespace

KFX_Status BuildCoverageMaps(TEMPLATE& report, KFX_DrawingSurface* surface) {
  const JobFacts& facts = report.GetJobFacts();
  const JobModel& job = report.GetJobData();
  const JobSettings& settings = report.GetSettings();
  // The application figures, once a job: worked out on a thread of their
  // own while the maps' pass reads the job log, both only reading the job.
  const bool analyse = !report.IsQualityAnalysed() && JobHasCoverageMaps(job) && FiguresWanted(report);
  std::shared_ptr<quality::JobQuality> figures;
  KFX_Status analysed;
  std::thread analysis;
  if (analyse) {
    figures = std::make_shared<quality::JobQuality>();
    auto run = [&job, &facts, &settings, &figures, &analysed] {
      analysed = quality::AnalyzeJob(job, facts, settings.manualConsoleDisplay, {}, *figures);
    };
    try {
      analysis = std::thread(run);
    } catch (const std::system_error&) {
      run();  // no thread to be had
    }
  }
  bool kept = !analyse;
  auto finishAnalysis = [&] {
    if (analysis.joinable()) analysis.join();
    if (!kept) report.SetQuality(analysed.ok() ? std::move(figures) : nullptr, analysed);
    kept = true;
  };
  MapMarkSource marks = [&]() -> std::vector<std::vector<MapMark>> {
    finishAnalysis();
    const quality::JobQuality* q = report.Quality();
    if (!report.IsHolesShown() || !q) return {};
    return HoleMarks(*q);
  };
  KFX_Status status = BuildJobCoverageMaps(report, job, facts, settings, facts.jobLogPath.c_str(), surface,
                                           &report.Trace(), marks);
  finishAnalysis();
  // A job without figures (no GPS data, nothing applied) reads "N/A" in
  // every field of the block.
  quality::BindQualityFields(report, report.Quality(), settings);
  if (JobHasCoverageMaps(job)) report.SetCoverageBuilt(true);
  return status;
}

KFX_Status SaveJob(TEMPLATE& report) {
  return SaveJobRecords(report.GetJobData(), report.GetJobFacts(), report.GetJobLogPath());
}

}  // namespace TALVO::REPORT
