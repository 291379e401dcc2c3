/*
 * Simulates a machine working one field in serpentine passes and writes the job log it would
 * leave. ParseArguments fills the options and WriteJobLog runs a Simulator twice with the same
 * seed: first into a sink that stores nothing, to learn end time, areas and volumes, then into the
 * file with those totals in its early records. Both runs must draw the same random numbers in the
 * same order, so no draw may depend on the sink or the known totals. Within a run, Plan comes
 * first, then the job and scouting records, then Drive steps through time. ApplyDamage rewrites
 * the finished file if asked.
 */
#include "tools/fdatgen/simulator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>
#include <vector>

#include "core/c_number.h"
#include "core/unit_constants.h"
#include "joblog/fdat_output_file.h"
#include "joblog/fdat_records.h"

namespace fdatgen {
namespace {

using kfx_units::kMetresPerFoot;
using kfx_units::kPi;
using kfx_units::kSquareMetresPerAcre;
using kfx_units::kTwoPi;
constexpr double kDeg = kfx_units::kRadiansPerDegree;
constexpr double kSecondsPerDay = 86400;

// ---- random numbers ---------------------------------------------------------
// Only the raw 64-bit output of the engine is used; the conversions below are
// this program's own, so a seed means the same numbers everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53. The
  // result lies from 0 up to but not including 1, which Int relies on to stay below n.
  double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  // 0 .. n-1
  int Int(int n) { return static_cast<int>(Uniform() * n); }
  // Both ends are included: Int(4, 7) is 4 plus 0 to 3.
  int Int(int low, int high) { return low + Int(high - low + 1); }
  // Uses up one number whatever p is.
  bool Chance(double p) { return Uniform() < p; }
  // The Box-Muller method: two uniform numbers make two normal ones, and the second is kept for
  // the next call. Calls therefore alternate between two draws and none.
  double Normal() {
    if (haveSpare_) {
      haveSpare_ = false;
      return spare_;
    }
    double u1 = Uniform();
    double u2 = Uniform();
    // Uniform can return 0, whose logarithm is minus infinity.
    if (u1 < 1e-300) u1 = 1e-300;
    double r = std::sqrt(-2.0 * std::log(u1));
    spare_ = r * std::sin(kTwoPi * u2);
    haveSpare_ = true;
    return r * std::cos(kTwoPi * u2);
  }
  double Normal(double sd) { return sd * Normal(); }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    // One draw, with the range taken from the array's length.
    return items[Int(static_cast<int>(N))];
  }

 private:
  std::mt19937_64 engine_;
  double spare_ = 0;
  bool haveSpare_ = false;
};

double WrapAngle(double a) {
  a = std::fmod(a, kTwoPi);
  // fmod keeps the sign of its argument, so -0.1 needs a full turn added and becomes about 6.183.
  if (a < 0) a += kTwoPi;
  return a;
}

// ---- calendar -----------------------------------------------------------------
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year and cannot shift the months after it.
  y -= m <= 2;
  // Subtracting 399 first makes the division round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The day within a year that begins on 1 March; the 153 days of five months spread the 30 and 31
  // day months. The result for 1 March is 0.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2024-03-01 the era is 5 and the day in it 8766, so 730485 + 8766 - 719468 = 19783.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same years beginning in March.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days, so that the last day of a leap year does not count as
  // the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months counted from March as 0, so 10 and 11 are January and February and belong to the next
  // calendar year.
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Local time `seconds` after midnight of day `day` (days since 1970-01-01).
FDAT_SYSTEMTIME MakeSystemTime(int64_t day, double seconds) {
  // Expects seconds of 0 or more, since / and % below round towards zero. Whole days carry into
  // the date: 90000.25 becomes 01:00:00.250 on the next day.
  int64_t whole = static_cast<int64_t>(std::floor(seconds));
  int millis = static_cast<int>((seconds - static_cast<double>(whole)) * 1000);
  day += whole / 86400;
  whole %= 86400;
  int y, m, d;
  CivilFromDays(day, y, m, d);
  FDAT_SYSTEMTIME t{};
  t.year = static_cast<uint16_t>(y);
  t.month = static_cast<uint16_t>(m);
  t.day = static_cast<uint16_t>(d);
  // Day 0 gives 4, so Sunday is 0. The extra 7 keeps the result from going negative for days
  // before 1970.
  t.dayOfWeek = static_cast<uint16_t>(((day % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<uint16_t>(whole / 3600);
  t.minute = static_cast<uint16_t>(whole / 60 % 60);
  t.second = static_cast<uint16_t>(whole % 60);
  // Guards against the multiplication rounding up to 1000.
  t.milliseconds = static_cast<uint16_t>(std::clamp(millis, 0, 999));
  return t;
}

// ---- record destinations --------------------------------------------------------
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Returns false when the record could not be stored. Records without content arrive as a null
  // payload with length 0.
  virtual bool Put(uint16_t id, const void* payload, uint16_t length) = 0;
};

// Accepts each record and stores nothing. The count is kept by Simulator::Emit, so it works the
// same way for both sinks.
class CountingSink : public RecordSink {
 public:
  bool Put(uint16_t, const void*, uint16_t) override { return true; }
};

// Borrows the file; opening and closing it stay with WriteJobLog.
class FileSink : public RecordSink {
 public:
  explicit FileSink(KFX_FDATOutputFile& file) : file_(file) {}
  bool Put(uint16_t id, const void* payload, uint16_t length) override {
    return file_.WriteRecord(id, payload, length);
  }

 private:
  KFX_FDATOutputFile& file_;
};

// ---- texts ------------------------------------------------------------------------
const char* const kFieldNames[] = {"North 80", "Home Quarter", "River Bottom", "South Forty", "Creek Field",
                                   "West Half", "Schoolhouse", "Big Timber", "Airport Field", "East Hill"};
// Pick takes its range from the array, so adding or removing an entry changes which text a seed
// selects, but not how many numbers are drawn.
const char* const kCounties[] = {"Story", "Boone", "Hamilton", "Marshall", "Polk", "Hardin", "Greene", "Webster"};
const char* const kTownships[] = {"Washington", "Franklin", "Lincoln", "Grant", "Union", "Jackson", "Milford"};
const char* const kCustomers[] = {"Prairie View Farms", "Hendricks Family Farm", "Skunk River Grain LLC",
                                  "Ostrander Brothers", "Twin Oaks Acres", "Lindqvist Land & Cattle"};
const char* const kStreets[] = {"1820 270th St", "5512 Lincoln Hwy", "3307 Y Ave", "980 R38", "12456 510th Ave"};
const char* const kTowns[] = {"Ames, IA 50010", "Nevada, IA 50201", "Boone, IA 50036", "Story City, IA 50248",
                              "Gilbert, IA 50105"};
const char* const kOperators[] = {"Dale Hendricks", "Maria Ostrander", "Tom Lindqvist", "Kyle Brandt",
                                  "Jenna Vos", "Luis Herrera"};
const char* const kApplicationTypes[] = {"Broadcast pre-emergence", "Post-emergence", "Burndown",
                                         "Sidedress nitrogen", "Fungicide pass"};
const char* const kSoilConditions[] = {"Firm, light residue", "Dry", "Moist, firm", "Heavy residue",
                                       "Slightly wet in low spots"};
const char* const kMoisture[] = {"Low", "Moderate", "Adequate", "High"};
const char* const kWindDirections[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
const char* const kTips[] = {"11004 flat fan", "11005 air induction", "8003 twin fan", "11006 turbo flood",
                             "11003 flat fan"};
const char* const kNotes[] = {"Boom height 20 in. Agitation on.", "Applied ahead of forecast rain.",
                              "Skipped waterway on east side.", "Rinsed tank before loading.",
                              "Buffer 50 ft along creek."};
const char* const kManufacturers[] = {"Prairie Agri Products", "Heartland Crop Science", "Midwest Chem Supply",
                                      "Great Plains Ag", "Northfield Agronomics"};
const char* const kWeeds[] = {"Waterhemp, giant ragweed", "Marestail", "Lambsquarters, foxtail",
                              "Velvetleaf, cocklebur", "Palmer amaranth", "Foxtail, barnyardgrass"};

struct Chemical {
  const char* name;
  const char* ratio;
};
// Plan steps through this table modulo a literal 10, so the number of entries has to stay in line
// with it.
const Chemical kIngredients[] = {{"Glyphosate 5.5", "32 oz/ac"},    {"2,4-D LV6", "1 pt/ac"},
                                 {"Atrazine 4L", "1 qt/ac"},        {"S-Metolachlor", "1.33 pt/ac"},
                                 {"Mesotrione", "3 oz/ac"},         {"Dicamba DGA", "16 oz/ac"},
                                 {"Ammonium sulfate", "17 lb/100 gal"}, {"Crop oil concentrate", "1% v/v"},
                                 {"Glufosinate 2.34", "32 oz/ac"},  {"Acetochlor", "2.5 pt/ac"}};
// Plan picks from this table with a literal 4.
const char* const kMixNames[] = {"Burndown mix", "Pre-emerge mix", "Post mix", "Residual mix"};
struct SingleProduct {
  const char* name;
  const char* pests;
  double rate;  // gallons per acre
};
// Plan picks from this table with a literal 5.
const SingleProduct kSingles[] = {{"UAN 28%", "", 25},
                                  {"Azoxystrobin 2SC", "Gray leaf spot", 15},
                                  {"Bifenthrin 2EC", "Corn rootworm beetles", 12},
                                  {"10-34-0 starter", "", 18},
                                  {"Glyphosate 5.5", "Waterhemp, marestail", 15}};

// ---- the simulation --------------------------------------------------------------

// Field frame: u across the passes (0 at the field's left edge, to the right),
// v along them (0 at the bottom edge). A heading in the field frame is the
// angle from +v towards +u; the world heading adds the field's bearing.
struct Segment {
  // Selects which group of members below applies; Evaluate ignores the other group.
  bool arc = false;
  double length = 0;
  int dir = 1;  // +1 moving towards +v, -1 towards -v (for an arc: at its start)
  // straight
  double u = 0, v0 = 0, wanderA = 0;
  // The number of half sine waves along the straight. A whole number makes the sideways wander
  // zero at both ends, so the straight meets its arcs without a sideways jump.
  int wanderM = 1;
  // arc (a half circle ending on the next pass)
  double cu = 0, cv = 0, r = 0;
  int sigma = 1;  // +1 when the next pass lies towards +u
};

struct Pose {
  double u = 0, v = 0, heading = 0;
};

// Gives the pose `s` metres into the segment. Callers keep `s` between 0 and the segment's length.
Pose Evaluate(const Segment& seg, double s) {
  Pose p;
  if (!seg.arc) {
    // At s = length the sine's argument is wanderM times pi, which brings the wander back to zero.
    // The length must not be 0.
    double k = kPi * seg.wanderM / seg.length;
    p.u = seg.u + seg.wanderA * std::sin(k * s);
    p.v = seg.v0 + seg.dir * s;
    // The direction of travel from the derivatives of u and v by distance: nearly 0 going up the
    // field and nearly pi going down.
    p.heading = std::atan2(seg.wanderA * k * std::cos(k * s), static_cast<double>(seg.dir));
  } else {
    // Runs from 0 to pi, because an arc's length is pi times its radius.
    double theta = s / seg.r;
    // With cu = 18, r = 9 and sigma = 1, u goes from 9 at the start to 27 at the end, while v
    // swings out by r and returns to cv.
    p.u = seg.cu - seg.sigma * seg.r * std::cos(theta);
    p.v = seg.cv + seg.dir * seg.r * std::sin(theta);
    // Starts in the direction of the old pass, faces the next pass halfway round and ends
    // reversed.
    p.heading = std::atan2(seg.sigma * std::sin(theta), seg.dir * std::cos(theta));
  }
  return p;
}

struct Sample {
  // Distance driven since the start of the job, not within a segment.
  double s;
  Pose pose;
};

struct Channel {
  int product = 0;      // product record this channel belongs to
  double share = 1;     // part of the product's rate (chained channels)
  // Target rates are not negative, so -1 differs from the first one and makes sure it is written.
  double lastWritten = -1;
  double lastWrittenAt = -1e9;
  double actual = 0;
  double error = 0;     // slow controller error, relative
  double bias = 0;      // an episode of running low or high
  double biasLeft = 0;  // seconds
};

struct Product {
  FDAT_PRODUCT_INFORMATION record{};
  double baseRate = 0;
  bool zoned = false;   // variable rate: zones of -15 %, 0 and +15 %
  // Shift the zone pattern, so that products differ in where they change rate.
  double zonePhaseU = 0, zonePhaseV = 0;
  // Bit b stands for section b.
  uint32_t mask = 0;
  double area = 0;    // square metres applied
  double volume = 0;  // gallons
};

// What a first run learns for the records at the start of the file.
struct Totals {
  // Time of the last GPS fix in seconds from the start, used as the job's end.
  double lastElapsed = 0;
  // Indexed by product, not by channel.
  std::vector<double> area, volume;
  int64_t records = 0;
  int64_t fixes = 0;
};

class Simulator {
 public:
  // Keeps references to the options and the sink and a pointer to the totals, so these must
  // outlive the object. `known` is null in the first run.
  Simulator(const SimulatorOptions& options, RecordSink& sink, const Totals* known)
      : o_(options), rng_(options.seed), sink_(sink), known_(known) {
    // The file's Create call writes these, not Emit, but the record limit includes them.
    written_ = 3;  // the opening records
    cap_ = options.records > 0 ? options.records : std::numeric_limits<int64_t>::max();
  }

  void Run();
  bool Failed() const { return failed_; }
  int ProductCount() const { return static_cast<int>(products_.size()); }

  Totals totals;

 private:
  // Returns false only when the record limit is reached. A failing sink sets failed_ instead, and
  // the caller carries on. Since most callers ignore the result, records past the limit are
  // dropped until Drive sees full_ at its next tick.
  bool Emit(uint16_t id, const void* payload, uint16_t length) {
    if (written_ >= cap_) {
      full_ = true;
      return false;
    }
    ++written_;
    if (!sink_.Put(id, payload, length)) failed_ = true;
    return true;
  }
  template <class T>
  void Emit(const T& record, uint16_t length = sizeof(T)) {
    // The identifier follows from the record type. Rate records serve two identifiers, so Drive
    // passes theirs explicitly.
    Emit(FDAT_RecordId<T>::value, &record, length);
  }

  void Plan();
  void WriteJobRecords();
  void WriteScouting();
  void Drive();

  // The edge is a straight line tilted about its left corner: with tanTop_ 0.1 it is 20 m higher
  // at u = 200.
  double TopAt(double u) const { return length_ + u * tanTop_; }
  double BottomAt(double u) const { return u * tanBottom_; }
  // The centre line of pass k. Pass 0 runs half a swath in, so that the boom's end follows the
  // field's edge.
  double PassU(int k) const { return (k + 0.5) * swath_; }
  // The v that the antenna must reach before turning. The higher corner of the swath counts, and
  // back_ is added because the boom trails; the 3 m also cover boomBehind_. With the edge at 500,
  // a headland of 30 and back_ 5 this is 478.
  double UpLevel(int k) const {
    double u = PassU(k);
    return std::max(TopAt(u - swath_ / 2), TopAt(u + swath_ / 2)) - headland_ + back_ + 3;
  }
  // The mirror image of UpLevel at the bottom edge, where the lower corner counts.
  double DownLevel(int k) const {
    double u = PassU(k);
    return std::min(BottomAt(u - swath_ / 2), BottomAt(u + swath_ / 2)) + headland_ - back_ - 3;
  }
  // Leaves out the headlands at both ends, which is where the turns are driven with the sections
  // off.
  bool InWorkArea(double u, double v) const {
    return u > 0 && u < width_ && v > BottomAt(u) + headland_ && v < TopAt(u) - headland_;
  }
  void NextSegments();
  struct LatLon {
    double lat, lon;
  };
  LatLon ToLatLon(double u, double v) const;
  Pose ReferencePose(double s) const;
  static double ZoneFactor(const Product& p, double u, double v);

  const SimulatorOptions& o_;
  Random rng_;
  RecordSink& sink_;
  const Totals* known_;
  int64_t written_ = 0;
  int64_t cap_ = 0;
  bool full_ = false;
  bool failed_ = false;

  // plan
  double lat0_ = 0, lon0_ = 0;      // radians
  double metresPerRadLat_ = 0, metresPerRadLon_ = 0;
  double bearing_ = 0;              // of the +v direction, radians from north
  double tanTop_ = 0, tanBottom_ = 0;
  double width_ = 0, length_ = 0, headland_ = 0, swath_ = 0;
  int passes_ = 0;
  double back_ = 0;                 // reference point behind the antenna, metres
  double boomBehind_ = 0;           // booms behind the reference point, metres
  double cruise_ = 0, turnSpeed_ = 0;
  double altitude0_ = 0, slopeE_ = 0, slopeN_ = 0;
  double startOfDay_ = 0;           // seconds after midnight
  int64_t day_ = 0;
  uint32_t boundaryId_ = 0;
  std::vector<FDAT_APPLRPT_BOOM> booms_;
  std::vector<Product> products_;
  std::vector<Channel> channels_;
  int chainFirst_ = -1;             // first chained channel (the master), -1 without chaining
  double highFactor_ = 1.1, lowFactor_ = 0.9;
  // Used to size the field and place pauses; it does not end the run.
  double plannedSeconds_ = 0;

  // path
  std::vector<Segment> queue_;
  std::size_t current_ = 0;
  double segS_ = 0;    // distance into the current segment
  double totalS_ = 0;  // distance driven
  // These describe the pass that NextSegments will queue next, not the one being driven.
  int passIndex_ = 0, passStep_ = 1, passDir_ = 1;
  // The v at which the next straight begins.
  double startLevel_ = 0;
  // Once full, the oldest entry is overwritten in place, so the order in the vector is not the
  // order in time.
  std::vector<Sample> history_;  // ring of recent poses
  std::size_t historyNext_ = 0;
};

Simulator::LatLon Simulator::ToLatLon(double u, double v) const {
  // field frame -> east/north metres around the field's centre
  double x = u - width_ / 2, y = v - length_ / 2;
  double sb = std::sin(bearing_), cb = std::cos(bearing_);
  // Turns the field frame clockwise by the bearing. At bearing 0, u points east and v north; at a
  // quarter turn v points east and u south.
  double east = x * cb + y * sb;
  double north = -x * sb + y * cb;
  // Treats the ground as flat, with the scale taken at the field's centre.
  return {lat0_ + north / metresPerRadLat_, lon0_ + east / metresPerRadLon_};
}

// Fixes the whole job before any record is written. Each draw moves the shared generator on, so
// adding, removing or reordering one changes the rest of the job for a given seed.
void Simulator::Plan() {
  lat0_ = o_.latitude * kDeg;
  lon0_ = o_.longitude * kDeg;
  {
    // Semi-major axis and squared eccentricity of the WGS 84 ellipsoid.
    const double a = 6378137.0, e2 = 0.00669437999014;
    double s = std::sin(lat0_);
    double w = 1 - e2 * s * s;
    // The north-south radius of curvature, and below it the east-west one shrunk by the cosine of
    // the latitude. At 42.025 degrees these are about 6.36 and 4.75 million metres per radian.
    metresPerRadLat_ = a * (1 - e2) / (w * std::sqrt(w));
    metresPerRadLon_ = a / std::sqrt(w) * std::cos(lat0_);
  }

  // Implement: a boom of a common length split into equal sections, trailing
  // the antenna.
  const double boomFeet[] = {60, 80, 90, 100, 120};
  swath_ = rng_.Pick(boomFeet) * kMetresPerFoot;
  double sectionWidth = swath_ / o_.booms;
  back_ = rng_.Uniform(3.0, 6.0);
  boomBehind_ = rng_.Uniform(0.2, 1.2);
  for (int i = 0; i < o_.booms; ++i) {
    FDAT_APPLRPT_BOOM b{};
    b.width = sectionWidth;
    // Section centres from left to right, symmetric about the middle: a 24 m boom with 6 sections
    // gives -10, -6, -2, 2, 6 and 10.
    b.rightOffset = -swath_ / 2 + sectionWidth * (i + 0.5);
    // Negative means behind the antenna.
    b.forwardOffset = -(back_ + boomBehind_);
    booms_.push_back(b);
  }
  cruise_ = rng_.Uniform(4.0, 7.0);
  turnSpeed_ = rng_.Uniform(2.2, 3.0);

  // Time and place.
  int year = 2023 + rng_.Int(2);
  int month = rng_.Int(4, 7);
  // Stops at 28 so that the day exists in each month.
  int dayOfMonth = rng_.Int(1, 28);
  day_ = DaysFromCivil(year, month, dayOfMonth);
  startOfDay_ = 6 * 3600 + rng_.Int(0, 3 * 3600);
  altitude0_ = rng_.Uniform(260, 340);
  slopeE_ = rng_.Uniform(-0.004, 0.004);
  slopeN_ = rng_.Uniform(-0.004, 0.004);

  // Field: mostly along the section lines, sometimes turned; half of the
  // fields are gently skewed.
  bearing_ = rng_.Chance(0.7) ? rng_.Int(4) * (kPi / 2) + rng_.Uniform(-2, 2) * kDeg : rng_.Uniform(0, kTwoPi);
  if (rng_.Chance(0.5)) {
    tanTop_ = std::tan(rng_.Uniform(-6, 6) * kDeg);
    tanBottom_ = std::tan(rng_.Uniform(-6, 6) * kDeg);
  }
  // The second term leaves room to turn: the antenna overshoots the work area by back_ + 3 and
  // swings out by half a swath, which on an unskewed field leaves 3 m and a quarter swath before
  // the edge.
  headland_ = std::max(1.2 * swath_, back_ + 6 + swath_ / 2 + 0.25 * swath_);

  // Size the field for the job: about one coverage in the planned time.
  int channels = o_.products;
  if (o_.duration > 0) {
    plannedSeconds_ = o_.duration;
  } else if (o_.records > 0) {
    // Records per second: each fix brings a position, a boom position and one actual rate per
    // channel, and the rest allows for slower records. At 5 Hz with 2 channels this is 21.3, so
    // 10000 records, less 60 for the start of the file, plan about 467 s.
    double perSecond = o_.hz * (2.0 + channels) + 1.2 + channels / 20.0;
    plannedSeconds_ = std::max(10.0, static_cast<double>(o_.records - 60) / perSecond);
  } else {
    plannedSeconds_ = SimulatorOptions::kDefaultDuration;
  }
  // The factor allows for driving slower than cruise in the turns.
  double distance = plannedSeconds_ * cruise_ * 0.85;
  double ratio = rng_.Uniform(0.5, 1.5);
  // Length times width should equal distance times swath, and width is about `ratio` times length.
  // For 8415 m driven with a 24.384 m swath and ratio 1 this gives about 453 m.
  length_ = std::clamp(std::sqrt(distance * swath_ / ratio), 250.0, 1600.0);
  // Leaves at least 60 m between the headlands, which also keeps the divisor on the next line
  // positive.
  length_ = std::max(length_, 2 * headland_ + 60);
  // NextSegments needs at least two passes to go back and forth; the lower limit of 4 provides
  // them.
  passes_ = std::clamp(static_cast<int>(std::lround(distance / (length_ - 2 * headland_))), 4, 80);
  width_ = passes_ * swath_;
  boundaryId_ = static_cast<uint32_t>(rng_.Int(1000, 99999));

  // Products. With chaining the last 2 or 3 channels apply one product.
  int chained = 0;
  // Three channels are chained only when there are at least four, so one stays independent. The
  // draw takes place only in that case.
  if (o_.chain && channels >= 2) chained = (channels >= 4 && rng_.Chance(0.5)) ? 3 : 2;
  chainFirst_ = chained ? channels - chained : -1;
  // A chain counts as one product: 5 channels with 3 chained give products 0, 1 and 2, the last
  // one shared by channels 2 to 4.
  int productCount = chained ? channels - chained + 1 : channels;
  channels_.resize(channels);
  products_.resize(productCount);
  // Shifting a 32-bit value by 32 is undefined, hence the separate case. Six sections give 0x3F.
  uint32_t allBooms = o_.booms >= 32 ? 0xFFFFFFFFu : ((1u << o_.booms) - 1);
  for (int j = 0; j < productCount; ++j) {
    Product& p = products_[j];
    FDAT_PRODUCT_INFORMATION& r = p.record;
    bool mix = rng_.Chance(0.5);
    if (mix) {
      FDAT_SetText(r.name, kMixNames[rng_.Int(4)]);
      r.isMix = 1;
      int count = rng_.Int(2, 4);
      int first = rng_.Int(10);
      for (int i = 0; i < count; ++i) {
        // Steps of 3 modulo 10 do not repeat within four ingredients: starting at 8 they are 8, 1,
        // 4 and 7.
        const Chemical& c = kIngredients[(first + i * 3) % 10];
        FDAT_INGREDIENT& g = r.ingredients[i];
        FDAT_SetText(g.name, c.name);
        FDAT_SetText(g.manufacturer, rng_.Pick(kManufacturers));
        FDAT_SetText(g.epaNumber, KFX_Format("%d-%d", rng_.Int(100, 99999), rng_.Int(1, 999)));
        FDAT_SetText(g.ratio, c.ratio);
        FDAT_SetText(g.targetPests, rng_.Pick(kWeeds));
      }
      static const double kMixRates[] = {10, 12, 15, 17.5, 20};
      p.baseRate = rng_.Pick(kMixRates);
    } else {
      const SingleProduct& s = kSingles[rng_.Int(5)];
      FDAT_SetText(r.name, s.name);
      FDAT_SetText(r.manufacturer, rng_.Pick(kManufacturers));
      FDAT_SetText(r.epaNumber, KFX_Format("%d-%d", rng_.Int(100, 99999), rng_.Int(1, 999)));
      FDAT_SetText(r.targetPests, s.pests);
      p.baseRate = s.rate;
    }
    if (j == chainFirst_) {
      // The name is cut to 20 characters so that the suffix follows a bounded text. The new text
      // is complete before the old name is overwritten.
      FDAT_SetText(r.name, KFX_Format("%.20s (%d tanks)", FDAT_Text(r.name).data(), chained));
    }
    p.zoned = rng_.Chance(0.6);
    p.zonePhaseU = rng_.Uniform(0, kTwoPi);
    p.zonePhaseV = rng_.Uniform(0, kTwoPi);
    // Most products go on through every section; some only through a
    // contiguous run of at least half of them.
    p.mask = allBooms;
    // The first product keeps the full mask, so each section has something to apply.
    if (j > 0 && o_.booms >= 4 && rng_.Chance(0.3)) {
      int n = rng_.Int((o_.booms + 1) / 2, o_.booms - 1);
      int first = rng_.Int(0, o_.booms - n);
      // With 6 sections, n = 4 and first = 1 the mask is 0xF shifted by 1, or 0x1E.
      p.mask = ((n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)) << first);
    }
    r.boomMask = p.mask;
  }
  double shareSum = 0;
  for (int c = 0; c < channels; ++c) {
    Channel& ch = channels_[c];
    // Independent channels come first, so their number is also their product's index; chained ones
    // point to the product at chainFirst_.
    ch.product = (chainFirst_ >= 0 && c >= chainFirst_) ? chainFirst_ : c;
    ch.share = 1;
    if (chainFirst_ >= 0 && c >= chainFirst_) {
      ch.share = rng_.Uniform(0.5, 1.5);
      shareSum += ch.share;
    }
  }
  // Scales the chain's shares to a sum of 1: 0.6, 0.9 and 1.5 become 0.2, 0.3 and 0.5. Without a
  // chain the loop starts at its end, so the zero sum is not used as a divisor.
  for (int c = chainFirst_ >= 0 ? chainFirst_ : channels; c < channels; ++c) channels_[c].share /= shareSum;
  highFactor_ = rng_.Chance(0.5) ? 1.1 : 1.15;
  // Places the low limit as far below 1 as the high one is above it: 1.15 pairs with 0.85.
  lowFactor_ = 2 - highFactor_;
}

// Emits the same records with the same lengths and draws in both runs; only the values taken from
// known_ differ. This keeps the record limit and the random sequence in step.
void Simulator::WriteJobRecords() {
  // Booms, and where the boom reference point sits relative to the antenna.
  for (const auto& b : booms_) Emit(b);
  FDAT_APPLRPT_BOOMOFFSET offset{};
  offset.rightOffset = 0;
  offset.forwardOffset = -back_;
  Emit(offset);

  double elapsed = known_ ? known_->lastElapsed : 0;
  FDAT_JOBCLOSE close{};
  close.start = MakeSystemTime(day_, startOfDay_);
  close.end = MakeSystemTime(day_, startOfDay_ + elapsed);
  close.productCount = static_cast<int32_t>(products_.size());
  Emit(close);

  // The field computer writes the chain ahead of the products it joins.
  if (chainFirst_ >= 0) {
    FDAT_PRODCHAIN chain{};
    // The order starts at 1 with the master, and 0 means not in the chain: 4 channels with the
    // last 2 chained give 0, 0, 1, 2.
    for (int c = chainFirst_, order = 1; c < o_.products; ++c, ++order) chain.inChain[c] = static_cast<uint8_t>(order);
    chain.master = static_cast<int16_t>(chainFirst_);
    Emit(chain);
  }

  for (std::size_t j = 0; j < products_.size(); ++j) {
    // A copy, so the plan keeps its own values.
    FDAT_PRODUCT_INFORMATION r = products_[j].record;
    if (known_ && j < known_->area.size()) {
      r.appliedArea = known_->area[j];
      r.appliedVolume = known_->volume[j];
    }
    if (o_.oldLengths) {
      // The older record has no boom mask: its bytes at the end of the short
      // form are zero, which readers take as "every boom".
      r.boomMask = 0;
      std::memset(r.tankNumber, 0, sizeof r.tankNumber);
    }
    // The short form is a prefix of the struct, so it depends on the newer members standing at the
    // end.
    Emit(r, o_.oldLengths ? FDAT_PRODUCT_OLD_SIZE : sizeof r);
  }

  FDAT_APPLRPT_MISC misc{};
  FDAT_SetText(misc.tipSize, rng_.Pick(kTips));
  FDAT_SetText(misc.notes, rng_.Pick(kNotes));
  misc.colorHigh = 0x00FF0000;  // blue
  misc.colorOk = 0x0000FF00;    // green
  misc.colorLow = 0x000000FF;   // red
  misc.highFactor = highFactor_;
  misc.lowFactor = lowFactor_;
  for (int c = 0; c < o_.products; ++c) misc.zeroThreshold[c] = 0.5;
  uint16_t miscLength = sizeof misc;
  // This extra draw happens only with old lengths, so the same seed gives different later texts
  // and driving with that option.
  if (o_.oldLengths) miscLength = rng_.Chance(0.5) ? 312 : 320;
  Emit(misc, miscLength);

  FDAT_APPLRPT_CUSTOMER customer{};
  FDAT_SetText(customer.name, rng_.Pick(kCustomers));
  FDAT_SetText(customer.address, std::string(rng_.Pick(kStreets)) + "\r\n" + rng_.Pick(kTowns));
  FDAT_SetText(customer.number, KFX_Format("C-%05d", rng_.Int(1, 99999)));
  Emit(customer);

  FDAT_APPLRPT_APPLICATOR op{};
  FDAT_SetText(op.name, rng_.Pick(kOperators));
  FDAT_SetText(op.address, std::string(rng_.Pick(kStreets)) + "\r\n" + rng_.Pick(kTowns));
  FDAT_SetText(op.licence, KFX_Format("IA-CA-%06d", rng_.Int(1, 999999)));
  Emit(op);

  // The mean length times the width, since both edges are straight. With width 400, length 500,
  // tanTop_ 0.1 and tanBottom_ 0 this is 400 * 520 = 208000 square metres, about 51.4 acres.
  double acres = width_ * (length_ + width_ * (tanTop_ - tanBottom_) / 2) / kSquareMetresPerAcre;
  FDAT_APPLRPT_FLDINFO field{};
  FDAT_SetText(field.name, rng_.Pick(kFieldNames));
  FDAT_SetText(field.crop, rng_.Chance(0.6) ? "Corn" : "Soybeans");
  FDAT_SetText(field.area, KFX_Format("%.1f ac", acres));
  FDAT_SetText(field.section, KFX_Format("Sec %d", rng_.Int(1, 36)));
  FDAT_SetText(field.county, rng_.Pick(kCounties));
  FDAT_SetText(field.township, rng_.Pick(kTownships));
  field.boundaryId = boundaryId_;
  FDAT_SetText(field.boundaryArea, KFX_Format("%.2f ac", acres));
  Emit(field, o_.oldLengths ? FDAT_FLDINFO_OLD_SIZE : sizeof field);

  FDAT_APPLRPT_FLDCOND cond{};
  FDAT_SetText(cond.applicationType, rng_.Pick(kApplicationTypes));
  FDAT_SetText(cond.soilCondition, rng_.Pick(kSoilConditions));
  FDAT_SetText(cond.moisture, rng_.Pick(kMoisture));
  Emit(cond);

  FDAT_APPLRPT_WEATHER weather{};
  // An observation made 5 to 40 minutes before the start. The day starts at 6:00 or later, so the
  // value stays positive.
  int minutes = static_cast<int>(startOfDay_ / 60) - rng_.Int(5, 40);
  // On a 12-hour clock, hours 0 and 12 both read as 12. 445 minutes gives 07:25 AM.
  int hour12 = (minutes / 60) % 12 == 0 ? 12 : (minutes / 60) % 12;
  FDAT_SetText(weather.observationTime,
               KFX_Format("%02d:%02d %s", hour12, minutes % 60, minutes / 60 < 12 ? "AM" : "PM"));
  FDAT_SetText(weather.humidity, KFX_Format("%d%%", rng_.Int(40, 90)));
  FDAT_SetText(weather.temperature, KFX_Format("%d F", rng_.Int(48, 82)));
  FDAT_SetText(weather.windDirection, rng_.Pick(kWindDirections));
  FDAT_SetText(weather.windSpeed, KFX_Format("%d mph", rng_.Int(2, 12)));
  Emit(weather);

  FDAT_SRI_UNIT unit{};
  FDAT_SetText(unit.manufacturer, "Fieldlight Sensors");
  FDAT_SetText(unit.model, "CS-210 active canopy sensor");
  FDAT_SetText(unit.serialNumber, KFX_Format("CS%08d", rng_.Int(1, 99999999)));
  FDAT_SetText(unit.firmwareVersion, "2.4.1");
  Emit(unit);
  FDAT_SRI_CONSTANTS constants{};
  constants.enabled = 1;
  Emit(constants);
}

void Simulator::WriteScouting() {
  uint16_t headerLength = o_.oldLengths ? FDAT_SCOUTHDR_OLD_SIZE : sizeof(FDAT_SCOUTHDR);
  auto object = [&](uint32_t flags, uint32_t id, const char* name, uint32_t color,
                    const std::vector<std::pair<double, double>>& points) {
    FDAT_SCOUTHDR h{};
    h.typeFlags = flags;
    h.referenceId = id;
    FDAT_SetText(h.name, name);
    // The count comes from the list written right below, so header and points agree unless the
    // record limit falls between them.
    h.pointCount = static_cast<int32_t>(points.size());
    h.color = color;
    Emit(h, headerLength);
    for (const auto& [u, v] : points) {
      FDAT_SCOUTPOINT p{};
      LatLon at = ToLatLon(u, v);
      p.latitude = at.lat;
      p.longitude = at.lon;
      Emit(p);
    }
  };
  constexpr uint32_t kArea = 1, kPoint = 2, kLine = 4;

  // The field boundary: its corners, with points along the long edges.
  std::vector<std::pair<double, double>> edge;
  // About one point for each 150 m of edge: a 500 m field gets 3 steps.
  int steps = std::max(1, static_cast<int>(length_ / 150));
  for (int i = 0; i < steps; ++i) edge.push_back({0, BottomAt(0) + (TopAt(0) - BottomAt(0)) * i / steps});
  edge.push_back({0, TopAt(0)});
  edge.push_back({width_, TopAt(width_)});
  // Runs down the right edge between its two corners: 3 steps give points at 3/4, 1/2 and 1/4 of
  // the height.
  for (int i = steps - 1; i >= 0; --i)
    edge.push_back({width_, BottomAt(width_) + (TopAt(width_) - BottomAt(width_)) * (i + 1) / (steps + 1)});
  // The ring is not closed by repeating the first corner.
  edge.push_back({width_, BottomAt(width_)});
  // Carries the same identifier as boundaryId in the field record, which ties the two together.
  object(kArea | FDAT_SCOUT_BOUNDARY, boundaryId_, "Field boundary", 0x0000FFFF, edge);

  // An older boundary of the same field, kept but not to be drawn.
  if (rng_.Chance(0.5)) {
    // Moves each corner outwards, so this outline lies around the current one.
    double m = rng_.Uniform(3, 10);
    object(kArea | FDAT_SCOUT_BOUNDARY | FDAT_SCOUT_BOUNDARY_HIDDEN, boundaryId_ + 1, "Boundary 2019", 0x00808080,
           {{-m, BottomAt(0) - m}, {-m, TopAt(0) + m}, {width_ + m, TopAt(width_) + m}, {width_ + m, BottomAt(width_) - m}});
  }

  auto inside = [&]() {
    double u = rng_.Uniform(0.05, 0.95) * width_;
    // Uses the edges at this very u, so the point stays inside a skewed field.
    double v = BottomAt(u) + rng_.Uniform(0.05, 0.95) * (TopAt(u) - BottomAt(u));
    return std::pair<double, double>{u, v};
  };
  const char* const weeds[] = {"Waterhemp", "Giant ragweed", "Marestail", "Velvetleaf"};
  std::vector<std::pair<double, double>> pts;
  for (int i = rng_.Int(3, 8); i > 0; --i) pts.push_back(inside());
  object(kPoint, 1, rng_.Pick(weeds), 0x000080FF, pts);
  pts.clear();
  for (int i = rng_.Int(1, 3); i > 0; --i) pts.push_back(inside());
  object(kPoint, 2, "Rock", 0x00404040, pts);

  // A tile line crossing the field.
  pts.clear();
  int n = rng_.Int(2, 5);
  double v0 = rng_.Uniform(0.2, 0.8) * length_;
  for (int i = 0; i < n; ++i) {
    // From 5 to 95 percent of the width; n is at least 2, so the divisor is not 0.
    double u = width_ * (0.05 + 0.9 * i / (n - 1));
    pts.push_back({u, v0 + rng_.Uniform(-20, 20)});
  }
  object(kLine, 3, "Tile line", 0x00FF8000, pts);

  // A wet spot.
  pts.clear();
  auto [cu, cv] = inside();
  double radius = rng_.Uniform(15, 40);
  n = rng_.Int(6, 10);
  for (int i = 0; i < n; ++i) {
    double a = kTwoPi * i / n;
    // Varies each corner's distance by up to a fifth, which makes an uneven outline instead of a
    // circle.
    double rr = radius * rng_.Uniform(0.8, 1.2);
    pts.push_back({cu + rr * std::cos(a), cv + rr * std::sin(a)});
  }
  object(kArea, 4, "Wet spot", 0x00C08040, pts);
}

void Simulator::NextSegments() {
  // Straight of the current pass up to the turn level, then the half circle
  // onto the next pass (serpentine; back and forth when the field is done).
  int k = passIndex_;
  // Reverses at the first or last pass: with 10 passes, pass 9 is followed by pass 8.
  if (k + passStep_ < 0 || k + passStep_ >= passes_) passStep_ = -passStep_;
  int next = k + passStep_;
  // The arc ends at the v where it began, so the level has to suit the next pass as well as this
  // one.
  double level = passDir_ > 0 ? std::max(UpLevel(k), UpLevel(next)) : std::min(DownLevel(k), DownLevel(next));

  Segment straight;
  straight.u = PassU(k);
  straight.v0 = startLevel_;
  straight.dir = passDir_;
  // Multiplying by passDir_ makes the length positive going down too. The floor of 1 m keeps
  // Evaluate from dividing by zero.
  straight.length = std::max(1.0, (level - startLevel_) * passDir_);
  straight.wanderA = rng_.Uniform(0.03, 0.15);
  straight.wanderM = std::max(1, static_cast<int>(straight.length / 60));
  // Recomputed from the length in use, so the arc starts exactly where the straight ends even when
  // the floor applied.
  level = startLevel_ + passDir_ * straight.length;

  Segment turn;
  turn.arc = true;
  turn.dir = passDir_;
  // Neighbouring passes are one swath apart, so a half circle of this radius ends on the next
  // pass.
  turn.r = swath_ / 2;
  turn.cu = (PassU(k) + PassU(next)) / 2;
  turn.cv = level;
  turn.sigma = next > k ? 1 : -1;
  turn.length = kPi * turn.r;

  queue_.push_back(straight);
  queue_.push_back(turn);
  // Sets up the following call: next pass, opposite direction, starting where the arc ends.
  passIndex_ = next;
  passDir_ = -passDir_;
  startLevel_ = level;
}

Pose Simulator::ReferencePose(double s) const {
  // The boom reference point follows the antenna's track `back_` metres behind.
  double want = s - back_;
  const Sample* before = nullptr;
  const Sample* after = nullptr;
  // Looks for the closest samples on either side of the wanted distance by scanning the whole
  // ring, so its order does not matter.
  for (const Sample& h : history_) {
    if (h.s <= want && (!before || h.s > before->s)) before = &h;
    if (h.s >= want && (!after || h.s < after->s)) after = &h;
  }
  if (!before) {
    // Not driven that far yet: straight back from the oldest pose.
    const Sample* oldest = &history_[0];
    for (const Sample& h : history_) if (h.s < oldest->s) oldest = &h;
    // Happens until back_ metres have been driven. The pose is extended backwards in a straight
    // line along its heading.
    double d = oldest->s - want;
    Pose p = oldest->pose;
    p.u -= d * std::sin(p.heading);
    p.v -= d * std::cos(p.heading);
    return p;
  }
  // When one sample matches exactly, or two share a distance, the interval is zero and dividing by
  // it would fail.
  if (!after || after->s - before->s < 1e-9) return before->pose;
  // With samples at 10.0 and 10.8 and 10.2 wanted, this is 0.25.
  double f = (want - before->s) / (after->s - before->s);
  Pose p;
  p.u = before->pose.u + f * (after->pose.u - before->pose.u);
  p.v = before->pose.v + f * (after->pose.v - before->pose.v);
  // Takes the shorter way round: from 3.1 to -3.1 is a change of about +0.083, not -6.2.
  double dh = std::remainder(after->pose.heading - before->pose.heading, kTwoPi);
  p.heading = before->pose.heading + f * dh;
  return p;
}

double Simulator::ZoneFactor(const Product& p, double u, double v) {
  if (!p.zoned) return 1;
  // The sum lies between -2 and 2 and repeats about every 565 m across and 691 m along the field.
  // It depends on position alone, so a product's target is the same whenever a spot is driven.
  double z = std::sin(u / 90 + p.zonePhaseU) + std::cos(v / 110 + p.zonePhaseV);
  return z > 0.8 ? 1.15 : z < -0.8 ? 0.85 : 1.0;
}

void Simulator::Drive() {
  const double dt = 1.0 / o_.hz;
  const int boomCount = o_.booms;
  const int channelCount = o_.products;
  const bool byDuration = o_.records <= 0;
  const double duration = o_.duration > 0 ? o_.duration : SimulatorOptions::kDefaultDuration;

  std::vector<bool> sectionOn(boomCount, false);
  std::vector<double> productArea(products_.size(), 0), productVolume(products_.size(), 0);
  // ReferencePose reads the first entry without a check, so the history must not be empty.
  history_.assign(1, Sample{0, {}});

  // Starts below the work area with the sections off, as if coming out of a turn.
  startLevel_ = DownLevel(0);
  NextSegments();
  Pose pose = Evaluate(queue_[0], 0);
  history_[0] = Sample{0, pose};

  double speed = turnSpeed_;
  double speedNoise = 0;
  double nextPause = std::numeric_limits<double>::max();
  // Short jobs have no pause. In longer ones the first falls between a quarter and 60 percent of
  // the planned time.
  if (o_.pauses && plannedSeconds_ >= 300) nextPause = plannedSeconds_ * rng_.Uniform(0.25, 0.6);
  bool paused = false;
  double pauseEnd = 0;
  double nextWeather = 0;
  double temperature = rng_.Uniform(12, 24), humidity = rng_.Uniform(45, 85), pressure = rng_.Uniform(1005, 1022);
  double wind = rng_.Uniform(1.5, 6), windDir = rng_.Uniform(0, 360);
  double ndviPhase = rng_.Uniform(0, kTwoPi);

  for (int64_t tick = 0;; ++tick) {
    // Computed from the tick number, so rounding does not add up as it would when summing dt.
    const double t = static_cast<double>(tick) / o_.hz;
    if (full_ || failed_) break;
    // The tick at exactly the duration still counts: 10 s at 5 Hz gives 51 ticks.
    if (byDuration && t > duration) break;
    const bool wholeSecond = tick % o_.hz == 0;
    // This reference is valid only until the loop that advances the segments, where NextSegments
    // can move the queue's storage. Code after that loop uses queue_[current_] instead.
    const Segment& seg = queue_[current_];
    const double timeOfDay = std::fmod(startOfDay_ + t, kSecondsPerDay);

    // Pauses start on a straight, away from its ends.
    if (!paused && t >= nextPause && !seg.arc && seg.length - segS_ > 30) {
      paused = true;
      pauseEnd = t + rng_.Uniform(20, 150);
      Emit(FDAT_ID_JOBPAUSE, nullptr, 0);
    } else if (paused && t >= pauseEnd) {
      paused = false;
      // Working restarts from a standstill and speeds up again.
      speed = 0;
      nextPause = t + 600 + rng_.Uniform(0, 1800);
      Emit(FDAT_ID_JOBRESUME, nullptr, 0);
    }

    double moved = 0;
    if (!paused) {
      // Speed: cruise on the straights, slowing down for the turns.
      double target = turnSpeed_;
      if (!seg.arc) {
        double toEnd = seg.length - segS_;
        // The highest speed that can still come down to turnSpeed_ by the end of the straight at
        // 0.5 m/s2. With a turn speed of 2.5 and 20 m left this is about 5.12 m/s.
        target = std::min(cruise_, std::sqrt(turnSpeed_ * turnSpeed_ + 2 * 0.5 * toEnd));
      }
      // Speeding up takes a time constant of 2.5 s and slowing down 0.8 s. At 1 Hz the latter
      // gives 1.25, which the limit below cuts to 1 so that the speed does not overshoot.
      double rate = target > speed ? dt / 2.5 : dt / 0.8;
      speed += (target - speed) * std::min(1.0, rate);
      // The first tick stays put, so the first fix shows the starting pose.
      if (tick > 0) {
        moved = speed * dt;
        segS_ += moved;
        totalS_ += moved;
        // Distance beyond a segment's end carries over into the next one, so no ground is lost at
        // a joint.
        while (segS_ >= queue_[current_].length) {
          segS_ -= queue_[current_].length;
          ++current_;
          if (current_ >= queue_.size()) {
            // The driven segments are removed before the next pair is queued, so the queue does
            // not grow with the job.
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(current_));
            current_ = 0;
            NextSegments();
          }
        }
      }
      pose = Evaluate(queue_[current_], segS_);
      Sample sample{totalS_, pose};
      // Must span more than back_, which is at most 6 m. At 10 Hz and a turn speed of 2.2 m/s, 64
      // samples cover about 14 m.
      if (history_.size() < 64) {
        history_.push_back(sample);
      } else {
        history_[historyNext_] = sample;
        historyNext_ = (historyNext_ + 1) % history_.size();
      }
    }
    // GPS fix: every tick while working, once a second while standing.
    if (!paused || wholeSecond) {
      // Each value keeps 90 percent of the one before, so the error drifts instead of jumping; it
      // settles at a spread of about 2.3 percent.
      speedNoise = 0.9 * speedNoise + rng_.Normal(0.01);
      FDAT_GPS_SOLUTION fix{};
      fix.time = static_cast<float>(timeOfDay);
      double u = pose.u, v = pose.v;
      if (paused) {
        u += rng_.Normal(0.004);
        v += rng_.Normal(0.004);
      }
      LatLon at = ToLatLon(u, v);
      fix.latitude = at.lat;
      fix.longitude = at.lon;
      double east = (u - width_ / 2), north = (v - length_ / 2);
      // A tilted plane with a 1.2 m swell and 1.5 cm of noise.
      fix.altitude = static_cast<float>(altitude0_ + slopeE_ * east + slopeN_ * north +
                                        1.2 * std::sin(north / 180 + 1.3) + rng_.Normal(0.015));
      fix.speed = paused ? static_cast<float>(std::fabs(rng_.Normal(0.02)))
                         : static_cast<float>(std::max(0.1, speed * (1 + speedNoise) + rng_.Normal(0.02)));
      // Bearing plus heading can fall outside one turn, so the sum is wrapped after the noise is
      // added.
      fix.heading = static_cast<float>(WrapAngle(bearing_ + pose.heading + rng_.Normal(0.0015)));
      Emit(fix);
      ++totals.fixes;

      Pose ref = ReferencePose(totalS_);
      FDAT_GPS_BOOMPOS bp{};
      // The same time as the fix, so the two records can be paired.
      bp.time = fix.time;
      bp.heading = WrapAngle(bearing_ + ref.heading);
      at = ToLatLon(ref.u, ref.v);
      bp.latitude = at.lat;
      bp.longitude = at.lon;
      Emit(bp);

      // Sections: on while their centre is inside the worked area.
      double fu = std::sin(ref.heading), fv = std::cos(ref.heading);  // forward
      double ru = fv, rv = -fu;                                        // right
      for (int b = 0; b < boomCount; ++b) {
        // From the reference point, the section's offset to the right and then boomBehind_ back.
        // At heading 0 an offset of 10 gives u + 10.
        double su = ref.u + booms_[b].rightOffset * ru - boomBehind_ * fu;
        double sv = ref.v + booms_[b].rightOffset * rv - boomBehind_ * fv;
        // A pause closes each open section, but the change is recorded at the next fix, which
        // while standing comes on a whole second.
        bool on = !paused && InWorkArea(su, sv);
        if (on != sectionOn[b]) {
          sectionOn[b] = on;
          FDAT_CONSOLE_BOOMEVENT e{};
          e.boom = static_cast<uint8_t>(b);
          e.event = on ? FDAT_BOOM_ON : FDAT_BOOM_OFF;
          Emit(e);
        }
      }

      // Rates: the controller follows the target, with slow errors and now
      // and then an episode of running low or high.
      double stepDt = paused ? 1.0 : dt;
      for (int c = 0; c < channelCount; ++c) {
        Channel& ch = channels_[c];
        Product& p = products_[ch.product];
        bool productOn = false;
        // The product flows as soon as one open section carries it.
        for (int b = 0; b < boomCount; ++b) productOn |= sectionOn[b] && (p.mask >> b & 1u);

        // The master of a chain shows the whole product's target; each
        // channel of the chain delivers its share of it.
        double productTarget = std::round(p.baseRate * ZoneFactor(p, ref.u, ref.v) * 100) / 100;
        double target = productTarget * ch.share;
        // With a target of 20 and shares 0.4 and 0.6, the master shows 20 and the other channel
        // 12, while the master itself delivers 8.
        double shown = c == chainFirst_ ? productTarget : std::round(target * 100) / 100;
        // Written on a change and otherwise repeated once 30 s have passed.
        if (shown != ch.lastWritten || t - ch.lastWrittenAt >= 30) {
          FDAT_CONSOLE_RATE r{};
          r.product = static_cast<uint8_t>(c);
          r.rate = static_cast<float>(shown);
          Emit(KFX_FDAT_ID_CONSOLE_RATETARGET, &r, sizeof r);
          ch.lastWritten = shown;
          ch.lastWrittenAt = t;
        }

        double rho = std::exp(-stepDt / 4);
        // The square root keeps the spread at 3 percent whatever the step length, so a job at 1 Hz
        // varies as much as one at 10 Hz.
        ch.error = rho * ch.error + std::sqrt(1 - rho * rho) * rng_.Normal(0.03);
        if (ch.biasLeft > 0) {
          ch.biasLeft -= stepDt;
          // A new episode cannot begin in the step in which one ends, because that is the other
          // branch.
          if (ch.biasLeft <= 0) ch.bias = 0;
        } else if (productOn && rng_.Chance(stepDt / 60)) {
          // Starts about once a minute of flow on average and lasts 3 to 15 s.
          ch.biasLeft = rng_.Uniform(3, 15);
          ch.bias = (rng_.Chance(0.5) ? 1 : -1) * rng_.Uniform(0.14, 0.3);
        }
        if (productOn) {
          double want = target * (1 + ch.error + ch.bias);
          // Approaches the wanted rate with a time constant of 1.2 s. The fraction stays below 1
          // for any step, so it cannot overshoot.
          ch.actual += (want - ch.actual) * (1 - std::exp(-stepDt / 1.2));
        } else {
          // Falls much faster once off: at 5 Hz about 45 percent is left after each step. Below
          // 0.05 it becomes 0, as the decay alone would take much longer to get there.
          ch.actual *= std::exp(-stepDt / 0.25);
          if (ch.actual < 0.05) ch.actual = 0;
        }
        FDAT_CONSOLE_RATE r{};
        r.product = static_cast<uint8_t>(c);
        r.rate = static_cast<float>(std::round(ch.actual * 100) / 100);
        // Written at each fix for each channel, also when it is 0.
        Emit(KFX_FDAT_ID_CONSOLE_RATEACTUAL, &r, sizeof r);
      }

      // What was applied, for the product records.
      if (moved > 0) {
        for (std::size_t j = 0; j < products_.size(); ++j) {
          double width = 0;
          // Adds up the open sections that carry this product, so a partial mask gives a smaller
          // area.
          for (int b = 0; b < boomCount; ++b)
            if (sectionOn[b] && (products_[j].mask >> b & 1u)) width += booms_[b].width;
          double area = width * moved;
          double rate = 0;
          // A chained product is the sum of its channels; an independent one has a single channel.
          for (int c = 0; c < channelCount; ++c)
            if (channels_[c].product == static_cast<int>(j)) rate += channels_[c].actual;
          productArea[j] += area;
          // Gallons per acre times acres: 15 over 8094 square metres, about 2 acres, gives 30
          // gallons.
          productVolume[j] += rate * area / kSquareMetresPerAcre;
        }
      }
      totals.lastElapsed = t;
    }

    if (wholeSecond && !paused) {
      FDAT_SRI_CURRENTDATA reading{};
      reading.reading = static_cast<float>(0.55 + 0.22 * std::sin(pose.u / 70 + ndviPhase) * std::cos(pose.v / 95) +
                                           rng_.Normal(0.02));
      Emit(reading);
    }
    // Due at the start and then each minute, during pauses too.
    if (t >= nextWeather) {
      nextWeather += 60;
      temperature += 0.03 + rng_.Normal(0.1);
      humidity = std::clamp(humidity - 0.1 + rng_.Normal(0.4), 15.0, 100.0);
      pressure += rng_.Normal(0.05);
      wind = std::clamp(wind + rng_.Normal(0.3), 0.0, 14.0);
      // Adding 360 first keeps the remainder from going negative: -6 becomes 354.
      windDir = std::fmod(windDir + rng_.Normal(6) + 360, 360);
      // The Magnus formula for the dew point. The humidity floor of 15 keeps the logarithm finite.
      // At 20 degrees and 50 percent the result is about 9.3 degrees.
      double g = std::log(humidity / 100) + 17.62 * temperature / (243.12 + temperature);
      FDAT_JOBDATA_WEATHERDATA w{};
      w.temperature = temperature;
      w.humidity = humidity;
      w.dewPoint = 243.12 * g / (17.62 - g);
      w.pressure = pressure;
      w.windSpeed = wind;
      w.windGust = wind * rng_.Uniform(1.2, 1.7);
      w.windDirection = windDir;
      w.windPresent = 1;
      Emit(w);
    }
  }

  totals.area = productArea;
  totals.volume = productVolume;
}

// Plan has to run first because the other steps read what it sets. Leaving out the scouting also
// leaves out its draws, so Drive then follows different numbers for the same seed.
void Simulator::Run() {
  Plan();
  WriteJobRecords();
  if (o_.scouting) WriteScouting();
  Drive();
  totals.records = written_;
}

// ---- damage --------------------------------------------------------------------------
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (!f) return false;
  bytes.clear();
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may fail to reach the disk only when the stream is closed, so this result
  // counts too.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

// Reads the finished log, changes it in memory and writes it back to the same path.
bool ApplyDamage(const SimulatorOptions& o, std::string* error) {
  std::string bytes;
  if (!ReadWhole(o.output, bytes)) {
    if (error) *error = "cannot read back " + o.output + " to damage it";
    return false;
  }
  // Record starts, from the framing.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos + 4 <= bytes.size();) {
    starts.push_back(pos);
    // A record is a 16-bit identifier, a 16-bit length and the payload, low byte first: length
    // bytes 0x10 and 0x01 mean 272. The casts matter because char may be signed.
    std::size_t length = static_cast<uint8_t>(bytes[pos + 2]) | (static_cast<uint8_t>(bytes[pos + 3]) << 8);
    pos += 4 + length;
  }
  // A generator of its own, so the job underneath is the same with and without damage.
  Random rng(o.seed ^ 0x5DA3A6E0C1F2B4D7ull);
  const bool garbage = o.damage == Damage::Garbage || o.damage == Damage::Both;
  const bool cut = o.damage == Damage::Cut || o.damage == Damage::Both;

  if (cut) {
    // End the file inside the payload of the last record that has one.
    std::size_t victim = 0;
    // Walks back from the last record to index 3, leaving out the opening ones, so a victim of 0
    // can stand for none found. A payload of at least 2 bytes lets the cut keep one and lose one.
    for (std::size_t i = starts.size(); i-- > 3;) {
      std::size_t length = static_cast<uint8_t>(bytes[starts[i] + 2]) | (static_cast<uint8_t>(bytes[starts[i] + 3]) << 8);
      if (length >= 2) {
        victim = i;
        break;
      }
    }
    if (victim == 0) {
      if (error) *error = "the job log has no record that can be cut";
      return false;
    }
    std::size_t length = static_cast<uint8_t>(bytes[starts[victim] + 2]) | (static_cast<uint8_t>(bytes[starts[victim] + 3]) << 8);
    // Keeps the header and 1 to length - 1 payload bytes.
    bytes.resize(starts[victim] + 4 + 1 + static_cast<std::size_t>(rng.Int(static_cast<int>(length) - 1)));
    starts.resize(victim + 1);
  }

  if (garbage) {
    // Runs of random bytes between records after the opening ones, where at
    // least six records follow so that a reader can find its way back. A run
    // never starts with a header the reader would accept.
    std::size_t first = 4, last = starts.size() >= 10 ? starts.size() - 6 : starts.size();
    // Needed when the log holds fewer than four records; the run then goes at the end of the file.
    // With 50 records the positions range over indices 4 to 44.
    if (first > last) first = last;
    std::vector<std::size_t> at;
    for (int i = 0; i < o.damageCount; ++i) {
      std::size_t index = first + static_cast<std::size_t>(rng.Int(static_cast<int>(last - first + 1)));
      at.push_back(index < starts.size() ? starts[index] : bytes.size());
    }
    // Sorted so that one pass can copy the stretches between them. Positions refer to the bytes
    // before insertion, and equal ones put their runs side by side.
    std::sort(at.begin(), at.end());
    std::string out;
    out.reserve(bytes.size() + at.size() * 16);
    std::size_t from = 0;
    for (std::size_t pos : at) {
      out.append(bytes, from, pos - from);
      from = pos;
      int n = rng.Int(1, 16);
      std::string run(static_cast<std::size_t>(n), '\0');
      for (auto& ch : run) ch = static_cast<char>(rng.Int(256));
      // Shorter runs cannot hold a whole header by themselves.
      if (n >= 4) {
        for (;;) {
          uint16_t id = static_cast<uint16_t>(static_cast<uint8_t>(run[0]) | (static_cast<uint8_t>(run[1]) << 8));
          uint16_t len = static_cast<uint16_t>(static_cast<uint8_t>(run[2]) | (static_cast<uint8_t>(run[3]) << 8));
          if (!FDAT_IsListedHeader(id, len)) break;
          // Redraws the low byte of the identifier until the first four bytes no longer form a
          // listed header.
          run[0] = static_cast<char>(rng.Int(256));
        }
      }
      out += run;
    }
    out.append(bytes, from, std::string::npos);
    bytes.swap(out);
  }

  if (!WriteWhole(o.output, bytes)) {
    if (error) *error = "cannot write " + o.output;
    return false;
  }
  return true;
}

bool ParseInt(const char* text, int64_t low, int64_t high, int64_t& value) {
  if (!text || !*text) return false;
  // strtoll sets errno on overflow but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // The test of *end refuses trailing text such as 5x. `value` is left unchanged on failure.
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool ParseUnsigned(const char* text, uint64_t& value) {
  // strtoull accepts a minus sign and wraps, turning -1 into the largest value, so a leading one
  // is refused here.
  if (!text || !*text || *text == '-') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 also takes hexadecimal with 0x and reads a leading zero as octal.
  unsigned long long v = std::strtoull(text, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

bool ParseDouble(const char* text, double& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  double v = KFX_StrToDouble(text, &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

// Returns the first problem found, or an empty string. WriteJobLog checks again, so options filled
// in without ParseArguments get the same treatment.
std::string CheckOptions(const SimulatorOptions& o) {
  if (o.output.empty()) return "no output file given (--output FILE)";
  if (o.products < 1 || o.products > FDAT_MAX_CHANNELS) return "--products must be 1 to 5";
  if (o.booms < 1 || o.booms > 16) return "--booms must be 1 to 16";
  if (o.hz < 1 || o.hz > 10) return "--hz must be 1 to 10";
  // 0 stands for not given, here and for the duration.
  if (o.records != 0 && (o.records < 3 || o.records > 200000000)) return "--records must be 3 to 200000000";
  if (o.duration < 0 || o.duration > 30 * kSecondsPerDay) return "--duration must be 1 to 2592000 seconds";
  if (o.records != 0 && o.duration != 0) return "give either --records or --duration, not both";
  // The comparison with >= leaves one byte for the terminating zero.
  if (o.formatVersion.size() >= sizeof(FDAT_INIT_HEADER::fdatVersion)) return "--format-version: at most 10 characters";
  if (o.programVersion.size() >= sizeof(FDAT_INIT_PROGRAM::prgVersion)) return "--program-version: at most 10 characters";
  if (o.chain && o.products < 2) return "--chain needs at least 2 products";
  if (o.damage != Damage::None && (o.damageCount < 1 || o.damageCount > 100000)) return "--damage-count must be 1 to 100000";
  // Written as a negated range so that NaN is refused as well. The limit also keeps the cosine
  // used in Plan away from 0.
  if (!(o.latitude >= -80 && o.latitude <= 80)) return "--lat must be -80 to 80 degrees";
  if (!(o.longitude >= -179 && o.longitude <= 179)) return "--lon must be -179 to 179 degrees";
  return {};
}

bool WriteJobLog(const SimulatorOptions& options, std::string* error, SimulatorSummary* summary) {
  std::string problem = CheckOptions(options);
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }

  // A first run without output learns the job's end and the applied areas
  // and volumes that the records at the start of the file carry.
  CountingSink counter;
  Simulator dry(options, counter, nullptr);
  dry.Run();

  KFX_FDATOutputFile file;
  std::string info2 = KFX_Format("seed %llu, %d Hz, %d channels, %d sections",
                                 static_cast<unsigned long long>(options.seed), options.hz, options.products,
                                 options.booms);
  // Creates the file together with the opening records that the simulator counts as already
  // written.
  if (!file.Create(options.output.c_str(), "fdatgen field simulator", options.programVersion.c_str(),
                   "Simulated job", info2.c_str(), options.formatVersion.c_str())) {
    // The message is built before Close, which could change errno.
    if (error) *error = "cannot create " + options.output + ": " + std::strerror(errno);
    file.Close();
    return false;
  }
  FileSink sink(file);
  Simulator sim(options, sink, &dry.totals);
  sim.Run();
  bool ok = !sim.Failed();
  // Close is called even after a failed write, and its own failure counts as one.
  if (!file.Close()) ok = false;
  if (!ok) {
    if (error) *error = "cannot write " + options.output;
    return false;
  }
  // Comes after Close, because the damage step opens the file again by its path.
  if (options.damage != Damage::None && !ApplyDamage(options, error)) return false;

  // Describes the simulated job, before any damage, and is left untouched when an earlier step
  // fails.
  if (summary) {
    summary->records = sim.totals.records;
    summary->fixes = sim.totals.fixes;
    summary->seconds = sim.totals.lastElapsed;
    summary->productCount = sim.ProductCount();
  }
  return true;
}

// Repeats defaults and limits as plain text, so a change to the options or the parser has to be
// made here too.
const char* UsageText() {
  return "usage: fdatgen --output FILE [options]\n"
         "Writes a simulated job log: one field worked in serpentine passes.\n"
         "\n"
         "  -o, --output FILE        job log to write (required)\n"
         "  --seed N                 random seed (default 1); the same seed gives the same file\n"
         "  --records N              total records, the three opening records included\n"
         "  --duration SECONDS       length of the job instead (default 1800)\n"
         "  --hz N                   GPS fixes a second, 1 to 10 (default 5)\n"
         "  --products N             product channels, 1 to 5 (default 2)\n"
         "  --booms N                boom sections, 1 to 16 (default 6)\n"
         "  --chain                  the last 2 or 3 channels apply one product together\n"
         "  --lat DEGREES            latitude of the field's centre (default 42.025)\n"
         "  --lon DEGREES            longitude of the field's centre (default -93.618)\n"
         "  --format-version TEXT    format version of the file header (default 0.2)\n"
         "  --program-version TEXT   version of the writing program (default 3.10; below 2.03\n"
         "                           readers accept every record header)\n"
         "  --old-lengths            older, shorter forms of the field, misc, product and\n"
         "                           scouting header records\n"
         "  --no-scouting            no scouting objects and no field boundary\n"
         "  --no-pauses              no pause and resume records\n"
         "  --damage KIND            garbage (random bytes between records), cut (the file ends\n"
         "                           inside a record) or both\n"
         "  --damage-count N         garbage runs to insert (default 1)\n"
         "  -v, --verbose            one summary line on standard error\n"
         "  -h, --help               this text\n";
}

// Options not given keep the values already in `o`. After an error `o` may be partly filled.
ParseResult ParseArguments(int argc, const char* const* argv, SimulatorOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInline = false;
    // Only long options are split at an equals sign.
    if (arg.rfind("--", 0) == 0) {
      std::size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        hasInline = true;
      }
    }
    auto take = [&](const char*& out) -> bool {
      if (hasInline) {
        // Null tells `next` that the value came with the option and is already in `value`.
        out = nullptr;
        return true;
      }
      if (i + 1 >= argc) {
        error = arg + ": missing value";
        return false;
      }
      // Moves the outer loop on, so the value is not read again as an option. It is taken as it
      // stands, dash included, which allows --lat -30.
      out = argv[++i];
      return true;
    };
    auto next = [&](std::string& out) -> bool {
      const char* p;
      if (!take(p)) return false;
      out = p ? p : value;
      return true;
    };
    auto intArg = [&](int64_t low, int64_t high, int64_t& out) -> bool {
      std::string text;
      if (!next(text)) return false;
      if (!ParseInt(text.c_str(), low, high, out)) {
        error = arg + ": not a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text;
        return false;
      }
      return true;
    };
    auto doubleArg = [&](double& out) -> bool {
      std::string text;
      if (!next(text)) return false;
      if (!ParseDouble(text.c_str(), out)) {
        error = arg + ": not a number: " + text;
        return false;
      }
      return true;
    };

    int64_t n = 0;
    // Returns before CheckOptions, so help works without an output file.
    if (arg == "-h" || arg == "--help") return ParseResult::Help;
    if (arg == "-v" || arg == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (arg == "-o" || arg == "--output") {
      if (!next(o.output)) return ParseResult::Error;
    } else if (arg == "--seed") {
      std::string text;
      if (!next(text)) return ParseResult::Error;
      if (!ParseUnsigned(text.c_str(), o.seed)) {
        error = "--seed: not an unsigned number: " + text;
        return ParseResult::Error;
      }
    } else if (arg == "--products") {
      if (!intArg(1, 5, n)) return ParseResult::Error;
      o.products = static_cast<int>(n);
    } else if (arg == "--booms") {
      if (!intArg(1, 16, n)) return ParseResult::Error;
      o.booms = static_cast<int>(n);
    } else if (arg == "--records") {
      if (!intArg(3, 200000000, n)) return ParseResult::Error;
      o.records = n;
    } else if (arg == "--duration") {
      if (!doubleArg(o.duration)) return ParseResult::Error;
      // Refused here because CheckOptions would read 0 as not given.
      if (o.duration <= 0) {
        error = "--duration must be above 0";
        return ParseResult::Error;
      }
    } else if (arg == "--hz") {
      if (!intArg(1, 10, n)) return ParseResult::Error;
      o.hz = static_cast<int>(n);
    } else if (arg == "--format-version") {
      if (!next(o.formatVersion)) return ParseResult::Error;
    } else if (arg == "--program-version") {
      if (!next(o.programVersion)) return ParseResult::Error;
    } else if (arg == "--old-lengths") {
      o.oldLengths = true;
    } else if (arg == "--chain") {
      o.chain = true;
    } else if (arg == "--no-scouting") {
      o.scouting = false;
    } else if (arg == "--no-pauses") {
      o.pauses = false;
    } else if (arg == "--damage") {
      std::string kind;
      if (!next(kind)) return ParseResult::Error;
      if (kind == "garbage") o.damage = Damage::Garbage;
      else if (kind == "cut") o.damage = Damage::Cut;
      else if (kind == "both") o.damage = Damage::Both;
      else {
        error = "--damage: expected garbage, cut or both, not " + kind;
        return ParseResult::Error;
      }
    } else if (arg == "--damage-count") {
      if (!intArg(1, 100000, n)) return ParseResult::Error;
      o.damageCount = static_cast<int>(n);
    } else if (arg == "--lat") {
      if (!doubleArg(o.latitude)) return ParseResult::Error;
    } else if (arg == "--lon") {
      if (!doubleArg(o.longitude)) return ParseResult::Error;
    } else {
      error = "unknown option: " + arg;
      return ParseResult::Error;
    }
  }
  // Runs after the whole command line is read, so rules that join two options, such as --records
  // with --duration, do not depend on their order.
  std::string problem = CheckOptions(o);
  if (!problem.empty()) {
    error = problem;
    return ParseResult::Error;
  }
  return ParseResult::Run;
}

}  // namespace fdatgen
