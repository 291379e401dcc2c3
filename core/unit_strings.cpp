/*
 * Turns angles, times, speeds, distances and dates into text, and some of them back into numbers.
 * Values are held in radians, seconds, metres per second and metres; the units settings affect
 * only the printed text. The ToString methods build a std::string and pass it to CopyOut, which
 * fits it to the caller's buffer, while the FromString methods first cut their input with Clip.
 * The distance thresholds are shared by the whole process, so reading one distance formatter's
 * settings changes the automatic unit of the others too.
 */
#include "core/unit_strings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/c_number.h"
#include "core/config_file.h"
#include "core/kfx_error.h"
#include "core/unit_constants.h"

namespace {

using kfx_units::kMetresPerFoot;
using kfx_units::kMetresPerInch;
using kfx_units::kMetresPerMile;
using kfx_units::kMetresPerSecondPerKnot;
using kfx_units::kMetresPerSecondPerKph;
using kfx_units::kMetresPerSecondPerMph;
using kfx_units::kRadiansPerDegree;
using kfx_units::kTwoPi;
// The degree sign in Windows-1252, one byte; held as an int because it is passed to %c.
constexpr int kDegreeSign = 0xB0;

// The distance units; the row number is the unit id.
struct DistanceUnit {
  // Metres in one unit: ToString divides by it and FromString multiplies by it.
  double metres;
  const char* longName;
  const char* shortName;
};
// UnitFor never returns rows 0 and 1, which stand for automatic choice; they serve only as names
// in FromString. The long names start with a blank because they are appended directly to the
// number, and FromString needs that blank to match them. Rows that share a short name also share a
// factor, so it does not matter which one matches first.
constexpr DistanceUnit kDistanceUnits[8] = {
    {1.0, " Metric", "M"},
    {kMetresPerFoot, " English", "'"},
    {1.0, " Meters", "M"},
    {1000.0, " Kilometers", "KM"},
    {0.01, " Centimeters", "CM"},
    {kMetresPerFoot, " Feet", "'"},
    {kMetresPerMile, " Miles", "Miles"},
    {kMetresPerInch, " Inchs", "\""},
};
constexpr int kDistanceUnitCount = 8;
constexpr int kMetresUnit = 2;

// Most decimals an angle format prints (settings ask for at most this many).
constexpr int kMaxAnglePrecision = 100;

// Automatic unit choice: the first row whose threshold the distance reaches.
// The thresholds are shared by every distance formatter and replaced when one
// of them reads its settings.
double gMetricThreshold[3] = {1000.0, 1.0, 0.0};
// In metres and in descending order, since the first row reached wins: a row whose threshold is
// not below the one before it would never be chosen.
double gEnglishThreshold[3] = {kMetresPerMile, kMetresPerFoot, 0.0};
// Table rows parallel to the thresholds: kilometres, metres, centimetres here, and miles, feet,
// inches below. 2500 m reaches 1000 and gives row 3, while 0.5 m reaches only 0.0 and gives row 4.
constexpr int kMetricUnit[3] = {3, 2, 4};
constexpr int kEnglishUnit[3] = {6, 5, 7};

// Cuts the text to size - 1 characters and always ends it with a zero; without a buffer or room
// for that zero it does nothing.
void CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size < 1) return;
  std::size_t n = text.size();
  if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The part of `text` that FromString may read: up to `length` characters or
// the terminator.
std::string Clip(const char* text, int length) {
  // strnlen stops at `length`, so the input needs no terminator within that many characters.
  if (!text || length <= 0) return std::string();
  return std::string(text, strnlen(text, static_cast<std::size_t>(length)));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Folds ASCII letters only and ignores the locale; other bytes compare as they are.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (FoldCase(*a) != FoldCase(*b)) return false;
  }
  // Equal only when both texts end together, so "KP" does not match "KPH".
  return *a == *b;
}

// Reads the number that starts at the first decimal digit; `end` receives the
// position after it (the text's length when there is no digit).
double ReadFirstNumber(const std::string& text, std::size_t& end) {
  std::size_t start = 0;
  while (start < text.size() && !IsDigit(text[start])) ++start;
  if (start == text.size()) {
    end = text.size();
    return 0.0;
  }
  char* stop = nullptr;
  double value = KFX_StrToDouble(text.c_str() + start, &stop);
  // `stop` points into the text's own buffer, so the difference is an index into `text` from which
  // callers go on to look for a unit name.
  end = static_cast<std::size_t>(stop - text.c_str());
  return value;
}

// Whole part of a double as an int, saturating instead of overflowing.
int WholePart(double value) {
  // Only NaN differs from itself. It and the out-of-range values are handled first because
  // converting them to int is undefined; the rest is cut toward zero, 1.9 to 1 and -1.9 to -1.
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// The caller passes its own line, since __LINE__ in here would name this helper instead.
void NotImplemented(const char* module, int line, const char* description) {
  KFX_Error("Feature Not Implemented", Critical, module, line, "%s", description).Report();
}

}  // namespace

// ---------------------------------------------------------------------------
// KFX_BaseString

KFX_BaseString::~KFX_BaseString() = default;

// Takes the first number and ignores what follows it; null, empty or digitless text gives 0.
double KFX_BaseString::FromString(const char* text, int length) const {
  std::string clipped = Clip(text, length);
  std::size_t end = 0;
  return ReadFirstNumber(clipped, end);
}

void KFX_BaseString::ToString(double value, char* buffer, int size) const {
  if (!buffer || size < 1) return;
  CopyOut(KFX_Format("%0*.*lf", width_, precision_, value), buffer, size);
}

void KFX_BaseString::ReadConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_BaseString", __LINE__, "ReadConfig");
}

void KFX_BaseString::WriteConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_BaseString", __LINE__, "WriteConfig");
}

// ---------------------------------------------------------------------------
// KFX_AngleString

KFX_AngleString::KFX_AngleString() { SetType(0); }

KFX_AngleString::~KFX_AngleString() = default;

// Type 1 is a latitude (N/S) and type 2 a longitude (E/W), both in degrees, minutes and seconds;
// anything else is a plain angle in decimal degrees. Units, precision and the unit signs are reset
// as well, so settings of one's own must come after this call. addSpaces_ is left alone.
void KFX_AngleString::SetType(int type) {
  if (type == 1 || type == 2) {
    units_ = 2;
    type_ = type;
  } else {
    units_ = 0;
    type_ = 0;
  }
  precision_ = 1;
  addUnits_ = true;
}

// The angle is first brought into one turn: 270 degrees is 0.75 of a turn, floor(0.75 + 0.5) is 1,
// and taking off one turn leaves -90. With units 1 and 2 the sign then becomes a letter, so a
// longitude of -90 prints as W and 090.
void KFX_AngleString::ToString(double value, char* buffer, int size) const {
  if (!buffer || size < 1) return;
  // One turn around zero, [-180, 180) degrees.
  double degrees = (value - kTwoPi * std::floor(value / kTwoPi + 0.5)) / kRadiansPerDegree;
  // Longitudes reach 180 and so are padded to three digits, the others to two.
  const int degreeWidth = type_ == 2 ? 3 : 2;
  std::string text;
  if (units_ == 0) {
    text = addUnits_ ? KFX_Format("%0*.*lf%c", degreeWidth, precision_, degrees, kDegreeSign)
                     : KFX_Format("%0*.*lf", degreeWidth, precision_, degrees);
  } else if (units_ == 1 || units_ == 2) {
    int letter;
    if (degrees < 0) {
      letter = type_ == 2 ? 'W' : 'S';
      degrees = -degrees;
    } else {
      letter = type_ == 2 ? 'E' : 'N';
    }
    // Truncated before printing, so that %.0f cannot round the degrees up while the minutes still
    // carry the fraction.
    const double whole = std::trunc(degrees);
    const double minutes = std::fabs((degrees - whole) * 60.0);
    if (units_ == 1) {
      // Rounding up to 60 shows 0 minutes; the degrees stay as they are.
      const double shown = minutes > 59.99 ? 0.0 : minutes;
      // Two whole digits, the point and the decimals: precision 1 gives width 4, as in "05.2".
      // Without decimals there is no point, and 2 is enough.
      const int minuteWidth = precision_ >= 1 ? precision_ + 3 : 2;
      if (addUnits_ && addSpaces_) {
        text = KFX_Format("%c %0*.0f%c %0*.*lf'", letter, degreeWidth, whole, kDegreeSign, minuteWidth, precision_,
                          shown);
      } else if (addUnits_) {
        text = KFX_Format("%c%0*.0f%c%0*.*lf'", letter, degreeWidth, whole, kDegreeSign, minuteWidth, precision_,
                          shown);
      } else if (addSpaces_) {
        text = KFX_Format("%c %0*.0f %0*.*lf", letter, degreeWidth, whole, minuteWidth, precision_, shown);
      } else {
        text = KFX_Format("%c%0*.0f%0*.*lf", letter, degreeWidth, whole, minuteWidth, precision_, shown);
      }
    } else {
      // Seconds always carry six decimals; the precision is not used. Rounding
      // up to 60 shows 0 seconds; the minutes stay as they are.
      const double wholeMinutes = std::trunc(minutes);
      // For 45.5125 degrees the minutes are 30.75, which gives 30 whole minutes and 0.75 * 60 = 45
      // seconds.
      double seconds = std::fabs((minutes - wholeMinutes) * 60.0);
      if (seconds > 59.99) seconds = 0.0;
      if (addUnits_ && addSpaces_) {
        text = KFX_Format("%c %0*.0f%c %02.0f' %07.6lf\"", letter, degreeWidth, whole, kDegreeSign, wholeMinutes,
                          seconds);
      } else if (addUnits_) {
        text = KFX_Format("%c%0*.0f%c%02.0f'%07.6lf\"", letter, degreeWidth, whole, kDegreeSign, wholeMinutes,
                          seconds);
      } else if (addSpaces_) {
        text = KFX_Format("%c %0*.0f %02.0f %07.6lf", letter, degreeWidth, whole, wholeMinutes, seconds);
      } else {
        text = KFX_Format("%c%0*.0f%02.0f%07.6lf", letter, degreeWidth, whole, wholeMinutes, seconds);
      }
    }
  }
  // Any other units print nothing.
  CopyOut(text, buffer, size);
}

// Adds up the numbers by the sign that follows each: degrees, ' for minutes, " for seconds. With W
// in front, 93 degrees and 30' give 93 + 30 / 60 = 93.5, returned as -93.5 degrees in radians.
// Text without a number gives 0.
double KFX_AngleString::FromString(const char* text, int length) const {
  const std::string s = Clip(text, length);
  const std::size_t n = s.size();
  bool negative = false;
  double degrees = 0.0;
  double divisor = 1.0;  // for a number that ends the text: degrees, then minutes, then seconds
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    // Counts wherever it stands outside a number, before or after the digits; only capital letters
    // are recognised.
    if (c == 'S' || c == 'W' || c == '-') {
      negative = true;
      ++i;
      continue;
    }
    if (!IsDigit(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && (IsDigit(s[end]) || s[end] == '.')) ++end;
    // Only digits and points are handed over, so a letter after the number, such as the E of a
    // longitude, cannot be read as an exponent.
    const double number = KFX_StrToDouble(s.substr(i, end - i).c_str());
    // A last number without a sign takes the unit after the previous one: 45 degrees followed by a
    // bare 30 adds 30 / 60 and gives 45.5.
    if (end == n) {
      degrees += number / divisor;
    } else if (s[end] == static_cast<char>(kDegreeSign)) {
      degrees += number;
      divisor = 60.0;
    } else if (s[end] == '\'') {
      degrees += number / 60.0;
      divisor = 3600.0;
    } else if (s[end] == '"') {
      degrees += number / 3600.0;
    }
    // A number followed by anything else (a blank, a letter) is dropped.
    i = end;
  }
  const double radians = degrees * kRadiansPerDegree;
  // The sign is applied to the sum, so minutes and seconds point the same way as the degrees.
  return negative ? -radians : radians;
}

// The current values go in as defaults, so SetType belongs before this call. The type is stored
// directly here, without the resets SetType makes.
void KFX_AngleString::ReadConfig(const char* prefix, KFX_ConfigFile* config) {
  if (!prefix || !config) return;
  units_ = config->GetInt(KFX_Format("%s.AngleString.Units", prefix).c_str(), units_, true);
  type_ = config->GetInt(KFX_Format("%s.AngleString.Type", prefix).c_str(), type_, true);
  // The minute width is worked out from the precision: a larger one from the
  // settings is held to the most decimals an angle is printed with.
  precision_ = std::min(config->GetInt(KFX_Format("%s.AngleString.Precision", prefix).c_str(), precision_, true),
                        kMaxAnglePrecision);
  addUnits_ = config->GetBool(KFX_Format("%s.AngleString.AddUnits", prefix).c_str(), addUnits_, true);
  addSpaces_ = config->GetBool(KFX_Format("%s.AngleString.AddSpaces", prefix).c_str(), addSpaces_, true);
}

void KFX_AngleString::WriteConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_AngleString", __LINE__, "WriteConfig");
}

// ---------------------------------------------------------------------------
// KFX_TimeString

KFX_TimeString::KFX_TimeString() { precision_ = 0; }

KFX_TimeString::~KFX_TimeString() = default;

// Units 0 splits the seconds into hours, minutes and seconds, units 1 into hours and minutes;
// units 2 to 4 print one decimal number in seconds, minutes or hours.
void KFX_TimeString::ToString(double value, char* buffer, int size) const {
  if (!buffer || size < 1) return;
  const int secondsWidth = precision_ >= 1 ? precision_ + 3 : 2;
  // One whole digit, the point and the decimals; 0 means no padding.
  const int fractionWidth = precision_ >= 1 ? precision_ + 2 : 0;
  std::string text;
  switch (units_) {
    case 0: {
      const double rounded = value + 0.5;
      const int hours = WholePart(rounded / 3600.0);
      // 3600.0 makes the product a double, so a large hour count cannot overflow an int.
      const double rest = rounded - hours * 3600.0;
      const int minutes = WholePart(rest / 60.0);
      float seconds = static_cast<float>(rest - minutes * 60.0);
      // Narrowing to float can lift a value just below 60 to 60.0; that is shown as 0, and the
      // minutes are not raised.
      if (seconds > 59.999f) seconds = 0.0f;
      text = addUnits_ ? KFX_Format("%02d:%02d:%0*.*lf", hours, minutes, secondsWidth, precision_,
                                    static_cast<double>(seconds))
                       : KFX_Format("%02d%02d%0*.*lf", hours, minutes, secondsWidth, precision_,
                                    static_cast<double>(seconds));
      break;
    }
    case 1: {
      const double rounded = value + 0.5;
      const int hours = WholePart(rounded / 3600.0);
      float minutes = static_cast<float>((rounded - hours * 3600.0) / 60.0);
      if (minutes > 59.999f) minutes = 0.0f;
      // The colon is printed whatever addUnits_ says.
      text = KFX_Format("%02d:%0*.*lf", hours, secondsWidth, precision_, static_cast<double>(minutes));
      break;
    }
    case 2:
      text = KFX_Format("%0*.*lf", secondsWidth, precision_, value);
      if (addUnits_) text += " Seconds";
      break;
    case 3:
      // The factor is 1/60, so 90 seconds give 1.5; the factor for hours below is 1/3600.
      text = KFX_Format("%0*.*lf", fractionWidth, precision_, value * 0.016666666666666666);
      if (addUnits_) text += " Minutes";
      break;
    case 4:
      text = KFX_Format("%0*.*lf", fractionWidth, precision_, value * 0.0002777777777777778);
      if (addUnits_) text += " Hours";
      break;
    default:
      break;  // unknown units print nothing
  }
  CopyOut(text, buffer, size);
}

void KFX_TimeString::ReadConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_TimeString", __LINE__, "ReadConfig");
}

void KFX_TimeString::WriteConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_TimeString", __LINE__, "WriteConfig");
}

// ---------------------------------------------------------------------------
// KFX_SpeedString

KFX_SpeedString::~KFX_SpeedString() = default;

// Units other than 1 and 2 fall back to knots, so there is always a number to print. 2.2352 m/s in
// units 1 is 2.2352 / 0.44704 = 5 and prints "05.0 MPH".
void KFX_SpeedString::ToString(double value, char* buffer, int size) const {
  if (!buffer || size < 1) return;
  double perUnit;
  const char* name;
  if (units_ == 1) {
    perUnit = kMetresPerSecondPerMph;
    name = " MPH";
  } else if (units_ == 2) {
    perUnit = kMetresPerSecondPerKph;
    name = " KPH";
  } else {
    perUnit = kMetresPerSecondPerKnot;
    name = " Knots";
  }
  std::string text = KFX_Format("%04.1lf", value / perUnit);
  if (addUnits_) text += name;
  CopyOut(text, buffer, size);
}

// "10 kph" matches at the k and gives 10 * 0.2777778 = 2.777778 m/s. Without a recognised unit the
// number comes back unconverted, whatever units_ is; a blank after the unit name also prevents the
// match.
double KFX_SpeedString::FromString(const char* text, int length) const {
  const std::string s = Clip(text, length);
  std::size_t pos = 0;
  const double number = ReadFirstNumber(s, pos);
  // The unit name must make up the whole rest of the text from some position on.
  for (; pos < s.size(); ++pos) {
    const char* rest = s.c_str() + pos;
    if (s[pos] == 'K' || s[pos] == 'k') {
      if (EqualsIgnoringCase(rest, "KPH")) return number * kMetresPerSecondPerKph;
      if (EqualsIgnoringCase(rest, "KNOTS")) return number * kMetresPerSecondPerKnot;
    } else if (s[pos] == 'M' || s[pos] == 'm') {
      if (EqualsIgnoringCase(rest, "MPH")) return number * kMetresPerSecondPerMph;
    }
  }
  return number;
}

void KFX_SpeedString::ReadConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_SpeedString", __LINE__, "ReadConfig");
}

void KFX_SpeedString::WriteConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_SpeedString", __LINE__, "WriteConfig");
}

// ---------------------------------------------------------------------------
// KFX_DistanceString

KFX_DistanceString::~KFX_DistanceString() = default;

// Returns a row of kDistanceUnits, always from 2 to 7, so ToString can index the table without a
// check. Units 0 and 1 choose by size in the metric or English system; 2 to 7 name a fixed row.
int KFX_DistanceString::UnitFor(double metres) const {
  if (units_ == 0 || units_ == 1) {
    const double* threshold = units_ == 0 ? gMetricThreshold : gEnglishThreshold;
    const int* unit = units_ == 0 ? kMetricUnit : kEnglishUnit;
    for (int row = 0; row < 3; ++row) {
      if (metres >= threshold[row]) return unit[row];
    }
    // A negative distance reaches no threshold: it is shown in the smallest
    // unit of the system (centimetres or inches), like the smallest positive
    // distances.
    return unit[2];
  }
  if (units_ >= 2 && units_ < kDistanceUnitCount) return units_;
  // Units outside the table (a hand-edited setting) show metres.
  return kMetresUnit;
}

void KFX_DistanceString::ToString(double value, char* buffer, int size) const {
  if (!buffer || size < 1) return;
  const DistanceUnit& unit = kDistanceUnits[UnitFor(value)];
  std::string text = KFX_Format("%05.1lf", value / unit.metres);
  // Mode 2 appends the short name without a blank, 0 appends nothing, and any other value appends
  // the long name: 2500 m in automatic metric units gives "002.5KM" or "002.5 Kilometers".
  if (addUnitsMode_ == 2) {
    text += unit.shortName;
  } else if (addUnitsMode_ != 0) {
    text += unit.longName;
  }
  CopyOut(text, buffer, size);
}

// Scanning from the left tries the longest rest first, so "5 KM" matches "KM" and gives 5000
// before the "M" at its end could be taken for metres. A number without a known unit is returned
// as it stands, as if in metres.
double KFX_DistanceString::FromString(const char* text, int length) const {
  const std::string s = Clip(text, length);
  std::size_t pos = 0;
  const double number = ReadFirstNumber(s, pos);
  // The unit name must make up the whole rest of the text from some position on.
  for (; pos < s.size(); ++pos) {
    const char* rest = s.c_str() + pos;
    for (const DistanceUnit& unit : kDistanceUnits) {
      if (EqualsIgnoringCase(rest, unit.shortName) || EqualsIgnoringCase(rest, unit.longName))
        return number * unit.metres;
    }
  }
  return number;
}

// Only units_ and addUnitsMode_ belong to this object; the six thresholds read below replace the
// shared ones.
void KFX_DistanceString::ReadConfig(const char* prefix, KFX_ConfigFile* config) {
  if (!prefix || !config) return;
  units_ = config->GetInt(KFX_Format("%s.DistanceString.Units", prefix).c_str(), units_, true);
  addUnitsMode_ = config->GetInt(KFX_Format("%s.DistanceString.AddUnitsMode", prefix).c_str(), addUnitsMode_, true);
  for (int row = 0; row < 3; ++row) {
    gMetricThreshold[row] = config->GetDouble(KFX_Format("%s.DistanceString.MetricThreshold%d", prefix, row).c_str(),
                                              gMetricThreshold[row], true);
  }
  for (int row = 0; row < 3; ++row) {
    gEnglishThreshold[row] = config->GetDouble(
        KFX_Format("%s.DistanceString.EnglishThreshold%d", prefix, row).c_str(), gEnglishThreshold[row], true);
  }
}

// Stores the shared thresholds under this object's prefix, with the same keys that ReadConfig
// reads.
void KFX_DistanceString::WriteConfig(const char* prefix, KFX_ConfigFile* config) {
  if (!prefix || !config) return;
  config->SetInt(KFX_Format("%s.DistanceString.Units", prefix).c_str(), units_);
  config->SetInt(KFX_Format("%s.DistanceString.AddUnitsMode", prefix).c_str(), addUnitsMode_);
  for (int row = 0; row < 3; ++row) {
    config->SetDouble(KFX_Format("%s.DistanceString.MetricThreshold%d", prefix, row).c_str(), gMetricThreshold[row]);
  }
  for (int row = 0; row < 3; ++row) {
    config->SetDouble(KFX_Format("%s.DistanceString.EnglishThreshold%d", prefix, row).c_str(),
                      gEnglishThreshold[row]);
  }
}

// A row outside 0 to 2 reads as 0.0, and the setters below ignore it.
double KFX_DistanceString::MetricThreshold(int row) { return (row >= 0 && row < 3) ? gMetricThreshold[row] : 0.0; }

double KFX_DistanceString::EnglishThreshold(int row) { return (row >= 0 && row < 3) ? gEnglishThreshold[row] : 0.0; }

// Takes effect for every distance formatter at once; the rows must stay in descending order for
// UnitFor.
void KFX_DistanceString::SetMetricThreshold(int row, double metres) {
  if (row >= 0 && row < 3) gMetricThreshold[row] = metres;
}

void KFX_DistanceString::SetEnglishThreshold(int row, double metres) {
  if (row >= 0 && row < 3) gEnglishThreshold[row] = metres;
}

// ---------------------------------------------------------------------------
// KFX_DateString

void KFX_DateString::Format(int first, int second, int year, char* buffer, int size) const {
  if (!buffer || size < 1) return;
  // Only the low byte of the first two numbers is used, so 300 would print as 44; the year is
  // taken whole.
  const int a = static_cast<unsigned char>(first);
  const int b = static_cast<unsigned char>(second);
  std::string text;
  switch (units_) {
    case 1:
      text = addUnits_ ? KFX_Format("DATE:%02d/%02d", a, b) : KFX_Format("%02d%02d", a, b);
      break;
    case 2:
      text = KFX_Format(addUnits_ ? "%d Days" : "%d", a);
      break;
    case 3:
      text = KFX_Format(addUnits_ ? "%d Months" : "%d", b);
      break;
    case 4:
      text = KFX_Format(addUnits_ ? "%d Years" : "%d", year);
      break;
    default:
      // The year is cut to its last two digits: 5, 12 and 2024 give "DATE:05/12/24", or "051224"
      // without units.
      text = addUnits_ ? KFX_Format("DATE:%02d/%02d/%02d", a, b, year % 100)
                       : KFX_Format("%02d%02d%02d", a, b, year % 100);
      break;
  }
  CopyOut(text, buffer, size);
}

void KFX_DateString::ReadConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_DateString", __LINE__, "KFX_DateString::ReadConfig()");
}

void KFX_DateString::WriteConfig(const char*, KFX_ConfigFile*) {
  NotImplemented("KFX_DateString", __LINE__, "KFX_DateString::WriteConfig()");
}

// ---------------------------------------------------------------------------
// KFX_DefaultFormats

KFX_DefaultFormats::KFX_DefaultFormats() {
  // These choices must precede ReadConfig, which offers the current values as defaults for its
  // settings.
  latitude.SetType(1);
  longitude.SetType(2);
  speed.SetUnits(1);
}

// Each formatter adds its own part to the prefix, which gives keys such as
// ProgramServices.Latitude.AngleString.Units. The speed format is not read and keeps the miles per
// hour set by the constructor.
void KFX_DefaultFormats::ReadConfig(KFX_ConfigFile& config) {
  angle.ReadConfig("ProgramServices.Angle", &config);
  latitude.ReadConfig("ProgramServices.Latitude", &config);
  longitude.ReadConfig("ProgramServices.Longitude", &config);
}
