#pragma once
// The geometry of boom sections shared by the coverage bitmap and the
// shapefile export: where a section's centre is, the swath polygon a section
// covers between two fixes, and the strokes the bitmap paints.

#include "core/unit_constants.h"
#include "coverage/local_plane.h"

namespace coverage {

using kfx_units::kPi;
using kfx_units::kRadiansPerDegree;

struct PlanePoint {
  double x = 0;  // metres east of the plane's origin
  double y = 0;  // metres north
};

// The centre of a section whose centre is `foreAft` metres ahead of and
// `lateral` metres to the right of a vehicle at (latitude, longitude) heading
// `heading`. Uses (and moves) the plane's working point.
PlanePoint PlaceSection(LocalPlane& plane, double latitude, double longitude, double heading, double foreAft,
                        double lateral);

// The state of one section for the swath polygon builder.
struct SwathState {
  double halfWidth = 0;
  bool previouslyOn = false;
  PlanePoint previous;
  bool cornersValid = false;
  bool clipped = false;
  PlanePoint left, right;  // leading corners of the last polygon written
  bool doneThisFix = false;
  bool ready = false;
  // The polygon of the current fix, degrees: longitude in x, latitude in y.
  double x[5] = {};
  double y[5] = {};
  // 4 for a triangle (turn clipped with the filter on), else 5.
  int VertexCount() const { return clipped ? 4 : 5; }
};

// Builds the polygon a section covered since the previous fix, given its
// centre now and whether it is on now. Returns whether a polygon is ready.
// Polygons need the section to have been on at the previous fix and to have
// moved more than 0.1 m; on turns the inner corner pivots, and with
// `filter` on the polygon becomes a triangle.
bool BuildSwath(SwathState& state, const LocalPlane& plane, PlanePoint centre, bool on, bool filter);

// The stroke state of the coverage bitmap: the last accepted pixel position.
struct StrokeState {
  bool first = true;
  double lastX = 0;
  double lastY = 0;
};

// Accepts a fix at pixel position (px, py) when it lies more than one pixel
// from the last accepted one (the first fix is only remembered); gives the
// unit direction of travel in pixels (y downward).
bool AcceptStroke(StrokeState& state, double px, double py, double& ux, double& uy);

struct PixelPoint {
  int x = 0;
  int y = 0;
};

// The end point of a section's stroke: the section's offsets in metres,
// `scale` pixels per metre, the direction from AcceptStroke.
PixelPoint SectionEndPoint(double px, double py, double ux, double uy, double lateral, double foreAft, double scale);

// The integer part of `value` (towards zero), held within the int range
// (NaN gives 0).
int TruncateToInt(double value);

// Pen width in pixels of a section `width` metres wide: at least 1.
int SectionPenWidth(double width, double scale);

}  // namespace coverage
