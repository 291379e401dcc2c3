#include "app/fdat_viewer_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/master_report.h"
#include "core/string_ids.h"
#include "core/string_table.h"

using TALVO::REPORT::TEMPLATE;

namespace {

// The platform's own check before a document opens: the path must be a file
// that can be opened for reading.
bool CanOpen(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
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
  if (productCount > 0) report_->SetProductCount(productCount);
  pageCount_ = LayOutSheets(surface);
  return true;
}

bool CFdatViewerDoc::Load(const std::string& path) {
  if (!CanOpen(path)) return false;
  firstView_ = true;
  showGrid_ = false;
  showReport_ = true;
  report_ = TheMasterReport().Clone();
  if (!report_) return false;
  // What the job log holds is the loading pass's business: a file that is
  // not a job log still gives a document showing what could be read.
  jobLogRead_ = report_->LoadJob(path.c_str());
  return true;
}

bool CFdatViewerDoc::OnOpenDocument(const std::string& path, KFX_DrawingSurface* surface) {
  if (!Load(path)) return false;
  report_->BuildCoverageMaps(report_->GetJobLogPath().c_str(), surface);
  pageCount_ = LayOutSheets(surface);
  return true;
}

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

bool CFdatViewerDoc::ExportShapeFiles(const std::string& path) {
  if (!report_) return false;
  report_->SetExportOptions(TheMasterReport().GetExportOptions());
  return report_->ExportShapeFiles(path.c_str());
}

bool CFdatViewerDoc::ExportXML(const std::string& path) {
  if (!report_) return false;
  report_->SetExportOptions(TheMasterReport().GetExportOptions());
  return report_->ExportXML(path.c_str());
}

bool CFdatViewerDoc::SaveJobAndReload(KFX_DrawingSurface* surface) {
  if (!report_) return false;
  if (!report_->SaveJobRecords()) return false;
  const std::string path = report_->GetJobLogPath();
  return OnOpenDocument(path, surface);
}

void CFdatViewerDoc::RebuildCoverageMaps() {
  if (report_ && !report_->IsCoverageBuilt()) report_->BuildCoverageMaps(report_->GetJobLogPath().c_str(), nullptr);
}

bool CFdatViewerDoc::IsMultiColorAvailable() const { return report_ && report_->IsMultiColorAvailable(); }
bool CFdatViewerDoc::IsMultiColor() const { return report_ && report_->IsMultiColor(); }
bool CFdatViewerDoc::IsZeroRateShown() const { return report_ && report_->IsZeroRateShown(); }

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

JobModel& CFdatViewerDoc::GetJobData() { return report_ ? report_->GetJobData() : TheMasterReport().GetJobData(); }

void CFdatViewerDoc::SetJobData(const JobModel& job) {
  if (report_) report_->SetJobData(job);
}

std::string CFdatViewerDoc::TakeDeferredMessage() { return report_ ? report_->TakeDeferredMessage() : std::string(); }
