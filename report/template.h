#pragma once
// TEMPLATE: the report object. Its layout side is a PAGE holding five fixed
// entries, in this order: the Initial section ("INITIAL", which also holds
// the fonts), the Header section ("HEADER", repeated on every sheet), the
// JobData section ("JOB"), and two lists, "PRODUCT" and "MIX", with one
// section per product and one per product's mix; the layout loader
// (report/layout_loader.h) fills it from a layout file. Its job side is plain
// data: the job model of one job log, what the loading pass learnt about it
// and the user's report settings, kept here so that a Clone carries the
// layout, the job and the settings together. The passes over the job log
// (loading, coverage, saving: report/report_job.h) run on that data and
// show what they find through the report's items by key (JobReportFields);
// the exports read it too, but the report object knows nothing of them.
//
// The program keeps one master template with the layout and the user's
// settings; every document works on a Clone of it. A clone is complete in
// itself: its texts refer to the fonts of its own Initial section, so a
// master that loads another layout never leaves a document's text pointing
// at a destroyed font.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/debug_file.h"
#include "core/status.h"
#include "coverage/coverage_map.h"
#include "jobdata/job_model.h"
#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"
#include "quality/application_quality.h"
#include "report/font.h"
#include "report/image.h"
#include "report/line.h"
#include "report/rectangle.h"
#include "report/region.h"
#include "report/text.h"

namespace TALVO::REPORT {

using CoverageColors = ::CoverageColors;
using ExportOptions = ::ExportOptions;

class TEMPLATE final : public JobReportFields {
 public:
  // Builds the coverage maps of `report` for drawing on `surface` (may be
  // null); BuildCoverageMaps (report/report_job.h) unless replaced.
  using CoverageMapBuilder = std::function<KFX_Status(TEMPLATE& report, KFX_DrawingSurface* surface)>;

  TEMPLATE();
  ~TEMPLATE() override;
  TEMPLATE(const TEMPLATE&) = delete;
  TEMPLATE& operator=(const TEMPLATE&) = delete;

  // A new report object with a deep copy of the layout and the job, the same
  // settings and coverage map builder, the zero-rate flag and the holes
  // switch clear, the application figures shared and a fresh trace log.
  std::unique_ptr<TEMPLATE> Clone() const;
  // The job log path with the extension of its file name replaced by ".shp"
  // (appended when it has none).
  std::string GetShapeFileName() const;
  // The same with ".xml".
  std::string GetXMLFileName() const;
  // Lays the report out on sheets and counts them: the sheet count, kept
  // for the page numbers ("Page: 1 of 3") that DrawSheets draws. Builds the
  // coverage maps first (on `surface`, which may be null) when they are not
  // built; what that build has to tell the user is kept for
  // TakeCoverageStatus instead of being shown from here. Draws nothing.
  int LayOutSheets(KFX_DrawingSurface* surface);
  // Draws the whole strip of sheets as the last LayOutSheets laid it out,
  // every sheet with its page number of that count. A surface that shows
  // one sheet clips the others away.
  void DrawSheets(KFX_DrawingSurface& surface);
  // Grows the product and mix lists to `count` sections each, copying the
  // first one (new empty sections when a list has none). Never shortens.
  void SetProductCount(int count);
  bool IsMultiColorAvailable() const { return facts_.multiColorAvailable; }
  // Shows or hides the low and high legend of every multi-coloured product.
  void SetMultiColor(bool on);
  bool IsMultiColor() const { return settings_.multiColor; }
  bool IsZeroRateShown() const { return settings_.zeroRateShown; }
  void SetZeroRateShown(bool shown);
  CoverageColors& GetCoverageColors() { return settings_.colors; }
  // Stores the colours here and in the job, and recolours the legend boxes.
  void SetCoverageColors(const CoverageColors& colors);
  ExportOptions& GetExportOptions() { return settings_.exportOptions; }
  void SetExportOptions(const ExportOptions& options) { settings_.exportOptions = options; }
  JobModel& GetJobData() { return job_; }
  const JobModel& GetJobData() const { return job_; }
  void SetJobData(const JobModel& job) { job_ = job; }
  bool GetColorOverride() const { return settings_.colorOverride; }
  void SetColorOverride(bool on) { settings_.colorOverride = on; }
  int GetUnits() const { return settings_.units; }
  void SetUnits(int units) { settings_.units = units; }
  // 0xRRGGBB to 0x00BBGGRR (low 24 bits).
  uint32_t RgbToColor(uint32_t rgb) const;
  // Empties the layout: the fixed sections lose their items, the product and
  // mix sections are destroyed, the page count becomes 0.
  void Clear();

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

  // ---- coverage maps ------------------------------------------------------
  // Whether the maps are built; the switches that change them clear it.
  bool IsCoverageBuilt() const { return built_; }
  void SetCoverageBuilt(bool built) { built_ = built; }
  void SetCoverageMapBuilder(CoverageMapBuilder builder) { coverageBuilder_ = std::move(builder); }
  // What the last build run by a page count had to tell the user (a status
  // with a message), once; ok when there is nothing.
  KFX_Status TakeCoverageStatus();
  // Holes marked on the maps (off in a new document); changing it clears
  // the maps.
  bool IsHolesShown() const { return holesShown_; }
  void SetHolesShown(bool shown);

  // ---- application figures ------------------------------------------------
  // The job's figures (quality/application_quality.h), worked out by the
  // first coverage map build of the job; null until then and when the job
  // has none (see QualityStatus: kNoGpsData without GPS data).
  const quality::JobQuality* Quality() const { return quality_.get(); }
  const KFX_Status& QualityStatus() const { return qualityStatus_; }
  bool IsQualityAnalysed() const { return qualityAnalysed_; }
  void SetQuality(std::shared_ptr<const quality::JobQuality> figures, KFX_Status status);
  // Forgets the figures (a job loaded again).
  void ClearQuality();

  // ---- job side (plain data; report/report_job.h runs the passes) --------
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
  JobFacts& GetJobFacts() { return facts_; }
  const JobFacts& GetJobFacts() const { return facts_; }
  JobSettings& GetSettings() { return settings_; }
  const JobSettings& GetSettings() const { return settings_; }
  int GetPageCount() const { return pageCount_; }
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

 private:
  // The coverage map build of a page count: its status is kept, not shown.
  void BuildCoverageMapsForCount(KFX_DrawingSurface* surface);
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
  CoverageMapBuilder coverageBuilder_;
  std::unique_ptr<DebugFile> trace_;
  int pageCount_ = 0;
  KFX_Status coverageStatus_;
  bool holesShown_ = false;
  // Shared by the clones of a report: the figures never change for a job.
  std::shared_ptr<const quality::JobQuality> quality_;
  KFX_Status qualityStatus_;
  bool qualityAnalysed_ = false;
};

}  // namespace TALVO::REPORT
