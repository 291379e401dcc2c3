/*
 * Keeps one document's report, a clone of the master report filled from a job log, and passes the
 * window's and the exports' requests on to it. Opening for display loads the log, builds the
 * coverage maps and lays out the sheets, while opening for an export stops after the load.
 * Colours, export options and the colour override are written to the master report as well, so
 * documents cloned later start with them. Until a clone succeeds there is no report, and the
 * methods then answer with the master's values, a default or an error status.
 */
#include "app/fdat_viewer_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/master_report.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "export/gis_export.h"
#include "export/shapefile_export.h"
#include "export/xml_export.h"
#include "quality/application_quality.h"
#include "report/report_job.h"

using TALVO::REPORT::TEMPLATE;

namespace {

// What a coverage map build has to say, at once.
void ShowCoverageStatus(const KFX_Status& status) {
  // Message id 0 means there is nothing to tell the user, whatever the status code says.
  if (status.MessageId() == 0) return;
  theProgramServices.ShowMessage(status.Message().c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Error);
}

// Each product's hole outlines for the holes layers.
std::vector<ProductHoleOutlines> HoleOutlines(const quality::JobQuality& figures) {
  // One entry per product, left empty for a product without holes, so that an index here is still
  // the product's index in the figures.
  std::vector<ProductHoleOutlines> layers(figures.products.size());
  for (std::size_t i = 0; i < figures.products.size(); ++i)
    for (const quality::Hole& hole : figures.products[i].holes.holes)
      layers[i].push_back({hole.ringLongitudes, hole.ringLatitudes, hole.area});
  return layers;
}

// The platform's own check before a document opens: the path must be a file
// that can be opened for reading. Opened without waiting: a FIFO would hold
// the open until something writes into it.
bool CanOpen(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  // Asks the open descriptor and not the path, so the answer is about the very file that was
  // opened. Directories and devices can also be opened for reading; S_ISREG turns them away.
  const bool file = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return file;
}

}  // namespace

bool CFdatViewerDoc::OnNewDocument(int productCount, KFX_DrawingSurface* surface) {
  firstView_ = true;
  showGrid_ = false;
  showReport_ = true;
  report_ = TheMasterReport().Clone();
  if (!report_) return false;
  // A count of 0 or less keeps the product sections that the layout itself has.
  if (productCount > 0) report_->SetProductCount(productCount);
  pageCount_ = LayOutSheets(surface);
  return true;
}

bool CFdatViewerDoc::Load(const std::string& path) {
  // Comes before any member changes: a path that cannot be opened leaves the report and the view
  // flags of the document as they were.
  if (!CanOpen(path)) return false;
  firstView_ = true;
  showGrid_ = false;
  showReport_ = true;
  report_ = TheMasterReport().Clone();
  if (!report_) return false;
  // What the job log holds is the loading pass's business: a file that is
  // not a job log still gives a document showing what could be read.
  jobLogRead_ = TALVO::REPORT::LoadJob(*report_, path.c_str());
  return true;
}

bool CFdatViewerDoc::OnOpenDocument(const std::string& path, KFX_DrawingSurface* surface) {
  if (!Load(path)) return false;
  BuildCoverageMaps(surface);
  pageCount_ = LayOutSheets(surface);
  return true;
}

// Builds no maps and lays out no sheets, so it needs no drawing surface. The page count is cleared
// before the load and is 0 even when that fails.
bool CFdatViewerDoc::OpenForExport(const std::string& path) {
  pageCount_ = 0;
  return Load(path);
}

int CFdatViewerDoc::LayOutSheets(KFX_DrawingSurface* surface) {
  return report_ ? report_->LayOutSheets(surface) : 0;
}

std::string CFdatViewerDoc::GetShapeFileName() const {
  return report_ ? report_->GetShapeFileName() : KFX_LoadString(IDS_DEFAULT_SHAPE_FILE_NAME);
}

std::string CFdatViewerDoc::GetXMLFileName() const {
  // Without a report the XML twin of the default shapefile name.
  return report_ ? report_->GetXMLFileName() : std::string("shape.xml");
}

KFX_Status CFdatViewerDoc::ExportShapeFiles(const std::string& path) {
  if (!report_) return KFX_Status(KFX_Status::Code::kInvalidInput, 0);
  // The options come from the master report at the moment of the export, not from this report's
  // copy, and the weather choice comes from the settings file. They are stored in the report first
  // because the export below is given the report's settings.
  ExportOptions options = TheMasterReport().GetExportOptions();
  options.weather = ExportWeatherSetting(theProgramServices.GetConfigFile());
  report_->SetExportOptions(options);
  const JobSettings& settings = report_->GetSettings();
  std::vector<ProductHoleOutlines> holes;
  if (options.holesLayer) {
    // The figures of the opening; a document opened for an export works
    // them out now.
    if (const quality::JobQuality* figures = EnsureQuality()) holes = HoleOutlines(*figures);
  }
  // Null tells the export that the holes layer is off. With the layer on but no figures to be had,
  // it gets a list without entries instead.
  return ExportJobShapeFiles(report_->GetJobData(), report_->GetJobFacts(), settings.exportOptions,
                             settings.manualConsoleDisplay, path, nullptr, options.holesLayer ? &holes : nullptr);
}

// Works the figures out on first use and keeps them in the report together with the status of the
// analysis; once the report counts as analysed, later calls return what it holds. Null without a
// report, so callers must check the result.
const quality::JobQuality* CFdatViewerDoc::EnsureQuality() {
  if (!report_) return nullptr;
  if (!report_->IsQualityAnalysed()) {
    auto figures = std::make_shared<quality::JobQuality>();
    KFX_Status status = quality::AnalyzeJob(report_->GetJobData(), report_->GetJobFacts(),
                                            report_->GetSettings().manualConsoleDisplay, {}, *figures);
    report_->SetQuality(status.ok() ? std::move(figures) : nullptr, std::move(status));
  }
  return report_->Quality();
}

KFX_Status CFdatViewerDoc::ExportGis(TALVO::REPORT::GisFormat format, const std::string& output) {
  if (!report_) return KFX_Status(KFX_Status::Code::kInvalidInput, 0);
  // Takes the options afresh as ExportShapeFiles() does, but hands over no hole outlines, so the
  // quality figures are not worked out here.
  ExportOptions options = TheMasterReport().GetExportOptions();
  options.weather = ExportWeatherSetting(theProgramServices.GetConfigFile());
  report_->SetExportOptions(options);
  const JobSettings& settings = report_->GetSettings();
  return ExportJobGis(format, report_->GetJobData(), report_->GetJobFacts(), settings.exportOptions,
                      settings.manualConsoleDisplay, output);
}

KFX_Status CFdatViewerDoc::ExportXML(const std::string& path) {
  if (!report_) return KFX_Status(KFX_Status::Code::kInvalidInput, 0);
  report_->SetExportOptions(TheMasterReport().GetExportOptions());
  // The status passes through unchanged except for the one case below; a missing-GPS status that
  // already carries a message keeps it.
  KFX_Status status = ExportJobXML(report_->GetJobFacts(), path);
  // The export writes nothing for a job without positions and says nothing;
  // the program refuses it in its own words.
  if (status.code() == KFX_Status::Code::kNoGpsData && status.MessageId() == 0)
    return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_XML_FILE);
  return status;
}

// Writes the job and then opens the written file again from the start, so the report becomes a new
// clone, the maps and sheets are made anew and the view flags return to their opening values. When
// saving fails it returns before the reload, and the report with its edits stays.
KFX_Status CFdatViewerDoc::SaveJobAndReload(KFX_DrawingSurface* surface) {
  if (!report_) return KFX_Status(KFX_Status::Code::kInvalidInput, 0);
  KFX_Status saved = TALVO::REPORT::SaveJob(*report_);
  if (!saved.ok()) return saved;
  // A copy, because the reload replaces the report that the path was read from.
  const std::string path = report_->GetJobLogPath();
  if (!OnOpenDocument(path, surface)) return KFX_Status(KFX_Status::Code::kIoError, IDS_JOB_LOG_NOT_FOUND, {path});
  return KFX_Status::Ok();
}

// Uses report_ unchecked, so a caller must have one: OnOpenDocument() calls it after a successful
// load, and RebuildCoverageMaps() tests first.
void CFdatViewerDoc::BuildCoverageMaps(KFX_DrawingSurface* surface) {
  ShowCoverageStatus(TALVO::REPORT::BuildCoverageMaps(*report_, surface));
}

// Called after each change of a display setting, but builds only when the report no longer counts
// its maps as built, so a change that leaves them valid costs nothing. The setters have no drawing
// surface to give, hence the null.
void CFdatViewerDoc::RebuildCoverageMaps() {
  if (report_ && !report_->IsCoverageBuilt()) BuildCoverageMaps(nullptr);
}

bool CFdatViewerDoc::IsMultiColorAvailable() const { return report_ && report_->IsMultiColorAvailable(); }
bool CFdatViewerDoc::IsMultiColor() const { return report_ && report_->IsMultiColor(); }
bool CFdatViewerDoc::IsZeroRateShown() const { return report_ && report_->IsZeroRateShown(); }
bool CFdatViewerDoc::IsHolesShown() const { return report_ && report_->IsHolesShown(); }

void CFdatViewerDoc::SetHolesShown(bool shown) {
  if (!report_) return;
  report_->SetHolesShown(shown);
  RebuildCoverageMaps();
}

// Changes this document alone, like the holes and zero-rate switches; the master report is not
// told.
void CFdatViewerDoc::SetMultiColor(bool on) {
  if (!report_) return;
  report_->SetMultiColor(on);
  RebuildCoverageMaps();
}

void CFdatViewerDoc::SetZeroRateShown(bool shown) {
  if (!report_) return;
  report_->SetZeroRateShown(shown);
  RebuildCoverageMaps();
}

CoverageColors CFdatViewerDoc::GetCoverageColors() const {
  return report_ ? report_->GetCoverageColors() : TheMasterReport().GetCoverageColors();
}

// The master report takes the colours first, even when this document has no report, and other
// documents already open keep theirs.
void CFdatViewerDoc::SetCoverageColors(const CoverageColors& colors) {
  TheMasterReport().SetCoverageColors(colors);
  if (!report_) return;
  report_->SetCoverageColors(colors);
  RebuildCoverageMaps();
}

ExportOptions CFdatViewerDoc::GetExportOptions() const {
  return report_ ? report_->GetExportOptions() : TheMasterReport().GetExportOptions();
}

void CFdatViewerDoc::SetExportOptions(const ExportOptions& options) {
  TheMasterReport().SetExportOptions(options);
  if (report_) report_->SetExportOptions(options);
}

bool CFdatViewerDoc::GetColorOverride() const {
  return report_ ? report_->GetColorOverride() : TheMasterReport().GetColorOverride();
}

void CFdatViewerDoc::SetColorOverride(bool on) {
  TheMasterReport().SetColorOverride(on);
  if (report_) report_->SetColorOverride(on);
}

// Without a report the reference is to the master report's own job data, so writing through it
// changes the master. SetJobData() ignores the call in that case.
JobModel& CFdatViewerDoc::GetJobData() { return report_ ? report_->GetJobData() : TheMasterReport().GetJobData(); }

void CFdatViewerDoc::SetJobData(const JobModel& job) {
  if (report_) report_->SetJobData(job);
}

// Hands the text to the caller to show when it suits, where ShowCoverageStatus() opens a message
// box at once.
std::string CFdatViewerDoc::TakeDeferredMessage() {
  return report_ ? report_->TakeCoverageStatus().Message() : std::string();
}

// The message and the result are decided separately: the id decides whether a box appears, the
// code gives the exit status. An export without a report has id 0, so it returns 1 in silence; an
// XML export refused for missing positions shows its message and returns 1.
int ShowExportStatus(const KFX_Status& status) {
  if (status.MessageId() != 0)
    theProgramServices.ShowMessage(status.Message().c_str(), KFX_LoadString(ShapeExportCaption(status)).c_str(),
                                   KFX_MessageIcon::Error);
  return status.ok() ? 0 : 1;
}
