#pragma once
// CFdatViewerDoc: one open job log (or a new report without one). It owns a
// copy of the master report, filled from the job log, and is the way the
// views and the exports reach that report. Settings that the user changes
// through a document (coverage colours, colour override, export options) go
// to the master report too, so documents opened later use them.
//
// The document runs the job side on its report (report/report_job.h: the
// loading pass, the coverage maps, saving) and the exports of the export
// library on the report's job; what they could not do comes back as a
// KFX_Status, which the document or its caller shows.
//
// Everything that can fail runs when the document opens or a command runs,
// never while a view paints: opening builds the coverage maps (and says so
// when the job has no GPS data), and the switches that change the maps
// rebuild them at once.

#include <memory>
#include <string>

#include "core/status.h"
#include "export/gis_writer.h"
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
  // read, even from a damaged file), builds the coverage maps and counts the
  // pages on `surface`. False when the path is not a file that can be opened
  // (a folder, a missing or unreadable file).
  bool OnOpenDocument(const std::string& path, KFX_DrawingSurface* surface);
  // The same for an export: the job is read, but the pages and the coverage
  // bitmaps, which the exports never use, are not made.
  bool OpenForExport(const std::string& path);

  // Lays the report out on sheets (TEMPLATE::LayOutSheets): the sheet
  // count, 0 without a report. PageCount() keeps the count of the opening.
  int LayOutSheets(KFX_DrawingSurface* surface);
  std::string GetShapeFileName() const;
  std::string GetXMLFileName() const;
  // Both take the master's export options first. kNoGpsData when the job
  // has no valid positions (nothing written); the XML export's status then
  // carries IDS_NO_GPS_FOR_XML_FILE. Show the result with ShowExportStatus.
  KFX_Status ExportShapeFiles(const std::string& path);
  KFX_Status ExportXML(const std::string& path);
  // The GeoPackage, GeoJSON or KMZ export (export/gis_export.h), with the
  // shapefile export's options and records.
  // The application figures of the job: those the opening worked out, or
  // worked out now when it did not (a layout without the quality block).
  // Null without a job or without figures (QualityStatus says why).
  const quality::JobQuality* EnsureQuality();
  KFX_Status ExportGis(TALVO::REPORT::GisFormat format, const std::string& output);
  // Appends the edited job data to the job log and opens it again. The
  // status of a save that failed says which file and why (the job log is as
  // it was); nothing is shown.
  KFX_Status SaveJobAndReload(KFX_DrawingSurface* surface);

  // The coverage map switches and settings (without a report: what the
  // master has, and changes reach the master only).
  bool IsMultiColorAvailable() const;
  void SetMultiColor(bool on);
  bool IsMultiColor() const;
  bool IsZeroRateShown() const;
  void SetZeroRateShown(bool shown);
  // The holes of the job's coverage ringed on the maps (off when a document
  // opens; the maps are drawn again at once).
  bool IsHolesShown() const;
  void SetHolesShown(bool shown);
  CoverageColors GetCoverageColors() const;
  void SetCoverageColors(const CoverageColors& colors);
  ExportOptions GetExportOptions() const;
  void SetExportOptions(const ExportOptions& options);
  bool GetColorOverride() const;
  void SetColorOverride(bool on);
  // The job data for editing: the report's, or the master's without one.
  JobModel& GetJobData();
  void SetJobData(const JobModel& job);
  // A message that a page count kept back (it never shows one itself);
  // empty when there is none. The view shows it after its paint.
  std::string TakeDeferredMessage();

  TALVO::REPORT::TEMPLATE* Report() const { return report_.get(); }
  int PageCount() const { return pageCount_; }
  bool FirstView() const { return firstView_; }
  void ClearFirstView() { firstView_ = false; }
  // The layout grid and the report itself, as the views show them.
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool on) { showGrid_ = on; }
  bool ShowReport() const { return showReport_; }
  void SetShowReport(bool on) { showReport_ = on; }
  // False when the file opened is not a job log (its opening records are
  // not those of a job log); the report then shows what could be read.
  bool JobLogRead() const { return jobLogRead_; }
  // The document's name in window titles: the job log's file name, or the
  // name a new report was given.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

 private:
  bool Load(const std::string& path);
  // Builds the coverage maps and shows what the build has to say.
  void BuildCoverageMaps(KFX_DrawingSurface* surface);
  // Builds the coverage maps again when a switch has cleared them.
  void RebuildCoverageMaps();

  std::unique_ptr<TALVO::REPORT::TEMPLATE> report_;
  bool firstView_ = false;
  bool showGrid_ = true;
  bool showReport_ = true;
  int pageCount_ = 0;
  std::string title_;
  bool jobLogRead_ = false;
};

// What an export's status means to the user, the same on the command line,
// for /es and in the window: its message, when it has one, goes through the
// program services (a message box in the window, standard error on the
// command line) with the caption IDS_ERROR; a status without a message
// shows nothing. Returns the exit status: 0 when the export was written, 1
// otherwise.
int ShowExportStatus(const KFX_Status& status);
