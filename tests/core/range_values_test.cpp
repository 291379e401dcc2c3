/*
 * Checks the range-checked numbers: a plain double, and angle, latitude and longitude values kept
 * in radians. Whatever way a value is set, one beyond its limits is folded back and gives one
 * NonCritical report, while the plain base accepts anything. Text is read as degrees and
 * converted, and printing goes through a formatter, either the default of the class or one passed
 * in. Each test captures the reports so that it can also prove their absence.
 */
#include "core/range_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/unit_constants.h"
#include "core/unit_strings.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;

namespace {

using kfx_units::kHalfPi;
using kfx_units::kPi;
using kfx_units::kTwoPi;

// Expected texts write the degree sign as '~'.
std::string Deg(const char* text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '~') c = static_cast<char>(0xB0);
  }
  return out;
}

enum class Kind { Base, Angle, Latitude, Longitude };

// The objects are handed out as base pointers, so SetValue must dispatch to the derived class for
// its limits to apply.
std::unique_ptr<KFX_BaseDouble> Make(Kind kind) {
  switch (kind) {
    case Kind::Angle:
      return std::make_unique<KFX_Angle>();
    case Kind::Latitude:
      return std::make_unique<KFX_Latitude>();
    case Kind::Longitude:
      return std::make_unique<KFX_Longitude>();
    default:
      return std::make_unique<KFX_BaseDouble>();
  }
}

TEST(RangeCheckedDoubleTest, OutOfRangeValuesAreFoldedAndReported) {
  // Both limits belong to the range, so exactly pi/2 is a valid latitude and stays. Beyond them
  // the value moves by pi/2 for a latitude, pi for a longitude and two pi for an angle: a latitude
  // of 1.75 becomes 1.75 - 1.5708 = 0.1792.
  struct Case {
    Kind kind;
    double value;
    double stored;
    const char* report;  // name of the NonCritical report, or none
    const char* module;
  } cases[] = {
      {Kind::Latitude, kHalfPi, kHalfPi, nullptr, nullptr},
      {Kind::Latitude, -kHalfPi, -kHalfPi, nullptr, nullptr},
      {Kind::Latitude, 1.75, 1.75 - kHalfPi, "Invalid Latitude: ", "KFX_Latitude"},
      {Kind::Latitude, -1.75, -1.75 + kHalfPi, "Invalid Latitude: ", "KFX_Latitude"},
      {Kind::Longitude, kPi, kPi, nullptr, nullptr},
      {Kind::Longitude, -kPi, -kPi, nullptr, nullptr},
      {Kind::Longitude, 3.5, 3.5 - kPi, "Invalid Longitude: ", "KFX_Longitude"},
      {Kind::Angle, -kTwoPi, -kTwoPi, nullptr, nullptr},
      {Kind::Angle, kTwoPi, kTwoPi, nullptr, nullptr},
      {Kind::Angle, 7.0, 7.0 - kTwoPi, "Invalid Angle: ", "KFX_Angle"},
      {Kind::Angle, -7.0, -7.0 + kTwoPi, "Invalid Angle: ", "KFX_Angle"},
      {Kind::Base, 1e9, 1e9, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    CapturedReports captured;
    auto value = Make(c.kind);
    value->SetValue(c.value);
    EXPECT_NEAR(value->GetValue(), c.stored, 1e-12) << c.value;
    if (!c.report) {
      EXPECT_TRUE(captured.reports.empty()) << c.value;
      continue;
    }
    ASSERT_EQ(captured.reports.size(), 1u) << c.value;
    EXPECT_EQ(captured.reports[0].severity, NonCritical);
    EXPECT_EQ(captured.reports[0].name, c.report);
    EXPECT_EQ(captured.reports[0].module, c.module);
    // The description repeats the module name, so the table needs no column of its own for it.
    EXPECT_EQ(captured.reports[0].description, c.module);
  }
  // The values the examples name.
  EXPECT_NEAR(1.75 - kHalfPi, 0.1792, 1e-4);
  EXPECT_NEAR(3.5 - kPi, 0.3584, 1e-4);
  EXPECT_NEAR(7.0 - kTwoPi, 0.7168, 1e-4);
}

TEST(RangeCheckedDoubleTest, EveryWayOfSettingIsChecked) {
  const double tooFar = 1.75;  // radians, beyond the pole
  // A new way of setting a latitude belongs in this table, because one that skips the check would
  // store an impossible position without a report.
  struct Way {
    const char* name;
    std::function<double()> set;  // returns the stored value
    // The value in radians before folding, from which the expected result is computed.
    double raw;
  } ways[] = {
      {"from a real", [&] { return KFX_Latitude(tooFar).GetValue(); }, tooFar},
      {"from text", [] { return KFX_Latitude("100.5").GetValue(); }, 100.5 * kPi / 180.0},
      {"from another value", [&] { return KFX_Latitude(KFX_BaseDouble(tooFar)).GetValue(); }, tooFar},
      {"Assign a real",
       [&] {
         KFX_Latitude v;
         v.Assign(tooFar);
         return v.GetValue();
       },
       tooFar},
      {"Assign a value",
       [&] {
         KFX_Latitude v;
         // An angle of 1.75 is within its own limit of two pi, so the temporary raises no report
         // and the only one comes from the latitude.
         v.Assign(KFX_Angle(tooFar));
         return v.GetValue();
       },
       tooFar},
      {"SetFromString",
       [] {
         KFX_Latitude v;
         v.SetFromString(Deg("N 100~ 30'").c_str());
         return v.GetValue();
       },
       100.5 * kPi / 180.0},
      {"+=",
       [&] {
         // The start value 1.0 is within the limits and must be stored unchanged and without a
         // report. Adding 0.75 then gives 1.75, which is folded to 0.1792.
         KFX_Latitude v(1.0);
         v += tooFar - 1.0;
         return v.GetValue();
       },
       tooFar},
      {"-=",
       [&] {
         KFX_Latitude v(-1.0);
         v -= tooFar - 1.0;
         return v.GetValue();
       },
       -tooFar},
      {"*=",
       [&] {
         KFX_Latitude v(1.0);
         v *= tooFar;
         return v.GetValue();
       },
       tooFar},
      {"/=",
       [&] {
         KFX_Latitude v(1.0);
         // Dividing 1.0 by 1/1.75 gives 1.75 again.
         v /= 1.0 / tooFar;
         return v.GetValue();
       },
       tooFar},
  };
  for (auto& way : ways) {
    CapturedReports captured;
    double stored = way.set();
    // Mode 3 folds by pi/2, the same step as the latitude check. For 100.5 degrees this leaves
    // 10.5 degrees, about 0.1833. It matches only for values out of range: mode 3 would also move
    // a valid 1.0, which the check leaves alone.
    EXPECT_NEAR(stored, KFX_Angle::Normalise(way.raw, 3), 1e-12) << way.name;
    ASSERT_EQ(captured.reports.size(), 1u) << way.name;
    EXPECT_EQ(captured.reports[0].name, "Invalid Latitude: ") << way.name;
  }
}

TEST(RangeCheckedDoubleTest, TheBaseKeepsAnyValueAndDoesItsArithmetic) {
  CapturedReports captured;
  KFX_BaseDouble value(10.0);
  value += 5.0;
  value -= 3.0;
  value *= 2.0;
  value /= 4.0;
  // The steps give (10 + 5 - 3) * 2 / 4 = 6.
  EXPECT_DOUBLE_EQ(value.GetValue(), 6.0);
  value.SetFromString("-3.5e2 tons");  // the minus sign is skipped, the exponent read
  EXPECT_DOUBLE_EQ(value.GetValue(), 350.0);
  KFX_BaseDouble copy(value);
  EXPECT_DOUBLE_EQ(copy.GetValue(), 350.0);
  EXPECT_TRUE(captured.reports.empty());
}

TEST(RangeCheckedDoubleTest, NormaliseFoldsByMode) {
  // The lower limit belongs to each range and the upper one does not, so pi in mode 1 becomes -pi
  // and pi/2 in mode 2 becomes -pi/2. This differs from the range check, which accepts both ends.
  // A mode outside 0 to 3 returns the value as it is.
  struct Case {
    double value;
    int mode;
    double expected;
  } cases[] = {
      {-1.0, 0, kTwoPi - 1.0},  {7.0, 0, 7.0 - kTwoPi}, {kPi, 0, kPi},  // [0, 2 pi)
      {7.0, 1, 7.0 - kTwoPi},   {kPi, 1, -kPi},                         // [-pi, pi)
      {3.5, 2, 3.5 - kPi},      {kHalfPi, 2, -kHalfPi},                 // [-pi/2, pi/2)
      {1.75, 3, 1.75 - kHalfPi}, {-0.5, 3, -0.5},                       // [-pi/4, pi/4)
      {9.0, 4, 9.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(KFX_Angle::Normalise(c.value, c.mode), c.expected, 1e-12) << c.value << " " << c.mode;
  }
  CapturedReports captured;
  // An angle may go down to minus two pi, so -1.0 is stored as given. Folding it on request to
  // 5.2832 is not an error and raises no report.
  KFX_Angle angle(-1.0);
  angle.Normalise(0);
  EXPECT_NEAR(angle.GetValue(), kTwoPi - 1.0, 1e-12);
  EXPECT_TRUE(captured.reports.empty());
}

TEST(RangeCheckedDoubleTest, TextIsReadAsDegreesMinutesAndHemisphere) {
  CapturedReports captured;
  // South and west make the value negative: 12 degrees 30 minutes south is -12.5 degrees, or
  // -0.218166 radians.
  EXPECT_NEAR(KFX_Latitude(Deg("S 12~ 30'").c_str()).GetValue(), -0.218166, 1e-6);
  EXPECT_NEAR(KFX_Longitude(Deg("W096~45'0.000000\"").c_str()).GetValue(), -96.75 * kPi / 180.0, 1e-12);
  EXPECT_NEAR(KFX_Angle("45").GetValue(), kPi / 4, 1e-12);
  // A null text gives zero and no report.
  EXPECT_DOUBLE_EQ(KFX_Latitude(static_cast<const char*>(nullptr)).GetValue(), 0.0);
  EXPECT_TRUE(captured.reports.empty());
}

std::string Print(const std::function<void(char*, int)>& print) {
  char buffer[128];
  // The filler makes sure that the terminator found by the conversion to a string was written by
  // the print call and was not there by chance.
  std::memset(buffer, 'x', sizeof buffer);
  print(buffer, sizeof buffer);
  return buffer;
}

TEST(RangeCheckedDoubleTest, EachClassPrintsThroughItsOwnDefaultFormatter) {
  const KFX_Latitude latitude(0.77675);
  const KFX_Longitude longitude(-1.6886);
  const KFX_Angle angle(kPi / 4);
  const KFX_BaseDouble plain(0.77675);
  // 0.77675 radians are about 44.5045 degrees, and the fraction gives 30 minutes and 16.19
  // seconds.
  EXPECT_EQ(Print([&](char* b, int n) { latitude.ToString(b, n); }), Deg("N44~30'16.188252\""));
  EXPECT_EQ(Print([&](char* b, int n) { longitude.ToString(b, n); }), Deg("W096~44'58.751829\""));
  EXPECT_EQ(Print([&](char* b, int n) { angle.ToString(b, n); }), Deg("45.0~"));
  EXPECT_EQ(Print([&](char* b, int n) { plain.ToString(b, n); }), "0.777");

  // Through the base class the value prints like a plain number.
  const KFX_BaseDouble& asBase = latitude;
  // The printing function is chosen by the static type, so the same object loses its degree format
  // when reached through a base reference. Code that wants the position text must hold the derived
  // type.
  EXPECT_EQ(Print([&](char* b, int n) { asBase.ToString(b, n); }), "0.777");

  // A given formatter is used as it is.
  KFX_AngleString minutes;
  minutes.SetType(1);
  minutes.SetUnits(1);
  // The minutes take up the seconds here: 30 minutes 16.19 seconds is 30.27 minutes, printed as
  // 30.3.
  EXPECT_EQ(Print([&](char* b, int n) { latitude.ToString(b, n, &minutes); }), Deg("N44~30.3'"));
  KFX_BaseString wide;
  wide.SetWidth(8);
  wide.SetPrecision(2);
  // A plain number formatter gets the stored radians, not degrees. 0.77675 rounds to 0.78 and is
  // filled with zeros to eight characters.
  EXPECT_EQ(Print([&](char* b, int n) { latitude.ToString(b, n, &wide); }), "00000.78");

  // The map mark's position text.
  char lat[64];
  char lon[64];
  latitude.ToString(lat, sizeof lat);
  longitude.ToString(lon, sizeof lon);
  EXPECT_EQ(std::string(lat) + ", " + lon, Deg("N44~30'16.188252\", W096~44'58.751829\""));

  char small[6];
  std::memset(small, 'x', sizeof small);
  // The size passed includes the terminator, so 4 leaves room for three characters. The buffer is
  // larger than that so the byte just behind the limit can be checked as untouched.
  latitude.ToString(small, 4);
  EXPECT_STREQ(small, "N44");
  EXPECT_EQ(small[4], 'x');
}

TEST(RangeCheckedDoubleDeathTest, SettingsOfTheBaseAreNotImplemented) {
  // The feature name in the report is shared, so the description tells which of the two calls was
  // made. The exit code shows that the report is Critical.
  EXPECT_EXIT(KFX_BaseDouble().ConfigRead("P", nullptr), ::testing::ExitedWithCode(255),
              "Feature Not Implemented(.|\r|\n)*Description: ConfigRead");
  EXPECT_EXIT(KFX_Latitude().ConfigWrite("P", nullptr), ::testing::ExitedWithCode(255),
              "Feature Not Implemented(.|\r|\n)*Description: ConfigWrite");
}

}  // namespace
