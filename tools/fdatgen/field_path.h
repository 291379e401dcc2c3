#pragma once
// The path over the field: straights along the passes and half circles
// between them.

namespace fdatgen::sim {

// Field frame: u across the passes (0 at the field's left edge, to the right),
// v along them (0 at the bottom edge). A heading in the field frame is the
// angle from +v towards +u; the world heading adds the field's bearing.
struct Segment {
  bool arc = false;
  double length = 0;
  int dir = 1;  // +1 moving towards +v, -1 towards -v (for an arc: at its start)
  // straight
  double u = 0, v0 = 0, wanderA = 0;
  int wanderM = 1;
  // arc (a half circle ending on the next pass)
  double cu = 0, cv = 0, r = 0;
  int sigma = 1;  // +1 when the next pass lies towards +u
};

struct Pose {
  double u = 0, v = 0, heading = 0;
};

// The point `s` metres into a segment.
Pose Evaluate(const Segment& seg, double s);

// A pose the machine had, `s` metres into the drive.
struct Sample {
  double s;
  Pose pose;
};

// An angle in 0 .. 2 pi.
double WrapAngle(double a);

}  // namespace fdatgen::sim
