#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/unit_constants.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

using kfx_units::kPi;
using kfx_units::kTwoPi;

void Simulator::NextSegments() {
  // Straight of the current pass up to the turn level, then the half circle
  // onto the next pass (serpentine; back and forth when the field is done).
  int k = passIndex_;
  if (k + passStep_ < 0 || k + passStep_ >= passes_) passStep_ = -passStep_;
  int next = k + passStep_;
  double level = passDir_ > 0 ? std::max(UpLevel(k), UpLevel(next)) : std::min(DownLevel(k), DownLevel(next));

  Segment straight;
  straight.u = PassU(k);
  straight.v0 = startLevel_;
  straight.dir = passDir_;
  straight.length = std::max(1.0, (level - startLevel_) * passDir_);
  straight.wanderA = rng_.Uniform(0.03, 0.15);
  straight.wanderM = std::max(1, static_cast<int>(straight.length / 60));
  level = startLevel_ + passDir_ * straight.length;

  Segment turn;
  turn.arc = true;
  turn.dir = passDir_;
  turn.r = swath_ / 2;
  turn.cu = (PassU(k) + PassU(next)) / 2;
  turn.cv = level;
  turn.sigma = next > k ? 1 : -1;
  turn.length = kPi * turn.r;

  queue_.push_back(straight);
  queue_.push_back(turn);
  passIndex_ = next;
  passDir_ = -passDir_;
  startLevel_ = level;
}

Pose Simulator::ReferencePose(double s) const {
  // The boom reference point follows the antenna's track `back_` metres behind.
  double want = s - back_;
  const Sample* before = nullptr;
  const Sample* after = nullptr;
  for (const Sample& h : history_) {
    if (h.s <= want && (!before || h.s > before->s)) before = &h;
    if (h.s >= want && (!after || h.s < after->s)) after = &h;
  }
  if (!before) {
    // Not driven that far yet: straight back from the oldest pose.
    const Sample* oldest = &history_[0];
    for (const Sample& h : history_) if (h.s < oldest->s) oldest = &h;
    double d = oldest->s - want;
    Pose p = oldest->pose;
    p.u -= d * std::sin(p.heading);
    p.v -= d * std::cos(p.heading);
    return p;
  }
  if (!after || after->s - before->s < 1e-9) return before->pose;
  double f = (want - before->s) / (after->s - before->s);
  Pose p;
  p.u = before->pose.u + f * (after->pose.u - before->pose.u);
  p.v = before->pose.v + f * (after->pose.v - before->pose.v);
  double dh = std::remainder(after->pose.heading - before->pose.heading, kTwoPi);
  p.heading = before->pose.heading + f * dh;
  return p;
}

// Speed: cruise on the straights, slowing down for the turns. The first tick
// only takes the speed up; the machine stands where it starts.
double Simulator::Move(DriveState& d, int64_t tick, double dt) {
  const Segment& seg = queue_[current_];
  double moved = 0;
  double target = turnSpeed_;
  if (!seg.arc) {
    double toEnd = seg.length - segS_;
    target = std::min(cruise_, std::sqrt(turnSpeed_ * turnSpeed_ + 2 * 0.5 * toEnd));
  }
  double rate = target > d.speed ? dt / 2.5 : dt / 0.8;
  d.speed += (target - d.speed) * std::min(1.0, rate);
  if (tick > 0) {
    moved = d.speed * dt;
    segS_ += moved;
    totalS_ += moved;
    while (segS_ >= queue_[current_].length) {
      segS_ -= queue_[current_].length;
      ++current_;
      if (current_ >= queue_.size()) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(current_));
        current_ = 0;
        NextSegments();
      }
    }
  }
  d.pose = Evaluate(queue_[current_], segS_);
  Sample sample{totalS_, d.pose};
  if (history_.size() < 64) {
    history_.push_back(sample);
  } else {
    history_[historyNext_] = sample;
    historyNext_ = (historyNext_ + 1) % history_.size();
  }
  return moved;
}

}  // namespace fdatgen::sim
