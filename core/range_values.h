#pragma once
// Range-checked values: one double each, set from a number, another value or
// display text, and printed through a unit formatter.
//
//   KFX_BaseDouble  any value
//   KFX_Angle       radians, -2 pi to 2 pi
//   KFX_Latitude    radians, -pi/2 to pi/2
//   KFX_Longitude   radians, -pi to pi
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

// KFX_Latitude: radians, -pi/2 to pi/2. ToString without a formatter prints
// degrees, minutes and seconds with N or S, e.g. N44°30'16.188252".
class KFX_Latitude : public KFX_BaseDouble {
 public:
  KFX_Latitude() = default;
  explicit KFX_Latitude(double radians);
  explicit KFX_Latitude(const char* text);
  explicit KFX_Latitude(const KFX_BaseDouble& other);
  KFX_Latitude(const KFX_Latitude& other);
  KFX_Latitude& operator=(const KFX_Latitude& other) = default;
  ~KFX_Latitude() override;

  void Assign(const KFX_BaseDouble& other) override;
  void Assign(double value) override;
  void SetFromString(const char* text) override;
  void SetValue(double radians) override;
  void ToString(char* buffer, int size, const KFX_BaseString* format) const override;
  void ToString(char* buffer, int size, const KFX_AngleString* format = nullptr) const;
};

// KFX_Longitude: radians, -pi to pi. ToString without a formatter prints
// degrees (three digits), minutes and seconds with E or W.
class KFX_Longitude : public KFX_BaseDouble {
 public:
  KFX_Longitude() = default;
  explicit KFX_Longitude(double radians);
  explicit KFX_Longitude(const char* text);
  explicit KFX_Longitude(const KFX_BaseDouble& other);
  KFX_Longitude(const KFX_Longitude& other);
  KFX_Longitude& operator=(const KFX_Longitude& other) = default;
  ~KFX_Longitude() override;

  void Assign(const KFX_BaseDouble& other) override;
  void Assign(double value) override;
  void SetFromString(const char* text) override;
  void SetValue(double radians) override;
  void ToString(char* buffer, int size, const KFX_BaseString* format) const override;
  void ToString(char* buffer, int size, const KFX_AngleString* format = nullptr) const;
};
