#pragma once
// The application figures of a job: how well each product went on, from the
// job log, in SI units (square metres, seconds, metres a second; rates and
// volumes as the field computer logged them).
//
// Swaths are the polygons the shapefile export writes for a product with
// zero-rate shapes and the boom overlap filter both off: per fix, one
// quadrilateral for each of the product's sections that covered ground since
// the fix before while the product's actual rate was above zero, on the
// local plane of the job's worked extents (metres east and north of their
// south-west corner). A quadrilateral whose inner edge turned backwards on a
// tight turn crosses itself; it covers its two lobes.
//
//   swath area     the sum of the swaths' areas (exact);
//   net area       the area of their union, from a raster of the swaths
//                  (QualityOptions::cellSize);
//   overlap        swath area - net area, and its share of the net area;
//   holes          uncovered regions the product's coverage closes in,
//                  from the same raster; regions under kMinimumHoleArea are
//                  slivers and left out;
//   rates          per swath its area, the product's actual and target rate
//                  and its rate class at the time (low, on target, high by
//                  the job's own factors: the classes of the coverage map,
//                  also for a product shown in one colour);
//   time           from the fixes' times (seconds since midnight; a fix
//                  earlier than the one before is on the next day): each
//                  span between two fixes is paused (between a pause and a
//                  resume record), working (a section on), moving with all
//                  sections off (faster than kStandingSpeed), or standing.
//
//   quality::JobQuality q;
//   KFX_Status status = quality::AnalyzeJob(job, facts, manual, {}, q);
//   if (status.ok()) ... q.products[0].netArea ...
//
// AnalyzeJobLog does the same for a job log by its path, loading it first.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/unit_constants.h"
#include "jobdata/job_model.h"

namespace quality {

// Enclosed uncovered regions smaller than this (square metres) are slivers.
constexpr double kMinimumHoleArea = 1.0;
// The raster's cell side in metres.
constexpr double kDefaultCellSize = 0.1;
// Below this speed (metres a second) a vehicle with its sections off stands.
constexpr double kStandingSpeed = 0.1;

// One swath as the analysis draws it: the ring (not closed) on the local
// plane, in metres, and the product's rates at the time.
struct SwathPolygon {
  double x[4] = {};
  double y[4] = {};
  double area = 0;  // square metres, the two lobes of a crossed ring added
  double actual = 0;
  double target = 0;
};

enum class RateClass : uint8_t { kLow, kOnTarget, kHigh };

struct QualityOptions {
  // The raster's cell side, metres (0.05 to 1).
  double cellSize = kDefaultCellSize;
  double minimumHoleArea = kMinimumHoleArea;
  // The area (square metres) the logged rates are given per: rates × area /
  // this is the product quantity in the logged volume's unit.
  double rateAreaUnit = kfx_units::kSquareMetresPerAcre;
  // Threads drawing the raster beside the pass: 0 one a core (at most 8),
  // 1 none.
  int threads = 0;
  // Receives every swath drawn, product by product in file order (tests
  // and the swath dump); may be empty.
  std::function<void(int product, const SwathPolygon& swath)> swathSink;
};

struct RateAccuracy {
  // Shares of the swath area (0 to 1).
  double lowShare = 0;
  double onTargetShare = 0;
  double highShare = 0;
  // |actual - target| at most 5 % and 10 % of a target above zero.
  double within5Share = 0;
  double within10Share = 0;
  // Area-weighted over the swaths.
  double meanActual = 0;
  double meanTarget = 0;
  // Sum of actual rate × swath area (rate unit × square metre), and that
  // over the rate's area unit: the quantity the swaths put on.
  double rateTimesArea = 0;
  double impliedQuantity = 0;
  // What the field computer logged for the product, and implied - logged.
  double loggedVolume = 0;
  double quantityDifference = 0;
};

struct Hole {
  double area = 0;      // square metres
  double x = 0, y = 0;  // its centre on the local plane, metres
  // Its outline: the raster cells' boundary (CoverageRaster::TraceOutline)
  // in WGS84 degrees through the local plane, ring by ring, each closed:
  // outer rings clockwise, rings around covered ground inside it
  // counter-clockwise. Empty for a hole too large to trace.
  std::vector<std::vector<double>> ringLongitudes, ringLatitudes;
};

struct HoleFigures {
  int count = 0;
  double totalArea = 0;    // square metres
  double largestArea = 0;  // square metres
  // Each hole, largest first.
  std::vector<Hole> holes;
};

struct ProductQuality {
  std::string name;
  int64_t swathCount = 0;
  // Swaths left out as damaged positions (not finite, or kilometres wide).
  int64_t swathsSkipped = 0;
  double swathArea = 0;  // square metres
  double netArea = 0;
  double overlapArea = 0;
  double overlapShare = 0;  // of the net area; 0 without coverage
  HoleFigures holes;
  RateAccuracy rates;
  // Seconds with at least one of the product's sections on (not paused).
  double workingSeconds = 0;
};

struct TimeFigures {
  double workingSeconds = 0;
  double movingOffSeconds = 0;    // moving with every section off
  double standingOffSeconds = 0;  // standing with every section off
  double pausedSeconds = 0;
  double totalSeconds = 0;        // first fix to last
  double workingDistance = 0;     // metres travelled while working
  double averageWorkingSpeed = 0; // metres a second
  // The job's net area (every product's swaths together) per working hour,
  // square metres an hour.
  double workedAreaPerHour = 0;
};

struct JobQuality {
  std::vector<ProductQuality> products;
  // The union of every product's swaths, square metres.
  double netArea = 0;
  TimeFigures time;
  // The raster's peak size, bytes (the tiles of every product).
  std::size_t rasterBytes = 0;
  // The local plane's origin (the worked extents' south-west corner), in
  // radians: swaths and holes are metres east and north of it.
  double originLatitude = 0;
  double originLongitude = 0;
};

// The figures of a loaded job (LoadJobLog) whose job log is
// facts.jobLogPath. `manualConsoleDisplay` flags zero rates as the report
// does. kNoGpsData when the job has no worked extents, kIoError when the
// job log cannot be read again, kNoMemory when the raster does not fit.
KFX_Status AnalyzeJob(const JobModel& job, const JobFacts& facts, bool manualConsoleDisplay,
                      const QualityOptions& options, JobQuality& result);

// Loads the job log at `path` with the default settings and analyses it.
// kInvalidInput when it is not a job log.
KFX_Status AnalyzeJobLog(const char* path, const QualityOptions& options, JobQuality& result);

// A sink for QualityOptions::swathSink that appends each swath to the file
// `path` as nine little-endian doubles: the product number, then x and y of
// the four corners in turn. Writes nothing when the file cannot be created;
// Good() tells.
class SwathDump {
 public:
  explicit SwathDump(const std::string& path);
  ~SwathDump();
  SwathDump(const SwathDump&) = delete;
  SwathDump& operator=(const SwathDump&) = delete;
  void Add(int product, const SwathPolygon& swath);
  // Flushes and closes; false when anything was not written.
  bool Close();
  bool Good() const { return good_; }

 private:
  std::FILE* file_ = nullptr;
  bool good_ = false;
};

// The area of a quadrilateral's ring: |shoelace| for a simple ring, the sum
// of the two lobes' areas for one that crosses itself.
double QuadArea(const double* x, const double* y);

}  // namespace quality
