/*
 * Keeps numbers within the range of their class and converts them to and from text. Constructors,
 * Assign, SetFromString and the arithmetic operators work out a candidate number and leave the
 * test, the fold and the report to SetValue. Text comes in through ParseWith and goes out through
 * a formatter, which PrintAngle supplies for the angular types when the caller has none. Latitude
 * and longitude have no folding code of their own and borrow KFX_Angle::Normalise.
 */
#include "core/range_values.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/kfx_error.h"
#include "core/unit_constants.h"
#include "core/unit_strings.h"

namespace {

using kfx_units::kHalfPi;
using kfx_units::kPi;
using kfx_units::kTwoPi;

double ParseWith(const KFX_BaseString& format, const char* text) {
  // Null reads as zero, which lies inside the range of each class here.
  if (!text) return 0.0;
  // The bound on strnlen keeps the length within what an int can hold.
  return format.FromString(text, static_cast<int>(strnlen(text, INT_MAX)));
}

// value - period * floor(value / period + 0.5): the range [-period/2, period/2).
double Fold(double value, double period) { return value - period * std::floor(value / period + 0.5); }

// Prints through `format`, or through a fresh angle formatter of `type`.
void PrintAngle(double radians, char* buffer, int size, const KFX_AngleString* format, int type) {
  // A given format decides the layout alone; type counts only when there is none.
  if (format) {
    format->ToString(radians, buffer, size);
    return;
  }
  KFX_AngleString fallback;
  fallback.SetType(type);
  fallback.ToString(radians, buffer, size);
}

}  // namespace

// ---------------------------------------------------------------------------
// KFX_BaseDouble

KFX_BaseDouble::KFX_BaseDouble(double value) { SetValue(value); }

// While a base constructor runs, virtual calls stay in the base class, so this one parses a plain
// number and stores it unchecked. That is why the derived classes start from the default base
// constructor and call their own SetFromString or SetValue in the body.
KFX_BaseDouble::KFX_BaseDouble(const char* text) { SetFromString(text); }

KFX_BaseDouble::KFX_BaseDouble(const KFX_BaseDouble& other) { SetValue(other.value_); }

KFX_BaseDouble::~KFX_BaseDouble() = default;

void KFX_BaseDouble::Assign(const KFX_BaseDouble& other) { SetValue(other.value_); }

void KFX_BaseDouble::Assign(double value) { SetValue(value); }

void KFX_BaseDouble::SetFromString(const char* text) { SetValue(ParseWith(KFX_BaseString(), text)); }

void KFX_BaseDouble::SetValue(double value) { value_ = value; }

void KFX_BaseDouble::ToString(char* buffer, int size, const KFX_BaseString* format) const {
  if (format) {
    format->ToString(value_, buffer, size);
    return;
  }
  KFX_BaseString().ToString(value_, buffer, size);
}

// SetValue is virtual, so the sum is checked against the range of the actual object. An angle of
// 6.0 plus 0.5 gives 6.5, which is above 2 pi (6.2832), so about 0.2168 is stored and an error
// reported.
KFX_BaseDouble& KFX_BaseDouble::operator+=(double amount) {
  SetValue(value_ + amount);
  return *this;
}

KFX_BaseDouble& KFX_BaseDouble::operator-=(double amount) {
  SetValue(value_ - amount);
  return *this;
}

KFX_BaseDouble& KFX_BaseDouble::operator*=(double factor) {
  SetValue(value_ * factor);
  return *this;
}

KFX_BaseDouble& KFX_BaseDouble::operator/=(double divisor) {
  SetValue(value_ / divisor);
  return *this;
}

void KFX_BaseDouble::ConfigRead(const char*, KFX_ConfigFile*) {
  KFX_Error("Feature Not Implemented", Critical, "KFX_BaseDouble", __LINE__, "ConfigRead").Report();
}

void KFX_BaseDouble::ConfigWrite(const char*, KFX_ConfigFile*) {
  KFX_Error("Feature Not Implemented", Critical, "KFX_BaseDouble", __LINE__, "ConfigWrite").Report();
}

// ---------------------------------------------------------------------------
// KFX_Angle

KFX_Angle::KFX_Angle(double radians) { SetValue(radians); }

KFX_Angle::KFX_Angle(const char* text) { SetFromString(text); }

// Uses GetValue because value_ is protected and cannot be reached through a reference to the base;
// the copy constructor below takes its own class and can read it directly.
KFX_Angle::KFX_Angle(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

KFX_Angle::KFX_Angle(const KFX_Angle& other) : KFX_BaseDouble() { SetValue(other.value_); }

KFX_Angle::~KFX_Angle() = default;

void KFX_Angle::Assign(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

void KFX_Angle::Assign(double value) { SetValue(value); }

void KFX_Angle::SetFromString(const char* text) { SetValue(ParseWith(KFX_AngleString(), text)); }

void KFX_Angle::SetValue(double radians) {
  // Values inside the range are kept as given, not reduced to a standard form: 350 degrees stays
  // 350, while 550 degrees is folded to -170.
  if (radians < -kTwoPi || radians > kTwoPi) {
    // Stored before the report, so the object already holds its new value while the error is being
    // handled.
    value_ = Normalise(radians, 1);
    KFX_Error("Invalid Angle: ", NonCritical, "KFX_Angle", __LINE__, "KFX_Angle").Report();
    return;
  }
  value_ = radians;
}

void KFX_Angle::ToString(char* buffer, int size, const KFX_BaseString* format) const {
  KFX_BaseDouble::ToString(buffer, size, format);
}

void KFX_Angle::ToString(char* buffer, int size, const KFX_AngleString* format) const {
  PrintAngle(value_, buffer, size, format, 0);
}

// Modes 1 to 3 subtract the nearest whole number of periods. For 190 degrees in mode 1, 190 / 360
// + 0.5 is 1.03, the floor is 1 and the result is -170; exactly 180 becomes -180, as the upper end
// is excluded. Mode 0 then adds a full turn to a negative result, giving 190 again. Nothing is
// reported from here.
double KFX_Angle::Normalise(double radians, int mode) {
  switch (mode) {
    case 0: {
      double folded = Fold(radians, kTwoPi);
      return folded < 0 ? folded + kTwoPi : folded;
    }
    case 1:
      return Fold(radians, kTwoPi);
    case 2:
      return Fold(radians, kPi);
    case 3:
      return Fold(radians, kHalfPi);
    default:
      return radians;
  }
}

// The results of modes 0 to 3 lie within one turn, so SetValue stores them without a report.
void KFX_Angle::Normalise(int mode) { SetValue(Normalise(value_, mode)); }

// ---------------------------------------------------------------------------
// KFX_Latitude

KFX_Latitude::KFX_Latitude(double radians) { SetValue(radians); }

KFX_Latitude::KFX_Latitude(const char* text) { SetFromString(text); }

KFX_Latitude::KFX_Latitude(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

KFX_Latitude::KFX_Latitude(const KFX_Latitude& other) : KFX_BaseDouble() { SetValue(other.value_); }

KFX_Latitude::~KFX_Latitude() = default;

// The source may be any of the value types, but the range of the target applies: a longitude of
// 3.0 radians is beyond pi/2 (1.5708) and takes the folding branch of SetValue.
void KFX_Latitude::Assign(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

void KFX_Latitude::Assign(double value) { SetValue(value); }

void KFX_Latitude::SetFromString(const char* text) { SetValue(ParseWith(KFX_AngleString(), text)); }

void KFX_Latitude::SetValue(double radians) {
  if (radians < -kHalfPi || radians > kHalfPi) {
    value_ = KFX_Angle::Normalise(radians, 3);
    KFX_Error("Invalid Latitude: ", NonCritical, "KFX_Latitude", __LINE__, "KFX_Latitude").Report();
    return;
  }
  value_ = radians;
}

// Declared here again because the overload for angle formatters would otherwise hide the base
// version from callers that hold a KFX_Latitude.
void KFX_Latitude::ToString(char* buffer, int size, const KFX_BaseString* format) const {
  KFX_BaseDouble::ToString(buffer, size, format);
}

void KFX_Latitude::ToString(char* buffer, int size, const KFX_AngleString* format) const {
  PrintAngle(value_, buffer, size, format, 1);
}

// ---------------------------------------------------------------------------
// KFX_Longitude

KFX_Longitude::KFX_Longitude(double radians) { SetValue(radians); }

KFX_Longitude::KFX_Longitude(const char* text) { SetFromString(text); }

KFX_Longitude::KFX_Longitude(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

KFX_Longitude::KFX_Longitude(const KFX_Longitude& other) : KFX_BaseDouble() { SetValue(other.value_); }

KFX_Longitude::~KFX_Longitude() = default;

void KFX_Longitude::Assign(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

void KFX_Longitude::Assign(double value) { SetValue(value); }

void KFX_Longitude::SetFromString(const char* text) { SetValue(ParseWith(KFX_AngleString(), text)); }

// Both -pi and pi are accepted and stored as given, so the same meridian can have two values that
// compare as different.
void KFX_Longitude::SetValue(double radians) {
  if (radians < -kPi || radians > kPi) {
    value_ = KFX_Angle::Normalise(radians, 2);
    KFX_Error("Invalid Longitude: ", NonCritical, "KFX_Longitude", __LINE__, "KFX_Longitude").Report();
    return;
  }
  value_ = radians;
}

void KFX_Longitude::ToString(char* buffer, int size, const KFX_BaseString* format) const {
  KFX_BaseDouble::ToString(buffer, size, format);
}

void KFX_Longitude::ToString(char* buffer, int size, const KFX_AngleString* format) const {
  PrintAngle(value_, buffer, size, format, 2);
}
