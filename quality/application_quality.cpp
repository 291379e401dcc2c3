/*
 * Turns a job log into application figures: swath areas, rates, coverage, holes and working time.
 * One pass over the log feeds a coverage map that sums each swath per product and draws it into
 * rasters, while a second reading, on its own thread where possible, adds up the time spans
 * between fixes. Once both have ended, the rasters are taken out of the map, combined per product
 * and searched for holes, and the sums become shares and means. The map needs its products,
 * sections and extent before Begin, and gives up its rasters only after the pass. Swaths, rasters
 * and holes share one local plane, whose origin goes into the result.
 */
#include "quality/application_quality.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "core/string_ids.h"
#include "coverage/coverage_map.h"
#include "coverage/geometry.h"
#include "jobdata/coverage_pass.h"
#include "jobdata/job_loader.h"
#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"
#include "joblog/fdat_input_file.h"
#include "quality/coverage_raster.h"
#include "quality/raster_set.h"

namespace quality {

namespace {

using kfx_units::kRadiansPerDegree;

// The sign tells the turn from a to b: positive for counter-clockwise with x east and y north,
// zero when the two are parallel.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Twice the signed area of a triangle.
double Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return Cross(bx - ax, by - ay, cx - ax, cy - ay);
}

// Where segments a-b and c-d cross (not at their ends): the point.
bool Crossing(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy, double& px,
              double& py) {
  // The segments cross when each one's ends lie strictly on opposite sides of the other. The
  // strict comparisons reject a mere touch, parallel segments and NaN coordinates.
  const double d1 = Triangle(ax, ay, bx, by, cx, cy), d2 = Triangle(ax, ay, bx, by, dx, dy);
  const double d3 = Triangle(cx, cy, dx, dy, ax, ay), d4 = Triangle(cx, cy, dx, dy, bx, by);
  if (!((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0))) return false;
  if (!((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return false;
  // d3 and d4 are proportional to the distances of a and b from line c-d, so t is the fraction of
  // the way from a to b. For (0,0)-(2,2) and (0,2)-(2,0), d3 is -4 and d4 is 4, giving t = 0.5 and
  // the point (1,1). Their opposite signs keep the divisor from being zero.
  const double t = d3 / (d3 - d4);
  px = ax + t * (bx - ax);
  py = ay + t * (by - ay);
  return true;
}

// The rate class as the coverage map's base sets a product's colour, taken
// for every product.
RateClass ClassOf(const coverage::CoverageProduct& p, double rate, bool zeroFlag) {
  // Low is tested first, so a flagged zero rate is low even where the low limit is 0. A rate equal
  // to either limit is on target.
  if (rate < p.lowLimit || (rate == 0.0 && zeroFlag)) return RateClass::kLow;
  if (rate > p.highLimit) return RateClass::kHigh;
  return RateClass::kOnTarget;
}

// Areas in square metres, except actual and target, which hold rate times area so that dividing by
// the area gives weighted means. An on-target swath can count in ok, within10 and within5 at once.
struct ProductSums {
  double area = 0, low = 0, ok = 0, high = 0, within5 = 0, within10 = 0, actual = 0, target = 0;
  int64_t swaths = 0, skipped = 0;
};

// The coverage map of the analysis: builds the swaths exactly as the
// shapefile export does (zero-rate shapes and the overlap filter off), adds
// up their areas and rates per product, and draws them into rasters.
//
// Products on the same sections have the same swaths while all of them are
// applying: such a swath is drawn once, into the raster their group shares,
// and only the swaths of a product applying without the others go into a
// raster of its own. A product's coverage is its group's raster and its own.
class SwathMap : public coverage::CoverageMap {
 public:
  struct Group {
    uint32_t sectionMask = 0;
    std::vector<int> products;
    std::unique_ptr<CoverageRaster> shared;  // after TakeRasters
  };

  // Keeps only the pointer to the sink, so the function must outlive the map; a null pointer or an
  // empty function means no sink.
  SwathMap(double cellSize, int threads, const std::function<void(int, const SwathPolygon&)>* sink)
      : cellSize_(cellSize), threads_(threads), sink_(sink) {}

  // Sizes all per-product and per-section state from the products and sections already set, so
  // those must be in place first. Products with section masks 3, 3 and 4 give two groups and five
  // rasters: 0 and 1 for the groups, 2 to 4 for the products.
  bool Begin() override {
    const std::size_t n = products_.size();
    own_.clear();
    groups_.clear();
    groupOf_.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t mask = products_[i].sectionMask;
      std::size_t g = 0;
      while (g < groups_.size() && groups_[g].sectionMask != mask) ++g;
      // No group has this mask yet. Groups therefore appear in the order of their first product,
      // and their product lists stay ascending.
      if (g == groups_.size()) {
        groups_.push_back(Group{mask, {}, nullptr});
      }
      groups_[g].products.push_back(static_cast<int>(i));
      groupOf_[i] = g;
    }
    // The rasters: the groups' first, then one for each product.
    set_ = std::make_unique<RasterSet>(static_cast<int>(groups_.size() + n), cellSize_, threads_);
    sums_.assign(n, ProductSums{});
    classes_.assign(n, RateClass::kOnTarget);
    swaths_.clear();
    polygons_.clear();
    // Without products the swaths stay empty, which makes AddFix see no sections and return.
    if (n > 0) {
      swaths_.resize(sections_.size());
      polygons_.resize(sections_.size());
      for (std::size_t j = 0; j < sections_.size(); ++j) swaths_[j].halfWidth = sections_[j].width / 2;
    }
    usedSections_ = 0;
    // The union of the products' masks: a section outside it is never placed or built.
    for (const coverage::CoverageProduct& p : products_) usedSections_ |= p.sectionMask;
    return CoverageMap::Begin();
  }

  // Classifies the rate when it is set, and Add reads that class for each later swath, so a rate
  // has to arrive before the fix it applies to.
  void SetActual(int index, double rate, bool zeroFlag) override {
    CoverageMap::SetActual(index, rate, zeroFlag);
    if (index < 0 || index >= static_cast<int>(products_.size())) return;
    classes_[static_cast<std::size_t>(index)] = ClassOf(products_[static_cast<std::size_t>(index)], rate, zeroFlag);
  }

  void AddFix() override {
    const int sectionCount = static_cast<int>(std::min(sections_.size(), swaths_.size()));
    if (sectionCount == 0 || products_.empty() || !(boomPosition_ || fix_)) return;
    // The flags are cleared before building, as a ready flag left from the last fix would have its
    // old polygon added a second time.
    for (coverage::SwathState& s : swaths_) {
      s.doneThisFix = false;
      s.ready = false;
    }
    // The boom position wins over the fix when both are present; the check above guarantees that
    // one of them is.
    const double latitude = boomPosition_ ? boomPosition_->latitude : fix_->latitude;
    const double longitude = boomPosition_ ? boomPosition_->longitude : fix_->longitude;
    const double heading = boomPosition_ ? boomPosition_->heading : static_cast<double>(fix_->heading);
    // Every section some product uses is moved on at every fix, whatever
    // the rates, as the export's layers do.
    for (int j = 0; j < sectionCount; ++j) {
      // Bit j of a mask stands for section j, here and in the products' own masks.
      if (!(usedSections_ & (1u << j))) continue;
      coverage::SwathState& swath = swaths_[static_cast<std::size_t>(j)];
      const coverage::CoverageSection& section = sections_[static_cast<std::size_t>(j)];
      const coverage::PlanePoint centre =
          coverage::PlaceSection(plane_, latitude, longitude, heading, section.foreAft, section.lateral);
      coverage::BuildSwath(swath, plane_, centre, section.on, false);
      // Converted once per section, so all products using the section get identical corners and
      // area.
      if (swath.ready) Convert(swath, polygons_[static_cast<std::size_t>(j)]);
    }
    for (std::size_t i = 0; i < products_.size(); ++i) {
      const coverage::CoverageProduct& product = products_[i];
      // Written as a negation so that a NaN rate is passed over along with zero and negative ones.
      if (!(product.actual > 0)) continue;
      const Group& group = groups_[groupOf_[i]];
      bool allApplying = true;
      // A single product of the group at rate zero sends the others' swaths to their own rasters
      // for this fix.
      for (int p : group.products) allApplying = allApplying && products_[static_cast<std::size_t>(p)].actual > 0;
      // The group's first product draws the swaths all of them share.
      int raster = static_cast<int>(groups_.size() + i);
      // With products 0 and 1 in group 0 and both applying, product 0 draws into raster 0 and
      // product 1 gets -1: its sums still grow, but the same shape is not drawn twice. With
      // product 1 alone applying and two groups in all, it draws into raster 2 + 1 = 3.
      if (allApplying) raster = group.products.front() == static_cast<int>(i) ? static_cast<int>(groupOf_[i]) : -1;
      for (int j = 0; j < sectionCount; ++j) {
        if (!(product.sectionMask & (1u << j))) continue;
        if (swaths_[static_cast<std::size_t>(j)].ready)
          Add(static_cast<int>(i), polygons_[static_cast<std::size_t>(j)], raster);
      }
    }
  }

  void AddScoutPoint(const FDAT_SCOUTPOINT&) override {}

  // Waits for the drawing and takes the rasters out of the set: false when
  // memory ran out.
  bool TakeRasters() {
    // Finish has to succeed before any raster is taken. The set is released afterwards, so a
    // second call returns false and no more swaths may be added.
    if (!set_ || !set_->Finish()) return false;
    for (std::size_t g = 0; g < groups_.size(); ++g) groups_[g].shared = set_->Take(static_cast<int>(g));
    for (std::size_t i = 0; i < products_.size(); ++i) own_.push_back(set_->Take(static_cast<int>(groups_.size() + i)));
    set_.reset();
    return true;
  }
  // Handed out by reference so that the analysis can free each raster as soon as it is done with
  // it.
  std::vector<Group>& Groups() { return groups_; }
  std::vector<std::unique_ptr<CoverageRaster>>& Own() { return own_; }
  std::size_t GroupOf(std::size_t product) const { return groupOf_[product]; }
  const std::vector<ProductSums>& Sums() const { return sums_; }

 private:
  struct Polygon {
    SwathPolygon swath;
    // False for a swath that Add only counts as skipped, leaving it out of the sums, the raster
    // and the sink.
    bool drawable = false;
  };

  void Convert(const coverage::SwathState& swath, Polygon& polygon) {
    // The export's corners, in degrees, back on the plane: the corners two
    // swaths share come back the same.
    SwathPolygon& p = polygon.swath;
    for (int k = 0; k < 4; ++k) {
      p.x[k] = plane_.EastOf(swath.x[k] * kRadiansPerDegree);
      p.y[k] = plane_.NorthOf(swath.y[k] * kRadiansPerDegree);
    }
    // Tested before the area is worked out, so damaged corners leave 0 rather than a meaningless
    // figure.
    polygon.drawable = CoverageRaster::Drawable(p.x, p.y, 4);
    p.area = polygon.drawable ? QuadArea(p.x, p.y) : 0;
  }

  // Called once per applying product for the same polygon, so its rates are overwritten on each
  // call and are right only during the sink call that follows.
  void Add(int index, Polygon& polygon, int raster) {
    const coverage::CoverageProduct& product = products_[static_cast<std::size_t>(index)];
    ProductSums& sums = sums_[static_cast<std::size_t>(index)];
    if (!polygon.drawable) {
      ++sums.skipped;
      return;
    }
    // A raster of -1 means the group's first product draws this swath; everything below still
    // counts for this product.
    if (raster >= 0) set_->Fill(raster, polygon.swath.x, polygon.swath.y);
    SwathPolygon& swath = polygon.swath;
    swath.actual = product.actual;
    swath.target = product.target;
    const double a = swath.area;
    ++sums.swaths;
    sums.area += a;
    switch (classes_[static_cast<std::size_t>(index)]) {
      case RateClass::kLow: sums.low += a; break;
      case RateClass::kOnTarget: sums.ok += a; break;
      case RateClass::kHigh: sums.high += a; break;
    }
    // The bands nest: with a target of 20, an actual of 18.5 is off by 1.5, more than 1 but within
    // 2, so only within10 grows. Without a target the area joins neither band but stays in the
    // total the shares are taken of.
    if (product.target > 0) {
      const double error = std::fabs(product.actual - product.target);
      if (error <= 0.05 * product.target) sums.within5 += a;
      if (error <= 0.10 * product.target) sums.within10 += a;
    }
    sums.actual += a * product.actual;
    sums.target += a * product.target;
    if (sink_ && *sink_) (*sink_)(index, swath);
  }

  double cellSize_;
  int threads_;
  const std::function<void(int, const SwathPolygon&)>* sink_;
  std::unique_ptr<RasterSet> set_;
  std::vector<coverage::SwathState> swaths_;
  std::vector<Polygon> polygons_;  // per section, this fix's swath
  uint32_t usedSections_ = 0;
  std::vector<Group> groups_;
  std::vector<std::size_t> groupOf_;
  std::vector<std::unique_ptr<CoverageRaster>> own_;
  std::vector<ProductSums> sums_;
  std::vector<RateClass> classes_;
};

// The time figures: one more reading of the job log, for the pause records
// the coverage pass does not hand on.
struct TimeReading {
  TimeFigures time;
  std::vector<double> productSeconds;
};

// Replays the records in file order, keeping the pause state and the sections that are on, and
// credits each span between fixes when its second fix arrives.
bool ReadTimes(const char* path, const JobModel& job, TimeReading& reading) {
  KFX_FDATInputFile in;
  if (!path || !in.Open(path)) return false;
  const int n = job.ProductCount();
  reading.productSeconds.assign(static_cast<std::size_t>(n), 0.0);
  std::vector<uint32_t> masks(static_cast<std::size_t>(n));
  // Indexed like the job's products, as is productSeconds, which the analysis later reads by the
  // same index.
  for (int i = 0; i < n; ++i) masks[static_cast<std::size_t>(i)] = job.products[static_cast<std::size_t>(i)].boomMask;
  TimeFigures& t = reading.time;
  uint32_t on = 0;
  bool paused = false;
  bool havePrevious = false;
  double previousTime = 0, previousEast = 0, previousNorth = 0;
  coverage::LocalPlane plane;
  for (int id; (id = in.LoadNext()) > 0;) {
    switch (id) {
      case FDAT_ID_JOBPAUSE: paused = true; break;
      case FDAT_ID_JOBRESUME: paused = false; break;
      case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
        FDAT_CONSOLE_BOOMEVENT e;
        in.GetRecord(e);
        // The states live in 32 bits, and shifting by 32 or more is undefined.
        if (e.boom >= 32) break;
        if (e.event == FDAT_BOOM_ON) on |= 1u << e.boom;
        else if (e.event == FDAT_BOOM_OFF) on &= ~(1u << e.boom);
        break;
      }
      case KFX_FDAT_ID_GPS_SOLUTION: {
        FDAT_GPS_SOLUTION g;
        in.GetRecord(g);
        // A fix with a bad value is dropped without becoming the previous one, so the next good
        // fix spans the gap.
        if (!std::isfinite(g.time) || !std::isfinite(g.latitude) || !std::isfinite(g.longitude)) break;
        // The first good fix serves as origin. This plane is separate from the map's, which does
        // no harm since only distances between fixes are taken from it.
        if (!havePrevious) plane.SetOrigin(g.latitude, g.longitude);
        const double east = plane.EastOf(g.longitude), north = plane.NorthOf(g.latitude);
        const double time = g.time;
        if (havePrevious) {
          // Only a jump back of more than half a day counts as midnight: from 86399 to 1 is
          // -86398, which becomes 2 seconds. A smaller step back stays negative and adds nothing.
          double dt = time - previousTime;
          // Past midnight the clock starts again.
          if (dt < -43200) dt += 86400;
          if (dt > 0) {
            // The span since the last fix has the state the records since
            // then left.
            const double distance = std::hypot(east - previousEast, north - previousNorth);
            t.totalSeconds += dt;
            // A pause outranks sections that are still on. With every section off, a span of 1
            // second needs more than 0.1 metres of travel to count as moving.
            if (paused) {
              t.pausedSeconds += dt;
            } else if (on) {
              t.workingSeconds += dt;
              t.workingDistance += distance;
              // Each product with a section on gets the whole span, so the products' seconds can
              // add up to more than the job's working seconds.
              for (int i = 0; i < n; ++i)
                if (on & masks[static_cast<std::size_t>(i)]) reading.productSeconds[static_cast<std::size_t>(i)] += dt;
            } else if (distance > kStandingSpeed * dt) {
              t.movingOffSeconds += dt;
            } else {
              t.standingOffSeconds += dt;
            }
          }
        }
        // Done even when the span added nothing, so the next span starts from this fix.
        havePrevious = true;
        previousTime = time;
        previousEast = east;
        previousNorth = north;
        break;
      }
      default: break;
    }
  }
  in.Close();
  if (t.workingSeconds > 0) t.averageWorkingSpeed = t.workingDistance / t.workingSeconds;
  return true;
}

// The analysis loads its job log without a report to show it in.
class NoReportFields : public JobReportFields {
 public:
  // Writes are dropped and questions answered with none, zero or false, which gives LoadJobLog the
  // interface it asks for while nothing is kept.
  void SetText(const char*, const std::string&) override {}
  void SetProductSectionCount(int) override {}
  int ProductSectionCount() const override { return 0; }
  bool HasProductSection(int) const override { return false; }
  void SetProductSectionHidden(int, bool) override {}
  void SetProductText(int, const char*, const std::string&) override {}
  void SetProductHidden(int, const char*, bool) override {}
  void SetProductFill(int, const char*, uint32_t) override {}
  bool HasMixSection(int) const override { return false; }
  void SetMixSectionHidden(int, bool) override {}
  void SetMixText(int, const char*, const std::string&) override {}
  bool GetMapImageSize(int, int&, int&) const override { return false; }
  void SetMapImage(int, std::unique_ptr<KFX_Image>) override {}
};

KFX_Status Analyze(const JobModel& job, const JobFacts& facts, bool manualConsoleDisplay,
                   const QualityOptions& options, JobQuality& result) {
  // Cleared first so that an early failure does not leave figures from an earlier job.
  result = JobQuality();
  const GpsExtents& extents = facts.extents;
  if (!extents.IsValid()) return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_COVERAGE_MAP);
  const double cellSize = std::clamp(options.cellSize, 0.05, 1.0);
  const char* path = facts.jobLogPath.c_str();

  SwathMap map(cellSize, options.threads, &options.swathSink);
  map.SetProducts(job.ProductCount(), job.products.data());
  map.SetSections(std::clamp(job.boomCount, 0, FDAT_MAX_BOOMS), job.booms);
  map.SetColors({job.misc.colorHigh, job.misc.colorOk, job.misc.colorLow, job.misc.highFactor, job.misc.lowFactor});
  map.SetExtent(extents.maxLatitude, extents.maxLongitude, extents.minLatitude, extents.minLongitude);
  // Comes after the setters, as Begin sizes the groups, sums and rasters from what they stored.
  map.Begin();
  // The time figures are read on a thread of their own meanwhile.
  TimeReading times;
  bool timesRead = false;
  // The exception is caught inside because one that leaves a thread's function ends the process;
  // running out of memory becomes a failed reading instead.
  auto readTimes = [&] {
    try {
      timesRead = ReadTimes(path, job, times);
    } catch (const std::bad_alloc&) {
      timesRead = false;
    }
  };
  std::thread timeReader;
  try {
    timeReader = std::thread(readTimes);
  } catch (const std::system_error&) {
    readTimes();  // no thread to be had
  }
  CoveragePass pass(job, facts, manualConsoleDisplay, nullptr);
  const bool passed = pass.Run(path, map);
  map.Finish();
  // Joined before times or timesRead is looked at, since the thread writes both through
  // references.
  if (timeReader.joinable()) timeReader.join();
  if (!passed || !timesRead) return KFX_Status(KFX_Status::Code::kIoError, IDS_FAILED_TO_OPEN_DOCUMENT);
  result.time = times.time;
  result.originLatitude = map.Plane().OriginLatitude();
  result.originLongitude = map.Plane().OriginLongitude();
  if (!map.TakeRasters()) return KFX_Status(KFX_Status::Code::kNoMemory, IDS_FAILED_TO_OPEN_DOCUMENT);

  std::vector<SwathMap::Group>& groups = map.Groups();
  std::vector<std::unique_ptr<CoverageRaster>>& own = map.Own();
  // Plain pointers, used only for the size and the union here; the loops further down free the
  // rasters they point to.
  std::vector<const CoverageRaster*> all;
  for (const SwathMap::Group& group : groups) all.push_back(group.shared.get());
  for (const auto& raster : own) all.push_back(raster.get());
  for (const CoverageRaster* raster : all) result.rasterBytes += raster->PeakBytes();
  const double cellArea = cellSize * cellSize;
  // Ground covered by several products or swaths counts once. At a cell side of 0.1 metres each
  // cell is 0.01 square metres, so 250,000 cells make 2,500.
  result.netArea = static_cast<double>(CoverageRaster::UnionCells(all)) * cellArea;
  if (result.time.workingSeconds > 0) result.time.workedAreaPerHour = result.netArea / result.time.workingSeconds * 3600;

  // Each product's coverage: a copy of its group's raster with its own
  // swaths added; the group's raster itself for the products without any,
  // last, as finding the holes uses a raster up.
  struct Coverage {
    double netArea = 0;
    CoverageRaster::Holes holes;
  };
  std::vector<Coverage> coverage(own.size());
  std::size_t copyBytes = 0;
  for (std::size_t i = 0; i < own.size(); ++i) {
    // This product never applied without its whole group, so the group's raster is already its
    // coverage and the later loop handles it.
    if (own[i]->TileCount() == 0) continue;
    CoverageRaster combined(cellSize);
    // Built as a copy because the group's raster is still needed, unchanged, by the group's other
    // products.
    combined.Add(*groups[map.GroupOf(i)].shared);
    combined.Add(*own[i]);
    // Besides freeing memory, the null pointer marks this product as finished for the loop over
    // the groups.
    own[i].reset();
    // The copies exist one at a time, so only the largest adds to the peak.
    copyBytes = std::max(copyBytes, combined.PeakBytes());
    coverage[i].netArea = combined.CoveredArea();
    coverage[i].holes = combined.FindHoles(options.minimumHoleArea);
  }
  result.rasterBytes += copyBytes;
  for (SwathMap::Group& group : groups) {
    bool needed = false;
    // A raster still present in own belongs to a product without swaths of its own, which waits
    // for the group's figures.
    for (int p : group.products) needed = needed || own[static_cast<std::size_t>(p)];
    if (!needed) continue;
    Coverage shared;
    // The area is read before FindHoles, which uses the raster up.
    shared.netArea = group.shared->CoveredArea();
    shared.holes = group.shared->FindHoles(options.minimumHoleArea);
    group.shared.reset();
    for (int p : group.products)
      if (own[static_cast<std::size_t>(p)]) coverage[static_cast<std::size_t>(p)] = shared;
  }

  const auto& sums = map.Sums();
  coverage::LocalPlane plane;
  // Set to the map's origin so that raster columns and rows convert back to the positions the
  // swaths came from.
  plane.SetOrigin(result.originLatitude, result.originLongitude);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    ProductQuality q;
    q.name = std::string(FDAT_Text(job.products[i].name));
    const ProductSums& s = sums[i];
    q.swathCount = s.swaths;
    q.swathsSkipped = s.skipped;
    q.swathArea = s.area;
    // The raster counts whole cells, so along the swaths' edges it can come
    // out a little above the swaths' own area; the union of the swaths is
    // never more than their sum.
    q.netArea = std::min(coverage[i].netArea, q.swathArea);
    // A swath area of 1,200 over a net area of 1,000 gives an overlap of 200 and a share of 0.2.
    q.overlapArea = q.swathArea - q.netArea;
    q.overlapShare = q.netArea > 0 ? q.overlapArea / q.netArea : 0;
    const CoverageRaster::Holes& holes = coverage[i].holes;
    q.holes.count = holes.count;
    q.holes.totalArea = holes.totalArea;
    q.holes.largestArea = holes.largestArea;
    for (const CoverageRaster::Region& region : holes.regions) {
      if (region.area < options.minimumHoleArea) continue;
      Hole hole{region.area, region.x, region.y, {}, {}};
      for (const auto& ring : CoverageRaster::TraceOutline(region.runs)) {
        std::vector<double>& longitudes = hole.ringLongitudes.emplace_back();
        std::vector<double>& latitudes = hole.ringLatitudes.emplace_back();
        for (const CoverageRaster::Corner& corner : ring) {
          // Corners are counted in whole cells from the origin: column 250 at 0.1 metres lies 25
          // metres east. The plane answers in radians, hence the division to get degrees.
          longitudes.push_back(plane.LongitudeOf(static_cast<double>(corner.column) * cellSize) / kRadiansPerDegree);
          latitudes.push_back(plane.LatitudeOf(static_cast<double>(corner.row) * cellSize) / kRadiansPerDegree);
        }
      }
      q.holes.holes.push_back(std::move(hole));
    }
    RateAccuracy& r = q.rates;
    // Without swath area the shares and means keep their zeros instead of dividing by zero.
    if (s.area > 0) {
      r.lowShare = s.low / s.area;
      r.onTargetShare = s.ok / s.area;
      r.highShare = s.high / s.area;
      r.within5Share = s.within5 / s.area;
      r.within10Share = s.within10 / s.area;
      r.meanActual = s.actual / s.area;
      r.meanTarget = s.target / s.area;
    }
    r.rateTimesArea = s.actual;
    // An actual rate of 10 over 8,000 square metres, with an area unit of 4,000, implies a
    // quantity of 20. A unit of zero or less gives 0.
    r.impliedQuantity = options.rateAreaUnit > 0 ? s.actual / options.rateAreaUnit : 0;
    r.loggedVolume = job.products[i].appliedVolume;
    // Positive when the swaths imply more than the field computer logged.
    r.quantityDifference = r.impliedQuantity - r.loggedVolume;
    q.workingSeconds = times.productSeconds[i];
    result.products.push_back(std::move(q));
  }
  // The job's union is covered by its products' swaths: bounded the same way.
  double swathSum = 0;
  for (const ProductQuality& q : result.products) swathSum += q.swathArea;
  if (result.netArea > swathSum) {
    result.netArea = swathSum;
    // Worked out again because the rate set earlier used the larger, unbounded area.
    if (result.time.workingSeconds > 0) result.time.workedAreaPerHour = result.netArea / result.time.workingSeconds * 3600;
  }
  return KFX_Status::Ok();
}

}  // namespace

// Looks for a crossing first, because the lobes of a crossed ring wind in opposite ways and cancel
// in the plain formula. The ring (0,0), (2,2), (2,0), (0,2) crosses at (1,1): each lobe has a
// doubled area of 2, so the result is 2, where the plain formula would give 0.
double QuadArea(const double* x, const double* y) {
  double px, py;
  // Edges 0-1 and 2-3 cross: lobes (X, 1, 2) and (X, 3, 0).
  if (Crossing(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], px, py))
    return (std::fabs(Triangle(px, py, x[1], y[1], x[2], y[2])) + std::fabs(Triangle(px, py, x[3], y[3], x[0], y[0]))) /
           2;
  // Edges 1-2 and 3-0 cross: lobes (X, 2, 3) and (X, 0, 1).
  if (Crossing(x[1], y[1], x[2], y[2], x[3], y[3], x[0], y[0], px, py))
    return (std::fabs(Triangle(px, py, x[2], y[2], x[3], y[3])) + std::fabs(Triangle(px, py, x[0], y[0], x[1], y[1]))) /
           2;
  // The two halves along diagonal 0-2 are added with their signs before the absolute value is
  // taken, which keeps the area right for a concave ring too.
  return std::fabs(Triangle(x[0], y[0], x[1], y[1], x[2], y[2]) + Triangle(x[0], y[0], x[2], y[2], x[3], y[3])) / 2;
}

// Wraps the analysis so that running out of memory comes back as a status, with the result emptied
// of half-filled figures.
KFX_Status AnalyzeJob(const JobModel& job, const JobFacts& facts, bool manualConsoleDisplay,
                      const QualityOptions& options, JobQuality& result) {
  try {
    return Analyze(job, facts, manualConsoleDisplay, options, result);
  } catch (const std::bad_alloc&) {
    result = JobQuality();
    return KFX_Status(KFX_Status::Code::kNoMemory, IDS_FAILED_TO_OPEN_DOCUMENT);
  }
}

KFX_Status AnalyzeJobLog(const char* path, const QualityOptions& options, JobQuality& result) {
  JobModel job;
  JobFacts facts;
  JobSettings settings;
  NoReportFields fields;
  // The loader fills the job, the facts and the settings that the analysis then takes; on failure
  // the result is cleared here because Analyze never runs.
  if (!LoadJobLog(path, job, facts, settings, fields, nullptr)) {
    result = JobQuality();
    return KFX_Status(KFX_Status::Code::kInvalidInput, IDS_FAILED_TO_OPEN_DOCUMENT);
  }
  return AnalyzeJob(job, facts, settings.manualConsoleDisplay, options, result);
}

// good_ is initialised from file_, which works because file_ is declared first in the class.
SwathDump::SwathDump(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), good_(file_ != nullptr) {}

SwathDump::~SwathDump() { Close(); }

// Does nothing once the file is closed or if it never opened.
void SwathDump::Add(int product, const SwathPolygon& swath) {
  if (!file_) return;
  const double row[9] = {static_cast<double>(product), swath.x[0], swath.y[0], swath.x[1], swath.y[1],
                         swath.x[2],                   swath.y[2], swath.x[3], swath.y[3]};
  // A failed write is remembered for good: later successful rows do not set good_ back to true.
  if (std::fwrite(row, sizeof row, 1, file_) != 1) good_ = false;
}

// Can be called again, as the destructor does, and then repeats the same answer. The result of
// fclose counts because buffered rows may reach the disk only then.
bool SwathDump::Close() {
  if (!file_) return good_;
  if (std::fclose(file_) != 0) good_ = false;
  file_ = nullptr;
  return good_;
}

}  // namespace quality
