#pragma once
// CoveragePass: one reading of a job log for a coverage map (the report's
// bitmaps or the shapefile export). It hands the application records to the
// map in file order: fixes, boom positions, sensor and weather data, section
// switches, target rates (for products whose booms are on) and actual rates
// (chained channels summed into their master's), and the scouting records
// (only the job's own field boundary among the boundaries). Along the way it
// finds each product's target range.
//
// A pass owns all of its state: the booms on per product, the last target
// rates, the chain sum. Every pass starts from nothing, so a pass for one map
// never changes what a pass for another finds. Run it once per object.
//
//   CoveragePass pass(job, facts, settings.manualConsoleDisplay, &trace);
//   map.Begin(); pass.Run(path, map); map.Finish();
//   pass.Result(0).targetMinimum ...

#include <vector>

#include "coverage/coverage_map.h"
#include "jobdata/job_model.h"

class DebugFile;

class CoveragePass {
 public:
  struct ProductResult {
    float targetMinimum = 0;
    float targetMaximum = 0;
    bool SingleTarget() const { return targetMinimum == targetMaximum; }
  };

  // `manualConsoleDisplay`: actual rates are flagged to the map and applied
  // volumes read "N/A". `trace` (may be null) receives the pass's trace lines.
  CoveragePass(const JobModel& job, const JobFacts& facts, bool manualConsoleDisplay, DebugFile* trace);

  // Reads the job log at `path` into `map` (which the caller has begun and
  // will finish). False when the job log does not open, when the map failed
  // on the way (the pass stops there), or when this pass has run before.
  bool Run(const char* path, coverage::CoverageMap& map);

  int ProductCount() const { return static_cast<int>(results_.size()); }
  // Valid after Run, for 0 <= product < ProductCount().
  const ProductResult& Result(int product) const { return results_[static_cast<std::size_t>(product)]; }
  // "12.3", or "N/A" when rates are shown as the console shows them.
  std::string AppliedVolumeText(int product) const;

 private:
  struct RateState {
    uint32_t boomsOnMask = 0;
    float lastTargetRate = 0;
  };

  const JobModel& job_;
  const JobFacts& facts_;
  bool manual_;
  DebugFile* trace_;
  bool ran_ = false;
  std::vector<ProductResult> results_;
  RateState rates_[FDAT_MAX_CHANNELS];
};
