/*
 * Works out the position and heading at a distance along one segment by closed formulas, and folds
 * angles into one turn.
 */
#include "tools/fdatgen/field_path.h"

#include <cmath>

#include "core/unit_constants.h"

namespace fdatgen::sim {

using kfx_units::kPi;
using kfx_units::kTwoPi;

Pose Evaluate(const Segment& seg, double s) {
  Pose p;
  if (!seg.arc) {
    // A whole number of half waves spans the length, so the wander is zero at both ends and the
    // straight meets its arcs.
    double k = kPi * seg.wanderM / seg.length;
    p.u = seg.u + seg.wanderA * std::sin(k * s);
    p.v = seg.v0 + seg.dir * s;
    p.heading = std::atan2(seg.wanderA * k * std::cos(k * s), static_cast<double>(seg.dir));
  } else {
    double theta = s / seg.r;
    p.u = seg.cu - seg.sigma * seg.r * std::cos(theta);
    p.v = seg.cv + seg.dir * seg.r * std::sin(theta);
    p.heading = std::atan2(seg.sigma * std::sin(theta), seg.dir * std::cos(theta));
  }
  return p;
}

double WrapAngle(double a) {
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  return a;
}

}  // namespace fdatgen::sim
