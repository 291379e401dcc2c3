/*
 * Turns fixes into positions on a flat metre grid, and those into the shapes that show covered
 * ground. LocalPlane needs SetOrigin first, since LongitudeOf and LatitudeOf divide by scales that
 * start at zero. PlaceSection then gives a section centre, and BuildSwath joins successive centres
 * into a closed ring in degrees, carrying corners between calls in SwathState. The bitmap path
 * works in pixels: AcceptStroke yields the direction SectionEndPoint needs.
 */
#include "coverage/geometry.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "coverage/local_plane.h"

namespace coverage {

namespace {
constexpr double kA = 6378137.0;
constexpr double kE2 = 0.0066943799901413165;
constexpr double kOneMinusE2 = 0.9933056200098587;
}  // namespace

void LocalPlane::SetOrigin(double latitude, double longitude) {
  originLatitude_ = latitude;
  originLongitude_ = longitude;
  const double s = std::sin(latitude);
  const double w = 1.0 - kE2 * s * s;
  kLat_ = kA * kOneMinusE2 / std::pow(w, 1.5);
  kLon_ = kA * std::cos(latitude) / std::sqrt(w);
}

void LocalPlane::SetPoint(double latitude, double longitude) {
  pointEast_ = EastOf(longitude);
  pointNorth_ = NorthOf(latitude);
}

void LocalPlane::MovePoint(double distance, double heading) {
  const Turn* turn = nullptr;
  // Headings are compared bit by bit, so a reused sine and cosine are exactly those a fresh
  // calculation would store.
  for (const Turn& t : turns_)
    if (t.known && std::memcmp(&t.heading, &heading, sizeof heading) == 0) turn = &t;
  if (!turn) {
    Turn& t = turns_[nextTurn_];
    nextTurn_ = 1 - nextTurn_;
    t = {true, heading, std::sin(heading), std::cos(heading)};
    turn = &t;
  }
  pointEast_ += turn->sine * distance;
  pointNorth_ += turn->cosine * distance;
}

PlanePoint PlaceSection(LocalPlane& plane, double latitude, double longitude, double heading, double foreAft,
                        double lateral) {
  plane.SetPoint(latitude, longitude);
  plane.MovePoint(foreAft, heading);
  plane.MovePoint(lateral, heading + kPi / 2);
  return {plane.PointEast(), plane.PointNorth()};
}

bool BuildSwath(SwathState& s, const LocalPlane& plane, PlanePoint c, bool on, bool filter) {
  const double w = s.halfWidth;
  const PlanePoint p = s.previous;
  if (!s.previouslyOn) {
    s.cornersValid = false;
  } else {
    const double d = std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y));
    if (d > 0.1) {
      const double ux = (c.x - p.x) / d, uy = (c.y - p.y) / d;
      PlanePoint la, ra;
      // Reusing the last polygon's corners makes neighbours share an edge, and bridges steps too
      // short to yield a polygon.
      if (s.cornersValid) {
        la = s.left;
        ra = s.right;
      } else {
        // Left of travel is (-uy, ux): going north with w = 3, la lies 3 m west of p and ra 3 m
        // east.
        la = {p.x - uy * w, p.y + ux * w};
        ra = {p.x + uy * w, p.y - ux * w};
      }
      const PlanePoint lb = {c.x - uy * w, c.y + ux * w};
      const PlanePoint rb = {c.x + uy * w, c.y - ux * w};
      s.left = lb;
      s.right = rb;
      s.cornersValid = true;

      const PlanePoint ring[4] = {ra, la, lb, rb};
      for (int i = 0; i < 4; ++i) {
        s.x[i] = plane.LongitudeOf(ring[i].x) / kRadiansPerDegree;
        s.y[i] = plane.LatitudeOf(ring[i].y) / kRadiansPerDegree;
      }
      s.x[4] = s.x[0];
      s.y[4] = s.y[0];

      // Turns: an edge that moves backwards pivots on its trailing corner.
      auto along = [ux, uy](PlanePoint from, PlanePoint to) {
        const double ex = to.x - from.x, ey = to.y - from.y;
        const double len = std::sqrt(ex * ex + ey * ey);
        return len > 0 ? (ux * ex + uy * ey) / len : -1.0;  // a zero-length edge counts as backwards
      };
      s.clipped = false;
      // The carried corner stays at la, so the next polygon pivots there. With the filter the ring
      // becomes ra, la, rb, ra: four vertices instead of five.
      if (along(la, lb) < 0) {
        s.left = la;
        if (filter) {
          s.x[2] = s.x[3];
          s.y[2] = s.y[3];
          s.x[3] = s.x[0];
          s.y[3] = s.y[0];
          s.clipped = true;
        }
      } else if (along(ra, rb) < 0) {
        s.right = ra;
        if (filter) {
          s.x[3] = s.x[0];
          s.y[3] = s.y[0];
          s.clipped = true;
        }
      }
      s.doneThisFix = true;
      s.ready = true;
    }
  }
  s.previouslyOn = on;
  s.previous = c;
  return s.ready;
}

bool AcceptStroke(StrokeState& state, double px, double py, double& ux, double& uy) {
  if (state.first) {
    state.first = false;
    state.lastX = px;
    state.lastY = py;
    return false;
  }
  const double dx = px - state.lastX, dy = py - state.lastY;
  const double d = std::sqrt(dx * dx + dy * dy);
  // A short step leaves lastX and lastY alone, so steps add up: two of 0.6 pixels in line give 1.2
  // and are accepted.
  if (d <= 1.0) return false;
  ux = dx / d;
  uy = dy / d;
  state.lastX = px;
  state.lastY = py;
  return true;
}

// The negated tests also catch NaN, and the cast is reached just for values an int can hold, since
// others would be undefined behaviour.
int TruncateToInt(double value) {
  // Damaged positions can lie far outside any picture: keep them in range.
  if (!(value > -2147483648.0)) return value != value ? 0 : INT_MIN;
  if (!(value < 2147483647.0)) return INT_MAX;
  return static_cast<int>(value);
}

PixelPoint SectionEndPoint(double px, double py, double ux, double uy, double lateral, double foreAft, double scale) {
  const double l = lateral * scale, f = foreAft * scale;
  // With y downward, right of travel is (-uy, ux): moving up, (0, -1), gives (1, 0).
  return {TruncateToInt(l * (-uy) + px + f * ux + 0.5), TruncateToInt(l * ux + py + f * uy + 0.5)};
}

// Width 0 gives ceil(0.5) = 1; 2 m at 1 pixel per metre gives ceil(2.5) = 3.
int SectionPenWidth(double width, double scale) { return TruncateToInt(std::ceil(width * scale + 0.5)); }

}  // namespace coverage
