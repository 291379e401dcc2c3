#include "app/fdat_viewer_doc.h"

#include <fcntl.h>
#include <unistd.h>

#include "app/master_report.h"
#include "core/string_table.h"

using TALVO::REPORT::TEMPLATE;

bool CFdatViewerDoc::OnNewDocument(int productCount, KFX_DrawingSurface* surface) {
  firstView_ = true;
  showGrid_ = false;
  showReport_ = true;
  report_ = TheMasterReport().Clone();
  if (!report_) return false;
  if (productCount > 0) report_->SetProductCount(productCount);
  pageCount_ = CountPages(surface);
  return true;
}

bool CFdatViewerDoc::OnOpenDocument(const std::string& path, KFX_DrawingSurface* surface) {
  // The file must at least open; what it holds is the job loader's business.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  firstView_ = true;
  showGrid_ = false;
  showReport_ = true;
  report_ = TheMasterReport().Clone();
  if (!report_) return false;
  report_->LoadJob(path.c_str());
  pageCount_ = CountPages(surface);
  return true;
}

int CFdatViewerDoc::CountPages(KFX_DrawingSurface* surface) {
  return report_ ? report_->CountPages(surface) : 0;
}

std::string CFdatViewerDoc::GetShapeFileName() const {
  return report_ ? report_->GetShapeFileName() : KFX_LoadString(61452);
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
