#pragma once
// TEMPLATE: the report object. Its layout side is a PAGE holding five fixed
// entries, in this order: the Initial section ("INITIAL", which also holds
// the fonts), the Header section ("HEADER", repeated on every sheet), the
// JobData section ("JOB"), and two lists, "PRODUCT" and "MIX", with one
// section per product and one per product's mix. Its job side is the job
// model of one job log, loaded by LoadJob.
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
#include "report/font.h"
#include "report/image.h"
#include "report/line.h"
#include "report/rectangle.h"
#include "report/region.h"
#include "report/text.h"

namespace TALVO::REPORT {

// Coverage colours, 0x00BBGGRR.
struct CoverageColors {
  uint32_t high = 0xFF0000;  // blue
  uint32_t ok = 0x00FF00;    // green
  uint32_t low = 0x0000FF;   // red
};

struct ExportOptions {
  bool zeroRate = false;  // zero-rate shapes exported
  bool filter = false;    // boom overlap filtered
};

class TEMPLATE {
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
  // Reads and interprets a job log. Built by the job data side.
  virtual bool LoadJob(const char* path);
  // The job log reading pass of the XML export. Built with the XML export.
  virtual bool ReadJobForXML(const char* path);
  // The job log path with the extension of its file name replaced by ".shp"
  // (appended when it has none).
  virtual std::string GetShapeFileName() const;
  // The same with ".xml".
  virtual std::string GetXMLFileName() const;
  virtual bool ExportShapeFiles(const char* path);
  virtual bool ExportXML(const char* path);
  // Lays the report out on sheets (drawing it on `surface`); the page count.
  virtual int CountPages(KFX_DrawingSurface* surface);
  // Grows the product and mix lists to `count` sections each, copying the
  // first one (new empty sections when a list has none). Never shortens.
  virtual void SetProductCount(int count);
  virtual bool IsMultiColorAvailable() const { return multiColorAvailable_; }
  // Shows or hides the low and high legend of every multi-coloured product.
  virtual void SetMultiColor(bool on);
  virtual bool IsMultiColor() const { return multiColor_; }
  virtual bool IsZeroRateShown() const { return zeroRateShown_; }
  virtual void SetZeroRateShown(bool shown);
  virtual CoverageColors& GetCoverageColors() { return colors_; }
  // Stores the colours here and in the job, and recolours the legend boxes.
  virtual void SetCoverageColors(const CoverageColors& colors);
  virtual ExportOptions& GetExportOptions() { return exportOptions_; }
  virtual void SetExportOptions(const ExportOptions& options) { exportOptions_ = options; }
  virtual JobModel& GetJobData() { return *job_; }
  virtual void SetJobData(const JobModel& job) { *job_ = job; }
  virtual bool GetColorOverride() const { return colorOverride_; }
  virtual void SetColorOverride(bool on) { colorOverride_ = on; }
  virtual int GetUnits() const { return units_; }
  virtual void SetUnits(int units) { units_ = units; }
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

  // ---- job side ----------------------------------------------------------
  // The coverage pass: reads the job log at `path` again and hands its
  // application records to `map` in file order (the map is set up and
  // finished by the caller); then sets each product's target range and
  // applied volume. False when the job log does not open.
  virtual bool FeedCoverage(const char* path, coverage::CoverageMap& map);
  // Draws one coverage bitmap per product into the "Coverage.Map.Image"
  // items and sets the map mark, scales and scouting legend. Runs once per
  // report (until the built flag is cleared).
  virtual bool BuildCoverageMaps(const char* path, KFX_DrawingSurface* surface);

  // Appends the job's report records (job close, chain, customer, operator,
  // field, conditions, misc, weather, products, booms) to its job log, in
  // their newest full length. False, with the job log as it was and the
  // error reported, when any of it cannot be written.
  virtual bool SaveJobRecords();

  struct ProductRateState {
    uint32_t boomsOnMask = 0;
    float lastTargetRate = 0;
  };
  bool IsChainingActive() const { return chainingActive_; }
  int GetChainMaster() const { return chainMaster_; }
  // The field boundary's identifier; 0xFFFFFFFF when the job has none.
  uint32_t GetBoundaryId() const { return boundaryId_; }
  bool HasSensorData() const { return hasSensorData_; }
  bool HasWeatherData() const { return hasWeatherData_; }
  bool IsManualConsoleDisplay() const { return manualConsoleDisplay_; }
  void SetManualConsoleDisplay(bool on) { manualConsoleDisplay_ = on; }
  ProductRateState* GetRateState() { return rateState_; }

  const std::string& GetJobLogPath() const { return jobLogPath_; }
  void SetJobLogPath(const std::string& path) { jobLogPath_ = path; }
  GpsExtents& GetExtents() { return extents_; }
  int GetPageCount() const { return pageCount_; }
  bool IsCoverageBuilt() const { return built_; }
  DebugFile& Trace() { return *trace_; }

 protected:
  void SetMultiColorAvailable(bool available) { multiColorAvailable_ = available; }
  void SetCoverageBuilt(bool built) { built_ = built; }
  void SetPageCount(int count) { pageCount_ = count; }

 private:
  // The job log loading pass and its parts.
  class JobLoader;
  friend class JobLoader;
  // The worked GPS extents and the average speed the loading pass found.
  void SetExtentsAndSpeed(const GpsExtents& extents, double speed);

  // Points this template's texts at the fonts of its own Initial section.
  void AdoptFonts(const TEMPLATE& from);
  void FindFixedSections();

  PAGE page_;
  SECTION* initial_ = nullptr;
  SECTION* header_ = nullptr;
  SECTION* jobSection_ = nullptr;
  ITEM_ARRAY* products_ = nullptr;
  ITEM_ARRAY* mixes_ = nullptr;
  std::unique_ptr<JobModel> job_;
  std::string jobLogPath_;
  GpsExtents extents_;
  bool built_ = false;
  bool multiColorAvailable_ = false;
  bool multiColor_ = false;
  bool zeroRateShown_ = false;
  CoverageColors colors_;
  ExportOptions exportOptions_;
  bool colorOverride_ = false;
  int units_ = 0;
  std::unique_ptr<DebugFile> trace_;
  int pageCount_ = 0;
  bool chainingActive_ = false;
  int chainMaster_ = -1;
  uint32_t boundaryId_ = 0xFFFFFFFF;
  bool hasSensorData_ = false;
  bool hasWeatherData_ = false;
  bool manualConsoleDisplay_ = false;
  ProductRateState rateState_[FDAT_MAX_CHANNELS];
};

}  // namespace TALVO::REPORT
