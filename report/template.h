#pragma once
// TEMPLATE: the report object. Its layout side is a PAGE holding five fixed
// entries, in this order: the Initial section ("INITIAL", which also holds
// the fonts), the Header section ("HEADER", repeated on every sheet), the
// JobData section ("JOB"), and two lists, "PRODUCT" and "MIX", with one
// section per product and one per product's mix. Its job side is the job
// model of one job log with what the loading pass learnt about it and the
// user's report settings; the passes over the job log (loading, coverage,
// saving) live in the job data library and the exports in the export
// library: the report's job operations only forward to them, and the report
// offers its items to them by key (JobReportFields).
//
// The program keeps one master template with the layout and the user's
// settings; every document works on a Clone of it. A clone is complete in
// itself: its texts refer to the fonts of its own Initial section, so a
// master that loads another layout never leaves a document's text pointing
// at a destroyed font.

#include <cstdint>
#include <memory>
#include <string>

#include "core/debug_file.h"
#include "coverage/coverage_map.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"
#include "report/font.h"
#include "report/image.h"
#include "report/line.h"
#include "report/rectangle.h"
#include "report/region.h"
#include "report/text.h"

namespace TALVO::REPORT {

using CoverageColors = ::CoverageColors;
using ExportOptions = ::ExportOptions;

class TEMPLATE : public JobReportFields {
 public:
  TEMPLATE();
  virtual ~TEMPLATE();
  TEMPLATE(const TEMPLATE&) = delete;
  TEMPLATE& operator=(const TEMPLATE&) = delete;

  // A new report object with a deep copy of the layout and the job, the same
  // settings, the zero-rate flag clear and a fresh trace log.
  virtual std::unique_ptr<TEMPLATE> Clone() const;
  // Reads a layout template file; false (and nothing changed) when it cannot
  // be opened. Bad records are skipped.
  virtual bool LoadTemplate(const char* path);
  // Reads and interprets a job log (the loading pass of the job side). False
  // when the path is not a regular file that opens as a job log.
  virtual bool LoadJob(const char* path);
  // The job log path with the extension of its file name replaced by ".shp"
  // (appended when it has none).
  virtual std::string GetShapeFileName() const;
  // The same with ".xml".
  virtual std::string GetXMLFileName() const;
  // The exports of the loaded job (the export library); false when they
  // failed. The XML export of a job without positions writes nothing and
  // returns true.
  virtual bool ExportShapeFiles(const char* path);
  virtual bool ExportXML(const char* path);
  // Lays the report out on sheets and counts them: the sheet count, kept
  // for the page numbers ("Page: 1 of 3") that DrawSheets draws. Builds the
  // coverage maps first (on `surface`, which may be null) when they are not
  // built; a failure to do so is kept for TakeDeferredMessage instead of
  // being shown from here. Draws nothing.
  virtual int LayOutSheets(KFX_DrawingSurface* surface);
  // Draws the whole strip of sheets as the last LayOutSheets laid it out,
  // every sheet with its page number of that count. A surface that shows
  // one sheet clips the others away.
  void DrawSheets(KFX_DrawingSurface& surface);
  // Grows the product and mix lists to `count` sections each, copying the
  // first one (new empty sections when a list has none). Never shortens.
  virtual void SetProductCount(int count);
  virtual bool IsMultiColorAvailable() const { return facts_.multiColorAvailable; }
  // Shows or hides the low and high legend of every multi-coloured product.
  virtual void SetMultiColor(bool on);
  virtual bool IsMultiColor() const { return settings_.multiColor; }
  virtual bool IsZeroRateShown() const { return settings_.zeroRateShown; }
  virtual void SetZeroRateShown(bool shown);
  virtual CoverageColors& GetCoverageColors() { return settings_.colors; }
  // Stores the colours here and in the job, and recolours the legend boxes.
  virtual void SetCoverageColors(const CoverageColors& colors);
  virtual ExportOptions& GetExportOptions() { return settings_.exportOptions; }
  virtual void SetExportOptions(const ExportOptions& options) { settings_.exportOptions = options; }
  virtual JobModel& GetJobData() { return job_; }
  virtual void SetJobData(const JobModel& job) { job_ = job; }
  virtual bool GetColorOverride() const { return settings_.colorOverride; }
  virtual void SetColorOverride(bool on) { settings_.colorOverride = on; }
  virtual int GetUnits() const { return settings_.units; }
  virtual void SetUnits(int units) { settings_.units = units; }
  // 0xRRGGBB to 0x00BBGGRR (low 24 bits).
  virtual uint32_t RgbToColor(uint32_t rgb) const;
  // Empties the layout: the fixed sections lose their items, the product and
  // mix sections are destroyed, the page count becomes 0.
  virtual void Clear();

  PAGE& GetPage() { return page_; }
  const PAGE& GetPage() const { return page_; }
  SECTION* GetInitialSection() const { return initial_; }
  SECTION* GetHeaderSection() const { return header_; }
  SECTION* GetJobSection() const { return jobSection_; }
  ITEM_ARRAY* GetProductList() const { return products_; }
  ITEM_ARRAY* GetMixList() const { return mixes_; }
  // The section of product `index` (0 for the first); nullptr when none.
  SECTION* GetProductSection(int index) const;
  SECTION* GetMixSection(int index) const;

  // ---- job side (forwarded to the job data library) ----------------------
  // A coverage pass over the job log at `path` into `map` (which the caller
  // sets up and finishes), from a fresh state; then each product's target
  // range and applied volume are shown. False when the job log does not open.
  virtual bool FeedCoverage(const char* path, coverage::CoverageMap& map);
  // Draws one coverage bitmap per product into the "Coverage.Map.Image"
  // items and sets the map mark, scales and scouting legend. Runs once per
  // report (until the built flag is cleared). Without valid GPS data it
  // shows the message that the coverage map will not be displayed.
  virtual bool BuildCoverageMaps(const char* path, KFX_DrawingSurface* surface);

  // Appends the job's report records to its job log (see SaveJobRecords in
  // the job data library). False, with the job log as it was and the error
  // reported, when any of it cannot be written.
  virtual bool SaveJobRecords();

  // The message a page count could not show (the coverage maps could not be
  // built for lack of GPS data), once; empty when there is none.
  std::string TakeDeferredMessage();

  bool IsChainingActive() const { return facts_.chainingActive; }
  int GetChainMaster() const { return facts_.chainMaster; }
  // The field boundary's identifier; 0xFFFFFFFF when the job has none.
  uint32_t GetBoundaryId() const { return facts_.boundaryId; }
  bool HasSensorData() const { return facts_.hasSensorData; }
  bool HasWeatherData() const { return facts_.hasWeatherData; }
  bool IsManualConsoleDisplay() const { return settings_.manualConsoleDisplay; }
  void SetManualConsoleDisplay(bool on) { settings_.manualConsoleDisplay = on; }

  const std::string& GetJobLogPath() const { return facts_.jobLogPath; }
  void SetJobLogPath(const std::string& path) { facts_.jobLogPath = path; }
  GpsExtents& GetExtents() { return facts_.extents; }
  const JobFacts& GetJobFacts() const { return facts_; }
  const JobSettings& GetSettings() const { return settings_; }
  int GetPageCount() const { return pageCount_; }
  bool IsCoverageBuilt() const { return built_; }
  DebugFile& Trace() { return *trace_; }

  // ---- JobReportFields ----------------------------------------------------
  void SetText(const char* key, const std::string& text) override;
  void SetProductSectionCount(int count) override { SetProductCount(count); }
  int ProductSectionCount() const override { return products_->GetCount(); }
  bool HasProductSection(int product) const override { return GetProductSection(product) != nullptr; }
  void SetProductSectionHidden(int product, bool hidden) override;
  void SetProductText(int product, const char* key, const std::string& text) override;
  void SetProductHidden(int product, const char* key, bool hidden) override;
  void SetProductFill(int product, const char* key, uint32_t color) override;
  bool HasMixSection(int product) const override { return GetMixSection(product) != nullptr; }
  void SetMixSectionHidden(int product, bool hidden) override;
  void SetMixText(int product, const char* key, const std::string& text) override;
  bool GetMapImageSize(int product, int& width, int& height) const override;
  void SetMapImage(int product, std::unique_ptr<KFX_Image> image) override;

 protected:
  void SetMultiColorAvailable(bool available) { facts_.multiColorAvailable = available; }
  void SetCoverageBuilt(bool built) { built_ = built; }
  void SetPageCount(int count) { pageCount_ = count; }

 private:
  // Builds the coverage maps; a job without GPS data leaves the message in
  // `message` (not shown).
  bool BuildMaps(const char* path, KFX_DrawingSurface* surface, std::string& message);
  // Points this template's texts at the fonts of its own Initial section.
  void AdoptFonts(const TEMPLATE& from);
  void FindFixedSections();

  PAGE page_;
  SECTION* initial_ = nullptr;
  SECTION* header_ = nullptr;
  SECTION* jobSection_ = nullptr;
  ITEM_ARRAY* products_ = nullptr;
  ITEM_ARRAY* mixes_ = nullptr;
  JobModel job_;
  JobFacts facts_;
  JobSettings settings_;
  bool built_ = false;
  std::unique_ptr<DebugFile> trace_;
  int pageCount_ = 0;
  std::string deferredMessage_;
  bool deferMessages_ = false;
};

}  // namespace TALVO::REPORT
