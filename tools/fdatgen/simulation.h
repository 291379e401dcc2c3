#pragma once
// The simulator's run over one job: what it plans, writes and keeps while
// it drives. Its members are in the files named at each of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "joblog/fdat_records.h"
#include "tools/fdatgen/field_path.h"
#include "tools/fdatgen/random.h"
#include "tools/fdatgen/record_sink.h"
#include "tools/fdatgen/simulator.h"

namespace fdatgen::sim {

struct Channel {
  int product = 0;      // product record this channel belongs to
  double share = 1;     // part of the product's rate (chained channels)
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
  double zonePhaseU = 0, zonePhaseV = 0;
  uint32_t mask = 0;
  double area = 0;    // square metres applied
  double volume = 0;  // gallons
};

// What a first run learns for the records at the start of the file.
struct Totals {
  double lastElapsed = 0;
  std::vector<double> area, volume;
  int64_t records = 0;
  int64_t fixes = 0;
};

// The weather station's readings, once a minute.
struct Weather {
  double next = 0;  // seconds into the job of the next reading
  double temperature = 0, humidity = 0, pressure = 0;
  double wind = 0, windDir = 0;
};

// What the drive carries from one tick to the next.
struct DriveState {
  std::vector<bool> sectionOn;
  std::vector<double> productArea, productVolume;
  Pose pose;
  double speed = 0;
  double speedNoise = 0;
  double nextPause = std::numeric_limits<double>::max();
  bool paused = false;
  double pauseEnd = 0;
  Weather weather;
  double ndviPhase = 0;
};

class Simulator {
 public:
  Simulator(const SimulatorOptions& options, RecordSink& sink, const Totals* known)
      : o_(options), rng_(options.seed), sink_(sink), known_(known) {
    written_ = 3;  // the opening records
    cap_ = options.records > 0 ? options.records : std::numeric_limits<int64_t>::max();
  }

  void Run();
  bool Failed() const { return failed_; }
  int ProductCount() const { return static_cast<int>(products_.size()); }

  Totals totals;

 private:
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
    Emit(FDAT_RecordId<T>::value, &record, length);
  }

  // The job before it starts (plan.cpp): the earth around the field, the
  // implement, the time and place, the field and the products, in this
  // order (each draws its random numbers in turn).
  void Plan();
  void PlanEarthFrame();
  void PlanImplement();
  void PlanTimeAndPlace();
  void PlanField();
  void PlanProducts();
  // The job report records (job_records.cpp) and the scouting objects with
  // the field boundary (scouting.cpp).
  void WriteJobRecords();
  void WriteScouting();

  // The drive (drive.cpp): one tick after the other until the job's time or
  // record count is reached.
  void Drive();
  DriveState StartDrive();
  void PauseOrResume(DriveState& d, double t);
  // Moves on along the path (passes.cpp); the distance moved.
  double Move(DriveState& d, int64_t tick, double dt);
  void WriteFix(DriveState& d, double timeOfDay);
  // The boom position record; the pose of the boom reference point.
  Pose WriteBoomPosition(float time);
  // What the console records (application.cpp).
  void SwitchSections(DriveState& d, const Pose& ref);
  void WriteRates(DriveState& d, const Pose& ref, double t, double stepDt);
  void AddApplied(DriveState& d, double moved);
  // The sensors beside the console (sensors.cpp).
  void WriteCropReading(const Pose& pose, double ndviPhase);
  void WriteWeather(Weather& station);

  double TopAt(double u) const { return length_ + u * tanTop_; }
  double BottomAt(double u) const { return u * tanBottom_; }
  double PassU(int k) const { return (k + 0.5) * swath_; }
  double UpLevel(int k) const {
    double u = PassU(k);
    return std::max(TopAt(u - swath_ / 2), TopAt(u + swath_ / 2)) - headland_ + back_ + 3;
  }
  double DownLevel(int k) const {
    double u = PassU(k);
    return std::min(BottomAt(u - swath_ / 2), BottomAt(u + swath_ / 2)) + headland_ - back_ - 3;
  }
  bool InWorkArea(double u, double v) const {
    return u > 0 && u < width_ && v > BottomAt(u) + headland_ && v < TopAt(u) - headland_;
  }
  // Queues the straight of the current pass and the turn onto the next
  // (passes.cpp).
  void NextSegments();
  struct LatLon {
    double lat, lon;
  };
  // Field frame to world (plan.cpp).
  LatLon ToLatLon(double u, double v) const;
  // Where the boom reference point is after `s` metres (passes.cpp).
  Pose ReferencePose(double s) const;
  // The variable-rate zone's factor at a point (application.cpp).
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
  double plannedSeconds_ = 0;

  // path
  std::vector<Segment> queue_;
  std::size_t current_ = 0;
  double segS_ = 0;    // distance into the current segment
  double totalS_ = 0;  // distance driven
  int passIndex_ = 0, passStep_ = 1, passDir_ = 1;
  double startLevel_ = 0;
  std::vector<Sample> history_;  // ring of recent poses
  std::size_t historyNext_ = 0;
};

}  // namespace fdatgen::sim
