// Whole exports written twice, once with the numbers formatted by the C
// library (snprintf, and shapelib formatting its own attributes, as the
// exports have always written them) and once with the exports' own
// formatting: every file must come out the same, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "core/program_services.h"
#include "export/export_files.h"
#include "export/number_text.h"
#include "export/shapefile_export.h"
#include "export/xml_export.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"
#include "report/report_job.h"
#include "tests/support/report_exports.h"

namespace {

using TALVO::REPORT::TEMPLATE;
using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;
namespace fs = std::filesystem;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kDoubleNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDoubleInf = std::numeric_limits<double>::infinity();

using fdattest::SettingsFile;

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> Folder(const std::string& path) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(path))
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  return files;
}

// The shapefiles and the XML of `job` written into `folder`.
std::map<std::string, std::string> Export(const std::string& job, const std::string& folder, bool library,
                                          const TALVO::REPORT::ExportOptions& options) {
  TALVO::REPORT::SetLibraryWriting(library);
  fs::create_directories(folder);
  TEMPLATE report;
  EXPECT_TRUE(LoadJob(report, job.c_str()));
  report.SetExportOptions(options);
  EXPECT_TRUE(fdattest::ExportShapeFiles(report, (folder + "/day.shp").c_str()));
  EXPECT_TRUE(fdattest::ExportXML(report, (folder + "/day.xml").c_str()));
  TALVO::REPORT::SetLibraryWriting(false);
  return Folder(folder);
}

// Both with the program's export settings (zero-rate shapes and the overlap
// filter on) and with both off.
void ExpectSameExports(const std::string& job, const TempDir& dir) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "zero rates and filter on" : "zero rates and filter off");
    const std::string kind = on ? "-on" : "-off";
    const auto library = Export(job, dir.file("library" + kind), true, {on, on});
    const auto direct = Export(job, dir.file("direct" + kind), false, {on, on});
    ASSERT_GT(library.size(), 8u);  // the GPS and product layers and the XML at least
    ASSERT_TRUE(library.count("day.xml"));
    ASSERT_TRUE(library.count("dayGPS.dbf"));
    ASSERT_EQ(direct.size(), library.size());
    for (const auto& [name, bytes] : library) {
      SCOPED_TRACE(name);
      auto other = direct.find(name);
      ASSERT_NE(other, direct.end());
      EXPECT_EQ(other->second.size(), bytes.size());
      // Not EXPECT_EQ on the contents: a failure would print megabytes.
      if (other->second == bytes) continue;
      std::size_t at = 0;
      while (at < bytes.size() && other->second[at] == bytes[at]) ++at;
      const std::size_t from = at < 40 ? 0 : at - 40;
      ADD_FAILURE() << "first difference at byte " << at << ": \"" << bytes.substr(from, 80) << "\" against \""
                    << other->second.substr(from, 80) << "\"";
    }
  }
}

class SameBytes : public testing::TestWithParam<fdattest::SimulatedJob> {};

TEST_P(SameBytes, SimulatedJob) {
  TempDir dir;
  SettingsFile settings(dir.file("settings.ini"));
  CapturedReports reports;
  const fdatgen::SimulatorOptions options = GetParam().Options(dir.file("day.fdat"), 30000);
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error, nullptr)) << error;
  ExpectSameExports(options.output, dir);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, SameBytes,
    testing::Values(fdattest::SimulatedJob{"two products", 3, 2, 6, false, false, fdatgen::Damage::None},
                    fdattest::SimulatedJob{"five products, sixteen booms", 11, 5, 16, false, false,
                                           fdatgen::Damage::None},
                    fdattest::SimulatedJob{"old lengths and a chain", 5, 3, 4, true, true, fdatgen::Damage::None},
                    fdattest::SimulatedJob{"one product, one boom", 17, 1, 1, false, false, fdatgen::Damage::None},
                    fdattest::SimulatedJob{"damaged", 9, 2, 6, false, false, fdatgen::Damage::Both}));

// Values no console sends but a damaged or odd job log can hold: NaN,
// infinities, negative zero, numbers far wider than their columns.
struct OddJob {
  const char* what;
  bool boomPositions;  // a boom offset and boom positions: the XML's points follow them
};

void PrintTo(const OddJob& job, std::ostream* os) { *os << job.what; }

class SameBytesOddValues : public testing::TestWithParam<OddJob> {};

TEST_P(SameBytesOddValues, HandBuiltJob) {
  TempDir dir;
  SettingsFile settings(dir.file("settings.ini"));
  CapturedReports reports;
  const std::string job = dir.file("odd.fdat");
  {
    fdattest::JobBuilder b(job);
    b.JobClose(3);
    b.Product("Seed").Product("Water").Product("");
    b.Boom(3, -3).Boom(3, 0).Boom(123456.75, 3);
    if (GetParam().boomPositions) b.Add(FDAT_APPLRPT_BOOMOFFSET{0.5, -1.25});
    b.Add(FDAT_SRI_CONSTANTS{1});
    for (int boom = 0; boom < 3; ++boom) b.BoomEvent(boom, FDAT_BOOM_ON);
    const float rates[] = {10, kNaN, -kNaN, kInf, -kInf, -0.0f, 1e30f, -99.995f, 999.995f, 0.005f, 9999.5f, 0.125f};
    const double weather[] = {kDoubleNaN, -kDoubleInf, kDoubleInf, -0.0, 1e300, -1e-300, 99.95, 9.95, 0.05, -9.96};
    const float altitudes[] = {kInf, kNaN, -0.0f, 1e38f, -30.48f, 0.1524f};
    constexpr int kFixes = 48;
    for (int i = 0; i < kFixes; ++i) {
      const float rate = rates[i % std::size(rates)];
      b.Target(i % 3, rate).Actual((i + 1) % 3, rates[(i + 5) % std::size(rates)]);
      const double w = weather[i % std::size(weather)];
      b.Add(FDAT_JOBDATA_WEATHERDATA{w, -w, w * 3, 1013.25, w, 1e9, -w, static_cast<uint8_t>(i % 2), {}});
      b.Add(FDAT_SRI_CURRENTDATA{rates[(i + 3) % std::size(rates)]});
      const double latitude = 42.0 + i * 0.00005;
      const double longitude = -93.6 + i * 0.00001;
      const float speed = i % 7 == 3 ? kNaN : i % 7 == 4 ? kInf : 3.0f + i;
      const float heading = i % 5 == 1 ? -0.0f : i % 5 == 2 ? kNaN : 0.1f * i;
      const float time = i % 11 == 5 ? kInf : i % 11 == 6 ? kNaN : 43199.9995f + i * 0.2f;
      b.Fix(latitude, longitude, speed, heading, time, altitudes[i % std::size(altitudes)]);
      if (GetParam().boomPositions)
        b.BoomPos(latitude, longitude, i % 4 == 2 ? kDoubleNaN : 0.1 * i, i % 9 == 4 ? -kInf : 100.0f + i);
    }
    ASSERT_TRUE(b.Close());
  }
  ExpectSameExports(job, dir);
}

INSTANTIATE_TEST_SUITE_P(Exports, SameBytesOddValues,
                         testing::Values(OddJob{"fixes", false}, OddJob{"boom positions", true}),
                         [](const testing::TestParamInfo<OddJob>& info) {
                           return info.param.boomPositions ? "BoomPositions" : "Fixes";
                         });

// Weather that stays the same from fix to fix is carried over from record
// to record; a change of any value, of its sign or of the wind's presence
// must not be.
TEST(SameBytesCarriedWeather, OnlyTheSameWeatherIsCarriedOver) {
  TempDir dir;
  SettingsFile settings(dir.file("settings.ini"));
  CapturedReports reports;
  const std::string job = dir.file("weather.fdat");
  {
    fdattest::JobBuilder b(job);
    b.JobClose(2);
    b.Product("Seed").Product("Water");
    b.Boom(3, -3).Boom(3, 0).Boom(3, 3);
    for (int boom = 0; boom < 3; ++boom) b.BoomEvent(boom, FDAT_BOOM_ON);
    b.Target(0, 10).Actual(0, 9).Target(1, 5).Actual(1, 5);
    // temperature, wind present; each fix gets a weather record of its own.
    const struct {
      double temperature;
      bool wind;
    } weather[] = {{20.5, true}, {20.5, true}, {20.5, false}, {20.5, false}, {20.5, true}, {0.0, true},
                   {-0.0, true}, {-0.0, true}, {kDoubleNaN, true}, {kDoubleNaN, true}, {21, true}, {21, true}};
    int i = 0;
    for (const auto& w : weather) {
      b.Add(FDAT_JOBDATA_WEATHERDATA{w.temperature, 55, 12.25, 1013.25, 4.5, 9, 270, static_cast<uint8_t>(w.wind), {}});
      b.Fix(42.0 + i * 0.00005, -93.6 + i * 0.00001, 3.0f, 0.25f, 100.0f + i);
      ++i;
    }
    ASSERT_TRUE(b.Close());
  }
  ExpectSameExports(job, dir);
}

// Every product's block of the XML holds a point for each position of the
// job, and a product's pass starts in the state the previous pass ended in
// (boom states, last rates, last fix). Once its state has become the one the
// previous pass had at the same point, the rest of the pass is copied from
// the previous pass's text; before that it must be written from its own
// state.
struct CarriedCase {
  const char* what;
  int products;
  bool boomPositions;
  // The records before fix `i` of `count` (i == count: after the last fix).
  std::function<void(fdattest::JobBuilder&, int i, int count)> before;
  int copies;  // passes that take over the previous pass's text
};

void PrintTo(const CarriedCase& c, std::ostream* os) { *os << c.what; }

// Counts the copies within a file.
class CopyCounter : public ExportFiles {
 public:
  int copies = 0;

 protected:
  bool RawCopy(int fd, uint64_t from, std::size_t size) override {
    ++copies;
    return ExportFiles::RawCopy(fd, from, size);
  }
};

class CarriedState : public testing::TestWithParam<CarriedCase> {};

TEST_P(CarriedState, LaterProductsWriteWhatTheirOwnPassGives) {
  const CarriedCase& c = GetParam();
  TempDir dir;
  SettingsFile settings(dir.file("settings.ini"));
  CapturedReports reports;
  const std::string job = dir.file("carried.fdat");
  {
    fdattest::JobBuilder b(job);
    b.JobClose(c.products);
    for (int p = 0; p < c.products; ++p) b.Product(("Product " + std::to_string(p)).c_str());
    b.Boom(3, -3).Boom(3, 0).Boom(3, 3);
    if (c.boomPositions) b.Add(FDAT_APPLRPT_BOOMOFFSET{0.5, -1.25});
    constexpr int kFixes = 12;
    for (int i = 0; i <= kFixes; ++i) {
      c.before(b, i, kFixes);
      if (i == kFixes) break;
      const double latitude = 42.0 + i * 0.00005, longitude = -93.6 + i * 0.00001;
      if (c.boomPositions) b.BoomPos(latitude, longitude, 0.5, 100.0f + i);
      b.Fix(latitude, longitude, 3.0f + i, 0.25f, 100.0f + i);
    }
    ASSERT_TRUE(b.Close());
  }
  TEMPLATE report;
  ASSERT_TRUE(LoadJob(report, job.c_str()));

  TALVO::REPORT::SetLibraryWriting(true);
  EXPECT_TRUE(ExportJobXML(report.GetJobFacts(), dir.file("library.xml")).ok());
  TALVO::REPORT::SetLibraryWriting(false);
  CopyCounter files;
  EXPECT_TRUE(ExportJobXML(report.GetJobFacts(), dir.file("direct.xml"), &files).ok());
  ASSERT_TRUE(files.Commit());

  const std::string library = ReadFile(dir.file("library.xml"));
  ASSERT_GT(std::count(library.begin(), library.end(), '\n'), 12 * c.products);
  EXPECT_EQ(ReadFile(dir.file("direct.xml")), library);
  EXPECT_EQ(files.copies, c.copies);
}

INSTANTIATE_TEST_SUITE_P(
    Exports, CarriedState,
    testing::Values(
        // The second pass starts with the last actual rate where the first
        // had none, until the rate arrives at the third fix.
        CarriedCase{"actual rate from the third fix", 2, false,
                    [](fdattest::JobBuilder& b, int i, int) {
                      if (i == 0) b.BoomEvent(0, FDAT_BOOM_ON).BoomEvent(2, FDAT_BOOM_ON).Target(0, 10);
                      if (i == 2) b.Actual(0, 7.5f);
                    },
                    1},
        // A rate that only arrives after the last fix: the second pass has
        // it at every point, the first at none; the third pass is the second.
        CarriedCase{"actual rate after the last fix", 3, false,
                    [](fdattest::JobBuilder& b, int i, int count) {
                      if (i == 0) b.BoomEvent(1, FDAT_BOOM_ON).Target(0, 10);
                      if (i == count) b.Actual(0, 7.5f);
                    },
                    1},
        // A boom switched on after the last fix is on at every point of the
        // second pass: nothing to take over.
        CarriedCase{"boom on after the last fix", 2, false,
                    [](fdattest::JobBuilder& b, int i, int count) {
                      if (i == 0) b.Target(0, 10).Actual(0, 9);
                      if (i == 3) b.BoomEvent(0, FDAT_BOOM_ON);
                      if (i == 8) b.BoomEvent(2, FDAT_BOOM_ON);
                      if (i == count) b.BoomEvent(2, FDAT_BOOM_OFF).BoomEvent(1, FDAT_BOOM_ON);
                    },
                    0},
        // A boom that is on from the fourth fix to the end is on at the first
        // three points of the second pass.
        CarriedCase{"boom on from the fourth fix", 2, false,
                    [](fdattest::JobBuilder& b, int i, int) {
                      if (i == 0) b.Target(0, 10).Actual(0, 9);
                      if (i == 3) b.BoomEvent(0, FDAT_BOOM_ON);
                    },
                    1},
        // Points at the boom positions take the speed of the last fix: the
        // second pass's first point has the first pass's last speed.
        CarriedCase{"boom positions", 2, true,
                    [](fdattest::JobBuilder& b, int i, int) {
                      if (i == 0) b.BoomEvent(0, FDAT_BOOM_ON).Target(0, 10).Actual(0, 9);
                    },
                    1},
        // Five products, one state from start to end: each later pass is a copy.
        CarriedCase{"five products, nothing carried", 5, false,
                    [](fdattest::JobBuilder& b, int i, int) {
                      if (i == 0) b.BoomEvent(0, FDAT_BOOM_ON).Target(0, 10).Actual(0, 9);
                    },
                    4}),
    [](const testing::TestParamInfo<CarriedCase>& info) { return "Case" + std::to_string(info.index); });

// With zero rates shown every product gets a polygon for each swath of its
// sections, so products on the same sections have the same shapes: the
// shape files of the first of them are written into the others' as well.
// With zero rates left out a product's polygons follow its own rate.
struct CopiedCase {
  const char* what;
  bool zeroRate;
};

void PrintTo(const CopiedCase& c, std::ostream* os) { *os << c.what; }

// Counts the writes that repeat the writing thread's previous write (the
// same bytes at the same offset) into another file.
class RepeatCounter : public ExportFiles {
 public:
  std::atomic<int> repeats{0};

 protected:
  bool RawWrite(int fd, const void* data, std::size_t size, int64_t offset) override {
    thread_local int lastFd = -1;
    thread_local const void* lastData = nullptr;
    thread_local std::size_t lastSize = 0;
    thread_local int64_t lastOffset = -1;
    if (fd != lastFd && data == lastData && size == lastSize && offset == lastOffset) ++repeats;
    lastFd = fd;
    lastData = data;
    lastSize = size;
    lastOffset = offset;
    return ExportFiles::RawWrite(fd, data, size, offset);
  }
};

class CopiedShapes : public testing::TestWithParam<CopiedCase> {};

TEST_P(CopiedShapes, ProductsOnTheSameSectionsShareTheirShapes) {
  const CopiedCase& c = GetParam();
  TempDir dir;
  SettingsFile settings(dir.file("settings.ini"));
  CapturedReports reports;
  const std::string job = dir.file("copied.fdat");
  {
    fdattest::JobBuilder b(job);
    b.JobClose(5);
    // Every section (the builder's mask has bits beyond the three sections),
    // the three sections, the left two twice, the right two.
    const uint32_t masks[] = {0xFFFFFFFFu, 0b111u, 0b011u, 0b011u, 0b110u};
    const char* names[] = {"All", "All three", "Left", "Left again", "Right"};
    for (int p = 0; p < 5; ++p) {
      FDAT_PRODUCT_INFORMATION product = fdattest::JobBuilder::ProductRecord(names[p]);
      product.boomMask = masks[p];
      b.Add(product);
    }
    b.Boom(3, -3).Boom(3, 0).Boom(3, 3);
    for (int boom = 0; boom < 3; ++boom) b.BoomEvent(boom, FDAT_BOOM_ON);
    for (int p = 0; p < 5; ++p) b.Target(p, 10);
    constexpr int kFixes = 40;
    for (int i = 0; i < kFixes; ++i) {
      // The second of each pair has no rate at every third fix.
      for (int p = 0; p < 5; ++p) b.Actual(p, (p == 1 || p == 3) && i % 3 == 0 ? 0.0f : 9.0f + p);
      if (i == 20) b.BoomEvent(2, FDAT_BOOM_OFF);
      b.Fix(42.0 + i * 0.00005, -93.6 + i * 0.00001, 3.0f, 0.25f, 100.0f + i);
    }
    ASSERT_TRUE(b.Close());
  }
  TEMPLATE report;
  ASSERT_TRUE(LoadJob(report, job.c_str()));
  TALVO::REPORT::ExportOptions options = report.GetExportOptions();
  options.zeroRate = c.zeroRate;
  auto exportInto = [&](const std::string& folder, bool library, ExportFiles* files) {
    fs::create_directories(folder);
    TALVO::REPORT::SetLibraryWriting(library);
    EXPECT_TRUE(
        ExportJobShapeFiles(report.GetJobData(), report.GetJobFacts(), options, false, folder + "/day.shp", files).ok());
    TALVO::REPORT::SetLibraryWriting(false);
    return Folder(folder);
  };
  RepeatCounter files;
  const auto library = exportInto(dir.file("library"), true, nullptr);
  const auto direct = exportInto(dir.file("direct"), false, &files);
  ASSERT_TRUE(files.Commit());
  ASSERT_EQ(library.size(), 5u * 5 + 5);  // five files for each product and the GPS layer
  EXPECT_TRUE(library == direct);
  for (const auto& [name, bytes] : library) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(direct.count(name) && direct.at(name) == bytes);
  }
  // Both .shp and .shx of the two copies come from their first layer.
  EXPECT_EQ(files.repeats > 0, c.zeroRate);
  for (const char* kind : {".shp", ".shx"}) {
    SCOPED_TRACE(kind);
    auto shapes = [&](const char* layer) { return direct.at(std::string("day") + layer + kind); };
    EXPECT_EQ(shapes("All three") == shapes("All"), c.zeroRate);
    EXPECT_EQ(shapes("Left again") == shapes("Left"), c.zeroRate);
    EXPECT_NE(shapes("Left"), shapes("All"));
    EXPECT_NE(shapes("Right"), shapes("Left"));
  }
}

INSTANTIATE_TEST_SUITE_P(Exports, CopiedShapes,
                         testing::Values(CopiedCase{"zero rates shown", true}, CopiedCase{"zero rates left out", false}),
                         [](const testing::TestParamInfo<CopiedCase>& info) {
                           return info.param.zeroRate ? "ZeroRatesShown" : "ZeroRatesLeftOut";
                         });

}  // namespace
