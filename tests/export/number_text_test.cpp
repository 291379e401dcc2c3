// The exports' number texts: the to_chars formatting against snprintf in the
// C locale over values where formatting goes wrong (ties at every precision,
// carries into another digit, signed zeros, values wider than their column,
// NaN and infinities), and the attribute tables it writes against the tables
// shapelib writes when it formats the same values itself.

#include "export/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "export/export_files.h"
#include "export/shape_layer.h"
#include "tests/support/test_support.h"

namespace {

using TALVO::REPORT::FormatColumnNumber;
using TALVO::REPORT::FormatGeneral;
using TALVO::REPORT::FormatInteger;
using TALVO::REPORT::FormatPosition;
using TALVO::REPORT::ShapeLayer;
using fdattest::ReadFile;
using fdattest::TempDir;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> HardValues() {
  std::vector<double> v = {0.0,
                           -0.0,
                           kNaN,
                           -kNaN,
                           kInf,
                           -kInf,
                           DBL_MAX,
                           -DBL_MAX,
                           DBL_MIN,
                           -DBL_MIN,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           1e300,
                           1e22,
                           1e16,
                           9007199254740993.0,
                           123456789012345678.0,
                           INT_MAX,
                           INT_MIN,
                           0.1,
                           0.2,
                           0.3,
                           1.0 / 3,
                           -2.0 / 3,
                           0.049999999999999996,
                           0.05,
                           -0.04,
                           -0.05,
                           -0.06,
                           9.95,
                           9.96,
                           -9.96,
                           99.95,
                           99.96,
                           999.5,
                           9999.5,
                           99999.9,
                           123.456,
                           -12.3,
                           4.35,
                           59.95,
                           59.9995,
                           0.0005,
                           5e-13,
                           1e-5,
                           -1e-300,
                           3.14159265358979,
                           -93.618012345678901,
                           42.025000000000006};
  // Exact binary ties: i / 2^k is halfway between two texts at k - 1
  // decimals.
  for (int k = 1; k <= 20; ++k)
    for (int i = 1; i <= 15; i += 2) {
      v.push_back(std::ldexp(i, -k));
      v.push_back(-std::ldexp(i, -k));
      v.push_back(7 + std::ldexp(i, -k));
    }
  // Decimal halves at every precision (not exact in binary, so the digits
  // beyond decide) and values that round up into another digit.
  for (int d = 0; d <= 15; ++d) {
    const double half = 0.5 * std::pow(10.0, -d);
    for (double m : {0.0, 1.0, 2.0, 9.0, 99.0, -1.0, -9.0, 12345.0}) {
      v.push_back(m + half);
      v.push_back(m - half);
    }
    for (int k = 1; k <= 6; ++k) {
      v.push_back(std::pow(10.0, k) - half);
      v.push_back(-(std::pow(10.0, k) - half));
    }
  }
  return v;
}

struct ColumnFormat {
  int width;
  int decimals;
};
// The exports' own columns first, then narrow, wide and odd ones.
constexpr ColumnFormat kFormats[] = {{4, 1}, {4, 2},  {6, 2},  {6, 4},   {2, 0},   {8, 0},  {1, 0},
                                     {3, 5}, {10, 3}, {19, 11}, {30, 15}, {60, 20}, {5, 0}, {12, 1}};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return std::string(text, static_cast<std::size_t>(std::max(n, 0)));
}

TEST(ColumnNumberText, MatchesPrintfPaddedAndCutToTheColumn) {
  for (const ColumnFormat& f : kFormats) {
    for (double value : HardValues()) {
      const std::string full = Printf("%*.*f", f.width, f.decimals, value);
      const std::string expected = full.substr(0, static_cast<std::size_t>(f.width));
      char text[TALVO::REPORT::kMaxColumnWidth + 1];
      std::memset(text, '#', sizeof text);
      const bool fits = FormatColumnNumber(text, f.width, f.decimals, value);
      EXPECT_EQ(std::string(text, static_cast<std::size_t>(f.width)), expected)
          << "%" << f.width << "." << f.decimals << "f of " << full;
      EXPECT_EQ(fits, full.size() <= static_cast<std::size_t>(f.width)) << full;
      EXPECT_EQ(text[f.width], '#') << "wrote past the column: " << full;
    }
  }
}

// Random values of the magnitudes the columns hold, a good share of them a
// hair from a rounding tie.
TEST(ColumnNumberText, MatchesPrintfOnRandomValues) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> whole(-100000, 100000);
  std::uniform_int_distribution<int> ulps(-4, 4);
  char text[TALVO::REPORT::kMaxColumnWidth + 1];
  for (const ColumnFormat& f : kFormats) {
    for (int i = 0; i < 20000; ++i) {
      double value = unit(random) * std::pow(10.0, whole(random) % 8);
      if (i % 2) {
        // Halfway at these decimals, then moved a few ulps either way.
        const double scale = std::pow(10.0, f.decimals);
        value = (whole(random) + 0.5) / scale;
        for (int k = ulps(random); k != 0; k += k > 0 ? -1 : 1) value = std::nextafter(value, k > 0 ? kInf : -kInf);
      }
      const std::string full = Printf("%*.*f", f.width, f.decimals, value);
      FormatColumnNumber(text, f.width, f.decimals, value);
      ASSERT_EQ(std::string(text, static_cast<std::size_t>(f.width)), full.substr(0, static_cast<std::size_t>(f.width)))
          << Printf("%.17g", value) << " in " << f.width << "." << f.decimals;
    }
  }
}

// The XML texts over the hard values and over random doubles of every
// magnitude and random bit patterns.
TEST(XmlNumberText, GeneralPositionAndIntegerMatchPrintf) {
  std::vector<double> values = HardValues();
  std::mt19937_64 random(20240611);
  std::uniform_real_distribution<double> degrees(-180.0, 180.0);
  std::uniform_int_distribution<int> exponent(-320, 308);
  for (int i = 0; i < 100000; ++i) {
    uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    values.push_back(value);
    values.push_back(degrees(random));
    values.push_back(degrees(random) * std::pow(10.0, exponent(random)));
    values.push_back(static_cast<float>(degrees(random)));
    // A hair from a tie at six significant digits and at twelve decimals.
    const double tie = (std::floor(degrees(random) * 1e5) + 0.5) * std::pow(10.0, exponent(random) % 7 - 5);
    values.push_back(tie);
    values.push_back(std::nextafter(tie, kInf));
    values.push_back(std::nextafter(tie, -kInf));
    const double position = (std::floor(degrees(random) * 1e12) + 0.5) / 1e12;
    values.push_back(position);
    values.push_back(std::nextafter(position, kInf));
    values.push_back(std::nextafter(position, -kInf));
  }
  for (double power = 1e-5; power < 1e8; power *= 10)
    for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, kInf), power * 0.9999995,
                         power * 0.99999949999, power * 0.9999995000001})
      values.push_back(value), values.push_back(-value);
  char text[TALVO::REPORT::kPositionSize];
  for (double value : values) {
    const std::string g = Printf("%g", value);
    ASSERT_EQ(std::string(text, FormatGeneral(text, value)), g);
    const std::string position = Printf("%3.12f", value);
    ASSERT_EQ(std::string(text, FormatPosition(text, value)), position);
  }
  for (long long value : {0LL, 1LL, -1LL, 9LL, 10LL, -10LL, 16LL, 255LL, LLONG_MAX, LLONG_MIN, LLONG_MIN + 1,
                          static_cast<long long>(INT_MAX) + 1}) {
    ASSERT_EQ(std::string(text, FormatInteger(text, value)), Printf("%lld", value));
  }
}

// Restores the exports' own formatting when a test ends, whatever it set.
class LibraryFormatting {
 public:
  explicit LibraryFormatting(bool on) { TALVO::REPORT::SetLibraryWriting(on); }
  ~LibraryFormatting() { TALVO::REPORT::SetLibraryWriting(false); }
};

const std::vector<int> kIntegers = {0, 1, -1, 7, 9, 10, 99, 100, -99, -100, 12345678, -1234567, INT_MAX, INT_MIN};

// One table per column format holding every hard value, then every integer;
// the .dbf bytes.
std::string WriteTable(const std::string& path, const ColumnFormat& f, bool library) {
  LibraryFormatting formatting(library);
  ExportFiles files;
  {
    ShapeLayer layer;
    EXPECT_TRUE(layer.Create(path, ShapeLayer::kPoint, files));
    const int blank = layer.AddField("BLANK", ShapeLayer::kReal, 4, 1);
    const int real = layer.AddField("VALUE", ShapeLayer::kReal, f.width, f.decimals);
    const int whole = layer.AddField("WHOLE", f.decimals ? ShapeLayer::kReal : ShapeLayer::kInteger, f.width,
                                     f.decimals);
    const int name = layer.AddField("NAME", ShapeLayer::kText, 6, 0);
    EXPECT_EQ(blank, 0);
    EXPECT_GT(real, 0);
    EXPECT_GT(whole, 0);
    int record = 0;
    for (double value : HardValues()) {
      layer.WriteDouble(record, real, value);
      layer.WriteString(record, name, "r");
      layer.WritePoint(1, 2);
      ++record;
    }
    for (int value : kIntegers) {
      layer.WriteInt(record, whole, value);
      // Written twice: the second text replaces the first one in full.
      layer.WriteDouble(record, real, -123456.5);
      layer.WriteDouble(record, real, value);
      layer.WritePoint(1, 2);
      ++record;
    }
  }
  EXPECT_TRUE(files.Commit()) << files.Error();
  return ReadFile(path.substr(0, path.size() - 4) + ".dbf");
}

TEST(ColumnNumberText, TablesMatchTheOnesShapelibFormats) {
  TempDir dir;
  for (const ColumnFormat& f : kFormats) {
    SCOPED_TRACE(testing::Message() << "column " << f.width << "." << f.decimals);
    const std::string library = WriteTable(dir.file("library.shp"), f, true);
    const std::string direct = WriteTable(dir.file("direct.shp"), f, false);
    ASSERT_GT(library.size(), 32u);
    ASSERT_EQ(direct.size(), library.size());
    if (direct == library) continue;
    // Name the first record that differs, and its value.
    const std::size_t header = static_cast<unsigned char>(library[8]) | static_cast<unsigned char>(library[9]) << 8;
    const std::size_t length = static_cast<unsigned char>(library[10]) | static_cast<unsigned char>(library[11]) << 8;
    std::size_t at = 0;
    while (direct[at] == library[at]) ++at;
    if (at < header) {
      ADD_FAILURE() << "the headers differ at byte " << at;
      continue;
    }
    const std::size_t record = (at - header) / length;
    const std::vector<double> values = HardValues();
    ADD_FAILURE() << "record " << record << " ("
                  << (record < values.size() ? Printf("%.17g", values[record])
                                             : "integer " + std::to_string(kIntegers[record - values.size()]))
                  << "): shapelib wrote \"" << library.substr(header + record * length, length) << "\", we wrote \""
                  << direct.substr(header + record * length, length) << "\"";
  }
}

}  // namespace
