#include "coverage/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coverage/coverage_map.h"

using namespace coverage;

namespace {

constexpr double kDeg = kRadiansPerDegree;

TEST(LocalPlaneTest, FactorsFollowTheEllipsoidAndConversionsRoundTrip) {
  LocalPlane plane;
  plane.SetOrigin(0, 0);
  EXPECT_NEAR(plane.MetresPerRadianLatitude(), 6378137.0 * 0.9933056200098587, 1e-6);
  EXPECT_NEAR(plane.MetresPerRadianLongitude(), 6378137.0, 1e-6);
  plane.SetOrigin(42 * kDeg, -93 * kDeg);
  EXPECT_NEAR(plane.EastOf(-93 * kDeg + 0.001), 0.001 * plane.MetresPerRadianLongitude(), 1e-9);
  EXPECT_NEAR(plane.LatitudeOf(plane.NorthOf(42.01 * kDeg)), 42.01 * kDeg, 1e-15);
  EXPECT_NEAR(plane.LongitudeOf(plane.EastOf(-92.99 * kDeg)), -92.99 * kDeg, 1e-15);
  // One degree of latitude is about 111 km there.
  EXPECT_NEAR(plane.NorthOf(43 * kDeg), 111080, 100);
}

TEST(PlaceSectionTest, HeadingsAreClockwiseFromNorthAndOffsetsToTheRight) {
  struct Case {
    double heading, foreAft, lateral, east, north;
  } cases[] = {
      {0, 0, 2, 2, 0},            // right of a vehicle heading north is east
      {0, -3, 0, 0, -3},          // behind is south
      {kPi / 2, 1, 0, 1, 0},      // heading east, forward is east
      {kPi / 2, 0, 2, 0, -2},     // heading east, right is south
      {kPi, 2, -1, 1, -2},        // heading south: forward south, left east
  };
  for (const auto& c : cases) {
    LocalPlane plane;
    plane.SetOrigin(42 * kDeg, -93 * kDeg);
    PlanePoint p = PlaceSection(plane, 42 * kDeg, -93 * kDeg, c.heading, c.foreAft, c.lateral);
    EXPECT_NEAR(p.x, c.east, 1e-9) << c.heading << " " << c.foreAft << " " << c.lateral;
    EXPECT_NEAR(p.y, c.north, 1e-9) << c.heading << " " << c.foreAft << " " << c.lateral;
  }
}

class SwathTest : public ::testing::Test {
 protected:
  SwathTest() {
    plane.SetOrigin(0, 0);
    state.halfWidth = 1;
  }
  // One fix: the caller clears the per-fix flags first.
  bool At(double x, double y, bool on = true, bool filter = true) {
    state.doneThisFix = state.ready = false;
    return BuildSwath(state, plane, {x, y}, on, filter);
  }
  // A polygon vertex back in plane metres.
  PlanePoint Vertex(int i) const {
    return {plane.EastOf(state.x[i] * kRadiansPerDegree), plane.NorthOf(state.y[i] * kRadiansPerDegree)};
  }
  void ExpectVertex(int i, double x, double y) const {
    PlanePoint v = Vertex(i);
    EXPECT_NEAR(v.x, x, 1e-6) << "vertex " << i;
    EXPECT_NEAR(v.y, y, 1e-6) << "vertex " << i;
  }
  LocalPlane plane;
  SwathState state;
};

TEST_F(SwathTest, StraightRunBuildsClosedClockwiseQuadrilaterals) {
  EXPECT_FALSE(At(0, 0));  // first fix
  ASSERT_TRUE(At(0, 10));
  EXPECT_EQ(state.VertexCount(), 5);
  // Heading north, half width 1: RA (1,0), LA (-1,0), LB (-1,10), RB (1,10), RA.
  ExpectVertex(0, 1, 0);
  ExpectVertex(1, -1, 0);
  ExpectVertex(2, -1, 10);
  ExpectVertex(3, 1, 10);
  ExpectVertex(4, 1, 0);
}

TEST_F(SwathTest, ShortStepsAccumulateAndTheNextPolygonJoinsTheLastCorners) {
  At(0, 0);
  ASSERT_TRUE(At(0, 10));
  EXPECT_FALSE(At(0, 10.05));  // within 0.1 m
  EXPECT_FALSE(At(0, 10.1));
  ASSERT_TRUE(At(0, 20));
  ExpectVertex(0, 1, 10);  // trailing corners are the last leading ones
  ExpectVertex(1, -1, 10);
}

TEST_F(SwathTest, ASectionOffAtThePreviousFixPaintsNothingAndRestartsItsCorners) {
  At(0, 0);
  At(0, 10);
  EXPECT_TRUE(At(0, 20, false));  // on over the interval up to the fix that switches it off
  EXPECT_FALSE(At(0, 30, true));  // was off at the previous fix
  ASSERT_TRUE(At(0, 40));
  ExpectVertex(0, 1, 30);  // built at the previous centre
}

TEST_F(SwathTest, SharpTurnsPivotAndClipWithTheFilter) {
  struct Case {
    bool filter;
    int vertices;
  } cases[] = {{true, 4}, {false, 5}};
  for (const auto& c : cases) {
    state = SwathState();
    state.halfWidth = 1;
    At(0, 0, true, c.filter);
    At(0, 10, true, c.filter);  // corners L (-1,10), R (1,10)
    // A sharp left turn: the centre moves west by 0.5 m.
    ASSERT_TRUE(At(-0.5, 10, true, c.filter));
    EXPECT_EQ(state.VertexCount(), c.vertices);
    EXPECT_EQ(state.clipped, c.filter);
    // Moving west, the left edge runs from (-1,10) to (-0.5,9): backwards, so
    // the left end pivots and stays at LA.
    EXPECT_NEAR(state.left.x, -1, 1e-9);
    EXPECT_NEAR(state.left.y, 10, 1e-9);
    if (c.filter) {
      // The triangle RA, LA, RB, closed on RA.
      ExpectVertex(0, 1, 10);
      ExpectVertex(1, -1, 10);
      ExpectVertex(2, -0.5, 11);
      ExpectVertex(3, 1, 10);
    } else {
      ExpectVertex(2, -0.5, 9);  // LB of the quadrilateral
    }
  }
}

TEST(StrokeTest, TheOnePixelRuleAndSectionEndPoints) {
  StrokeState s;
  double ux = 0, uy = 0;
  EXPECT_FALSE(AcceptStroke(s, 10, 10, ux, uy));  // the first fix is only remembered
  EXPECT_FALSE(AcceptStroke(s, 11, 10, ux, uy));  // exactly 1 pixel: dropped
  EXPECT_EQ(s.lastX, 10);
  EXPECT_TRUE(AcceptStroke(s, 10, 12, ux, uy));  // 2 pixels down (south)
  EXPECT_DOUBLE_EQ(ux, 0);
  EXPECT_DOUBLE_EQ(uy, 1);
  // Travelling down the picture (south), right of travel is west (-x).
  PixelPoint right = SectionEndPoint(100, 100, 0, 1, 2, 0, 3);
  EXPECT_EQ(right.x, 94);
  EXPECT_EQ(right.y, 100);
  PixelPoint ahead = SectionEndPoint(100, 100, 0, 1, 0, 1, 3);
  EXPECT_EQ(ahead.x, 100);
  EXPECT_EQ(ahead.y, 103);
  EXPECT_EQ(SectionPenWidth(0.01, 1), 1);
  EXPECT_EQ(SectionPenWidth(6, 2.5), 16);
  // Positions far outside any picture stay in the int range.
  EXPECT_EQ(TruncateToInt(1e30), 2147483647);
  EXPECT_EQ(TruncateToInt(-1e30), -2147483647 - 1);
  EXPECT_EQ(TruncateToInt(std::nan("")), 0);
}

// A map that only records the base class's state.
class ModelMap : public CoverageMap {
 public:
  void AddFix() override {}
  void AddScoutPoint(const FDAT_SCOUTPOINT&) override {}
};

TEST(CoverageMapTest, RatesAreClassedAgainstTheTargetsLimits) {
  ModelMap map;
  CoverageColorBlock colors;
  colors.highFactor = 1.1;
  colors.lowFactor = 0.9;
  map.SetColors(colors);
  FDAT_PRODUCT_INFORMATION products[2] = {};
  products[1].singleColor = 1;
  map.SetProducts(2, products);
  // Before any target: positive rates are ok, zero is low.
  map.SetActual(0, 5, false);
  EXPECT_EQ(map.Products()[0].color, colors.ok);
  map.SetActual(0, 0, false);
  EXPECT_EQ(map.Products()[0].color, colors.low);

  map.SetTarget(0, 10);
  struct Case {
    double rate;
    bool zeroFlag;
    uint32_t color;
  } cases[] = {
      {11, false, colors.ok},  {11.0001, false, colors.high}, {9, false, colors.ok},
      {8.999, false, colors.low}, {10, true, colors.ok},
  };
  for (const auto& c : cases) {
    map.SetActual(0, c.rate, c.zeroFlag);
    EXPECT_EQ(map.Products()[0].color, c.color) << c.rate;
  }
  // A zero target: anything positive is high, zero is ok unless the flag is set.
  map.SetTarget(0, 0);
  map.SetActual(0, 0.1, false);
  EXPECT_EQ(map.Products()[0].color, colors.high);
  map.SetActual(0, 0, false);
  EXPECT_EQ(map.Products()[0].color, colors.ok);
  map.SetActual(0, 0, true);
  EXPECT_EQ(map.Products()[0].color, colors.low);
  // Single-coloured products stay ok; unknown products change nothing.
  map.SetActual(1, 1000, false);
  EXPECT_EQ(map.Products()[1].color, colors.ok);
  map.SetTarget(5, 99);
  map.SetActual(7, 1, true);
  EXPECT_TRUE(map.ZeroFlag());
  EXPECT_EQ(map.Products()[0].target, 0);
}

TEST(CoverageMapTest, LegendKeepsTheFirstColourOfEachNameAndCutsLongNames) {
  ModelMap map;
  auto header = [](const char* name, uint32_t color) {
    FDAT_SCOUTHDR h{};
    FDAT_SetText(h.name, name);
    h.color = color;
    return h;
  };
  FDAT_SCOUTHDR rocks = header("Rocks", 1), rocksAgain = header("Rocks", 2), lower = header("rocks", 3),
                long1 = header("A name that is far longer than thirty-one", 4);
  map.Begin();
  for (const FDAT_SCOUTHDR* h : {&rocks, &rocksAgain, &lower, &long1}) map.AddScoutHeader(h);
  ASSERT_EQ(map.Legend().size(), 3u);
  EXPECT_STREQ(map.Legend()[0].name, "Rocks");
  EXPECT_EQ(map.Legend()[0].color, 1u);
  EXPECT_STREQ(map.Legend()[1].name, "rocks");
  EXPECT_EQ(std::string(map.Legend()[2].name), std::string("A name that is far longer than thirty-one").substr(0, 31));
  map.AddScoutHeader(nullptr);
  EXPECT_EQ(map.ScoutHeader(), nullptr);
  map.Begin();
  EXPECT_TRUE(map.Legend().empty());
}

}  // namespace
