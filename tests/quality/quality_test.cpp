// The application figures: hand-built jobs whose answers are known, the
// raster on its own, and simulated jobs against an exact union of the same
// swaths computed with shapely (tests/quality/exact_union.py).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/program_services.h"
#include "core/unit_constants.h"
#include "coverage/local_plane.h"
#include "platform/message_box.h"
#include "quality/application_quality.h"
#include "quality/coverage_raster.h"
#include "export/coverage_map_shapefile.h"
#include "export/shapefile_export.h"
#include "quality/quality_texts.h"
#include "report/layout_loader.h"
#include "report/report_job.h"
#include "report/text.h"
#include "report/template.h"
#include <shapefil.h>
#include "tests/support/job_builder.h"
#include "tests/support/report_exports.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"

using fdattest::JobBuilder;
using fdattest::TempDir;
using kfx_units::kPi;
using kfx_units::kRadiansPerDegree;
using kfx_units::kSquareMetresPerAcre;

namespace {

constexpr double kLatitude = 42.0;
constexpr double kLongitude = -93.6;

// Writes a job on a flat metre grid around (kLatitude, kLongitude): fixes
// by east and north metres, a second after each other unless told.
class FieldJob {
 public:
  FieldJob(const std::string& path, const std::vector<double>& sectionOffsets, double sectionWidth)
      : b_(path), sections_(static_cast<int>(sectionOffsets.size())) {
    plane_.SetOrigin(kLatitude * kRadiansPerDegree, kLongitude * kRadiansPerDegree);
    for (double offset : sectionOffsets) b_.Boom(sectionWidth, offset);
    FDAT_APPLRPT_MISC misc{};
    misc.colorHigh = 0xFF0000;
    misc.colorOk = 0x00FF00;
    misc.colorLow = 0x0000FF;
    misc.highFactor = 1.1;
    misc.lowFactor = 0.9;
    b_.Add(misc);
    FDAT_PRODUCT_INFORMATION p = JobBuilder::ProductRecord("Water");
    p.appliedVolume = 40;
    b_.JobClose(1).Add(p);
    // A scouting point south-west of the work: the worked extents are valid
    // even for a single straight pass.
    b_.ScoutHeader(2, "Rock", 1);
    Point(-20, -20, [this](double la, double lo) { b_.ScoutPoint(la, lo); });
  }

  JobBuilder& Builder() { return b_; }
  void Sections(bool on, uint32_t which = ~0u) {
    for (int j = 0; j < sections_; ++j)
      if (which & (1u << j)) b_.BoomEvent(j, on ? FDAT_BOOM_ON : FDAT_BOOM_OFF);
  }
  void Fix(double east, double north, double heading, double dt = 1) {
    time_ += dt;
    Point(east, north, [&](double la, double lo) {
      b_.Fix(la, lo, 2.0f, static_cast<float>(heading), static_cast<float>(time_));
    });
  }
  // A straight pass from (east, north0) to (east, north1) in `step` metres,
  // its sections switching on at the start and off at the end. The fix
  // repeated at each end takes the switch without a swath.
  void Pass(double east, double north0, double north1, double step = 1) {
    const double heading = north1 > north0 ? 0 : kPi;
    Fix(east, north0, heading, 0);
    Sections(true);
    Fix(east, north0, heading, 0);
    const int steps = static_cast<int>(std::lround(std::fabs(north1 - north0) / step));
    for (int k = 1; k <= steps; ++k) Fix(east, north0 + (north1 - north0) * k / steps, heading);
    Sections(false);
    Fix(east, north1, heading, 0);
  }
  bool Close() { return b_.Close(); }
  double Time() const { return time_; }

 private:
  template <class F>
  void Point(double east, double north, F&& write) {
    write(plane_.LatitudeOf(north) / kRadiansPerDegree, plane_.LongitudeOf(east) / kRadiansPerDegree);
  }

  JobBuilder b_;
  int sections_;
  coverage::LocalPlane plane_;
  double time_ = 36000;
};

class QualityTest : public ::testing::Test {
 protected:
  QualityTest() {
    theProgramServices.SetMessageBoxHandler(&quiet_);
    theProgramServices.SetDebugMode(false);
  }
  ~QualityTest() override { theProgramServices.SetMessageBoxHandler(nullptr); }

  quality::JobQuality Analyze(FieldJob& job, const quality::QualityOptions& options = {}) {
    EXPECT_TRUE(job.Close());
    quality::JobQuality q;
    const KFX_Status status = quality::AnalyzeJobLog(path_.c_str(), options, q);
    EXPECT_TRUE(status.ok()) << status.Message();
    return q;
  }

  TempDir dir_;
  std::string path_ = dir_.file("job.fdat");
  KFX_RecordingMessageBox quiet_;
};

// Two booms of 3 m, one each side of the centre line.
const std::vector<double> kTwoSections = {-1.5, 1.5};

TEST_F(QualityTest, PassesOverlappingByHalfABoomShowTheOverlap) {
  FieldJob job(path_, kTwoSections, 3);
  job.Builder().Target(0, 100).Actual(0, 100);
  job.Pass(0, 0, 100);   // east -3 .. 3
  job.Pass(3, 100, 0);   // east 0 .. 6, back south
  const quality::JobQuality q = Analyze(job);
  ASSERT_EQ(q.products.size(), 1u);
  const quality::ProductQuality& p = q.products[0];
  EXPECT_EQ(p.swathCount, 400);
  EXPECT_NEAR(p.swathArea, 1200, 0.01);
  EXPECT_NEAR(p.netArea, 900, 0.5);
  EXPECT_NEAR(p.overlapArea, 300, 0.5);
  EXPECT_NEAR(p.overlapShare, 1.0 / 3, 0.001);
  EXPECT_EQ(p.holes.count, 0);
  EXPECT_NEAR(q.netArea, 900, 0.5);
}

// The centre boom of three is off for a stretch of a pass: a strip the outer
// booms close on both sides, and the centre boom at both ends. A short gap
// leaves a sliver, which is not a hole.
struct GapCase {
  const char* what;
  double step;       // metres between fixes
  int offAfter;      // the centre boom goes off after this fix ...
  int onAfter;       // ... and on again after this one
  int holes;
  double holeArea;   // square metres
};

class QualityGapTest : public QualityTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(QualityGapTest, AnEnclosedGapIsAHoleAndASliverIsNot) {
  const GapCase& c = GetParam();
  FieldJob job(path_, {-3, 0, 3}, 3);
  job.Builder().Target(0, 100).Actual(0, 100);
  job.Fix(0, 0, 0, 0);
  job.Sections(true);
  job.Fix(0, 0, 0, 0);
  const int steps = static_cast<int>(std::lround(100 / c.step));
  for (int k = 1; k <= steps; ++k) {
    job.Fix(0, k * c.step, 0);
    if (k == c.offAfter) job.Sections(false, 2);
    if (k == c.onAfter) job.Sections(true, 2);
  }
  const quality::JobQuality q = Analyze(job);
  const quality::ProductQuality& p = q.products[0];
  // The swath from the fix a boom goes off at to the next is still drawn;
  // the first after it comes on is not.
  const double gapLength = (c.onAfter - c.offAfter) * c.step;
  EXPECT_NEAR(p.swathArea, 900 - 3 * gapLength, 0.01);
  EXPECT_NEAR(p.netArea, 900 - 3 * gapLength, 0.5);
  EXPECT_EQ(p.holes.count, c.holes);
  EXPECT_NEAR(p.holes.totalArea, c.holeArea, 0.5);
  EXPECT_NEAR(p.holes.largestArea, c.holeArea, 0.5);
  ASSERT_EQ(p.holes.holes.size(), static_cast<std::size_t>(c.holes));
  if (c.holes > 0) {
    // Its centre: on the centre line, halfway along the gap, on the plane
    // whose origin is the worked extents' south-west corner (the scouting
    // point, 20 m south and west of the pass's start).
    EXPECT_NEAR(p.holes.holes[0].x, 20, 0.1);
    EXPECT_NEAR(p.holes.holes[0].y, 20 + (c.offAfter + c.onAfter) * c.step / 2 + c.step, 0.2);
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, QualityGapTest,
                         ::testing::Values(GapCase{"strip", 1, 30, 70, 1, 120},
                                           GapCase{"sliver", 0.25, 200, 201, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

// The rates of a 6 m by 100 m pass: actual `first` for its first half,
// `second` for the rest, against a target of 100 (factors 0.9 and 1.1).
struct RateCase {
  const char* what;
  float first, second;
  double low, onTarget, high, within5, within10, meanActual;
};

class QualityRateTest : public QualityTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(QualityRateTest, RateSharesAreAreaWeighted) {
  const RateCase& c = GetParam();
  FieldJob job(path_, kTwoSections, 3);
  job.Builder().Target(0, 100);
  job.Fix(0, 0, 0, 0);
  job.Sections(true);
  // The class of a rate is taken when the rate comes, against the target
  // of the moment: after the booms brought the target on.
  job.Builder().Actual(0, c.first);
  job.Fix(0, 0, 0, 0);
  for (int k = 1; k <= 100; ++k) {
    job.Fix(0, k, 0);
    if (k == 50) job.Builder().Actual(0, c.second);
  }
  const quality::JobQuality q = Analyze(job);
  const quality::RateAccuracy& r = q.products[0].rates;
  EXPECT_NEAR(r.lowShare, c.low, 1e-9);
  EXPECT_NEAR(r.onTargetShare, c.onTarget, 1e-9);
  EXPECT_NEAR(r.highShare, c.high, 1e-9);
  EXPECT_NEAR(r.within5Share, c.within5, 1e-9);
  EXPECT_NEAR(r.within10Share, c.within10, 1e-9);
  EXPECT_NEAR(r.meanActual, c.meanActual, 1e-6);
  EXPECT_NEAR(r.meanTarget, 100, 1e-6);
  // Rates are per acre: 600 m² at the mean rate.
  EXPECT_NEAR(r.impliedQuantity, c.meanActual * 600 / kSquareMetresPerAcre, 1e-6);
  EXPECT_DOUBLE_EQ(r.loggedVolume, 40);
  EXPECT_NEAR(r.quantityDifference, r.impliedQuantity - 40, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rates, QualityRateTest,
                         ::testing::Values(RateCase{"AllOnTarget", 100, 100, 0, 1, 0, 1, 1, 100},
                                           RateCase{"HalfLow", 80, 100, 0.5, 0.5, 0, 0.5, 0.5, 90},
                                           RateCase{"NearTarget", 93, 104, 0, 1, 0, 0.5, 1, 98.5},
                                           RateCase{"HalfHigh", 100, 125, 0, 0.5, 0.5, 0.5, 0.5, 112.5}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(QualityTest, AProductAtZeroRateLaysNoSwaths) {
  FieldJob job(path_, kTwoSections, 3);
  job.Builder().Target(0, 100).Actual(0, 0);
  job.Pass(0, 0, 100);
  const quality::JobQuality q = Analyze(job);
  EXPECT_EQ(q.products[0].swathCount, 0);
  EXPECT_EQ(q.products[0].netArea, 0);
  EXPECT_EQ(q.products[0].overlapShare, 0);
  EXPECT_EQ(q.products[0].rates.onTargetShare, 0);
}

TEST_F(QualityTest, TimeIsSplitIntoWorkingPausedMovingAndStanding) {
  FieldJob job(path_, kTwoSections, 3);
  job.Builder().Target(0, 100).Actual(0, 100);
  job.Fix(0, 0, 0, 0);
  job.Sections(true);
  job.Fix(0, 0, 0, 0);
  for (int k = 1; k <= 50; ++k) job.Fix(0, 2.0 * k, 0);  // 50 s working at 2 m/s
  job.Builder().Pause();
  for (int k = 1; k <= 30; ++k) job.Fix(0, 100, 0);      // 30 s paused, sections still on
  job.Builder().Resume();
  job.Sections(false);
  for (int k = 1; k <= 10; ++k) job.Fix(0, 100 + 2.0 * k, 0);  // 10 s moving, sections off
  for (int k = 1; k <= 5; ++k) job.Fix(0, 120, 0);             // 5 s standing
  const quality::JobQuality q = Analyze(job);
  const quality::TimeFigures& t = q.time;
  EXPECT_NEAR(t.workingSeconds, 50, 1e-3);
  EXPECT_NEAR(t.pausedSeconds, 30, 1e-3);
  EXPECT_NEAR(t.movingOffSeconds, 10, 1e-3);
  EXPECT_NEAR(t.standingOffSeconds, 5, 1e-3);
  EXPECT_NEAR(t.totalSeconds, 95, 1e-3);
  EXPECT_NEAR(t.workingDistance, 100, 0.01);
  EXPECT_NEAR(t.averageWorkingSpeed, 2, 1e-3);
  // 612 m² in 50 s: the swath from the last fix with the booms on to the
  // first after they went off (2 m) is laid too.
  EXPECT_NEAR(q.netArea, 612, 0.5);
  EXPECT_NEAR(t.workedAreaPerHour, 612.0 / 50 * 3600, 50);
  EXPECT_NEAR(q.products[0].workingSeconds, 50, 1e-3);
}

TEST_F(QualityTest, AJobWithoutWorkedPositionsIsRefused) {
  JobBuilder b(path_);
  b.Boom(3, 0).JobClose(1).Product("Water");
  ASSERT_TRUE(b.Close());
  quality::JobQuality q;
  EXPECT_EQ(quality::AnalyzeJobLog(path_.c_str(), {}, q).code(), KFX_Status::Code::kNoGpsData);
  EXPECT_EQ(quality::AnalyzeJobLog(dir_.file("missing.fdat").c_str(), {}, q).code(),
            KFX_Status::Code::kInvalidInput);
}

TEST_F(QualityTest, DamagedJobLogsGiveFiniteFigures) {
  for (fdatgen::Damage damage : {fdatgen::Damage::Garbage, fdatgen::Damage::Cut, fdatgen::Damage::Both}) {
    SCOPED_TRACE(static_cast<int>(damage));
    fdatgen::SimulatorOptions options;
    options.seed = 9;
    options.output = path_;
    options.records = 5000;
    options.damage = damage;
    options.damageCount = 4;
    std::string error;
    ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
    quality::JobQuality q;
    const KFX_Status status = quality::AnalyzeJobLog(path_.c_str(), {}, q);
    ASSERT_TRUE(status.ok()) << status.Message();
    for (const quality::ProductQuality& p : q.products) {
      EXPECT_TRUE(std::isfinite(p.swathArea) && std::isfinite(p.netArea));
      EXPECT_GE(p.netArea, 0);
      EXPECT_LE(p.netArea, p.swathArea + 1);
      const double shares = p.rates.lowShare + p.rates.onTargetShare + p.rates.highShare;
      if (p.swathCount > 0) EXPECT_NEAR(shares, 1, 1e-9);
    }
    const quality::TimeFigures& t = q.time;
    EXPECT_NEAR(t.workingSeconds + t.pausedSeconds + t.movingOffSeconds + t.standingOffSeconds, t.totalSeconds, 1e-6);
  }
}

// The raster counts whole cells: along the edges of a job's swaths it can
// come out above their own area (seed 15, 1000 records does). The union is
// never more than the sum, so the net area stops at the swath area and the
// overlap is never negative.
TEST_F(QualityTest, NetAreaNeverExceedsTheSwathArea) {
  fdatgen::SimulatorOptions options;
  options.seed = 15;
  options.output = path_;
  options.records = 1000;
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
  quality::JobQuality q;
  const KFX_Status status = quality::AnalyzeJobLog(path_.c_str(), {}, q);
  ASSERT_TRUE(status.ok()) << status.Message();
  ASSERT_FALSE(q.products.empty());
  double swathSum = 0;
  for (const quality::ProductQuality& p : q.products) {
    ASSERT_GT(p.swathArea, 0);
    EXPECT_LE(p.netArea, p.swathArea);
    EXPECT_GE(p.overlapArea, 0);
    EXPECT_GE(p.overlapShare, 0);
    EXPECT_DOUBLE_EQ(p.overlapArea, p.swathArea - p.netArea);
    // Bounded, not emptied: the raster's figure is within a cell row of it.
    EXPECT_GT(p.netArea, 0.99 * p.swathArea);
    swathSum += p.swathArea;
  }
  EXPECT_LE(q.netArea, swathSum);
}

// The swaths are the polygons of the shapefile export with zero-rate shapes
// and the overlap filter off, vertex for vertex.
TEST_F(QualityTest, SwathsAreTheShapefileExportsPolygons) {
  fdatgen::SimulatorOptions options;
  options.seed = 5;
  options.output = path_;
  options.records = 6000;
  options.products = 3;
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
  std::map<int, std::vector<quality::SwathPolygon>> swaths;
  quality::QualityOptions analysis;
  analysis.swathSink = [&swaths](int product, const quality::SwathPolygon& swath) {
    swaths[product].push_back(swath);
  };
  quality::JobQuality q;
  ASSERT_TRUE(quality::AnalyzeJobLog(path_.c_str(), analysis, q).ok());

  TALVO::REPORT::TEMPLATE report;
  ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
  report.SetExportOptions({false, false});
  ASSERT_TRUE(fdattest::ExportShapeFiles(report, dir_.file("job.shp")));
  coverage::LocalPlane plane;
  plane.SetOrigin(q.originLatitude, q.originLongitude);
  ASSERT_FALSE(q.products.empty());
  for (std::size_t i = 0; i < q.products.size(); ++i) {
    SCOPED_TRACE(q.products[i].name);
    const std::string layer = dir_.file("job" + TALVO::REPORT::SafeFileNamePart(q.products[i].name) + ".shp");
    SHPHandle shp = SHPOpen(layer.c_str(), "rb");
    ASSERT_NE(shp, nullptr) << layer;
    int count = 0;
    SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
    const std::vector<quality::SwathPolygon>& mine = swaths[static_cast<int>(i)];
    ASSERT_GT(count, 1000);
    ASSERT_EQ(static_cast<std::size_t>(count), mine.size());
    EXPECT_EQ(q.products[i].swathCount, count);
    int differing = 0;
    for (int k = 0; k < count; ++k) {
      SHPObject* o = SHPReadObject(shp, k);
      ASSERT_NE(o, nullptr);
      ASSERT_EQ(o->nVertices, 5);
      for (int v = 0; v < 4; ++v) {
        const double east = plane.EastOf(o->padfX[v] * kRadiansPerDegree);
        const double north = plane.NorthOf(o->padfY[v] * kRadiansPerDegree);
        const std::size_t s = static_cast<std::size_t>(k);
        if (std::fabs(east - mine[s].x[v]) > 1e-6 || std::fabs(north - mine[s].y[v]) > 1e-6) ++differing;
      }
      SHPDestroyObject(o);
    }
    SHPClose(shp);
    EXPECT_EQ(differing, 0);
  }
}

// ---- hole outlines

using Corner = quality::CoverageRaster::Corner;
using OutlineRun = quality::CoverageRaster::Run;

// Twice the signed area of a closed ring (positive counter-clockwise).
double TwiceSignedArea(const std::vector<Corner>& ring) {
  double sum = 0;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k)
    sum += static_cast<double>(ring[k].column * ring[k + 1].row - ring[k + 1].column * ring[k].row);
  return sum;
}

struct OutlineCase {
  const char* what;
  std::vector<OutlineRun> runs;
  std::vector<std::vector<Corner>> rings;
};

TEST(HoleOutlineTest, TheCellsBoundaryInClosedRings) {
  const std::vector<OutlineCase> cases = {
      {"one cell", {{0, 0, 0}}, {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}}},
      {"a 3 by 2 block", {{5, 2, 4}, {6, 2, 4}}, {{{2, 5}, {2, 7}, {5, 7}, {5, 5}, {2, 5}}}},
      {"an L", {{0, 0, 2}, {1, 0, 0}}, {{{0, 0}, {0, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}, {0, 0}}}},
      // Cells touching at a corner: a ring each, meeting there.
      {"a diagonal pair", {{0, 0, 0}, {1, 1, 1}},
       {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}}},
      // A ring of cells around a covered one: the inner ring runs the other way.
      {"a frame", {{0, 0, 2}, {1, 0, 0}, {1, 2, 2}, {2, 0, 2}},
       {{{0, 0}, {0, 3}, {3, 3}, {3, 0}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}}},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<Corner>> rings = quality::CoverageRaster::TraceOutline(c.runs);
    // Compared from each ring's lowest corner, rings in order of that.
    for (auto& ring : rings) {
      ring.pop_back();
      auto lowest = std::min_element(ring.begin(), ring.end(), [](const Corner& a, const Corner& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
      });
      std::rotate(ring.begin(), lowest, ring.end());
      ring.push_back(ring.front());
    }
    std::sort(rings.begin(), rings.end(), [](const auto& a, const auto& b) {
      return a[0].row != b[0].row ? a[0].row < b[0].row : a[0].column < b[0].column;
    });
    EXPECT_EQ(rings, c.rings);
    double cells = 0, area = 0;
    for (const OutlineRun& run : c.runs) cells += static_cast<double>(run.last - run.first + 1);
    for (const auto& ring : rings) area -= TwiceSignedArea(ring) / 2;  // clockwise outer rings
    EXPECT_DOUBLE_EQ(area, cells);
  }
}

// The fan's inner hole, traced: its rings hold as much ground as the hole.
TEST(HoleOutlineTest, AHoleOfTheRasterTracesToItsArea) {
  quality::CoverageRaster raster(0.1);
  const int n = 36;
  for (int k = 0; k < n; ++k) {
    const double a0 = 2 * kPi * k / n + 0.1, a1 = 2 * kPi * (k + 1) / n + 0.1;
    const double x[4] = {7 + 2 * std::cos(a0), 7 + 20 * std::cos(a0), 7 + 20 * std::cos(a1), 7 + 2 * std::cos(a1)};
    const double y[4] = {5 + 2 * std::sin(a0), 5 + 20 * std::sin(a0), 5 + 20 * std::sin(a1), 5 + 2 * std::sin(a1)};
    ASSERT_TRUE(raster.FillPolygon(x, y, 4));
  }
  const quality::CoverageRaster::Holes holes = raster.FindHoles(1.0);
  ASSERT_EQ(holes.count, 1);
  const auto rings = quality::CoverageRaster::TraceOutline(holes.regions[0].runs);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_NEAR(-TwiceSignedArea(rings[0]) / 2 * 0.01, holes.regions[0].area, 1e-9);
  // Corners only where it turns: far fewer than the cells along it.
  EXPECT_LT(rings[0].size(), 400u);
}

// ---- the raster and the swath areas on their own

struct QuadCase {
  const char* what;
  double x[4], y[4];
  double area;
};

TEST(QuadAreaTest, SimpleRingsAndCrossedOnes) {
  const QuadCase cases[] = {
      {"square", {0, 2, 2, 0}, {0, 0, 2, 2}, 4},
      {"clockwise", {0, 0, 2, 2}, {0, 2, 2, 0}, 4},
      {"concave", {0, 4, 1, 0}, {0, 0, 1, 4}, 4},
      // Edges 0-1 and 2-3 cross at (1, 1): two triangles of 1.
      {"bow tie 01-23", {0, 2, 0, 2}, {0, 2, 2, 0}, 2},
      // Edges 1-2 and 3-0 cross at (1, 1).
      {"bow tie 12-30", {0, 2, 2, 0}, {0, 0, 2, 2}, 4},
      {"bow tie 12-30 b", {0, 0, 2, 2}, {0, 2, 0, 2}, 2},
      {"flat", {0, 1, 2, 3}, {0, 0, 0, 0}, 0},
  };
  for (const QuadCase& c : cases) EXPECT_NEAR(quality::QuadArea(c.x, c.y), c.area, 1e-12) << c.what;
}

TEST(CoverageRasterTest, TilesSharingEdgesCountEachCellOnce) {
  // A fan of quadrilaterals around a centre, each sharing its edges with
  // its neighbours, at an angle to the cells: their union is their sum.
  quality::CoverageRaster raster(0.1);
  double sum = 0;
  const int n = 36;
  for (int k = 0; k < n; ++k) {
    const double a0 = 2 * kPi * k / n + 0.1, a1 = 2 * kPi * (k + 1) / n + 0.1;
    const double x[4] = {7 + 2 * std::cos(a0), 7 + 20 * std::cos(a0), 7 + 20 * std::cos(a1), 7 + 2 * std::cos(a1)};
    const double y[4] = {5 + 2 * std::sin(a0), 5 + 20 * std::sin(a0), 5 + 20 * std::sin(a1), 5 + 2 * std::sin(a1)};
    ASSERT_TRUE(raster.FillPolygon(x, y, 4));
    sum += quality::QuadArea(x, y);
  }
  EXPECT_NEAR(raster.CoveredArea(), sum, sum * 0.002);
  // The inner ring is a hole, larger than a sliver.
  const quality::CoverageRaster::Holes holes = raster.FindHoles(1.0);
  EXPECT_EQ(holes.count, 1);
  EXPECT_NEAR(holes.totalArea, n * std::sin(2 * kPi / n) * 2, 0.3);
  EXPECT_NEAR(holes.regions[0].x, 7, 0.05);
  EXPECT_NEAR(holes.regions[0].y, 5, 0.05);
}

TEST(CoverageRasterTest, CoveredTilesGiveTheirMemoryBack) {
  // A 400 m square of 3 m strips, drawn in 1 m steps.
  quality::CoverageRaster raster(0.1);
  for (int strip = 0; strip < 134; ++strip)
    for (int step = 0; step < 400; ++step) {
      const double x[4] = {strip * 3.0, strip * 3.0 + 3, strip * 3.0 + 3, strip * 3.0};
      const double y[4] = {step * 1.0, step * 1.0, step + 1.0, step + 1.0};
      raster.FillPolygon(x, y, 4);
    }
  EXPECT_NEAR(raster.CoveredArea(), 402 * 400, 1);
  EXPECT_GT(raster.TileCount(), 200u);
  // Only the tiles along the edges keep their cells.
  EXPECT_LT(raster.OpenTileCount(), raster.TileCount() / 4);
  EXPECT_EQ(raster.FindHoles(1.0).count, 0);
}

TEST(CoverageRasterTest, DamagedPolygonsAreNotDrawn) {
  quality::CoverageRaster raster(0.1);
  const double nan = std::nan("");
  const double x1[4] = {0, nan, 1, 0}, y1[4] = {0, 0, 1, 1};
  const double x2[4] = {0, 1e8, 1e8, 0}, y2[4] = {0, 0, 1, 1};
  const double x3[4] = {0, 9000, 9000, 0}, y3[4] = {0, 0, 1, 1};
  EXPECT_FALSE(raster.FillPolygon(x1, y1, 4));
  EXPECT_FALSE(raster.FillPolygon(x2, y2, 4));
  EXPECT_FALSE(raster.FillPolygon(x3, y3, 4));
  EXPECT_EQ(raster.TileCount(), 0u);
}

// ---- simulated jobs against the exact union

// A python 3 with shapely, or "" without one.
std::string ShapelyPython() {
  for (const char* candidate : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(candidate) + " -c 'import shapely' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return candidate;
  }
  return "";
}

struct ExactHole {
  double area, width, x, y;
};
struct ExactProduct {
  double swathArea = 0, netArea = 0, holeArea = 0;
  int holes = 0;
  std::vector<ExactHole> list;
};

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

std::map<int, ExactProduct> ParseExact(const std::string& text) {
  std::map<int, ExactProduct> products;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, key;
    int product;
    words >> kind >> product;
    ExactProduct& p = products[product];
    if (kind == "product") {
      double largest;
      words >> key >> p.swathArea >> key >> p.netArea >> key >> p.holes >> key >> p.holeArea >> key >> largest;
    } else if (kind == "hole") {
      ExactHole h;
      words >> h.area >> h.width >> h.x >> h.y;
      p.list.push_back(h);
    }
  }
  return products;
}

class QualityExactTest : public QualityTest, public ::testing::WithParamInterface<uint64_t> {};

TEST_P(QualityExactTest, RasterAreasAgreeWithTheExactUnion) {
  const std::string python = ShapelyPython();
  if (python.empty()) GTEST_SKIP() << "python3-shapely is not installed (scripts/install-deps.sh installs it)";
  fdatgen::SimulatorOptions options;
  options.seed = GetParam();
  options.output = path_;
  options.records = 20000;
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;

  const std::string dumpPath = dir_.file("swaths.bin");
  quality::SwathDump dump(dumpPath);
  quality::QualityOptions analysis;
  analysis.swathSink = [&dump](int product, const quality::SwathPolygon& swath) { dump.Add(product, swath); };
  quality::JobQuality q;
  const KFX_Status status = quality::AnalyzeJobLog(path_.c_str(), analysis, q);
  ASSERT_TRUE(status.ok()) << status.Message();
  ASSERT_TRUE(dump.Close());

  const std::string script = std::string(FDAT_SOURCE_DIR) + "/tests/quality/exact_union.py";
  const std::map<int, ExactProduct> exact = ParseExact(CommandOutput(python + " " + script + " " + dumpPath + " 2>&1"));
  ASSERT_EQ(exact.size(), q.products.size());
  for (const auto& [index, e] : exact) {
    SCOPED_TRACE("product " + std::to_string(index));
    const quality::ProductQuality& p = q.products[static_cast<std::size_t>(index)];
    ASSERT_GT(e.netArea, 10000);
    EXPECT_NEAR(p.swathArea, e.swathArea, e.swathArea * 1e-9);
    EXPECT_NEAR(p.netArea, e.netArea, e.netArea * 0.005);
    EXPECT_NEAR(p.overlapArea, e.swathArea - e.netArea, e.netArea * 0.005);
    // Strips narrower than a cell are seen only here and there; what is missed or
    // added stays a small share of the field.
    EXPECT_NEAR(p.holes.totalArea, e.holeArea, e.netArea * 2e-4);
    // Every hole at least a cell wide on average is found, in its place.
    for (const ExactHole& h : e.list) {
      if (h.width < analysis.cellSize) continue;
      bool found = false;
      for (const quality::Hole& mine : p.holes.holes)
        found = found || (std::hypot(mine.x - h.x, mine.y - h.y) < 5 && std::fabs(mine.area - h.area) < 0.3 * h.area);
      EXPECT_TRUE(found) << "hole of " << h.area << " m² at " << h.x << ", " << h.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, QualityExactTest, ::testing::Values(3u, 7u, 11u));

// The holes layer of the shapefile export: one polygon a hole, read back
// with ogrinfo and shapelib, against the engine's holes.
TEST_F(QualityTest, TheHolesLayerHoldsTheEnginesHoles) {
  fdatgen::SimulatorOptions options;
  options.seed = 4;
  options.output = path_;
  options.records = 20000;
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
  quality::JobQuality q;
  ASSERT_TRUE(quality::AnalyzeJobLog(path_.c_str(), {}, q).ok());
  ASSERT_FALSE(q.products.empty());
  ASSERT_GT(q.products[0].holes.count, 2);

  std::vector<ProductHoleOutlines> outlines(q.products.size());
  for (std::size_t i = 0; i < q.products.size(); ++i)
    for (const quality::Hole& hole : q.products[i].holes.holes)
      outlines[i].push_back({hole.ringLongitudes, hole.ringLatitudes, hole.area});
  TALVO::REPORT::TEMPLATE report;
  ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
  const std::string shp = dir_.file("job.shp");
  ASSERT_TRUE(ExportJobShapeFiles(report.GetJobData(), report.GetJobFacts(), {false, false}, false, shp, nullptr,
                                  &outlines)
                  .ok());

  coverage::LocalPlane plane;
  plane.SetOrigin(q.originLatitude, q.originLongitude);
  for (std::size_t i = 0; i < q.products.size(); ++i) {
    SCOPED_TRACE(i);
    const quality::HoleFigures& holes = q.products[i].holes;
    const std::string layer = dir_.file("jobHoles" + std::to_string(i + 1) + ".shp");
    // ogrinfo: the count, and the areas of the table.
    const std::string summary = CommandOutput("ogrinfo -ro -so -al '" + layer + "' 2>&1");
    EXPECT_NE(summary.find("Feature Count: " + std::to_string(holes.count) + "\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Geometry: Polygon"), std::string::npos) << summary;
    const std::string sum = CommandOutput("ogrinfo -ro -q '" + layer + "' -sql 'SELECT SUM(AREA_M2) AS TOTAL FROM jobHoles" +
                                          std::to_string(i + 1) + "' 2>&1");
    const std::size_t at = sum.find("TOTAL (Real) = ");
    ASSERT_NE(at, std::string::npos) << sum;
    EXPECT_NEAR(std::atof(sum.c_str() + at + 15), holes.totalArea, 0.01 * holes.count + 1e-6);
    // The polygons, back on the plane, cover each hole's area.
    SHPHandle handle = SHPOpen(layer.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    int count = 0;
    SHPGetInfo(handle, &count, nullptr, nullptr, nullptr);
    ASSERT_EQ(count, holes.count);
    for (int k = 0; k < count; ++k) {
      SHPObject* o = SHPReadObject(handle, k);
      ASSERT_NE(o, nullptr);
      double twice = 0;
      for (int part = 0; part < o->nParts; ++part) {
        const int first = o->panPartStart[part];
        const int end = part + 1 < o->nParts ? o->panPartStart[part + 1] : o->nVertices;
        for (int v = first; v + 1 < end; ++v) {
          const double x0 = plane.EastOf(o->padfX[v] * kRadiansPerDegree), y0 = plane.NorthOf(o->padfY[v] * kRadiansPerDegree);
          const double x1 = plane.EastOf(o->padfX[v + 1] * kRadiansPerDegree),
                       y1 = plane.NorthOf(o->padfY[v + 1] * kRadiansPerDegree);
          twice += x0 * y1 - x1 * y0;
        }
      }
      SHPDestroyObject(o);
      EXPECT_NEAR(-twice / 2, holes.holes[static_cast<std::size_t>(k)].area, 1e-3) << "hole " << k;
    }
    SHPClose(handle);
  }
  // Without outlines asked for, no holes layer.
  const std::string plain = dir_.file("plain.shp");
  ASSERT_TRUE(ExportJobShapeFiles(report.GetJobData(), report.GetJobFacts(), {false, false}, false, plain).ok());
  EXPECT_NE(::access(dir_.file("plainHoles1.shp").c_str(), F_OK), 0);
}

// ---- the report's application quality block

// The block's texts in product section `product` of a report.
std::map<std::string, std::string> QualityBlock(const TALVO::REPORT::TEMPLATE& report, int product) {
  std::map<std::string, std::string> texts;
  const TALVO::REPORT::SECTION* section = report.GetProductSection(product);
  if (!section) return texts;
  for (const char* key : quality::kQualityKeys) {
    auto* text = static_cast<TALVO::REPORT::TEXT*>(section->items.Find(key, TALVO::REPORT::TYPE_TEXT));
    texts[key] = text && text->GetText() ? text->GetText() : "(none)";
  }
  return texts;
}

struct BlockCase {
  const char* what;
  bool gap;   // the three-boom pass with an enclosed strip, else two passes half a boom apart
  int units;  // 2 metric
  std::map<std::string, std::string> texts;
};

class QualityBlockTest : public QualityTest, public ::testing::WithParamInterface<BlockCase> {};

// The default layout's block, filled by the coverage map build, in the
// user's units: the overlap job has 1200 m² of swaths on 900 m²; the gap
// job 780 m² with a hole of 120 m². Both apply 100 a acre against 40 logged.
TEST_P(QualityBlockTest, TheReportShowsTheFiguresInTheUsersUnits) {
  const BlockCase& c = GetParam();
  if (c.gap) {
    FieldJob job(path_, {-3, 0, 3}, 3);
    job.Builder().Target(0, 100).Actual(0, 100);
    job.Fix(0, 0, 0, 0);
    job.Sections(true);
    job.Fix(0, 0, 0, 0);
    for (int k = 1; k <= 100; ++k) {
      job.Fix(0, k, 0);
      if (k == 30) job.Sections(false, 2);
      if (k == 70) job.Sections(true, 2);
    }
    ASSERT_TRUE(job.Close());
  } else {
    FieldJob job(path_, kTwoSections, 3);
    job.Builder().Target(0, 100).Actual(0, 100);
    job.Pass(0, 0, 100);
    job.Pass(3, 100, 0);
    ASSERT_TRUE(job.Close());
  }
  TALVO::REPORT::TEMPLATE report;
  ASSERT_TRUE(LoadLayout(report, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx"));
  report.SetUnits(c.units);
  ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
  EXPECT_FALSE(report.IsQualityAnalysed());
  TALVO::REPORT::BuildCoverageMaps(report, nullptr);
  ASSERT_NE(report.Quality(), nullptr) << report.QualityStatus().Message();
  EXPECT_EQ(QualityBlock(report, 0), c.texts);
  // A clone shares the figures; loading the job again forgets them.
  EXPECT_EQ(report.Clone()->Quality(), report.Quality());
  ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
  EXPECT_EQ(report.Quality(), nullptr);
  EXPECT_FALSE(report.IsQualityAnalysed());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, QualityBlockTest,
    ::testing::Values(BlockCase{"OverlapAcres", false, 0,
                                {{"Quality.SwathArea", "0.3 Acres"},
                                 {"Quality.NetArea", "0.2 Acres"},
                                 {"Quality.Overlap", "33.3 %"},
                                 {"Quality.Holes", "0 (0.00 Acres)"},
                                 {"Quality.OnTarget", "100.0 %"},
                                 {"Quality.Within10", "100.0 %"},
                                 {"Quality.ProductUsed", "29.7 implied / 40.0 logged"}}},
                      BlockCase{"GapHectares", true, 2,
                                {{"Quality.SwathArea", "0.1 Hectares"},
                                 {"Quality.NetArea", "0.1 Hectares"},
                                 {"Quality.Overlap", "0.0 %"},
                                 {"Quality.Holes", "1 (0.01 Hectares)"},
                                 {"Quality.OnTarget", "100.0 %"},
                                 {"Quality.Within10", "100.0 %"},
                                 {"Quality.ProductUsed", "19.3 implied / 40.0 logged"}}}),
    [](const auto& info) { return std::string(info.param.what); });

// A user's layout without the block's values: opening the job does not work
// the figures out; showing the holes on the maps does, once.
TEST_F(QualityTest, ALayoutWithoutTheBlockLeavesTheFiguresUntilTheHolesAreShown) {
  FieldJob job(path_, kTwoSections, 3);
  job.Builder().Target(0, 100).Actual(0, 100);
  job.Pass(0, 0, 100);
  job.Pass(3, 100, 0);
  ASSERT_TRUE(job.Close());
  const std::string layout = dir_.file("NoQuality.flyx");
  {
    std::ifstream in(FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx", std::ios::binary);
    std::ofstream out(layout, std::ios::binary);
    std::string line;
    int dropped = 0;
    while (std::getline(in, line)) {
      if (line.find(",Quality.") != std::string::npos) {
        ++dropped;
        continue;
      }
      out << line << '\n';
    }
    ASSERT_GT(dropped, 0);
  }
  TALVO::REPORT::TEMPLATE report;
  ASSERT_TRUE(LoadLayout(report, layout.c_str()));
  ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
  EXPECT_TRUE(TALVO::REPORT::BuildCoverageMaps(report, nullptr).ok());
  EXPECT_TRUE(report.IsCoverageBuilt());
  EXPECT_FALSE(report.IsQualityAnalysed());
  EXPECT_EQ(report.Quality(), nullptr);

  report.SetHolesShown(true);
  EXPECT_TRUE(TALVO::REPORT::BuildCoverageMaps(report, nullptr).ok());
  EXPECT_TRUE(report.IsQualityAnalysed());
  const quality::JobQuality* figures = report.Quality();
  ASSERT_NE(figures, nullptr) << report.QualityStatus().Message();
  ASSERT_EQ(figures->products.size(), 1u);
  EXPECT_NEAR(figures->products[0].netArea, 900, 5);
  report.SetHolesShown(false);
  TALVO::REPORT::BuildCoverageMaps(report, nullptr);
  EXPECT_EQ(report.Quality(), figures);
}

TEST_F(QualityTest, TheReportBlockOfAJobWithoutGpsReadsNotAvailable) {
  {
    JobBuilder b(path_);
    b.Boom(3, 0).JobClose(1).Product("Water");
    ASSERT_TRUE(b.Close());
    TALVO::REPORT::TEMPLATE report;
    ASSERT_TRUE(LoadLayout(report, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx"));
    ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
    EXPECT_EQ(TALVO::REPORT::BuildCoverageMaps(report, nullptr).code(), KFX_Status::Code::kNoGpsData);
    EXPECT_EQ(report.Quality(), nullptr);
    EXPECT_TRUE(report.IsQualityAnalysed());
    EXPECT_EQ(report.QualityStatus().code(), KFX_Status::Code::kNoGpsData);
    const std::map<std::string, std::string> block = QualityBlock(report, 0);
    ASSERT_EQ(block.size(), std::size(quality::kQualityKeys));
    for (const auto& [key, text] : block) EXPECT_EQ(text, "N/A") << key;
  }
  // A job log cut after its opening records: no product, no maps, and the
  // layout's product section still reads "N/A", not blanks.
  std::string error;
  fdatgen::SimulatorOptions options;
  options.output = path_;
  options.records = 3;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
  TALVO::REPORT::TEMPLATE report;
  ASSERT_TRUE(LoadLayout(report, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx"));
  ASSERT_TRUE(TALVO::REPORT::LoadJob(report, path_.c_str()));
  TALVO::REPORT::BuildCoverageMaps(report, nullptr);
  const std::map<std::string, std::string> block = QualityBlock(report, 0);
  ASSERT_EQ(block.size(), std::size(quality::kQualityKeys));
  for (const auto& [key, text] : block) EXPECT_EQ(text, "N/A") << key;
}

}  // namespace
