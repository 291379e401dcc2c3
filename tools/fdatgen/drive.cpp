#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/unit_constants.h"
#include "joblog/fdat_records.h"
#include "tools/fdatgen/calendar.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

using kfx_units::kTwoPi;

// One tick is one GPS fix while working: the pause or resume, the move, the
// fix with the boom position, the sections, the rates and what they applied,
// then the crop sensor (once a second) and the weather (once a minute).
void Simulator::Drive() {
  const double dt = 1.0 / o_.hz;
  const bool byDuration = o_.records <= 0;
  const double duration = o_.duration > 0 ? o_.duration : SimulatorOptions::kDefaultDuration;

  DriveState d = StartDrive();

  for (int64_t tick = 0;; ++tick) {
    const double t = static_cast<double>(tick) / o_.hz;
    if (full_ || failed_) break;
    if (byDuration && t > duration) break;
    const bool wholeSecond = tick % o_.hz == 0;
    const double timeOfDay = std::fmod(startOfDay_ + t, kSecondsPerDay);

    PauseOrResume(d, t);
    double moved = 0;
    if (!d.paused) moved = Move(d, tick, dt);
    // GPS fix: every tick while working, once a second while standing.
    if (!d.paused || wholeSecond) {
      WriteFix(d, timeOfDay);
      Pose ref = WriteBoomPosition(static_cast<float>(timeOfDay));
      SwitchSections(d, ref);
      WriteRates(d, ref, t, d.paused ? 1.0 : dt);
      AddApplied(d, moved);
      totals.lastElapsed = t;
    }

    if (wholeSecond && !d.paused) WriteCropReading(d.pose, d.ndviPhase);
    if (t >= d.weather.next) WriteWeather(d.weather);
  }

  totals.area = d.productArea;
  totals.volume = d.productVolume;
}

// The machine at the start of its first pass, and the day's first weather.
DriveState Simulator::StartDrive() {
  DriveState d;
  d.sectionOn.assign(o_.booms, false);
  d.productArea.assign(products_.size(), 0);
  d.productVolume.assign(products_.size(), 0);
  history_.assign(1, Sample{0, {}});

  startLevel_ = DownLevel(0);
  NextSegments();
  d.pose = Evaluate(queue_[0], 0);
  history_[0] = Sample{0, d.pose};

  d.speed = turnSpeed_;
  d.speedNoise = 0;
  d.nextPause = std::numeric_limits<double>::max();
  if (o_.pauses && plannedSeconds_ >= 300) d.nextPause = plannedSeconds_ * rng_.Uniform(0.25, 0.6);
  d.paused = false;
  d.pauseEnd = 0;
  Weather& w = d.weather;
  w.next = 0;
  w.temperature = rng_.Uniform(12, 24);
  w.humidity = rng_.Uniform(45, 85);
  w.pressure = rng_.Uniform(1005, 1022);
  w.wind = rng_.Uniform(1.5, 6);
  w.windDir = rng_.Uniform(0, 360);
  d.ndviPhase = rng_.Uniform(0, kTwoPi);
  return d;
}

// Pauses start on a straight, away from its ends.
void Simulator::PauseOrResume(DriveState& d, double t) {
  const Segment& seg = queue_[current_];
  if (!d.paused && t >= d.nextPause && !seg.arc && seg.length - segS_ > 30) {
    d.paused = true;
    d.pauseEnd = t + rng_.Uniform(20, 150);
    Emit(FDAT_ID_JOBPAUSE, nullptr, 0);
  } else if (d.paused && t >= d.pauseEnd) {
    d.paused = false;
    d.speed = 0;
    d.nextPause = t + 600 + rng_.Uniform(0, 1800);
    Emit(FDAT_ID_JOBRESUME, nullptr, 0);
  }
}

// The antenna's fix; standing, it wanders by a few millimetres.
void Simulator::WriteFix(DriveState& d, double timeOfDay) {
  const Pose& pose = d.pose;
  const bool paused = d.paused;
  d.speedNoise = 0.9 * d.speedNoise + rng_.Normal(0.01);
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
  fix.altitude = static_cast<float>(altitude0_ + slopeE_ * east + slopeN_ * north +
                                    1.2 * std::sin(north / 180 + 1.3) + rng_.Normal(0.015));
  fix.speed = paused ? static_cast<float>(std::fabs(rng_.Normal(0.02)))
                     : static_cast<float>(std::max(0.1, d.speed * (1 + d.speedNoise) + rng_.Normal(0.02)));
  fix.heading = static_cast<float>(WrapAngle(bearing_ + pose.heading + rng_.Normal(0.0015)));
  Emit(fix);
  ++totals.fixes;
}

// The boom reference point, `back_` metres behind the antenna on its track.
Pose Simulator::WriteBoomPosition(float time) {
  Pose ref = ReferencePose(totalS_);
  FDAT_GPS_BOOMPOS bp{};
  bp.time = time;
  bp.heading = WrapAngle(bearing_ + ref.heading);
  LatLon at = ToLatLon(ref.u, ref.v);
  bp.latitude = at.lat;
  bp.longitude = at.lon;
  Emit(bp);
  return ref;
}

}  // namespace fdatgen::sim
