#pragma once
// CFdatViewerDoc: one open job log (or a new report without one). It owns a
// copy of the master report, filled from the job log, and is the way the
// views and the exports reach that report.

#include <memory>
#include <string>

#include "report/template.h"

class KFX_DrawingSurface;

class CFdatViewerDoc {
 public:
  CFdatViewerDoc() = default;
  virtual ~CFdatViewerDoc() = default;

  // A new report made without a job log, with `productCount` product and mix
  // sections; the pages are counted on `surface`.
  bool OnNewDocument(int productCount, KFX_DrawingSurface* surface);
  // Copies the master report, reads the job log into the copy (what can be
  // read, even from a damaged file) and counts the pages on `surface`.
  // False when the file cannot be opened at all.
  bool OnOpenDocument(const std::string& path, KFX_DrawingSurface* surface);

  int CountPages(KFX_DrawingSurface* surface);
  std::string GetShapeFileName() const;
  std::string GetXMLFileName() const;
  // Both take the master's export options first.
  bool ExportShapeFiles(const std::string& path);
  bool ExportXML(const std::string& path);
  // Appends the edited job data to the job log and opens it again.
  bool SaveJobAndReload(KFX_DrawingSurface* surface);

  TALVO::REPORT::TEMPLATE* Report() const { return report_.get(); }
  int PageCount() const { return pageCount_; }
  bool FirstView() const { return firstView_; }

 private:
  std::unique_ptr<TALVO::REPORT::TEMPLATE> report_;
  bool firstView_ = false;
  bool showGrid_ = true;
  bool showReport_ = true;
  int pageCount_ = 0;
};
