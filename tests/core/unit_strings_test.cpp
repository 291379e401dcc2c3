/*
 * Checks how numbers become text and text becomes numbers for angles, times, speeds, distances and
 * dates, largely through tables of cases. Values go in as radians, seconds, metres per second or
 * metres, and the units, precision and suffix settings of a formatter decide the printed form.
 * Further tests cover settings kept in a configuration file, output cut to a small buffer, calls
 * that end the process, and the formatters owned by the program services. The distance thresholds
 * are static, so a change made through one formatter reaches the others.
 */
#include "core/unit_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/config_file.h"
#include "core/program_services.h"
#include "core/unit_constants.h"
#include "platform/application.h"
#include "tests/support/test_support.h"

using fdattest::ReadFile;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

using kfx_units::kRadiansPerDegree;

// Angle formatters take and return radians, while the tables below are written in degrees.
double Radians(double degrees) { return degrees * kRadiansPerDegree; }

// Expected texts write the degree sign as '~'; the program's texts carry the
// byte 0xB0.
std::string Deg(const char* text) {
  std::string out(text);
  for (char& c : out) {
    // One byte replaces one byte, so the length stays the same. 0xB0 is 176, beyond the range of a
    // signed char, hence the cast.
    if (c == '~') c = static_cast<char>(0xB0);
  }
  return out;
}

// Fills the buffer with 'x' first, so the returned text ends where ToString put its terminator. A
// formatter that has nothing to print must still write an empty, terminated string.
std::string Print(const KFX_BaseString& format, double value) {
  char buffer[128];
  std::memset(buffer, 'x', sizeof buffer);
  format.ToString(value, buffer, sizeof buffer);
  return buffer;
}

double Read(const KFX_BaseString& format, const std::string& text) {
  return format.FromString(text.c_str(), static_cast<int>(text.size()));
}

// The width is the total length, zero-filled, and includes the sign and the decimal point: with
// width 8 and precision 2, both "00003.14" and "-0003.14" have eight characters. Without settings
// the number gets three decimals and no padding.
TEST(BaseStringTest, PrintsWithWidthAndPrecision) {
  KFX_BaseString format;
  EXPECT_EQ(Print(format, 3.14159), "3.142");
  format.SetWidth(8);
  format.SetPrecision(2);
  EXPECT_EQ(Print(format, 3.14159), "00003.14");
  EXPECT_EQ(Print(format, -3.14159), "-0003.14");
}

// Everything before the first digit is skipped, a sign or a leading point included, so ".5" reads
// as 5 and "-12.5" loses its sign.
TEST(BaseStringTest, ReadsFromTheFirstDigit) {
  KFX_BaseString format;
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"12.5", 12.5},
      {"abc 7.25 m", 7.25},
      {"-12.5", 12.5},  // the minus sign is skipped like any other character
      {".5", 5.0},
      {"no digits", 0.0},
      {"", 0.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Read(format, c.text), c.expected) << c.text;
  // The length argument bounds the reading: three characters of "123456" give 123. A length of
  // zero or less, or a null text, gives 0.
  EXPECT_DOUBLE_EQ(format.FromString("123456", 3), 123.0);
  EXPECT_DOUBLE_EQ(format.FromString("123", 0), 0.0);
  EXPECT_DOUBLE_EQ(format.FromString("123", -1), 0.0);
  EXPECT_DOUBLE_EQ(format.FromString(nullptr, 10), 0.0);
}

// One row for the angle tables. Type 0 is a plain angle, 1 uses N and S with two degree digits, 2
// uses E and W with three. Units 0 prints decimal degrees, 1 degrees and decimal minutes, 2
// degrees, minutes and seconds.
struct AngleCase {
  int type;
  int units;
  int precision;
  bool addUnits;
  bool addSpaces;
  double degrees;
  const char* expected;  // '~' stands for the degree sign
};

// SetType has to come first because it resets the units, the precision and the unit marks; called
// later, it would wipe out the values of the row.
KFX_AngleString MakeAngleFormat(const AngleCase& c) {
  KFX_AngleString format;
  format.SetType(c.type);
  format.SetUnits(c.units);
  format.SetPrecision(c.precision);
  format.SetAddUnits(c.addUnits);
  format.SetAddSpaces(c.addSpaces);
  return format;
}

TEST(AngleStringTest, PrintsDegreesMinutesAndSeconds) {
  // This is 44 degrees, 30 minutes and 59.9999 seconds, close enough to the next minute for the
  // printed seconds to round up to 60.
  const double shortOfAMinute = 44.0 + 30.0 / 60.0 + 59.9999 / 3600.0;
  const AngleCase cases[] = {
      {1, 2, 1, true, false, 44.504305, "N44~30'15.498000\""},
      {1, 2, 1, true, false, -44.504305, "S44~30'15.498000\""},
      {2, 2, 1, true, false, -96.75, "W096~45'0.000000\""},  // the seconds field never pads
      {2, 2, 1, true, false, 96.75, "E096~45'0.000000\""},
      {1, 2, 1, true, true, 44.504305, "N 44~ 30' 15.498000\""},
      {1, 2, 1, false, true, 44.504305, "N 44 30 15.498000"},
      {1, 2, 1, false, false, 44.504305, "N443015.498000"},
      {1, 2, 4, true, false, 44.504305, "N44~30'15.498000\""},  // precision is not used
      {0, 2, 1, true, false, -5.5, "S05~30'0.000000\""},        // a plain angle gets N or S
      // Rounding up to 60 seconds shows 0 and leaves the minutes alone.
      {1, 2, 1, true, false, shortOfAMinute, "N44~30'0.000000\""},
  };
  // Traced for 44.504305: the fraction 0.504305 times 60 is 30.2583 minutes, and 0.2583 times 60
  // is 15.498 seconds. A negative value is printed as its magnitude behind S or W.
  for (const auto& c : cases) EXPECT_EQ(Print(MakeAngleFormat(c), Radians(c.degrees)), Deg(c.expected)) << c.expected;
}

TEST(AngleStringTest, PrintsDegreesAndDecimalMinutes) {
  const AngleCase cases[] = {
      {1, 1, 1, true, false, 44.5, "N44~30.0'"},
      {1, 1, 1, true, true, 44.5, "N 44~ 30.0'"},
      {1, 1, 1, false, true, 44.5, "N 44 30.0"},
      {1, 1, 1, false, false, 44.5, "N4430.0"},
      {2, 1, 1, true, false, -7.25, "W007~15.0'"},
      {0, 1, 1, true, false, -44.5, "S44~30.0'"},
      {1, 1, 0, true, false, 44.5, "N44~30'"},  // minute width 2 without decimals
      {1, 1, 3, true, false, 44.5, "N44~30.000'"},
      {1, 1, 1, true, false, 44.0 + 59.995 / 60.0, "N44~00.0'"},  // degrees are not carried
  };
  for (const auto& c : cases) EXPECT_EQ(Print(MakeAngleFormat(c), Radians(c.degrees)), Deg(c.expected)) << c.expected;
}

// Angles are first brought within half a turn: 190 becomes 190 - 360 = -170, and 372.25 becomes
// 12.25. The width is three for type 2 and two for the others, counted over all characters, so
// "5.5" already fills three places while "5" is padded to "005".
TEST(AngleStringTest, PrintsSignedDecimalDegreesWithinHalfATurn) {
  const AngleCase cases[] = {
      {2, 0, 1, true, false, 190.0, "-170.0~"},
      {2, 0, 1, true, false, 5.5, "5.5~"},  // the width counts the whole number
      {2, 0, 0, true, false, 5.0, "005~"},
      {1, 0, 0, true, false, 5.0, "05~"},
      {1, 0, 1, true, false, -44.5, "-44.5~"},  // the sign stays, no hemisphere letter
      {0, 0, 1, false, false, 45.0, "45.0"},
      {0, 0, 3, true, false, 360.0 + 12.25, "12.250~"},
  };
  for (const auto& c : cases) EXPECT_EQ(Print(MakeAngleFormat(c), Radians(c.degrees)), Deg(c.expected)) << c.expected;
}

// The result has to be an empty, terminated string, because Print reads the buffer up to the
// terminator.
TEST(AngleStringTest, UnknownUnitsPrintNothing) {
  KFX_AngleString format;
  format.SetUnits(5);
  EXPECT_EQ(Print(format, 1.0), "");
}

// SetType replaces more than the type: the precision 5 and the switched-off unit marks set
// beforehand come back as 1 and true. Types 1 and 2 select degrees, minutes and seconds; a type
// outside 0 to 2 is stored as 0 with decimal degrees.
TEST(AngleStringTest, SetTypeChoosesTheStyle) {
  struct Case {
    int type;
    int units;
    int storedType;
  } cases[] = {{0, 0, 0}, {1, 2, 1}, {2, 2, 2}, {3, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    KFX_AngleString format;
    format.SetPrecision(5);
    format.SetAddUnits(false);
    format.SetType(c.type);
    EXPECT_EQ(format.GetUnits(), c.units) << c.type;
    EXPECT_EQ(format.GetType(), c.storedType) << c.type;
    EXPECT_EQ(format.GetPrecision(), 1) << c.type;
    EXPECT_TRUE(format.GetAddUnits()) << c.type;
  }
}

// The mark behind a number says which part it is, and a number without a mark takes the part after
// the previous one. S, W or a minus sign negates the whole sum: "S 12~ 30'" is -(12 + 30/60) =
// -12.5.
TEST(AngleStringTest, ReadsDegreesMinutesSecondsAndHemispheres) {
  KFX_AngleString format;
  struct Case {
    const char* text;  // '~' stands for the degree sign
    double degrees;
  } cases[] = {
      {"N 44~ 30' 15.5\"", 44.0 + 30.0 / 60.0 + 15.5 / 3600.0},
      {"44.5 N", 0.0},  // a number followed by a blank is dropped
      {"S 12~ 30'", -12.5},
      {"W096~45'0.000000\"", -96.75},
      {"E 10~", 10.0},
      {"44.5", 44.5},
      {"44~30", 44.5},          // a bare number after degrees is minutes
      {"44~30'15", 44.5 + 15.0 / 3600.0},  // and after minutes, seconds
      {"-10.25~", -10.25},
      {"", 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(Read(format, Deg(c.text)), Radians(c.degrees), 1e-12) << c.text;
  // Three characters cover "44" and the degree byte, so the 30 minutes are not read.
  EXPECT_NEAR(format.FromString(Deg("44~30").c_str(), 3), Radians(44.0), 1e-12);
  EXPECT_DOUBLE_EQ(format.FromString(nullptr, 5), 0.0);
}

// Units 0 splits into hours, minutes and seconds, 1 into hours and decimal minutes, while 2, 3 and
// 4 give the whole time in seconds, minutes or hours. The half second belongs to the clock form:
// 3725 becomes 3725.5, which is 1 h, 2 min and 5.5 s, printed as 06 without decimals. In plain
// seconds nothing is added, so 42.4 shows 42.
TEST(TimeStringTest, PrintsInEachUnit) {
  EXPECT_EQ(Print(KFX_TimeString(), 3725.0), "01:02:06");  // the half second is added before splitting
  struct Case {
    int units;
    int precision;
    bool addUnits;
    double seconds;
    const char* expected;
  } cases[] = {
      {0, 0, true, 3725.0, "01:02:06"},
      {0, 0, false, 3725.0, "010206"},
      {0, 1, true, 3725.0, "01:02:05.5"},
      {0, 0, true, 119.4995, "00:01:00"},  // 59.9995 s shows 0 without carrying
      {1, 1, true, 3725.0, "01:02.1"},
      {1, 0, false, 3725.0, "01:02"},
      {2, 0, true, 42.4, "42 Seconds"},
      {2, 2, false, 5.25, "05.25"},
      {3, 1, true, 90.0, "1.5 Minutes"},
      {3, 0, true, 100.0, "2 Minutes"},
      {4, 2, true, 5400.0, "1.50 Hours"},
      {4, 2, false, 5400.0, "1.50"},
      {9, 0, true, 5400.0, ""},
  };
  // Switching the units off removes the colons of the full clock form, but the hours and minutes
  // form keeps its colon, as "01:02" shows.
  for (const auto& c : cases) {
    KFX_TimeString format;
    format.SetUnits(c.units);
    format.SetPrecision(c.precision);
    format.SetAddUnits(c.addUnits);
    EXPECT_EQ(Print(format, c.seconds), c.expected) << c.units << " " << c.seconds;
  }
}

// Units 1 is miles per hour, 2 kilometres per hour, and other values fall back to knots, so 7
// prints 1 m/s as 1.94 knots, "01.9". The padding gives at least four characters.
TEST(SpeedStringTest, PrintsInEachUnit) {
  struct Case {
    int units;
    bool addUnits;
    double metresPerSecond;
    const char* expected;
  } cases[] = {
      {1, true, 10.0, "22.4 MPH"}, {2, true, 10.0, "36.0 KPH"}, {0, true, 10.0, "19.4 Knots"},
      {7, false, 1.0, "01.9"},     {1, false, 10.0, "22.4"},
  };
  for (const auto& c : cases) {
    KFX_SpeedString format;
    format.SetUnits(c.units);
    format.SetAddUnits(c.addUnits);
    EXPECT_EQ(Print(format, c.metresPerSecond), c.expected);
  }
}

// The unit is taken from the text, not from the formatter's settings, and its case does not
// matter. Without a recognised unit at the end the number counts as metres per second.
TEST(SpeedStringTest, ReadsAUnitThatEndsTheText) {
  KFX_SpeedString format;
  struct Case {
    const char* text;
    double metresPerSecond;
  } cases[] = {
      {"36 kph", 10.0000008},
      {"speed 36 KPH", 10.0000008},
      {"22.4 MPH", 22.4 * 0.44704},
      {"10 Knots", 5.144444},
      {"10knots", 5.144444},
      {"12", 12.0},
      {"36 kph ", 36.0},  // the unit must end the text
      {"36 km/h", 36.0},
  };
  // The tolerance is tight enough to pin the conversion factor: 36 kph times 0.2777778 is
  // 10.0000008, and an exact 10 would fail.
  for (const auto& c : cases) EXPECT_NEAR(Read(format, c.text), c.metresPerSecond, 1e-9) << c.text;
  // Three characters hold "36 " and no unit, so the number stays unconverted.
  EXPECT_NEAR(format.FromString("36 kph", 3), 36.0, 1e-12);
}

// The automatic thresholds are shared by the whole process; every distance
// test leaves them as it found them.
class DistanceStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 0; row < 3; ++row) {
      metric_[row] = KFX_DistanceString::MetricThreshold(row);
      english_[row] = KFX_DistanceString::EnglishThreshold(row);
    }
  }
  // Runs after a failed assertion too, so changed thresholds do not leak into later tests.
  void TearDown() override {
    for (int row = 0; row < 3; ++row) {
      KFX_DistanceString::SetMetricThreshold(row, metric_[row]);
      KFX_DistanceString::SetEnglishThreshold(row, english_[row]);
    }
  }
  // Values saved by SetUp, indexed by threshold row.
  double metric_[3];
  double english_[3];
};

TEST_F(DistanceStringTest, PrintsInTheChosenUnit) {
  struct Case {
    int units;
    int addUnitsMode;
    double metres;
    const char* expected;
  } cases[] = {
      {0, 1, 1500.0, "001.5 Kilometers"},
      {0, 2, 1500.0, "001.5KM"},
      {0, 1, 0.5, "050.0 Centimeters"},
      {0, 1, 1.0, "001.0 Meters"},  // a threshold that is reached counts
      {0, 0, 12.0, "012.0"},
      {0, 7, 12.0, "012.0 Meters"},  // any other non-zero mode is the long name
      {1, 1, 2000.0, "001.2 Miles"},
      {1, 2, 3.0, "009.8'"},
      {1, 1, 0.1, "003.9 Inchs"},
      {3, 1, 300.0, "000.3 Kilometers"},
      {5, 2, 0.3048, "001.0'"},
      {7, 2, 0.0508, "002.0\""},
      // Negative distances reach no threshold and show the smallest unit.
      {0, 1, -2.0, "-200.0 Centimeters"},
      {1, 1, -0.0254, "-01.0 Inchs"},
      {12, 1, 5.0, "005.0 Meters"},  // units outside the table show metres
  };
  for (const auto& c : cases) {
    KFX_DistanceString format;
    format.SetUnits(c.units);
    format.SetAddUnitsMode(c.addUnitsMode);
    EXPECT_EQ(Print(format, c.metres), c.expected) << c.units << " " << c.metres;
  }
}

// Several units end alike: "1.5km" and "50 cm" also end in "m", and "Kilometers" ends in "Meters".
// The longer name has to win, or 50 cm would read as 50 metres. "English" counts as feet, and an
// unknown word such as "yards" leaves the number in metres.
TEST_F(DistanceStringTest, ReadsAUnitThatEndsTheText) {
  KFX_DistanceString format;
  struct Case {
    const char* text;
    double metres;
  } cases[] = {
      {"1.5 Kilometers", 1500.0}, {"1.5km", 1500.0},   {"3 Miles", 3 * 1609.344}, {"10'", 3.048},
      {"10 feet", 3.048},         {"2\"", 0.0508},     {"2 Inchs", 0.0508},       {"50 cm", 0.5},
      {"7 M", 7.0},               {"7 English", 7 * 0.3048}, {"7", 7.0},          {"7 yards", 7.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(Read(format, c.text), c.metres, 1e-9) << c.text;
}

TEST_F(DistanceStringTest, SettingsReplaceTheSharedThresholds) {
  TempDir dir;
  KFX_ConfigFile config;
  config.SetFileName(dir.file("d.ini").c_str());

  // A first read writes the current values.
  KFX_DistanceString first;
  first.ReadConfig("Report", &config);
  // The fallback of -1 differs from the values expected here, so a key that was not written makes
  // the check fail.
  EXPECT_EQ(config.GetInt("Report.DistanceString.Units", -1, false), 0);
  EXPECT_EQ(config.GetInt("Report.DistanceString.AddUnitsMode", -1, false), 1);
  const char* metricKeys[] = {"Report.DistanceString.MetricThreshold0", "Report.DistanceString.MetricThreshold1",
                              "Report.DistanceString.MetricThreshold2"};
  const char* englishKeys[] = {"Report.DistanceString.EnglishThreshold0", "Report.DistanceString.EnglishThreshold1",
                               "Report.DistanceString.EnglishThreshold2"};
  const double metric[] = {1000.0, 1.0, 0.0};
  const double english[] = {1609.344, 0.3048, 0.0};
  for (int row = 0; row < 3; ++row) {
    EXPECT_DOUBLE_EQ(config.GetDouble(metricKeys[row], -1.0, false), metric[row]);
    EXPECT_DOUBLE_EQ(config.GetDouble(englishKeys[row], -1.0, false), english[row]);
  }

  // Reading other values changes every distance formatter of the process.
  config.SetInt("Report.DistanceString.Units", 0);
  config.SetInt("Report.DistanceString.AddUnitsMode", 2);
  config.SetDouble("Report.DistanceString.MetricThreshold0", 500.0);
  KFX_DistanceString other;
  KFX_DistanceString reader;
  reader.ReadConfig("Report", &config);
  EXPECT_EQ(reader.GetAddUnitsMode(), 2);
  // 600 m lies below the former limit of 1000 but reaches the new one of 500, so it prints as
  // kilometres. This formatter has read no settings itself: the threshold is shared, while its
  // AddUnitsMode is its own and still gives the long name.
  EXPECT_EQ(Print(other, 600.0), "000.6 Kilometers");

  // WriteConfig writes the same keys.
  KFX_DistanceString writer;
  // Units 6 and mode 0 differ from both the defaults and the values under "Report", so reading
  // them back shows they came from the "Export" keys.
  writer.SetUnits(6);
  writer.SetAddUnitsMode(0);
  writer.WriteConfig("Export", &config);
  KFX_DistanceString readBack;
  readBack.ReadConfig("Export", &config);
  EXPECT_EQ(readBack.GetUnits(), 6);
  EXPECT_EQ(readBack.GetAddUnitsMode(), 0);
  // The writer was given no thresholds; it stores the shared ones, which the earlier read set to
  // 500.
  EXPECT_DOUBLE_EQ(config.GetDouble("Export.DistanceString.MetricThreshold0", -1.0, false), 500.0);
}

// A null prefix or a null store makes both calls return without reading or writing, so the
// settings file stays without text.
TEST_F(DistanceStringTest, SettingsNeedAPrefixAndAStore) {
  TempDir dir;
  KFX_ConfigFile config;
  std::string ini = dir.file("d.ini");
  config.SetFileName(ini.c_str());
  KFX_DistanceString format;
  format.ReadConfig(nullptr, &config);
  format.WriteConfig(nullptr, &config);
  format.ReadConfig("Report", nullptr);
  format.WriteConfig("Report", nullptr);
  EXPECT_EQ(ReadFile(ini), "");
}

TEST(AngleStringSettingsTest, AFirstReadWritesTheCurrentSettings) {
  TempDir dir;
  KFX_ConfigFile config;
  std::string ini = dir.file("a.ini");
  config.SetFileName(ini.c_str());
  KFX_AngleString latitude;
  latitude.SetType(1);
  latitude.ReadConfig("Map.Latitude", &config);
  // Missing keys are filled in from the formatter, here with what SetType(1) chose: units 2,
  // precision 1 and unit marks on. The file lists the keys in alphabetical order with CRLF line
  // ends.
  EXPECT_EQ(ReadFile(ini),
            "Map.Latitude.AngleString.AddSpaces=0\r\n"
            "Map.Latitude.AngleString.AddUnits=1\r\n"
            "Map.Latitude.AngleString.Precision=1\r\n"
            "Map.Latitude.AngleString.Type=1\r\n"
            "Map.Latitude.AngleString.Units=2\r\n");

  // The file is replaced behind the back of the same config object, so the next read has to take
  // the new text from disk rather than values it held before.
  WriteFile(ini,
            "Map.Latitude.AngleString.AddSpaces=1\r\n"
            "Map.Latitude.AngleString.AddUnits=1\r\n"
            "Map.Latitude.AngleString.Precision=2\r\n"
            "Map.Latitude.AngleString.Type=1\r\n"
            "Map.Latitude.AngleString.Units=1\r\n");
  KFX_AngleString configured;
  configured.ReadConfig("Map.Latitude", &config);
  // Type 1 on its own would select units 2 and precision 1. The stored units 1 and precision 2
  // still take effect, so they have to be applied after the type.
  EXPECT_EQ(Print(configured, Radians(-44.5)), Deg("S 44~ 30.00'"));

  configured.ReadConfig(nullptr, &config);  // nothing without a prefix
  configured.ReadConfig("Map.Latitude", nullptr);
}

// The minute width is the precision plus three: a precision from the settings
// beyond what an angle is printed with is held at 100 decimals; the others,
// negative ones too, print as they always did.
TEST(AngleStringSettingsTest, APrecisionBeyondItsLimitIsHeld) {
  TempDir dir;
  KFX_ConfigFile config;
  std::string ini = dir.file("a.ini");
  config.SetFileName(ini.c_str());
  struct Case {
    const char* precision;
    int held;
    std::string text;
  } cases[] = {
      {"2", 2, "N44~30.00'"},
      {"-7", -7, "N44~30.000000'"},  // a negative precision prints six decimals
      {"100", 100, "N44~30." + std::string(100, '0') + "'"},
      {"101", 100, "N44~30." + std::string(100, '0') + "'"},
      {"2147483647", 100, "N44~30." + std::string(100, '0') + "'"},
      {"99999999999999999999", 100, "N44~30." + std::string(100, '0') + "'"},
  };
  for (const Case& c : cases) {
    // The same config object serves each row, so it must notice that the file has been rewritten.
    WriteFile(ini, std::string("Map.Latitude.AngleString.Precision=") + c.precision +
                       "\r\nMap.Latitude.AngleString.Type=1\r\nMap.Latitude.AngleString.Units=1\r\n");
    KFX_AngleString latitude;
    latitude.ReadConfig("Map.Latitude", &config);
    EXPECT_EQ(latitude.GetPrecision(), c.held) << c.precision;
    // The longest text has 7 characters up to the point, 100 decimals and the minute mark, 108 in
    // all, so the buffer does not cut it.
    char buffer[256];
    latitude.ToString(Radians(44.5), buffer, sizeof buffer);
    EXPECT_EQ(buffer, Deg(c.text.c_str())) << c.precision;
  }
}

// Units 1 prints the first two numbers, 2, 3 and 4 print one number with its unit name, and other
// values print the full date with a two-digit year. In the date forms, switching the units off
// removes the slashes as well as "DATE:". The first two numbers keep their low eight bits: 261 -
// 256 = 5 and 263 - 256 = 7.
TEST(DateStringTest, FormatsByUnits) {
  char buffer[64];
  KFX_DateString plain;
  plain.Format(5, 7, 2024, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "050724");  // day, month and year without "DATE:" by default

  struct Case {
    int units;
    bool addUnits;
    int first;
    int second;
    int year;
    const char* expected;
  } cases[] = {
      {0, true, 5, 7, 2024, "DATE:05/07/24"},
      {9, false, 5, 7, 2024, "050724"},
      {1, true, 5, 7, 2024, "DATE:05/07"},
      {1, false, 5, 7, 2024, "0507"},
      {1, false, 261, 263, 2024, "0507"},  // first and second are 8-bit numbers
      {2, true, 5, 7, 2024, "5 Days"},
      {2, false, 5, 7, 2024, "5"},
      {3, true, 5, 7, 2024, "7 Months"},
      {3, false, 5, 7, 2024, "7"},
      {4, true, 5, 7, 2024, "2024 Years"},
      {4, false, 5, 7, 2024, "2024"},
  };
  for (const auto& c : cases) {
    KFX_DateString format;
    format.SetUnits(c.units);
    format.SetAddUnits(c.addUnits);
    format.Format(c.first, c.second, c.year, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.expected);
  }
}

// The size counts the terminator: 5 leaves room for four characters, and a date cut to 3 keeps
// "05". A size of 0 or a null buffer means nothing is written. The calls go through base class
// pointers, so each formatter's own ToString runs.
TEST(UnitStringBufferTest, TextIsCutToTheBufferAndAlwaysTerminated) {
  KFX_BaseString base;
  base.SetPrecision(6);
  KFX_AngleString angle;
  angle.SetType(1);
  KFX_TimeString time;
  KFX_SpeedString speed;
  KFX_DistanceString distance;
  struct Case {
    const KFX_BaseString* format;
    double value;
  } cases[] = {{&base, 12345.678901}, {&angle, 0.77675}, {&time, 3725.0}, {&speed, 10.0}, {&distance, 1500.0}};
  for (const auto& c : cases) {
    char full[128];
    c.format->ToString(c.value, full, sizeof full);
    // The full text must be longer than four characters, or the shortened call below would cut
    // nothing.
    ASSERT_GT(std::strlen(full), 4u);

    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    c.format->ToString(c.value, buffer, 5);
    EXPECT_EQ(std::string(buffer), std::string(full, 4));
    EXPECT_EQ(buffer[5], 'x');  // nothing written past the size

    std::memset(buffer, 'x', sizeof buffer);
    c.format->ToString(c.value, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    c.format->ToString(c.value, nullptr, 16);
  }

  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  KFX_DateString date;
  date.Format(5, 7, 2024, buffer, 3);
  EXPECT_STREQ(buffer, "05");
  EXPECT_EQ(buffer[3], 'x');
  date.Format(5, 7, 2024, nullptr, 3);
}

// Calls that a formatter does not support end the process with code 255 and a message naming the
// class and the method. Angle formatters appear with WriteConfig alone because their ReadConfig
// works; distance formatters support both and are absent.
TEST(UnitStringDeathTest, UnimplementedSettingsEndTheProgram) {
  struct Case {
    std::function<void()> call;
    const char* pattern;
  } cases[] = {
      {[] { KFX_BaseString().ReadConfig("P", nullptr); }, "Module: KFX_BaseString(.|\r|\n)*Description: ReadConfig"},
      {[] { KFX_BaseString().WriteConfig("P", nullptr); }, "Module: KFX_BaseString(.|\r|\n)*Description: WriteConfig"},
      {[] { KFX_AngleString().WriteConfig("P", nullptr); },
       "Module: KFX_AngleString(.|\r|\n)*Description: WriteConfig"},
      {[] { KFX_TimeString().ReadConfig("P", nullptr); }, "Module: KFX_TimeString(.|\r|\n)*Description: ReadConfig"},
      {[] { KFX_TimeString().WriteConfig("P", nullptr); }, "Module: KFX_TimeString(.|\r|\n)*Description: WriteConfig"},
      {[] { KFX_SpeedString().ReadConfig("P", nullptr); }, "Module: KFX_SpeedString(.|\r|\n)*Description: ReadConfig"},
      {[] { KFX_SpeedString().WriteConfig("P", nullptr); },
       "Module: KFX_SpeedString(.|\r|\n)*Description: WriteConfig"},
      {[] { KFX_DateString().ReadConfig("P", nullptr); }, "Description: KFX_DateString::ReadConfig\\(\\)"},
      {[] { KFX_DateString().WriteConfig("P", nullptr); }, "Description: KFX_DateString::WriteConfig\\(\\)"},
  };
  for (const auto& c : cases) {
    // EXPECT_EXIT runs the call in a child process, so the test program survives it. The group
    // with \r and \n lets the pattern span the lines of the message.
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(255), std::string("Feature Not Implemented(.|\r|\n)*") + c.pattern);
  }
}

// Settings stored beforehand reach the angle formats when Start runs, not when they are set. One
// key is changed for each of latitude and longitude, and the rest keep their built-in values:
// latitude switches to decimal minutes, still with one decimal, and longitude gains blanks but
// keeps its seconds.
TEST(DefaultUnitStringsTest, TheProgramServicesReadTheAngleFormatsAtStart) {
  TempDir dir;
  KFX_ProgramServices services;
  std::string ini = dir.file("FdatViewer.ini");
  services.GetConfigFile().SetFileName(ini.c_str());
  KFX_ConfigFile& config = services.GetConfigFile();
  config.SetBool("ProgramServices.UseDebugSocket", false);
  config.SetInt("ProgramServices.Latitude.AngleString.Units", 1);
  config.SetBool("ProgramServices.Longitude.AngleString.AddSpaces", true);

  // Before the start the formats have their built-in settings.
  EXPECT_EQ(Print(services.LatitudeFormat(), Radians(44.504305)), Deg("N44~30'15.498000\""));
  EXPECT_EQ(Print(services.LongitudeFormat(), Radians(-96.75)), Deg("W096~45'0.000000\""));
  EXPECT_EQ(Print(services.AngleFormat(), Radians(45.0)), Deg("45.0~"));

  KFX_ConsoleApplication app("FdatViewer", "");
  services.SetApplicationPointer(&app);
  services.Start();
  EXPECT_EQ(Print(services.LatitudeFormat(), Radians(44.5)), Deg("N44~30.0'"));
  EXPECT_EQ(Print(services.LongitudeFormat(), Radians(-96.75)), Deg("W 096~ 45' 0.000000\""));
  EXPECT_EQ(Print(services.AngleFormat(), Radians(45.0)), Deg("45.0~"));
  // The other formats keep their built-in settings.
  EXPECT_EQ(Print(services.SpeedFormat(), 10.0), "22.4 MPH");
  EXPECT_EQ(Print(services.TimeFormat(), 3725.0), "01:02:06");
  EXPECT_EQ(Print(services.DistanceFormat(), 1500.0), "001.5 Kilometers");
  char date[32];
  services.DateFormat().Format(5, 7, 2024, date, sizeof date);
  EXPECT_STREQ(date, "050724");
  // The application object was declared after the services and is destroyed before them, so the
  // services are stopped while it still exists.
  services.Stop();
}

}  // namespace
