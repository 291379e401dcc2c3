// The job log simulator (fdatgen) and the record lister (fdatdump), checked
// by reading what they write back through the job log reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/unit_constants.h"
#include "joblog/fdat_input_file.h"
#include "joblog/fdat_records.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"
#include "tools/fdatdump/dump.h"
#include "tools/fdatgen/simulator.h"

namespace {

using fdatgen::SimulatorOptions;
using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;

using kfx_units::kPi;
using kfx_units::kRadiansPerDegree;
using kfx_units::kSquareMetresPerAcre;
using kfx_units::kTwoPi;

// Simulator tests share one path: Generate writes a job log into the fixture's temporary folder,
// ReadJobLog turns it into Record values in file order, and Follow replays those into fixes, boom
// events and the field boundary. The simulator's checks then work on that replay or on the raw
// records, with ToMetres and its companions turning radians into metres. The fdatdump tests run
// the lister on temporary streams and compare its text with hand-written lines or with what
// ReadJobLog gives for the same job. A Record owns a copy of its payload, so it stays usable after
// the reader has gone.
struct Record {
  int id;
  std::string payload;
};

// What a reader delivers: the records after the opening ones (without the
// final 0) and the messages it reported.
struct JobLog {
  // Stays false when the file could not be opened; the version and the records are then empty,
  // while the messages still hold what was reported.
  bool opened = false;
  std::string programVersion;
  std::vector<Record> records;
  std::vector<std::string> messages;
};

// The capture is made before the reader, so that reports from both Open and LoadNext land in it,
// and its descriptions are copied out before it goes. Open consumes the three opening records,
// which is why tests add 3 when they compare with a requested total.
JobLog ReadJobLog(const std::string& path) {
  CapturedReports captured;
  JobLog log;
  KFX_FDATInputFile in;
  log.opened = in.Open(path.c_str());
  if (log.opened) {
    log.programVersion = std::string(in.ProgramVersion());
    // Only an id of 0 ends the loop. A negative id, such as the -1 for bytes without a valid
    // header, is kept as a record so that a test can notice it.
    for (int id; (id = in.LoadNext()) != 0;)
      log.records.push_back({id, std::string(reinterpret_cast<const char*>(in.Payload()), in.GetLength())});
  }
  log.messages = captured.Descriptions();
  return log;
}

// Copies the bytes both sides have: a payload shorter than T leaves the rest of the value zero, a
// longer one is cut at the size of T. Copying also avoids reading T through a pointer into string
// storage. T must be a plain record that can be filled byte by byte.
template <class T>
T As(const Record& r) {
  T value{};
  std::memcpy(&value, r.payload.data(), std::min(sizeof value, r.payload.size()));
  return value;
}

// Takes the options by value, so setting the output leaves the caller's copy alone. A failed write
// is reported as a test failure but the path is still returned. Calls with the same name in one
// test use the same path, so logs that are needed side by side get names of their own.
std::string Generate(const TempDir& dir, SimulatorOptions options, const std::string& name = "job.fdat") {
  options.output = dir.file(name);
  std::string error;
  EXPECT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
  return options.output;
}

// East/north metres of a position relative to a reference, on the ellipsoid.
struct Metres {
  double east, north;
};
// Takes radians. East uses the radius of curvature across the meridian, shrunk by the cosine of
// the latitude; north uses the radius along it. At the equator w is 1, so one degree gives about
// 111320 m east and 110574 m north. Both radii are taken at the reference, so the result suits
// distances of a field's size, and the longitude difference is not wrapped at 180 degrees.
Metres ToMetres(double lat, double lon, double lat0, double lon0) {
  const double a = 6378137.0, e2 = 0.00669437999014;
  double s = std::sin(lat0), w = 1 - e2 * s * s;
  return {(lon - lon0) * a / std::sqrt(w) * std::cos(lat0), (lat - lat0) * a * (1 - e2) / (w * std::sqrt(w))};
}

// The remainder folds the difference into half a turn either way before the sign is dropped, so
// headings on both sides of north compare correctly: 359 and 1 degrees differ by 358, which folds
// to -2 and gives 2.
double AngleBetween(double a, double b) { return std::fabs(std::remainder(a - b, kTwoPi)); }

// Projects p on the line through a and b and holds the foot between the ends. For a segment from
// (0, 0) to (10, 0) and p at (13, 4), t is 1.3, is held at 1, and the distance is that of 3 and 4,
// which is 5.
double DistanceToSegment(Metres p, Metres a, Metres b) {
  double dx = b.east - a.east, dy = b.north - a.north;
  double len2 = dx * dx + dy * dy;
  // Two equal end points would divide by zero; t of 0 then gives the distance to that one point.
  double t = len2 > 0 ? ((p.east - a.east) * dx + (p.north - a.north) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.east - a.east - t * dx, p.north - a.north - t * dy);
}

// The job as the field computer saw it: fixes with the state of the booms
// and the pause at that moment.
struct Fix {
  FDAT_GPS_SOLUTION gps;
  bool paused;
  // Bit n is set while boom n is on, as left by the boom events read before this fix.
  uint32_t sectionsOn;
};
// The result of replaying a log once. Events and fixes stand in separate lists, so each carries
// the pause state of its own moment instead of relying on its place among the others.
struct Track {
  std::vector<Fix> fixes;
  struct Event {
    int boom, event;
    bool paused;
    // The last boom position read before the event, in radians as recorded; all zero when no
    // position came first.
    FDAT_GPS_BOOMPOS where;
  };
  std::vector<Event> events;
  std::vector<Metres> boundary;  // relative to the first boundary point
  // The first boundary point in radians. It is the origin of the boundary's metres, so another
  // position must be converted with this same reference before it is compared with them.
  double boundaryLat = 0, boundaryLon = 0;
};

// Walks the records once in file order and keeps the running state: paused or not, the mask of
// booms that are on, and the last boom position. A fix or an event is stored with the state as it
// stands then, so the order of the records decides the result. Identifiers without a case are
// passed over.
Track Follow(const JobLog& log) {
  Track t;
  bool paused = false;
  uint32_t on = 0;
  FDAT_GPS_BOOMPOS lastBoomPos{};
  int boundaryPointsLeft = 0;
  for (const Record& r : log.records) {
    switch (r.id) {
      case FDAT_ID_JOBPAUSE: paused = true; break;
      case FDAT_ID_JOBRESUME: paused = false; break;
      case KFX_FDAT_ID_GPS_SOLUTION: t.fixes.push_back({As<FDAT_GPS_SOLUTION>(r), paused, on}); break;
      case KFX_FDAT_ID_GPS_BOOMPOS: lastBoomPos = As<FDAT_GPS_BOOMPOS>(r); break;
      case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
        auto e = As<FDAT_CONSOLE_BOOMEVENT>(r);
        t.events.push_back({e.boom, e.event, paused, lastBoomPos});
        // Booms start as off, and on and off events set or clear their bit: booms 0 and 2 on give
        // 5, and switching boom 0 off leaves 4. Any other event leaves the mask alone but is still
        // stored, so that a test can reject it. The boom number must stay below the 32 bits of the
        // mask.
        if (e.event == FDAT_BOOM_ON) on |= 1u << e.boom;
        if (e.event == FDAT_BOOM_OFF) on &= ~(1u << e.boom);
        break;
      }
      case FDAT_ID_SCOUTHDR: {
        auto h = As<FDAT_SCOUTHDR>(r);
        bool drawnBoundary = (h.typeFlags & FDAT_SCOUT_BOUNDARY) && !(h.typeFlags & FDAT_SCOUT_BOUNDARY_HIDDEN);
        // Collects the points of one object: the first boundary that is not hidden. Every other
        // header sets the count to 0, so points that follow it are skipped, and once a boundary
        // has points a later one cannot add to it.
        boundaryPointsLeft = drawnBoundary && t.boundary.empty() ? h.pointCount : 0;
        break;
      }
      case FDAT_ID_SCOUTPOINT:
        if (boundaryPointsLeft > 0) {
          auto p = As<FDAT_SCOUTPOINT>(r);
          // The first point has to become the origin before it is converted, so it ends up at (0,
          // 0) itself.
          if (t.boundary.empty()) {
            t.boundaryLat = p.latitude;
            t.boundaryLon = p.longitude;
          }
          t.boundary.push_back(ToMetres(p.latitude, p.longitude, t.boundaryLat, t.boundaryLon));
          --boundaryPointsLeft;
        }
        break;
    }
  }
  return t;
}

// Distance in metres to the nearest edge; it does not tell inside from outside. Without a boundary
// there is no edge to measure and the huge starting value comes back, so callers check that there
// are points first.
double DistanceToBoundary(const Track& t, double lat, double lon) {
  Metres p = ToMetres(lat, lon, t.boundaryLat, t.boundaryLon);
  double best = 1e300;
  // The index wraps so that the last point joins the first: with four points the last edge runs
  // from point 3 to point 0. The file need not repeat the first point to close the ring.
  for (std::size_t i = 0; i < t.boundary.size(); ++i)
    best = std::min(best, DistanceToSegment(p, t.boundary[i], t.boundary[(i + 1) % t.boundary.size()]));
  return best;
}

// The map is ordered by identifier, which the summary test needs to build its expected text.
// Asking the result for an identifier that did not occur gives 0, so tests can check for absent
// records with the same syntax.
std::map<int, int> CountById(const JobLog& log) {
  std::map<int, int> counts;
  for (const Record& r : log.records) ++counts[r.id];
  return counts;
}

// The folder is made anew for each test, so tests can use the same file names without meeting each
// other's logs.
class SimulatorTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SimulatorTest, SameSeedGivesSameBytesAndAnotherSeedOthers) {
  SimulatorOptions options;
  options.seed = 11;
  options.duration = 300;
  std::string first = ReadFile(Generate(dir_, options, "a.fdat"));
  std::string again = ReadFile(Generate(dir_, options, "b.fdat"));
  options.seed = 12;
  std::string other = ReadFile(Generate(dir_, options, "c.fdat"));
  // Without a least size two empty files would pass as the same bytes. The comparisons below are
  // made with == inside a true or false check, so a failure does not print whole job logs.
  ASSERT_GT(first.size(), 10000u);
  EXPECT_TRUE(first == again);
  EXPECT_FALSE(first == other);
}

TEST_F(SimulatorTest, WritesTheRequestedNumberOfRecords) {
  // Totals below the records at the start of the job cut those short too;
  // the opening records are always there.
  for (int64_t total : {3, 4, 30, 61, 2500, 40000}) {
    SCOPED_TRACE(total);
    SimulatorOptions options;
    options.records = total;
    options.seed = static_cast<uint64_t>(total);
    JobLog log = ReadJobLog(Generate(dir_, options));
    ASSERT_TRUE(log.opened);
    // The reader has already taken the three opening records, so a total of 3 must leave an empty
    // list and a total of 30 must leave 27 records.
    EXPECT_EQ(static_cast<int64_t>(log.records.size()) + 3, total);
    EXPECT_TRUE(log.messages.empty());
  }
}

TEST_F(SimulatorTest, DurationSetsTheLengthOfTheJob) {
  for (double seconds : {60.0, 1200.0}) {
    SimulatorOptions options;
    options.duration = seconds;
    options.hz = 2;
    Track t = Follow(ReadJobLog(Generate(dir_, options)));
    ASSERT_FALSE(t.fixes.empty());
    // The span runs from the first fix to the last, so it may miss the duration by the gaps at the
    // two ends; the tolerance of one second allows for that at two fixes a second.
    double span = t.fixes.back().gps.time - t.fixes.front().gps.time;
    EXPECT_NEAR(span, seconds, 1.0);
  }
}

TEST_F(SimulatorTest, FixesPerSecondStayWithinTheRate) {
  for (int hz : {1, 3, 10}) {
    SCOPED_TRACE(hz);
    SimulatorOptions options;
    options.hz = hz;
    options.duration = 600;
    options.seed = 5;
    Track t = Follow(ReadJobLog(Generate(dir_, options)));
    std::map<long, int> perSecond;
    // Groups the fixes by whole second of the day: times 30600.0 and 30600.5 both count for second
    // 30600. No group may hold more than hz fixes, while the first and last seconds may be filled
    // in part.
    for (const Fix& f : t.fixes) ++perSecond[static_cast<long>(std::floor(f.gps.time))];
    int full = 0;
    for (const auto& [second, count] : perSecond) {
      EXPECT_LE(count, hz) << "second " << second;
      full += count == hz;
    }
    // Apart from pauses every second holds the full rate.
    EXPECT_GT(full, static_cast<int>(perSecond.size()) * 3 / 4);
    // Ten of the 600 seconds may be without a fix. Since the job may pause, this also asks that
    // fixes go on during most of a pause, perhaps at a lower rate.
    EXPECT_GE(perSecond.size(), 590u);
  }
}

// Compares the direction of each step, worked out from two positions, with the headings recorded
// at its ends. The fixes come at 10 a second, close enough together that a step on a straight can
// be set against the mean of its two headings.
TEST_F(SimulatorTest, HeadingsFollowTheDirectionOfTravel) {
  for (uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    SimulatorOptions options;
    options.seed = seed;
    options.hz = 10;
    options.duration = 900;
    Track t = Follow(ReadJobLog(Generate(dir_, options)));
    int straight = 0, turning = 0;
    for (std::size_t i = 1; i < t.fixes.size(); ++i) {
      const auto& a = t.fixes[i - 1].gps;
      const auto& b = t.fixes[i].gps;
      // A machine that stands or creeps moves too little between fixes for the step to give a
      // usable bearing.
      if (t.fixes[i].paused || a.speed < 1 || b.speed < 1) continue;
      Metres step = ToMetres(b.latitude, b.longitude, a.latitude, a.longitude);
      // East goes first because headings run clockwise from north: a step due east gives 90
      // degrees, a step due north 0. West gives a negative angle, which AngleBetween folds.
      double bearing = std::atan2(step.east, step.north);
      double change = AngleBetween(a.heading, b.heading);
      if (change > 0.6 * kRadiansPerDegree) ++turning;
      // Changes from 0.5 to 0.6 degrees count neither as straight nor as turning, which keeps the
      // two groups apart. Anything above 0.5 skips the bearing check, since on a curve the step
      // need not follow the mean heading.
      if (change > 0.5 * kRadiansPerDegree) continue;
      // On a straight the step between two fixes points where both headings do.
      ++straight;
      // Goes half of the shorter way from a to b. From 359.9 to 0.1 degrees the folded change is
      // 0.2, so the middle is 360 and not the 180 a plain mean would give; the full turn
      // disappears in AngleBetween.
      double middle = a.heading + std::remainder(b.heading - a.heading, kTwoPi) / 2;
      EXPECT_LT(AngleBetween(bearing, middle), 0.5 * kRadiansPerDegree) << "fix " << i;
      EXPECT_GE(b.heading, 0.0);
      EXPECT_LT(b.heading, kTwoPi);
    }
    EXPECT_GT(straight, 3000);
    EXPECT_GT(turning, 50);  // the headland turns
  }
}

TEST_F(SimulatorTest, SpeedIsThatOfASprayerAndSlowerInTurns) {
  SimulatorOptions options;
  options.duration = 1200;
  options.hz = 5;
  Track t = Follow(ReadJobLog(Generate(dir_, options)));
  double straightSum = 0, turnSum = 0;
  int straight = 0, turn = 0, outside = 0, moving = 0;
  for (std::size_t i = 1; i < t.fixes.size(); ++i) {
    const Fix& f = t.fixes[i];
    if (f.paused) continue;
    EXPECT_LE(f.gps.speed, 8.0f);
    ++moving;
    // Adds 1 for a fix below 2 m/s. The later check allows less than one moving fix in fifty to be
    // that slow.
    outside += f.gps.speed < 2.0f;
    // At five fixes a second, more than one degree between fixes is a turn of more than 5 degrees
    // a second. Fixes that hold their heading with the sections off go into neither mean, so the
    // straight mean is that of spraying passes.
    if (AngleBetween(t.fixes[i - 1].gps.heading, f.gps.heading) > 1 * kRadiansPerDegree) {
      turnSum += f.gps.speed;
      ++turn;
    } else if (f.sectionsOn) {
      straightSum += f.gps.speed;
      ++straight;
    }
  }
  ASSERT_GT(turn, 0);
  ASSERT_GT(straight, 0);
  EXPECT_LT(outside, moving / 50);  // only while starting off after a pause
  // The means are compared and not single fixes, because a turn may begin at nearly full speed.
  // With 5 m/s on the passes the turns must average below 3.5 m/s.
  EXPECT_LT(turnSum / turn, 0.7 * straightSum / straight);
}

TEST_F(SimulatorTest, PositionsLieAroundTheChosenPlace) {
  struct Place {
    double lat, lon;
  };
  // The places cover north and south, east and west, the zero meridian and the equator. Around the
  // last two, positions can take either sign, which would show a mistake in handling signs.
  for (Place place : {Place{42.025, -93.618}, Place{-34.6, -58.4}, Place{51.48, 0.0}, Place{0.0, 120.5}}) {
    SCOPED_TRACE(::testing::Message() << place.lat << "," << place.lon);
    SimulatorOptions options;
    options.latitude = place.lat;
    options.longitude = place.lon;
    options.duration = 1800;
    Track t = Follow(ReadJobLog(Generate(dir_, options)));
    ASSERT_FALSE(t.fixes.empty());
    double farthest = 0;
    for (const Fix& f : t.fixes) {
      // The fixes are already in radians, while the place is given in degrees as the options take
      // it; both must be in radians here.
      Metres m =
          ToMetres(f.gps.latitude, f.gps.longitude, place.lat * kRadiansPerDegree, place.lon * kRadiansPerDegree);
      farthest = std::max(farthest, std::hypot(m.east, m.north));
    }
    EXPECT_LT(farthest, 3000.0);  // radians around the place, within a field's reach
    EXPECT_GT(farthest, 50.0);    // and not standing on one spot
  }
}

TEST_F(SimulatorTest, SectionsSwitchOffInTheHeadlandAndOnAgainInTheNextPass) {
  // A single section, a middle number and 16; the option test further down shows 17 being refused.
  for (int booms : {1, 5, 16}) {
    SCOPED_TRACE(booms);
    SimulatorOptions options;
    options.booms = booms;
    options.duration = 1800;
    options.seed = 21;
    JobLog log = ReadJobLog(Generate(dir_, options));
    EXPECT_EQ(CountById(log)[FDAT_ID_APPLRPT_BOOM], booms);
    Track t = Follow(log);
    ASSERT_GE(t.boundary.size(), 4u);

    // Each section starts as off, as in Follow, so its first event has to switch it on and later
    // ones must alternate.
    std::vector<int> state(booms, FDAT_BOOM_OFF), offs(booms, 0), ons(booms, 0);
    for (const auto& e : t.events) {
      // These checks end the test at once, because the boom number is used as an index just below
      // and an unknown event would spoil the on and off counts.
      ASSERT_LT(e.boom, booms);
      ASSERT_TRUE(e.event == FDAT_BOOM_ON || e.event == FDAT_BOOM_OFF);
      EXPECT_NE(e.event, state[e.boom]) << "boom " << e.boom << " switched twice the same way";
      state[e.boom] = e.event;
      (e.event == FDAT_BOOM_ON ? ons : offs)[e.boom]++;
      // Outside pauses a section goes off only near the field's edge.
      if (e.event == FDAT_BOOM_OFF && !e.paused)
        EXPECT_LT(DistanceToBoundary(t, e.where.latitude, e.where.longitude), 60.0);
    }
    for (int b = 0; b < booms; ++b) {
      EXPECT_GE(offs[b], 3) << "boom " << b;
      // Starting from off, a section that alternates has as many on events as off events, or one
      // more when the job ends while it is on.
      EXPECT_GE(ons[b], offs[b]) << "boom " << b;
    }
    // Sections are on deep inside the field, and off for some of the time.
    double deepest = 0;
    int off = 0;
    for (const Fix& f : t.fixes) {
      // Looks for the fix farthest from the edge with a section on. Sections that worked only
      // along the edge would keep this below the 100 metres asked for.
      if (f.sectionsOn) deepest = std::max(deepest, DistanceToBoundary(t, f.gps.latitude, f.gps.longitude));
      off += f.sectionsOn == 0;
    }
    EXPECT_GT(deepest, 100.0);
    EXPECT_GT(off, static_cast<int>(t.fixes.size()) / 20);
  }
}

TEST_F(SimulatorTest, ActualRatesAreLowOnTargetAndHigh) {
  // Rates are classed as the viewer does: against the product's last target
  // and the misc record's factors, while one of its booms is on; the actual
  // rates of a chain add up to one rate for the chain's master.
  struct Case {
    int channels;
    bool chain;
  };
  for (Case c : {Case{3, false}, Case{5, true}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, chain " << c.chain);
    SimulatorOptions options;
    options.products = c.channels;
    options.chain = c.chain;
    options.duration = 1800;
    options.seed = 8;
    JobLog log = ReadJobLog(Generate(dir_, options));

    FDAT_APPLRPT_MISC misc{};
    FDAT_PRODCHAIN chain{};
    // Filled in the order of the product records, so masks[p] is the mask of the product record at
    // position p. The index taken from a rate record must agree with that order, and is checked
    // against the size before it is used.
    std::vector<uint32_t> masks;
    std::vector<double> target(c.channels, 0);
    uint32_t on = 0;
    // The highest channel in the chain. Its actual rate is taken as the one that completes a
    // round; -1 means there is no chain.
    int lastChained = -1;
    double chainSum = 0;
    std::vector<std::array<int, 3>> counts(c.channels, {0, 0, 0});  // low, ok, high
    for (const Record& r : log.records) {
      if (r.id == FDAT_ID_APPLRPT_MISC) misc = As<FDAT_APPLRPT_MISC>(r);
      if (r.id == APPREPORT_PRODUCT_INFORMATION) masks.push_back(As<FDAT_PRODUCT_INFORMATION>(r).boomMask);
      if (r.id == FDAT_ID_PRODCHAIN) {
        chain = As<FDAT_PRODCHAIN>(r);
        for (int i = 0; i < FDAT_MAX_CHANNELS; ++i)
          if (chain.inChain[i]) lastChained = i;
      }
      if (r.id == KFX_FDAT_ID_CONSOLE_BOOMEVENT) {
        auto e = As<FDAT_CONSOLE_BOOMEVENT>(r);
        on = e.event == FDAT_BOOM_ON ? on | 1u << e.boom : on & ~(1u << e.boom);
      }
      if (r.id == KFX_FDAT_ID_CONSOLE_RATETARGET) {
        auto rate = As<FDAT_CONSOLE_RATE>(r);
        ASSERT_LT(rate.product, c.channels);
        target[rate.product] = rate.rate;
      }
      if (r.id == KFX_FDAT_ID_CONSOLE_RATEACTUAL) {
        auto rate = As<FDAT_CONSOLE_RATE>(r);
        int p = rate.product;
        double actual = rate.rate;
        // The master's rate starts a new sum, the other members add to it, and the last member's
        // rate closes it. With master 1, members 1 to 3 and rates 4, 3 and 3, the sum goes 4, 7,
        // 10, and 10 is classed once against the master's target. This relies on the master coming
        // first and the highest member last in each round.
        if (lastChained >= 0 && chain.inChain[p]) {
          if (p == chain.master) {
            chainSum = actual;
            continue;
          }
          chainSum += actual;
          if (p != lastChained) continue;
          actual = chainSum;
          p = chain.master;
        }
        ASSERT_LT(static_cast<std::size_t>(p), masks.size());
        // Rates recorded while none of the product's sections is on, or before it has a target,
        // say nothing about how well the target was met.
        if (!(on & masks[p]) || target[p] <= 0) continue;
        // With a target of 10 and factors 0.9 and 1.1, a rate below 9 is low (0), one above 11 is
        // high (2) and the limits themselves are on target (1).
        int cls = actual < target[p] * misc.lowFactor ? 0 : actual > target[p] * misc.highFactor ? 2 : 1;
        ++counts[p][cls];
      }
    }
    // Factors left at zero because no misc record was read would put the rates in the wrong
    // classes; the check on the high factor catches that before the counts are judged.
    ASSERT_GT(misc.highFactor, 1.0);
    ASSERT_LT(misc.lowFactor, 1.0);
    for (std::size_t p = 0; p < masks.size(); ++p) {
      SCOPED_TRACE(p);
      EXPECT_GT(counts[p][0], 0);
      EXPECT_GT(counts[p][2], 0);
      EXPECT_GT(counts[p][1], 2 * (counts[p][0] + counts[p][2]));  // mostly on target
    }
  }
}

// Reads the same file twice: Follow gives the state at each fix, while the raw records show
// whether pauses and resumes alternate. A job that ends while paused is accepted, since no final
// resume is asked for.
TEST_F(SimulatorTest, PausesAreFollowedByResumesAndStopTheMachine) {
  SimulatorOptions options;
  options.duration = 3600;
  options.seed = 4;
  Track t = Follow(ReadJobLog(Generate(dir_, options)));
  JobLog log = ReadJobLog(dir_.file("job.fdat"));
  int pauses = 0;
  bool paused = false;
  for (const Record& r : log.records) {
    if (r.id == FDAT_ID_JOBPAUSE) {
      EXPECT_FALSE(paused);
      paused = true;
      ++pauses;
    } else if (r.id == FDAT_ID_JOBRESUME) {
      EXPECT_TRUE(paused);
      paused = false;
    }
  }
  EXPECT_GE(pauses, 1);
  int still = 0;
  for (const Fix& f : t.fixes) {
    if (!f.paused) continue;
    EXPECT_LT(f.gps.speed, 0.2f);
    // Counts paused fixes with the sections off. Fixes just after the pause record may still have
    // some on, so it asks for more than ten such fixes and not for all of them.
    still += f.sectionsOn == 0;
  }
  EXPECT_GT(still, 10);

  // Everything else, the seed included, stays the same, so the pauses option alone must account
  // for the missing pause and resume records.
  options.pauses = false;
  JobLog without = ReadJobLog(Generate(dir_, options, "nopause.fdat"));
  EXPECT_EQ(CountById(without)[FDAT_ID_JOBPAUSE], 0);
  EXPECT_EQ(CountById(without)[FDAT_ID_JOBRESUME], 0);
}

TEST_F(SimulatorTest, JobRecordsAgreeWithEachOther) {
  struct Case {
    int channels;
    bool chain;
    bool scouting;
  };
  // The cases cover one channel, the most channels, the smallest chain, and a job without
  // scouting. Two of them use five channels, so a chain that leaves channels outside it can be
  // seen next to a plain job.
  for (Case c : {Case{1, false, true}, Case{5, false, true}, Case{2, true, true}, Case{5, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, chain " << c.chain);
    SimulatorOptions options;
    options.products = c.channels;
    options.chain = c.chain;
    options.scouting = c.scouting;
    options.duration = 120;
    JobLog log = ReadJobLog(Generate(dir_, options));
    ASSERT_TRUE(log.opened);
    auto counts = CountById(log);

    // Booms come first, then the job close, the product chain, then the
    // products (a product's title depends on the chain read before it).
    ASSERT_GE(log.records.size(), 10u);
    EXPECT_EQ(log.records[0].id, FDAT_ID_APPLRPT_BOOM);
    // Points into log.records, which is not changed after reading, so it stays valid. While it is
    // null no job close has been seen, and that is how the loop checks the order of the records.
    const Record* close = nullptr;
    FDAT_PRODCHAIN chain{};
    int products = 0;
    for (const Record& r : log.records) {
      if (r.id == FDAT_ID_JOBCLOSE) close = &r;
      if (r.id == APPREPORT_PRODUCT_INFORMATION) {
        EXPECT_NE(close, nullptr) << "product before the job close";
        ++products;
      }
      if (r.id == FDAT_ID_PRODCHAIN) {
        EXPECT_EQ(products, 0) << "product chain after a product";
        chain = As<FDAT_PRODCHAIN>(r);
      }
      if (r.id == KFX_FDAT_ID_GPS_SOLUTION) EXPECT_NE(close, nullptr);
    }
    ASSERT_NE(close, nullptr);
    auto jc = As<FDAT_JOBCLOSE>(*close);
    EXPECT_EQ(jc.productCount, products);
    EXPECT_GE(jc.start.year, 2000);
    // Compares seconds since midnight and leaves the date out, so a simulated job has to end on
    // the day it starts. From 08:15:30 to 17:45:00 this compares 29730 with 63900.
    EXPECT_GT(jc.end.hour * 3600 + jc.end.minute * 60 + jc.end.second,
              jc.start.hour * 3600 + jc.start.minute * 60 + jc.start.second);

    if (c.chain) {
      ASSERT_EQ(counts[FDAT_ID_PRODCHAIN], 1);
      int chained = 0;
      for (int i = 0; i < FDAT_MAX_CHANNELS; ++i) chained += chain.inChain[i] != 0;
      EXPECT_GE(chained, 2);
      // A chain shares one product record among its members: five channels with three of them
      // chained give 5 - 3 + 1 = 3 products.
      EXPECT_EQ(products, c.channels - chained + 1);
      EXPECT_NE(chain.inChain[chain.master], 0);
    } else {
      EXPECT_EQ(counts[FDAT_ID_PRODCHAIN], 0);
      EXPECT_EQ(products, c.channels);
    }
    for (const Record& r : log.records)
      if (r.id == KFX_FDAT_ID_CONSOLE_RATEACTUAL) EXPECT_LT(As<FDAT_CONSOLE_RATE>(r).product, c.channels);

    // Every scouting header is followed by its points; the drawn boundary
    // carries the field's boundary identifier.
    uint32_t fieldBoundary = 0;
    // The identifier is looked up first in a pass of its own, so that the boundary check does not
    // depend on whether the field record comes before the scouting objects.
    for (const Record& r : log.records)
      if (r.id == FDAT_ID_APPLRPT_FLDINFO) fieldBoundary = As<FDAT_APPLRPT_FLDINFO>(r).boundaryId;
    int boundaries = 0;
    for (std::size_t i = 0; i < log.records.size(); ++i) {
      if (log.records[i].id != FDAT_ID_SCOUTHDR) continue;
      auto h = As<FDAT_SCOUTHDR>(log.records[i]);
      ASSERT_GT(h.pointCount, 0);
      // A header at i with three points must have points at i + 1 to i + 3 and something else at i
      // + 4. Too few or too many points for the header's count both fail.
      for (int k = 1; k <= h.pointCount; ++k) ASSERT_EQ(log.records[i + k].id, FDAT_ID_SCOUTPOINT);
      EXPECT_NE(log.records[i + h.pointCount + 1].id, FDAT_ID_SCOUTPOINT);
      if ((h.typeFlags & FDAT_SCOUT_BOUNDARY) && !(h.typeFlags & FDAT_SCOUT_BOUNDARY_HIDDEN)) {
        ++boundaries;
        EXPECT_EQ(h.referenceId, fieldBoundary);
      }
    }
    EXPECT_EQ(boundaries, c.scouting ? 1 : 0);
    // Compares two truth values: with scouting there must be at least four headers, without it at
    // most three.
    EXPECT_EQ(counts[FDAT_ID_SCOUTHDR] > 3, c.scouting);
    for (int id : std::initializer_list<int>{FDAT_ID_APPLRPT_CUSTOMER, FDAT_ID_APPLRPT_APPLICATOR,
                                             FDAT_ID_APPLRPT_FLDINFO, FDAT_ID_APPLRPT_FLDCOND, FDAT_ID_APPLRPT_WEATHER,
                                             FDAT_ID_APPLRPT_MISC, KFX_FDAT_ID_SRI_UNIT, FDAT_ID_APPLRPT_BOOMOFFSET})
      EXPECT_EQ(counts[id], 1) << id;
    EXPECT_GT(counts[KFX_FDAT_ID_SRI_CURRENTDATA], 60);
    EXPECT_GE(counts[FDAT_ID_JOBDATA_WEATHERDATA], 2);
  }
}

TEST_F(SimulatorTest, ProductRecordsCarryWhatWasApplied) {
  SimulatorOptions options;
  options.products = 2;
  options.duration = 900;
  JobLog log = ReadJobLog(Generate(dir_, options));
  // The summed width of the sections in metres, from which the largest possible area is worked
  // out.
  double booms = 0;
  for (const Record& r : log.records)
    if (r.id == FDAT_ID_APPLRPT_BOOM) booms += As<FDAT_APPLRPT_BOOM>(r).width;
  int seen = 0;
  for (const Record& r : log.records) {
    if (r.id != APPREPORT_PRODUCT_INFORMATION) continue;
    auto p = As<FDAT_PRODUCT_INFORMATION>(r);
    ++seen;
    EXPECT_FALSE(FDAT_Text(p.name).empty());
    // At most the whole boom over the distance driven at top speed.
    EXPECT_GT(p.appliedArea, 0.2 * booms * 4 * 900 * 0.5);
    EXPECT_LT(p.appliedArea, booms * 8 * 900);
    // The area is in square metres, so it is divided down to acres first; the volume over that is
    // the mean rate of the whole job.
    double gallonsPerAcre = p.appliedVolume / (p.appliedArea / kSquareMetresPerAcre);
    EXPECT_GT(gallonsPerAcre, 5);
    EXPECT_LT(gallonsPerAcre, 50);
    EXPECT_NE(p.boomMask, 0u);
    // The second ingredient is checked, since a mix needs more than one part.
    if (p.isMix) EXPECT_FALSE(FDAT_Text(p.ingredients[1].name).empty());
  }
  EXPECT_EQ(seen, 2);
}

// GetRecord tells by its result whether the record had its full length. For a shorter one the test
// checks the length and that the fields past its end read as zero, so no bytes of an earlier
// record may show through.
TEST_F(SimulatorTest, OldLengthsWriteTheShorterRecords) {
  for (bool old : {false, true}) {
    SCOPED_TRACE(old);
    SimulatorOptions options;
    options.oldLengths = old;
    options.duration = 60;
    std::string path = Generate(dir_, options);
    CapturedReports captured;
    KFX_FDATInputFile in;
    ASSERT_TRUE(in.Open(path.c_str()));
    std::set<int> shortSeen;
    for (int id; (id = in.LoadNext()) != 0;) {
      // Record types without a case below count as full, so a type that is not expected to have an
      // older form never enters the set.
      bool full = true;
      switch (id) {
        case FDAT_ID_APPLRPT_FLDINFO: {
          FDAT_APPLRPT_FLDINFO r;
          full = in.GetRecord(r);
          if (!full) {
            EXPECT_EQ(in.GetLength(), FDAT_FLDINFO_OLD_SIZE);
            EXPECT_EQ(r.boundaryId, 0u);
            EXPECT_TRUE(FDAT_Text(r.boundaryArea).empty());
          }
          break;
        }
        case FDAT_ID_APPLRPT_MISC: {
          FDAT_APPLRPT_MISC r;
          full = in.GetRecord(r);
          if (!full) {
            // This record has two older lengths. The thresholds are checked from index 1 because
            // the longer of the two may still hold the first one.
            EXPECT_TRUE(in.GetLength() == 312 || in.GetLength() == 320) << in.GetLength();
            for (int i = 1; i < FDAT_MAX_CHANNELS; ++i) EXPECT_EQ(r.zeroThreshold[i], 0.0);
            EXPECT_GT(r.highFactor, 1.0);
          }
          break;
        }
        case APPREPORT_PRODUCT_INFORMATION: {
          FDAT_PRODUCT_INFORMATION r;
          full = in.GetRecord(r);
          if (!full) {
            EXPECT_EQ(in.GetLength(), FDAT_PRODUCT_OLD_SIZE);
            EXPECT_EQ(r.boomMask, 0u);
          }
          break;
        }
        case FDAT_ID_SCOUTHDR: {
          FDAT_SCOUTHDR r;
          full = in.GetRecord(r);
          if (!full) {
            EXPECT_EQ(in.GetLength(), FDAT_SCOUTHDR_OLD_SIZE);
            EXPECT_EQ(r.color, 0u);
            EXPECT_GT(r.pointCount, 0);
          }
          break;
        }
      }
      if (!full) shortSeen.insert(id);
    }
    // Stays empty for current lengths. Comparing the sets catches both a type that was not
    // shortened when it should be and one that was shortened when it should not.
    std::set<int> expected;
    if (old) expected = {FDAT_ID_APPLRPT_FLDINFO, FDAT_ID_APPLRPT_MISC, APPREPORT_PRODUCT_INFORMATION, FDAT_ID_SCOUTHDR};
    EXPECT_EQ(shortSeen, expected);
    EXPECT_TRUE(captured.reports.empty());
  }
}

TEST_F(SimulatorTest, VersionsAreWrittenAsGiven) {
  // Below 2.03 a reader no longer checks the headers; the records are read
  // all the same.
  struct Case {
    const char* program;
    const char* format;
  };
  for (Case c : {Case{"1.9", "0.1"}, Case{"2.02", "0.2"}, Case{"3.10", "0.2"}}) {
    SCOPED_TRACE(c.program);
    SimulatorOptions options;
    options.programVersion = c.program;
    options.formatVersion = c.format;
    options.records = 500;
    std::string path = Generate(dir_, options);
    CapturedReports captured;
    KFX_FDATInputFile in;
    ASSERT_TRUE(in.Open(path.c_str()));
    EXPECT_EQ(in.ProgramVersion(), c.program);
    EXPECT_EQ(in.FormatVersion(), c.format);
    // Asks about a made-up header, identifier 250 with 7 bytes. The reader must refuse it from
    // version 2.03 on and accept it below, so 2.02 accepts and 3.10 refuses.
    EXPECT_EQ(in.IsValidHeader(250, 7), FDAT_VersionNumber(c.program) < 2.03);
    // Starts at 3 for the opening records that Open has read. The loop stops at -1 as well as at
    // 0, so bytes the reader could not follow would leave the count short of 500.
    int n = 3;
    while (in.LoadNext() > 0) ++n;
    EXPECT_EQ(n, 500);
  }
}

TEST_F(SimulatorTest, DamageIsFoundByTheReader) {
  SimulatorOptions options;
  options.records = 3000;
  options.seed = 31;
  // The reference for every case below. The seed and the number of records stay the same, so the
  // damaged logs come from this very job.
  JobLog intact = ReadJobLog(Generate(dir_, options, "intact.fdat"));
  std::string intactBytes = ReadFile(dir_.file("intact.fdat"));
  ASSERT_EQ(intact.records.size(), 2997u);

  struct Case {
    fdatgen::Damage damage;
    int count;
  };
  for (Case c : {Case{fdatgen::Damage::Garbage, 1}, Case{fdatgen::Damage::Garbage, 6}, Case{fdatgen::Damage::Cut, 1},
                 Case{fdatgen::Damage::Both, 3}}) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.damage) << " x" << c.count);
    options.damage = c.damage;
    options.damageCount = c.count;
    std::string path = Generate(dir_, options, "damaged.fdat");
    std::string bytes = ReadFile(path);
    JobLog damaged = ReadJobLog(path);
    ASSERT_TRUE(damaged.opened);
    // Both counts as garbage and as cut, so the two sets of checks apply together to that case.
    const bool garbage = c.damage != fdatgen::Damage::Cut;
    const bool cut = c.damage != fdatgen::Damage::Garbage;

    // What the reader delivers is the intact job with records lost at the
    // damage, in order; nothing made up from the garbage.
    std::size_t j = 0;
    // Walks both lists once. With intact records A, B, C, D and damaged ones A, C, D, the search
    // for C passes over B and goes on from there. A record that is changed, invented or out of
    // order runs the search to the end and fails. This also means the damaged list cannot be the
    // longer one when the loss is worked out.
    for (const Record& r : damaged.records) {
      ASSERT_GT(r.id, 0);
      while (j < intact.records.size() && (intact.records[j].id != r.id || intact.records[j].payload != r.payload)) ++j;
      ASSERT_LT(j, intact.records.size()) << "record not in the intact job";
      ++j;
    }
    std::size_t lost = intact.records.size() - damaged.records.size();
    if (cut) {
      // The cut leaves one incomplete record at the end, so exactly one message is expected, and
      // none for garbage in the middle, which the reader passes over silently.
      EXPECT_EQ(damaged.messages, std::vector<std::string>{"Record size is wrong."});
      EXPECT_GE(lost, 1u);
    } else {
      EXPECT_TRUE(damaged.messages.empty());
      EXPECT_EQ(damaged.records.back().payload, intact.records.back().payload);
    }
    if (garbage) {
      // Each piece of garbage may cost one record at most, and the cut one more: three pieces and
      // a cut allow up to four lost records.
      EXPECT_LE(lost, static_cast<std::size_t>(c.count) + (cut ? 1 : 0));
      EXPECT_NE(bytes.size(), intactBytes.size());
      // The start of the job has to survive unbroken, because a log with damaged opening records
      // could not be opened at all.
      EXPECT_FALSE(bytes.find(intactBytes.substr(0, 200)) == std::string::npos);
    } else {
      EXPECT_EQ(lost, 1u);
      EXPECT_LT(bytes.size(), intactBytes.size());
      // A cut log must equal the beginning of the intact one byte for byte, with only its last
      // record lost.
      EXPECT_EQ(intactBytes.compare(0, bytes.size(), bytes), 0);
    }
  }
}

TEST_F(SimulatorTest, ReportsAFileThatCannotBeCreated) {
  SimulatorOptions options;
  // The folders in this path do not exist, so creating the file fails. The error has to name the
  // path so that a user can see what went wrong.
  options.output = dir_.file("missing/folder/job.fdat");
  std::string error;
  EXPECT_FALSE(fdatgen::WriteJobLog(options, &error));
  EXPECT_NE(error.find("missing/folder/job.fdat"), std::string::npos) << error;
}

// ---- command line -----------------------------------------------------------------------

fdatgen::ParseResult Parse(std::vector<const char*> args, SimulatorOptions& options, std::string& error) {
  // ParseArguments takes its arguments as main gets them, so the program's name has to stand
  // first, ahead of the options under test.
  args.insert(args.begin(), "fdatgen");
  return fdatgen::ParseArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimulatorOptionsTest, ReadsEveryOption) {
  SimulatorOptions o;
  std::string error;
  // Mixes the two ways of giving a value, a separate argument and one after an equals sign. The
  // latitude shows that a value may start with a minus sign without being taken for an option.
  ASSERT_EQ(Parse({"--seed", "77", "--output", "x.fdat", "--products=4", "--booms", "12", "--records", "1000000",
                   "--hz", "10", "--format-version", "0.1", "--program-version", "1.15", "--old-lengths", "--chain",
                   "--no-scouting", "--no-pauses", "--damage", "both", "--damage-count", "4", "--lat", "-33.5",
                   "--lon", "18.25"},
                  o, error),
            fdatgen::ParseResult::Run)
      << error;
  EXPECT_EQ(o.seed, 77u);
  EXPECT_EQ(o.output, "x.fdat");
  EXPECT_EQ(o.products, 4);
  EXPECT_EQ(o.booms, 12);
  EXPECT_EQ(o.records, 1000000);
  EXPECT_EQ(o.hz, 10);
  EXPECT_EQ(o.formatVersion, "0.1");
  EXPECT_EQ(o.programVersion, "1.15");
  EXPECT_TRUE(o.oldLengths && o.chain && !o.scouting && !o.pauses);
  EXPECT_EQ(o.damage, fdatgen::Damage::Both);
  EXPECT_EQ(o.damageCount, 4);
  EXPECT_DOUBLE_EQ(o.latitude, -33.5);
  EXPECT_DOUBLE_EQ(o.longitude, 18.25);

  // Fresh options, so nothing is left over from the parse above. Help has its own result, separate
  // from Run, even when the other options are valid.
  SimulatorOptions help;
  EXPECT_EQ(Parse({"-o", "y", "--help"}, help, error), fdatgen::ParseResult::Help);
}

// Each case has a single mistake and the piece of text its message must contain. Apart from the
// first case, which tests the missing output, each gives an output so that this complaint cannot
// hide the one meant. Several values lie just past a limit: 0 and 6 products, 17 booms, 11 fixes a
// second, 2 records.
TEST(SimulatorOptionsTest, RejectsBadOptions) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--records", "10"}, "output"},
      {{"-o", "x", "--products", "0"}, "--products"},
      {{"-o", "x", "--products", "6"}, "--products"},
      {{"-o", "x", "--booms", "17"}, "--booms"},
      {{"-o", "x", "--hz", "11"}, "--hz"},
      {{"-o", "x", "--hz", "2.5"}, "--hz"},
      {{"-o", "x", "--records", "2"}, "--records"},
      {{"-o", "x", "--records", "12abc"}, "--records"},
      {{"-o", "x", "--records", "100", "--duration", "60"}, "either"},
      {{"-o", "x", "--duration", "-5"}, "--duration"},
      {{"-o", "x", "--chain", "--products", "1"}, "--chain"},
      {{"-o", "x", "--damage", "fire"}, "--damage"},
      {{"-o", "x", "--lat", "95"}, "--lat"},
      {{"-o", "x", "--lon", "east"}, "--lon"},
      {{"-o", "x", "--program-version", "12345678901"}, "--program-version"},
      {{"-o", "x", "--seed"}, "missing value"},
      {{"-o", "x", "--colour"}, "unknown option"},
  };
  for (const Case& c : cases) {
    SimulatorOptions o;
    std::string error;
    EXPECT_EQ(Parse(c.args, o, error), fdatgen::ParseResult::Error) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// ---- fdatdump ----------------------------------------------------------------------------

struct DumpRun {
  int status;
  std::string out, err;
};

// The stream has just been written, so it is flushed and set back to the start before reading. It
// is closed here, so the caller must not use it again. Appending by count keeps zero bytes in the
// text.
std::string Slurp(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// Gives the lister temporary files in place of the standard streams, so output and errors can be
// checked separately. Run must leave both open, as they are read and closed afterwards; closing a
// temporary file also removes it.
DumpRun RunDump(std::vector<const char*> args) {
  args.insert(args.begin(), "fdatdump");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = fdatdump::Run(static_cast<int>(args.size()), args.data(), out, err);
  return {status, Slurp(out), Slurp(err)};
}

// The newline at the end of the text does not give an empty last line: "a\nb\n" gives two lines.
// The line counts in the tests depend on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DumpTest : public ::testing::Test {
 protected:
  std::string Make(SimulatorOptions options, const char* name = "job.fdat") { return Generate(dir_, options, name); }
  TempDir dir_;
};

TEST_F(DumpTest, ListsOneLinePerRecordFromTheOpeningRecordsToTheEnd) {
  SimulatorOptions options;
  options.records = 400;
  std::string path = Make(options);
  JobLog log = ReadJobLog(path);
  DumpRun run = RunDump({path.c_str()});
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  // One line for each of the 400 records, the opening ones included, and the closing "0 0".
  ASSERT_EQ(lines.size(), 401u);
  EXPECT_EQ(lines[0], "1 32 FDAT_ID_INIT_HEADER");
  EXPECT_EQ(lines[1], "2 42 FDAT_ID_INIT_PROGRAM");
  EXPECT_EQ(lines[2], "3 112 FDAT_ID_INIT_INFO");
  // Records from the reader start after the opening ones, hence the shift by 3. A record type
  // without a name is expected to end after its length, with no trailing space.
  for (std::size_t i = 0; i < log.records.size(); ++i) {
    const Record& r = log.records[i];
    std::string expected = std::to_string(r.id) + " " + std::to_string(r.payload.size());
    if (const char* name = FDAT_RecordName(static_cast<uint16_t>(r.id))) expected += std::string(" ") + name;
    ASSERT_EQ(lines[i + 3], expected);
  }
  EXPECT_EQ(lines.back(), "0 0");
  EXPECT_TRUE(run.err.empty());
}

TEST_F(DumpTest, SummaryCountsEachIdentifier) {
  SimulatorOptions options;
  options.records = 5000;
  options.products = 3;
  std::string path = Make(options);
  JobLog log = ReadJobLog(path);
  // The opening records are written out by hand because ReadJobLog does not return them. They come
  // first since the summary is sorted by identifier, and the map adds the others in that same
  // order.
  std::string expected = "1 1 FDAT_ID_INIT_HEADER\n2 1 FDAT_ID_INIT_PROGRAM\n3 1 FDAT_ID_INIT_INFO\n";
  for (const auto& [id, count] : CountById(log))
    expected += std::to_string(id) + " " + std::to_string(count) + " " + FDAT_RecordName(static_cast<uint16_t>(id)) + "\n";
  DumpRun run = RunDump({"--summary", path.c_str()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
}

TEST_F(DumpTest, ShowsTheReadersMessagesWhereTheyHappen) {
  // A record longer than the reader holds, then a record cut off by the end.
  std::string bytes = fdattest::JobLogBytes::Standard()
                          .Record(FDAT_ID_JOBPAUSE, "")
                          .Record(100, 20000, 'x')
                          .Record(FDAT_ID_JOBRESUME, "")
                          .Record(FDAT_ID_SCOUTPOINT, std::string(16, '\0'))
                          .bytes();
  // Takes 5 of the 16 payload bytes from the last record, so its header promises more than the
  // file holds.
  bytes.resize(bytes.size() - 5);
  std::string path = dir_.file("messages.fdat");
  fdattest::WriteFile(path, bytes);

  DumpRun run = RunDump({path.c_str()});
  EXPECT_EQ(run.status, 0);
  // A message stands before the line of the record it belongs to. The record of 20000 bytes is
  // still listed, but with the 10240 the reader kept, and the incomplete one at the end gives a
  // message and no line of its own.
  EXPECT_EQ(run.out,
            "1 32 FDAT_ID_INIT_HEADER\n2 42 FDAT_ID_INIT_PROGRAM\n3 112 FDAT_ID_INIT_INFO\n"
            "111 0 FDAT_ID_JOBPAUSE\n"
            "MSG Record is too large.\n"
            "100 10240\n"
            "112 0 FDAT_ID_JOBRESUME\n"
            "MSG Record size is wrong.\n"
            "0 0\n");

  DumpRun summary = RunDump({"--summary", path.c_str()});
  EXPECT_EQ(summary.out,
            "1 1 FDAT_ID_INIT_HEADER\n2 1 FDAT_ID_INIT_PROGRAM\n3 1 FDAT_ID_INIT_INFO\n"
            "100 1\n111 1 FDAT_ID_JOBPAUSE\n112 1 FDAT_ID_JOBRESUME\n");
}

// Bytes that cannot be read as a header appear as one record with identifier -1 and no length. In
// the summary that line sorts ahead of the opening records, because -1 is less than 1.
TEST_F(DumpTest, CountsTheRecordsNoValidHeaderCouldBeFoundFor) {
  std::string bytes = fdattest::JobLogBytes::Standard().Record(FDAT_ID_JOBPAUSE, "").Raw("\x07\x07\x07\x07garbage").bytes();
  std::string path = dir_.file("lost.fdat");
  fdattest::WriteFile(path, bytes);
  EXPECT_EQ(RunDump({path.c_str()}).out,
            "1 32 FDAT_ID_INIT_HEADER\n2 42 FDAT_ID_INIT_PROGRAM\n3 112 FDAT_ID_INIT_INFO\n"
            "111 0 FDAT_ID_JOBPAUSE\n-1 0\n0 0\n");
  EXPECT_EQ(RunDump({"--summary", path.c_str()}).out,
            "-1 1\n1 1 FDAT_ID_INIT_HEADER\n2 1 FDAT_ID_INIT_PROGRAM\n3 1 FDAT_ID_INIT_INFO\n111 1 FDAT_ID_JOBPAUSE\n");
}

TEST_F(DumpTest, DecodeShowsTheFieldsOfEachRecord) {
  std::string path = dir_.file("decode.fdat");
  FDAT_GPS_SOLUTION fix{};
  fix.time = 30600.5f;
  fix.latitude = 0.733;
  fix.longitude = -1.634;
  fix.altitude = 301.5f;
  fix.speed = 5.25f;
  fix.heading = static_cast<float>(kPi / 2);
  FDAT_APPLRPT_CUSTOMER customer{};
  // Quotes, a backslash, a line break and bytes that cannot be printed must come out escaped, so
  // that each field stays on one line of the listing.
  FDAT_SetText(customer.name, "Vos \"Home\" Farm\\1");
  FDAT_SetText(customer.address, "1820 270th St\r\nAmes\x01\xB0");
  // The text fills its whole field, so the lister must stop at the field's size and show exactly
  // the 25 letters instead of reading on into what follows.
  std::memset(customer.number, 'N', sizeof customer.number);  // no terminator
  FDAT_CONSOLE_BOOMEVENT event{};
  event.boom = 3;
  event.event = FDAT_BOOM_ON;
  {
    fdattest::JobBuilder job(path, {.programName = "console", .info1 = "a", .info2 = "b"});
    job.Add(fix).Add(customer).Add(event);
    FDAT_APPLRPT_FLDINFO field{};
    FDAT_SetText(field.name, "North 80");
    // Writes just the older length of the record, so the decoder has to say that the rest reads as
    // zero and still show the name.
    job.Raw(FDAT_ID_APPLRPT_FLDINFO, &field, FDAT_FLDINFO_OLD_SIZE);
    ASSERT_TRUE(job.Close());
  }
  DumpRun run = RunDump({"--decode", path.c_str()});
  ASSERT_EQ(run.status, 0);
  const char* expected[] = {
      "1 32 FDAT_ID_INIT_HEADER",
      "    fileType = \"Talvo Binary File\"",
      "    fdatVersion = \"0.2\"",
      "2 42 FDAT_ID_INIT_PROGRAM",
      "    prgName = \"console\"",
      "    prgVersion = \"3.10\"",
      "3 112 FDAT_ID_INIT_INFO",
      "    text1 = \"a\"",
      "    text2 = \"b\"",
      "68 32 KFX_FDAT_ID_GPS_SOLUTION",
      "    time = 30600.500 s (08:30:00.500)",
      "    latitude = 0.733000000000 rad (41.997806383 deg)",
      "    longitude = -1.634000000000 rad (-93.621303724 deg)",
      "    altitude = 301.5 m",
      "    speed = 5.25 m/s",
      "    heading = 1.570796370506 rad (90.000002504 deg)",
      "101 250 FDAT_ID_APPLRPT_CUSTOMER",
      "    name = \"Vos \\\"Home\\\" Farm\\\\1\"",
      "    address = \"1820 270th St\\r\\nAmes\\x01\\xB0\"",
      "    number = \"NNNNNNNNNNNNNNNNNNNNNNNNN\"",
      "35 5 KFX_FDAT_ID_CONSOLE_BOOMEVENT",
      "    boom = 3",
      "    event = 2 (on)",
      "    unused = 0",
      "104 520 FDAT_ID_APPLRPT_FLDINFO",
      "    (older form: 520 of 624 bytes; the rest reads as zero)",
      "    name = \"North 80\"",
  };
  auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), std::size(expected));
  // Compares just the start of the listing, since the field record goes on with lines not listed
  // here. The time shows the conversion: 30600.5 is 8 hours, 30 minutes and half a second. The
  // heading is a float, so it prints as 1.570796370506 and not with the digits of a double.
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  EXPECT_EQ(lines.back(), "0 0");
}

// The fields under each record line, per record line, in order.
std::vector<std::pair<std::string, std::vector<std::string>>> DecodedRecords(const std::string& out) {
  // A line indented by four spaces belongs to the record line before it and is stored without the
  // indent; any other line starts a new record. The closing "0 0" therefore becomes a last record
  // without fields.
  std::vector<std::pair<std::string, std::vector<std::string>>> records;
  for (const std::string& line : Lines(out)) {
    if (line.rfind("    ", 0) == 0 && !records.empty()) records.back().second.push_back(line.substr(4));
    else records.push_back({line, {}});
  }
  return records;
}

// Fills each record with values that are easy to print wrongly: gaps in an array, negative
// numbers, an event without a meaning, and flags next to a type. The six records are compared
// field by field with the full expected list, so a missing or an extra line fails.
TEST_F(DumpTest, DecodeShowsArraysGroupsMeaningsAndSignedValues) {
  std::string path = dir_.file("layouts.fdat");
  FDAT_PRODUCT_INFORMATION product{};
  FDAT_SetText(product.name, "Mix A");
  product.appliedArea = 1234.5;
  product.appliedVolume = 12.25;
  product.isMix = 1;
  // Ingredients are listed from 1, so index 0 appears as ingredient[1] and index 2 as
  // ingredient[3]. One filled field is enough for all fields of that ingredient to be shown, the
  // empty ones included.
  FDAT_SetText(product.ingredients[0].name, "Gly");
  FDAT_SetText(product.ingredients[2].ratio, "1 qt/ac");  // the second is empty: left out
  product.boomMask = 0x3C;
  FDAT_SetText(product.tankNumber, "T7");
  FDAT_APPLRPT_MISC misc{};
  misc.colorHigh = 0x00FF0000;
  misc.highFactor = 1.1;
  misc.lowFactor = 0.9;
  misc.zeroThreshold[0] = 0.5;
  misc.zeroThreshold[4] = 0.25;
  FDAT_PRODCHAIN chain{};
  chain.inChain[2] = 1;
  // Any value other than zero means the channel is in the chain; 2 must be shown as it stands and
  // not turned into 1.
  chain.inChain[3] = 2;
  chain.master = -1;
  FDAT_SCOUTHDR scout{};
  scout.typeFlags = 3 | FDAT_SCOUT_BOUNDARY_HIDDEN;  // no type of its own
  scout.referenceId = 9;
  FDAT_SetText(scout.name, "Rock");
  scout.pointCount = -2;
  FDAT_CONSOLE_BOOMEVENT event{};
  event.boom = 1;
  // No meaning is known for 7, so the number must stand alone, where an on event shows as "2
  // (on)".
  event.event = 7;
  event.unused = 0xFFFF;
  FDAT_JOBCLOSE close{};
  // The third number is the day of the week and the fourth the day of the month, so this is the
  // 6th of May, weekday 1, and the last number is the milliseconds.
  close.start = {2024, 5, 1, 6, 7, 8, 9, 10};
  close.productCount = 1;
  {
    fdattest::JobBuilder job(path);
    job.Add(product).Add(misc).Add(chain).Add(scout).Add(event).Add(close);
    ASSERT_TRUE(job.Close());
  }
  DumpRun run = RunDump({"--decode", path.c_str()});
  ASSERT_EQ(run.status, 0);
  using Fields = std::vector<std::string>;
  const std::pair<std::string, Fields> expected[] = {
      {"106 1856 APPREPORT_PRODUCT_INFORMATION",
       {"name = \"Mix A\"", "manufacturer = \"\"", "epaNumber = \"\"", "targetPests = \"\"", "singleColor = 0",
        "appliedArea = 1234.5 m2", "appliedVolume = 12.25", "isMix = 1", "ingredient[1].name = \"Gly\"",
        "ingredient[1].manufacturer = \"\"", "ingredient[1].epaNumber = \"\"", "ingredient[1].ratio = \"\"",
        "ingredient[1].targetPests = \"\"", "ingredient[3].name = \"\"", "ingredient[3].manufacturer = \"\"",
        "ingredient[3].epaNumber = \"\"", "ingredient[3].ratio = \"1 qt/ac\"", "ingredient[3].targetPests = \"\"",
        "boomMask = 0x0000003C", "tankNumber = \"T7\""}},
      {"105 352 FDAT_ID_APPLRPT_MISC",
       {"tipSize = \"\"", "notes = \"\"", "colorHigh = 0x00FF0000", "colorOk = 0x00000000", "colorLow = 0x00000000",
        "highFactor = 1.1", "lowFactor = 0.9", "zeroThreshold[0] = 0.5", "zeroThreshold[1] = 0",
        "zeroThreshold[2] = 0", "zeroThreshold[3] = 0", "zeroThreshold[4] = 0.25"}},
      {"117 8 FDAT_ID_PRODCHAIN",
       {"inChain[0] = 0", "inChain[1] = 0", "inChain[2] = 1", "inChain[3] = 2", "inChain[4] = 0", "master = -1"}},
      {"109 72 FDAT_ID_SCOUTHDR",
       {"typeFlags = 0x02000003", "type = 3", "boundary = 0", "boundaryHidden = 1", "referenceId = 9",
        "name = \"Rock\"", "pointCount = -2", "color = 0x00000000"}},
      {"35 5 KFX_FDAT_ID_CONSOLE_BOOMEVENT", {"boom = 1", "event = 7", "unused = 65535"}},
      {"108 96 FDAT_ID_JOBCLOSE",
       {"start = 2024-05-06 07:08:09.010 (day of week 1)", "end = 0000-00-00 00:00:00.000 (day of week 0)",
        "productCount = 1"}},
  };
  auto records = DecodedRecords(run.out);
  // The three opening records come first and the closing "0 0" last, so the records under test
  // start at index 3.
  ASSERT_EQ(records.size(), 3 + std::size(expected) + 1) << run.out;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(records[3 + i].first, expected[i].first);
    EXPECT_EQ(records[3 + i].second, expected[i].second) << expected[i].first;
  }
}

TEST_F(DumpTest, DecodesEveryRecordTheSimulatorWrites) {
  SimulatorOptions options;
  options.duration = 60;
  options.chain = true;
  options.products = 3;
  std::string path = Make(options);
  DumpRun run = RunDump({"--decode", path.c_str()});
  ASSERT_EQ(run.status, 0);
  auto lines = Lines(run.out);
  // Every named record with a payload has fields under it.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    // Passes over field lines and the closing line, leaving the record lines. The identifier is
    // the number such a line starts with, which is all that the conversion below reads.
    if (lines[i].rfind("    ", 0) == 0 || lines[i] == "0 0") continue;
    int id = std::stoi(lines[i]);
    // Pause and resume records have no payload, so no field line can follow them.
    if (id == FDAT_ID_JOBPAUSE || id == FDAT_ID_JOBRESUME) continue;
    EXPECT_EQ(lines[i + 1].rfind("    ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i + 1].find(" = "), std::string::npos) << lines[i + 1];
  }
}

// Status 1 stands for a file that cannot be listed and 2 for a wrong command line, which also
// prints the usage. The bad command lines are no file at all, both modes at once, an unknown
// option and two files; none may write to the normal output.
TEST_F(DumpTest, RefusesWhatIsNotAJobLogAndBadUsage) {
  std::string text = dir_.file("notes.txt");
  fdattest::WriteFile(text, "just some text that is long enough to hold a header or two");
  std::string missing = dir_.file("missing.fdat");

  DumpRun notLog = RunDump({text.c_str()});
  EXPECT_EQ(notLog.status, 1);
  EXPECT_EQ(notLog.err, "fdatdump: " + text + ": not a job log\n");
  DumpRun notThere = RunDump({"--summary", missing.c_str()});
  EXPECT_EQ(notThere.status, 1);
  EXPECT_EQ(notThere.err, "fdatdump: " + missing + ": cannot open\n");
  EXPECT_TRUE(notThere.out.empty());

  for (std::vector<const char*> args : {std::vector<const char*>{}, {"--summary", "--decode", "x"}, {"--fast", "x"},
                                        {"a.fdat", "b.fdat"}}) {
    DumpRun run = RunDump(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: fdatdump"), std::string::npos);
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
