#pragma once
// Range-checked values: one double each, set from a number, another value or
// display text, and printed through a unit formatter.
//
//   KFX_BaseDouble  any value
//   KFX_Angle       radians, -2 pi to 2 pi
//   KFX_Latitude    radians, -pi/2 to pi/2   (KFX_BoundedAngle, one template
//   KFX_Longitude   radians, -pi to pi        for both)
//
// A value outside its range (both ends are inside) is folded back with
// KFX_Angle::Normalise (period 2 pi, pi/2 and pi respectively) and reported as
// a NonCritical error ("Invalid Angle: ", "Invalid Latitude: ", "Invalid
// Longitude: "); the caller is not told otherwise. Every way of setting a
// value (constructors, Assign, SetFromString, the arithmetic of the base) goes
// through SetValue, so the check always applies.

class KFX_BaseString;
class KFX_AngleString;
class KFX_ConfigFile;

// KFX_BaseDouble: a plain double. Text is read with a KFX_BaseString (the
// first number in it); ToString prints through the given formatter, or with
// none "%.3lf".
class KFX_BaseDouble {
 public:
  KFX_BaseDouble() = default;
  explicit KFX_BaseDouble(double value);
  explicit KFX_BaseDouble(const char* text);
  KFX_BaseDouble(const KFX_BaseDouble& other);
  KFX_BaseDouble& operator=(const KFX_BaseDouble& other) = default;
  virtual ~KFX_BaseDouble();

  virtual void Assign(const KFX_BaseDouble& other);
  virtual void Assign(double value);
  virtual void SetFromString(const char* text);
  virtual void SetValue(double value);
  virtual void ToString(char* buffer, int size, const KFX_BaseString* format = nullptr) const;

  double GetValue() const { return value_; }

  KFX_BaseDouble& operator+=(double amount);
  KFX_BaseDouble& operator-=(double amount);
  KFX_BaseDouble& operator*=(double factor);
  KFX_BaseDouble& operator/=(double divisor);

  // Not implemented: Critical "Feature Not Implemented" (ends the program).
  void ConfigRead(const char* prefix, KFX_ConfigFile* config);
  void ConfigWrite(const char* prefix, KFX_ConfigFile* config);

 protected:
  double value_ = 0.0;
};

// KFX_Angle: radians within one turn either way. Text is read with an angle
// formatter (degrees, minutes, seconds, hemisphere letters). ToString without
// a formatter prints decimal degrees, e.g. 45.0 and the degree sign; through a
// KFX_BaseDouble reference it prints like the base.
class KFX_Angle : public KFX_BaseDouble {
 public:
  KFX_Angle() = default;
  explicit KFX_Angle(double radians);
  explicit KFX_Angle(const char* text);
  explicit KFX_Angle(const KFX_BaseDouble& other);
  KFX_Angle(const KFX_Angle& other);
  KFX_Angle& operator=(const KFX_Angle& other) = default;
  ~KFX_Angle() override;

  void Assign(const KFX_BaseDouble& other) override;
  void Assign(double value) override;
  void SetFromString(const char* text) override;
  void SetValue(double radians) override;
  // No default formatter here: the call without one is the angle version.
  void ToString(char* buffer, int size, const KFX_BaseString* format) const override;
  void ToString(char* buffer, int size, const KFX_AngleString* format = nullptr) const;

  // Folds an angle: mode 0 into [0, 2 pi), mode 1 into [-pi, pi) (period
  // 2 pi), mode 2 into [-pi/2, pi/2) (period pi), mode 3 into [-pi/4, pi/4)
  // (period pi/2). Any other mode leaves the value unchanged.
  static double Normalise(double radians, int mode);
  // Folds the angle's own value.
  void Normalise(int mode);
};

// KFX_BoundedAngle: radians within [-Bounds::kLimit, Bounds::kLimit], folded
// back with KFX_Angle::Normalise(Bounds::kFoldMode) when outside and reported
// as Bounds::kReport from the module Bounds::kModule. ToString without a
// formatter prints degrees, minutes and seconds with the hemisphere letters
// of the angle formatter type Bounds::kPrintType.
template <typename Bounds>
class KFX_BoundedAngle : public KFX_BaseDouble {
 public:
  KFX_BoundedAngle() = default;
  explicit KFX_BoundedAngle(double radians);
  explicit KFX_BoundedAngle(const char* text);
  explicit KFX_BoundedAngle(const KFX_BaseDouble& other);
  KFX_BoundedAngle(const KFX_BoundedAngle& other);
  KFX_BoundedAngle& operator=(const KFX_BoundedAngle& other) = default;
  ~KFX_BoundedAngle() override;

  void Assign(const KFX_BaseDouble& other) override;
  void Assign(double value) override;
  void SetFromString(const char* text) override;
  void SetValue(double radians) override;
  void ToString(char* buffer, int size, const KFX_BaseString* format) const override;
  void ToString(char* buffer, int size, const KFX_AngleString* format = nullptr) const;
};

// Latitude: -pi/2 to pi/2, e.g. N44°30'16.188252".
struct KFX_LatitudeBounds {
  static const double kLimit;
  static constexpr int kFoldMode = 3;
  static constexpr int kPrintType = 1;
  static constexpr const char* kReport = "Invalid Latitude: ";
  static constexpr const char* kModule = "KFX_Latitude";
};
// Longitude: -pi to pi, degrees with three digits and E or W.
struct KFX_LongitudeBounds {
  static const double kLimit;
  static constexpr int kFoldMode = 2;
  static constexpr int kPrintType = 2;
  static constexpr const char* kReport = "Invalid Longitude: ";
  static constexpr const char* kModule = "KFX_Longitude";
};

using KFX_Latitude = KFX_BoundedAngle<KFX_LatitudeBounds>;
using KFX_Longitude = KFX_BoundedAngle<KFX_LongitudeBounds>;

extern template class KFX_BoundedAngle<KFX_LatitudeBounds>;
extern template class KFX_BoundedAngle<KFX_LongitudeBounds>;
