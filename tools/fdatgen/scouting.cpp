/*
 * Writes the field boundary and a set of invented scouting finds as map objects. Shapes are built
 * in field coordinates, and one shared lambda turns each into a header followed by its points in
 * latitude and longitude. The plan must be complete, since the field's size, skew, bearing and
 * boundary id are all used. Counts and positions come from the shared generator, so their order
 * matters for a given seed.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/unit_constants.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

using kfx_units::kTwoPi;

void Simulator::WriteScouting() {
  uint16_t headerLength = o_.oldLengths ? FDAT_SCOUTHDR_OLD_SIZE : sizeof(FDAT_SCOUTHDR);
  // The header carries the point count, so it goes out first and its points must follow directly,
  // in outline order.
  auto object = [&](uint32_t flags, uint32_t id, const char* name, uint32_t color,
                    const std::vector<std::pair<double, double>>& points) {
    FDAT_SCOUTHDR h{};
    h.typeFlags = flags;
    h.referenceId = id;
    FDAT_SetText(h.name, name);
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
  // One step per full 150 m, at least one: a 500 m field gets 3, with left edge points at 0, 1/3
  // and 2/3 before the corner.
  int steps = std::max(1, static_cast<int>(length_ / 150));
  for (int i = 0; i < steps; ++i) edge.push_back({0, BottomAt(0) + (TopAt(0) - BottomAt(0)) * i / steps});
  edge.push_back({0, TopAt(0)});
  edge.push_back({width_, TopAt(width_)});
  // Runs downwards so that the outline continues around the field; the first corner is not
  // repeated at the end.
  for (int i = steps - 1; i >= 0; --i)
    edge.push_back({width_, BottomAt(width_) + (TopAt(width_) - BottomAt(width_)) * (i + 1) / (steps + 1)});
  edge.push_back({width_, BottomAt(width_)});
  object(kArea | FDAT_SCOUT_BOUNDARY, boundaryId_, "Field boundary", 0x0000FFFF, edge);

  // An older boundary of the same field, kept but not to be drawn.
  if (rng_.Chance(0.5)) {
    double m = rng_.Uniform(3, 10);
    object(kArea | FDAT_SCOUT_BOUNDARY | FDAT_SCOUT_BOUNDARY_HIDDEN, boundaryId_ + 1, "Boundary 2019", 0x00808080,
           {{-m, BottomAt(0) - m}, {-m, TopAt(0) + m}, {width_ + m, TopAt(width_) + m}, {width_ + m, BottomAt(width_) - m}});
  }

  auto inside = [&]() {
    double u = rng_.Uniform(0.05, 0.95) * width_;
    // Placed between the sloped edges at this u, so a skewed field still contains the point.
    double v = BottomAt(u) + rng_.Uniform(0.05, 0.95) * (TopAt(u) - BottomAt(u));
    return std::pair<double, double>{u, v};
  };
  const char* const weeds[] = {"Waterhemp", "Giant ragweed", "Marestail", "Velvetleaf"};
  std::vector<std::pair<double, double>> pts;
  // The count is drawn once, in the loop's initialiser.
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
    // At least two points keep the divisor above zero; three points lie at 5, 50 and 95 % of the
    // width.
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
    // The radius varies per corner while the angle only grows, which gives an uneven outline that
    // does not cross itself.
    double rr = radius * rng_.Uniform(0.8, 1.2);
    pts.push_back({cu + rr * std::cos(a), cv + rr * std::sin(a)});
  }
  object(kArea, 4, "Wet spot", 0x00C08040, pts);
}

}  // namespace fdatgen::sim
