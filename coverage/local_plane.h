#pragma once
// LocalPlane: a flat east/north metre grid around an origin latitude and
// longitude (radians), with the scale factors of the WGS-84 ellipsoid at the
// origin. A working point can be set and moved by distance and heading
// (clockwise from north: 0 moves north, pi/2 east).

namespace coverage {

class LocalPlane {
 public:
  void SetOrigin(double latitude, double longitude);
  double EastOf(double longitude) const { return (longitude - originLongitude_) * kLon_; }
  double NorthOf(double latitude) const { return (latitude - originLatitude_) * kLat_; }
  double LongitudeOf(double east) const { return east / kLon_ + originLongitude_; }
  double LatitudeOf(double north) const { return north / kLat_ + originLatitude_; }
  void SetPoint(double latitude, double longitude);
  void MovePoint(double distance, double heading);
  double PointEast() const { return pointEast_; }
  double PointNorth() const { return pointNorth_; }
  double OriginLatitude() const { return originLatitude_; }
  double OriginLongitude() const { return originLongitude_; }
  double MetresPerRadianLatitude() const { return kLat_; }
  double MetresPerRadianLongitude() const { return kLon_; }

 private:
  double originLatitude_ = 0;
  double originLongitude_ = 0;
  double kLat_ = 0;
  double kLon_ = 0;
  double pointEast_ = 0;
  double pointNorth_ = 0;
  // The sines and cosines of the last two headings moved along: the
  // sections of one position all move along the same two.
  struct Turn {
    bool known = false;
    double heading = 0, sine = 0, cosine = 0;
  };
  Turn turns_[2];
  int nextTurn_ = 0;
};

}  // namespace coverage
