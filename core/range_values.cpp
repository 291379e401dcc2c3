/*
 * Stores a double and folds it back when a new value falls outside the range of its type.
 * Constructors, Assign, text input and the arithmetic operators all go through the virtual
 * SetValue, where the angle types fold with KFX_Angle::Normalise, store the result and then report
 * it. Text enters through ParseWith and a formatter; output uses the caller's formatter or a
 * default that depends on the type. The template bodies for latitude and longitude live here and
 * are instantiated at the end.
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

// Null text reads as 0.0. strnlen with INT_MAX keeps the length within the int that FromString
// takes.
double ParseWith(const KFX_BaseString& format, const char* text) {
  if (!text) return 0.0;
  return format.FromString(text, static_cast<int>(strnlen(text, INT_MAX)));
}

// value - period * floor(value / period + 0.5): the range [-period/2, period/2).
double Fold(double value, double period) { return value - period * std::floor(value / period + 0.5); }

// Prints through `format`, or through a fresh angle formatter of `type`.
void PrintAngle(double radians, char* buffer, int size, const KFX_AngleString* format, int type) {
  if (format) {
    format->ToString(radians, buffer, size);
    return;
  }
  // The callers pass type 0 for KFX_Angle and Bounds::kPrintType, 1 or 2, for latitude and
  // longitude.
  KFX_AngleString fallback;
  fallback.SetType(type);
  fallback.ToString(radians, buffer, size);
}

}  // namespace

// ---------------------------------------------------------------------------
// KFX_BaseDouble

KFX_BaseDouble::KFX_BaseDouble(double value) { SetValue(value); }

// A virtual call inside a constructor reaches the version of the class being built, not a derived
// one. This is why the derived constructors call SetValue themselves instead of passing the value
// to this base.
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

// Outside constructors SetValue dispatches to the actual type, so these operators check the result
// for derived classes too. A KFX_Angle of 6.0 plus 1.0 makes 7.0, which is above 2 pi and is
// stored as about 0.717.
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

// Accepts any of the value types, for instance a latitude; the number is checked again against
// this type's range.
KFX_Angle::KFX_Angle(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

// The base starts at 0.0 and the value is then set through this class's own check.
KFX_Angle::KFX_Angle(const KFX_Angle& other) : KFX_BaseDouble() { SetValue(other.value_); }

KFX_Angle::~KFX_Angle() = default;

void KFX_Angle::Assign(const KFX_BaseDouble& other) { SetValue(other.GetValue()); }

void KFX_Angle::Assign(double value) { SetValue(value); }

void KFX_Angle::SetFromString(const char* text) { SetValue(ParseWith(KFX_AngleString(), text)); }

// Exactly 2 pi or -2 pi is kept as it is. Beyond that, 7.0 becomes 7.0 - 2 pi, about 0.717, and
// -7.0 becomes about -0.717. The folded value is stored before the report, so it is in place while
// the error sink runs.
void KFX_Angle::SetValue(double radians) {
  if (radians < -kTwoPi || radians > kTwoPi) {
    value_ = Normalise(radians, 1);
    KFX_Error("Invalid Angle: ", NonCritical, "KFX_Angle", __LINE__, "KFX_Angle").Report();
    return;
  }
  value_ = radians;
}

// Calls through a KFX_BaseDouble reference land here. With a null formatter they print the plain
// radians, so pi/4 gives 0.785 and not 45 degrees.
void KFX_Angle::ToString(char* buffer, int size, const KFX_BaseString* format) const {
  KFX_BaseDouble::ToString(buffer, size, format);
}

void KFX_Angle::ToString(char* buffer, int size, const KFX_AngleString* format) const {
  PrintAngle(value_, buffer, size, format, 0);
}

double KFX_Angle::Normalise(double radians, int mode) {
  switch (mode) {
    case 0: {
      double folded = Fold(radians, kTwoPi);
      // Fold returns [-pi, pi); moving just the negative half up by one turn gives [0, 2 pi), so
      // -pi/2 becomes 3 pi/2.
      return folded < 0 ? folded + kTwoPi : folded;
    }
    case 1:
      // The upper end is open: pi gives floor(0.5 + 0.5) = 1 and so comes back as -pi.
      return Fold(radians, kTwoPi);
    case 2:
      // With period pi, 3 pi/4 gives floor(0.75 + 0.5) = 1 and becomes -pi/4.
      return Fold(radians, kPi);
    case 3:
      // With period pi/2, pi/3 gives floor(0.667 + 0.5) = 1 and becomes -pi/6.
      return Fold(radians, kHalfPi);
    default:
      return radians;
  }
}

// The folded result lies within the range that SetValue accepts, so this call raises no report.
void KFX_Angle::Normalise(int mode) { SetValue(Normalise(value_, mode)); }

// ---------------------------------------------------------------------------
// KFX_BoundedAngle: KFX_Latitude and KFX_Longitude

const double KFX_LatitudeBounds::kLimit = kHalfPi;
// Defined here, so the header does not need core/unit_constants.h.
const double KFX_LongitudeBounds::kLimit = kPi;

template <typename Bounds>
KFX_BoundedAngle<Bounds>::KFX_BoundedAngle(double radians) {
  SetValue(radians);
}

template <typename Bounds>
KFX_BoundedAngle<Bounds>::KFX_BoundedAngle(const char* text) {
  SetFromString(text);
}

template <typename Bounds>
KFX_BoundedAngle<Bounds>::KFX_BoundedAngle(const KFX_BaseDouble& other) {
  SetValue(other.GetValue());
}

template <typename Bounds>
KFX_BoundedAngle<Bounds>::KFX_BoundedAngle(const KFX_BoundedAngle& other) : KFX_BaseDouble() {
  SetValue(other.value_);
}

template <typename Bounds>
KFX_BoundedAngle<Bounds>::~KFX_BoundedAngle() = default;

template <typename Bounds>
void KFX_BoundedAngle<Bounds>::Assign(const KFX_BaseDouble& other) {
  SetValue(other.GetValue());
}

template <typename Bounds>
void KFX_BoundedAngle<Bounds>::Assign(double value) {
  SetValue(value);
}

template <typename Bounds>
void KFX_BoundedAngle<Bounds>::SetFromString(const char* text) {
  // Uses the same angle formatter as KFX_Angle; the narrower range is applied afterwards by
  // SetValue.
  SetValue(ParseWith(KFX_AngleString(), text));
}

// One body serves both types: Bounds supplies the limit, the fold mode and the error texts. A
// value equal to either limit is stored unchanged, and a folded one is stored before the report
// goes out.
template <typename Bounds>
void KFX_BoundedAngle<Bounds>::SetValue(double radians) {
  if (radians < -Bounds::kLimit || radians > Bounds::kLimit) {
    value_ = KFX_Angle::Normalise(radians, Bounds::kFoldMode);
    KFX_Error(Bounds::kReport, NonCritical, Bounds::kModule, __LINE__, Bounds::kModule).Report();
    return;
  }
  value_ = radians;
}

template <typename Bounds>
void KFX_BoundedAngle<Bounds>::ToString(char* buffer, int size, const KFX_BaseString* format) const {
  KFX_BaseDouble::ToString(buffer, size, format);
}

template <typename Bounds>
void KFX_BoundedAngle<Bounds>::ToString(char* buffer, int size, const KFX_AngleString* format) const {
  // Without a formatter, Bounds::kPrintType selects the hemisphere style, so latitude and
  // longitude print differently through the same code.
  PrintAngle(value_, buffer, size, format, Bounds::kPrintType);
}

// The header declares these two as extern templates and the bodies are visible only in this file.
// A further Bounds type needs its own instantiation here, or its users will not link.
template class KFX_BoundedAngle<KFX_LatitudeBounds>;
template class KFX_BoundedAngle<KFX_LongitudeBounds>;
