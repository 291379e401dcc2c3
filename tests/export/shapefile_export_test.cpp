// The shapefile export: the map driven call by call on a small fixture (two
// sections, two products, a few fixes) and read back with shapelib and
// GDAL's ogrinfo; then whole runs of the report object on simulated and
// hand-built job logs.

#include "export/coverage_map_shapefile.h"

#include <gtest/gtest.h>
#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/unit_constants.h"
#include "coverage/local_plane.h"
#include "export/shape_layer.h"
#include "export/shapefile_export.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"
#include "report/report_job.h"
#include "tests/support/report_exports.h"

namespace {

using TALVO::REPORT::CoverageMapShapeFile;
using TALVO::REPORT::ShapeLayer;
using TALVO::REPORT::TEMPLATE;
using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::TempDir;
using kfx_units::kRadiansPerDegree;
namespace fs = std::filesystem;

// South-west corner of the fixture's field. The code under test takes radians, so the fixture
// multiplies by kRadiansPerDegree on the way in and Degrees() divides on the way out.
constexpr double kOriginLatitude = 42.0;  // degrees
constexpr double kOriginLongitude = -93.6;

// A corner as shapelib hands it over: x is the longitude and y the latitude, both in degrees.
struct Vertex {
  double x, y;
};

// One column of an attribute table. The defaulted comparison covers name, type, width and decimals
// together, so comparing two vectors of these also checks the order of the columns.
struct FieldInfo {
  std::string name;
  char type;  // 'C' text, 'N' number
  int width;
  int decimals;
  bool operator==(const FieldInfo&) const = default;
};

// Lets a failed comparison print a column in readable form, such as "RATE N 6.2".
std::ostream& operator<<(std::ostream& out, const FieldInfo& f) {
  return out << f.name << " " << f.type << " " << f.width << "." << f.decimals;
}

// A layer read back with shapelib.
struct LayerContents {
  // Stays false unless both the .shp and the .dbf open, which tells a missing layer from one
  // without records.
  bool opened = false;
  int shapeType = -1;
  // Entry i belongs to rows[i]. A shape that cannot be read leaves an empty list in its place, so
  // the indexes stay in step.
  std::vector<std::vector<Vertex>> shapes;
  std::vector<FieldInfo> fields;
  std::vector<std::vector<std::string>> rows;  // the attribute texts, blanks trimmed

  // Gives the index of the first column with exactly this name, or -1 when the layer has none.
  int Column(const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == name) return static_cast<int>(i);
    return -1;
  }
  std::string Value(std::size_t row, const std::string& name) const {
    int c = Column(name);
    if (c < 0 || row >= rows.size()) return "<none>";
    return rows[row][static_cast<std::size_t>(c)];
  }
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> names;
    for (const FieldInfo& f : fields) names.push_back(f.name);
    return names;
  }
};

// Text made of blanks alone comes out empty: the first erase removes everything, and in the second
// npos + 1 wraps to 0, which is a valid position in an empty string.
std::string Trim(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Reads shapes and attributes into memory and closes both files before returning. The .shp path
// serves for the table too, as shapelib swaps the extension itself. The shape count comes from the
// .shp and the row count from the .dbf, so a test can catch the two disagreeing.
LayerContents ReadLayer(const std::string& path) {
  LayerContents layer;
  SHPHandle shp = SHPOpen(path.c_str(), "rb");
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  // One file may open without the other, so the handle that did open has to be closed here.
  if (!shp || !dbf) {
    if (shp) SHPClose(shp);
    if (dbf) DBFClose(dbf);
    return layer;
  }
  layer.opened = true;
  int count = 0;
  SHPGetInfo(shp, &count, &layer.shapeType, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    SHPObject* o = SHPReadObject(shp, i);
    std::vector<Vertex> v;
    // A null object skips the loop, and the empty vertex list is still stored below.
    for (int k = 0; o && k < o->nVertices; ++k) v.push_back({o->padfX[k], o->padfY[k]});
    layer.shapes.push_back(v);
    if (o) SHPDestroyObject(o);
  }
  for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
    // Room for the 11 characters shapelib may write and the terminator.
    char name[12] = {};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(dbf, f, name, &width, &decimals);
    // The type letter is taken from the table itself. The type DBFGetFieldInfo returns is
    // shapelib's own reading of width and decimals and would not show how the column was declared.
    layer.fields.push_back({name, DBFGetNativeFieldType(dbf, f), width, decimals});
  }
  for (int r = 0; r < DBFGetRecordCount(dbf); ++r) {
    std::vector<std::string> row;
    for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
      // The text lives in a buffer shapelib uses again for its next read, so it is copied into a
      // string before the next call. A null result counts as blank.
      const char* text = DBFReadStringAttribute(dbf, r, f);
      row.push_back(Trim(text ? text : ""));
    }
    layer.rows.push_back(row);
  }
  SHPClose(shp);
  DBFClose(dbf);
  return layer;
}

// Output of a command with its standard error.
std::string Command(const std::string& command) {
  std::string out;
  // Folding standard error into the output puts the tool's own complaint into the failure messages
  // that print this text.
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Opens read-only and asks for a summary of the layers without their features. The quotes let the
// path hold blanks, but a single quote inside it would end the argument early.
std::string OgrSummary(const std::string& path) { return Command("ogrinfo -ro -al -so '" + path + "'"); }

bool Exists(const std::string& path) { return fs::exists(path); }

// Bit j of the mask puts the product on section j, counted from 0: 0x3 is the first two sections,
// 0x2 the second alone. The remaining members are zero.
FDAT_PRODUCT_INFORMATION Product(const std::string& name, uint32_t mask) {
  FDAT_PRODUCT_INFORMATION p{};
  FDAT_SetText(p.name, name);
  p.boomMask = mask;
  return p;
}

// The tests use type 1 for an area, 2 for a point and 4 for a line. The count is what the object
// announces, and a test may send more or fewer points than that. The lowest byte of the colour is
// written first: 0x00332211 becomes "0x112233".
FDAT_SCOUTHDR Header(uint32_t flags, const char* name, int32_t count, uint32_t color = 0x00332211) {
  FDAT_SCOUTHDR h{};
  h.typeFlags = flags;
  FDAT_SetText(h.name, name);
  h.pointCount = count;
  h.color = color;
  return h;
}

// Columns of a product layer in file order. NDVI and the weather columns, where a job has them,
// come after these.
const std::vector<FieldInfo> kProductFields = {
    {"RATE", 'N', 6, 2}, {"RATE_CAL", 'N', 6, 2}, {"BOOM_ID", 'N', 2, 0}, {"BOOM_CAL", 'N', 6, 2}};
const std::vector<FieldInfo> kGpsFields = {{"HOURS", 'N', 2, 0}, {"MINUTES", 'N', 2, 0}, {"SECONDS", 'N', 4, 1},
                                           {"ALTITUDE", 'N', 4, 1}, {"SOG", 'N', 4, 1}, {"COG", 'N', 4, 1},
                                           {"MASK", 'N', 4, 1}};
// The weather columns in the order of the bits that select them: bit 0 is Temp, bit 6 is WndDir.
// The spelling is the one in the files.
const std::vector<std::string> kWeatherNames = {"Temp", "Humidty", "DewPoint", "BarPress",
                                                "WndSpd", "MaxWndSpd", "WndDir"};

// The map on a small field: positions are given in metres east and north of
// the south-west corner of the job's extent.
class ShapeMapTest : public ::testing::Test {
 protected:
  // The corners go in as north, east, south, west. The plane gets the same south-west corner as
  // its origin, because the tests compute the expected vertices with it and compare them closely
  // with what the map wrote.
  void SetUp() override {
    map.SetExtent((kOriginLatitude + 0.01) * kRadiansPerDegree, (kOriginLongitude + 0.01) * kRadiansPerDegree,
                  kOriginLatitude * kRadiansPerDegree, kOriginLongitude * kRadiansPerDegree);
    plane.SetOrigin(kOriginLatitude * kRadiansPerDegree, kOriginLongitude * kRadiansPerDegree);
  }

  // Two 3 m sections side by side; "Seed" on both, "Fert" on the right one.
  void StandardSetup(bool zeroRate = true, bool filter = true) {
    // A section is given by its width and the offset of its centre, right being positive: 3 m at
    // -1.5 reaches from -3 to 0, and 3 m at 1.5 from 0 to 3.
    Start({Product("Seed", 0x3), Product("Fert", 0x2)},
          {fdattest::JobBuilder::BoomRecord(3, -1.5), fdattest::JobBuilder::BoomRecord(3, 1.5)}, zeroRate, filter);
    map.SetSectionState(0, true);
    map.SetSectionState(1, true);
    map.SetTarget(0, 10);
    map.SetTarget(1, 20);
    // The applied rates differ from the targets set above, so a test notices if RATE and RATE_CAL
    // change places.
    map.SetActual(0, 9.5, false);
    map.SetActual(1, 21.25, false);
  }

  // Hands over sections, products and path before Begin, which lays out the layers from them. A
  // test that wants other weather, NDVI or path settings makes them before calling this. With
  // empty lists the count is 0 and the pointer may be null.
  void Start(const std::vector<FDAT_PRODUCT_INFORMATION>& products, const std::vector<FDAT_APPLRPT_BOOM>& booms,
             bool zeroRate = true, bool filter = true) {
    map.SetSections(static_cast<int>(booms.size()), booms.data());
    map.SetProducts(static_cast<int>(products.size()), products.data());
    map.Configure(exportPath.c_str(), zeroRate, filter);
    // A failed ASSERT leaves this helper alone; the test that called it carries on with its next
    // line.
    ASSERT_TRUE(map.Begin());
  }

  // Sends one fix at a place in metres, with the heading clockwise from north. SetFix comes before
  // AddFix, which works on the record announced last. Altitude and speed are left alone, so a test
  // can set them once in `fix` for a whole run.
  void Drive(double east, double north, double headingDegrees = 0, float time = 0) {
    fix.latitude = plane.LatitudeOf(north);
    fix.longitude = plane.LongitudeOf(east);
    fix.heading = static_cast<float>(headingDegrees * kRadiansPerDegree);
    fix.time = time;
    map.SetFix(&fix);
    map.AddFix();
  }

  // Uses the same plane as Drive, so a corner expected at a given place in metres goes through the
  // same conversion as the fixes.
  Vertex Degrees(double east, double north) const {
    return {plane.LongitudeOf(east) / kRadiansPerDegree, plane.LatitudeOf(north) / kRadiansPerDegree};
  }

  // Adds a point, latitude first and in radians, to the object whose header was sent last.
  void ScoutPoint(double east, double north) {
    FDAT_SCOUTPOINT p{plane.LatitudeOf(north), plane.LongitudeOf(east)};
    map.AddScoutPoint(p);
  }

  // The export path loses its ".shp" and the layer's name takes that place: "job.shp" and "Seed"
  // give "jobSeed.shp".
  std::string Layer(const std::string& stem) const { return dir.file("job" + stem + ".shp"); }

  // Declared first because exportPath is initialised from it, and so that the folder outlives the
  // map that writes into it.
  TempDir dir;
  CapturedReports reports;
  CoverageMapShapeFile map;
  coverage::LocalPlane plane;
  // A member rather than a local of Drive, since the map is given its address.
  FDAT_GPS_SOLUTION fix{};
  std::string exportPath = dir.file("job.shp");
};

// The size check returns before the loop could index past the shorter list. A tolerance of 1e-9
// degrees is about 0.1 mm on the ground in latitude.
void ExpectVertices(const std::vector<Vertex>& actual, const std::vector<Vertex>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "vertex " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "vertex " << i;
  }
}

// Three fixes make two steps. Seed runs on both sections and gets 2 x 2 = 4 polygons; Fert runs on
// the right one and gets 2.
TEST_F(ShapeMapTest, WritesOnePolygonPerProductAndSectionForEachFix) {
  StandardSetup();
  Drive(0, 0);
  Drive(0, 5);
  Drive(0, 10);
  ASSERT_TRUE(map.Finish());

  LayerContents seed = ReadLayer(Layer("Seed"));
  ASSERT_TRUE(seed.opened);
  EXPECT_EQ(seed.shapeType, SHPT_POLYGON);
  EXPECT_EQ(seed.fields, kProductFields);
  ASSERT_EQ(seed.shapes.size(), 4u);  // the first fix gives none
  ASSERT_EQ(seed.rows.size(), 4u);
  // Within a step the sections come from left to right, and BOOM_ID counts them from 1.
  const char* sectionOrder[] = {"1", "2", "1", "2"};
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(seed.Value(r, "BOOM_ID"), sectionOrder[r]);
    EXPECT_EQ(seed.Value(r, "RATE"), "9.50");
    EXPECT_EQ(seed.Value(r, "RATE_CAL"), "10.00");
    // The column has two decimals, yet the width comes out in whole inches.
    EXPECT_EQ(seed.Value(r, "BOOM_CAL"), "118.00");  // 3 m is 118.11 inches
  }
  // The left section runs from 3 m to 0 m west of the track: right trailing,
  // left trailing, left leading, right leading corner, closed.
  ExpectVertices(seed.shapes[0], {Degrees(0, 0), Degrees(-3, 0), Degrees(-3, 5), Degrees(0, 5), Degrees(0, 0)});
  ExpectVertices(seed.shapes[1], {Degrees(3, 0), Degrees(0, 0), Degrees(0, 5), Degrees(3, 5), Degrees(3, 0)});
  // The next polygon starts at the corners the last one ended with.
  ExpectVertices(seed.shapes[2], {Degrees(0, 5), Degrees(-3, 5), Degrees(-3, 10), Degrees(0, 10), Degrees(0, 5)});

  LayerContents fert = ReadLayer(Layer("Fert"));
  ASSERT_EQ(fert.shapes.size(), 2u);
  // BOOM_ID is the number of the section on the machine, not its place among the product's own
  // sections.
  EXPECT_EQ(fert.Value(0, "BOOM_ID"), "2");
  EXPECT_EQ(fert.Value(1, "BOOM_ID"), "2");
  EXPECT_EQ(fert.Value(0, "RATE"), "21.25");
  EXPECT_EQ(fert.Value(0, "RATE_CAL"), "20.00");
  // Both are the right section's second step, so the two products share the outline exactly.
  ExpectVertices(fert.shapes[1], seed.shapes[3]);

  LayerContents gps = ReadLayer(Layer("GPS"));
  EXPECT_EQ(gps.shapeType, SHPT_POINT);
  EXPECT_EQ(gps.fields, kGpsFields);
  // The first fix has no polygon but does have a point, so there is one more point than there are
  // steps.
  EXPECT_EQ(gps.shapes.size(), 3u);

  // GDAL reads the same: layer type, fields and count.
  std::string summary = OgrSummary(Layer("Seed"));
  EXPECT_NE(summary.find("Geometry: Polygon"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Feature Count: 4"), std::string::npos) << summary;
  EXPECT_NE(summary.find("RATE: Real (6.2)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("BOOM_ID: Integer (2.0)"), std::string::npos) << summary;
  EXPECT_TRUE(reports.box.messages.empty());
}

TEST_F(ShapeMapTest, SharpTurnIsClippedToATriangleOnlyWithTheFilterOn) {
  // Both rounds write to the same path, so the second one also has to replace the files of the
  // first.
  for (bool filter : {true, false}) {
    SCOPED_TRACE(filter ? "filter on" : "filter off");
    Start({Product("Seed", 0x1)}, {fdattest::JobBuilder::BoomRecord(10, 0)}, true, filter);
    map.SetSectionState(0, true);
    map.SetActual(0, 5, false);
    Drive(0, 0);
    Drive(0, 10);
    // Worked out for the 10 m section: the ends lie 5 m either side of (-1, 10.5) along (0.454,
    // 0.891). The right end lands near (1.27, 14.96) and the left end near (-3.27, 6.05), which is
    // behind the left corner at (-5, 10) where the last step ended.
    Drive(-1, 10.5, -63);  // hard left: the left edge would run backwards
    map.Finish();
    LayerContents seed = ReadLayer(Layer("Seed"));
    ASSERT_EQ(seed.shapes.size(), 2u);
    EXPECT_EQ(seed.shapes[0].size(), 5u);
    if (filter) {
      // Right trailing, left trailing, right leading corner, closed.
      ASSERT_EQ(seed.shapes[1].size(), 4u);
      // Vertex 2, the leading corner, is left out of this comparison. Vertex 3 repeats vertex 0
      // and closes the ring.
      ExpectVertices({seed.shapes[1][0], seed.shapes[1][1], seed.shapes[1][3]},
                     {Degrees(5, 10), Degrees(-5, 10), Degrees(5, 10)});
    } else {
      // Without the filter the four corners stay, and the repeat of the first makes five.
      EXPECT_EQ(seed.shapes[1].size(), 5u);
    }
  }
}

TEST_F(ShapeMapTest, ZeroRatePolygonsFollowTheSwitchWhileGpsGetsEveryFix) {
  struct Case {
    bool zeroRate;
    std::size_t fertPolygons;
  } cases[] = {{false, 0}, {true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zeroRate ? "zero rate on" : "zero rate off");
    StandardSetup(c.zeroRate);
    // Has to follow StandardSetup, which gives this product a rate of 21.25. Its section stays on,
    // so the rate alone decides whether polygons are written.
    map.SetActual(1, 0, false);
    Drive(0, 0);
    Drive(0, 5);
    Drive(0, 10);
    map.Finish();
    LayerContents fert = ReadLayer(Layer("Fert"));
    EXPECT_EQ(fert.shapes.size(), c.fertPolygons);
    // A polygon that is left out must not leave its attribute row behind, or shapes and rows would
    // no longer match.
    EXPECT_EQ(fert.rows.size(), c.fertPolygons);
    if (c.fertPolygons) EXPECT_EQ(fert.Value(0, "RATE"), "0.00");
    EXPECT_EQ(ReadLayer(Layer("Seed")).shapes.size(), 4u);
    EXPECT_EQ(ReadLayer(Layer("GPS")).shapes.size(), 3u);
  }
}

// Times are seconds that the layer splits up: 45296.7 is 12 x 3600 + 34 x 60 + 56.7, written as
// 12, 34 and 56.7.
TEST_F(ShapeMapTest, GpsPointsCarryTimeAltitudeSpeedAndCourse) {
  struct Case {
    float time;
    const char* hours;
    const char* minutes;
    const char* seconds;
  } cases[] = {
      {3599.9996f, "1", "0", "0.0"},   // rounds up into the next hour
      {59.9992f, "0", "0", "0.0"},     // 59.9997 s: seconds cleared, minute not carried
      {3719.9992f, "1", "1", "0.0"},   // likewise within the hour
      {119.9996f, "0", "2", "0.0"},
      {45296.7f, "12", "34", "56.7"},
      {0.0f, "0", "0", "0.0"},
  };
  // With neither products nor sections the GPS layer is still written.
  Start({}, {});
  fix.altitude = 9.144f;  // 30 ft
  fix.speed = 4.4704f;    // 10 mph
  // The position is the same in each fix, so the row count checked below also shows that fixes
  // standing still are not merged.
  for (const Case& c : cases) Drive(12, 34, 90, c.time);
  map.Finish();

  LayerContents gps = ReadLayer(Layer("GPS"));
  ASSERT_EQ(gps.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].time);
    EXPECT_EQ(gps.Value(i, "HOURS"), cases[i].hours);
    EXPECT_EQ(gps.Value(i, "MINUTES"), cases[i].minutes);
    EXPECT_EQ(gps.Value(i, "SECONDS"), cases[i].seconds);
    EXPECT_EQ(gps.Value(i, "ALTITUDE"), "30.0");
    EXPECT_EQ(gps.Value(i, "SOG"), "10.0");
    EXPECT_EQ(gps.Value(i, "COG"), "90.0");
    EXPECT_EQ(gps.Value(i, "MASK"), "");
    ExpectVertices(gps.shapes[i], {Degrees(12, 34)});
  }
}

// The settings hold two masks, columns first and layers second. In the layer mask bits 0 to 4 are
// products 1 to 5 and bit 5 is GPS. So 2F is products 1 to 4 and GPS, 21 is product 1 and GPS, and
// 10 is product 5. In the column mask 03 picks Temp and Humidty, and 70 the three wind columns.
TEST_F(ShapeMapTest, WeatherColumnsFollowTheMasksAndTheJob) {
  const std::vector<std::string> all = kWeatherNames;
  const std::vector<std::string> none;
  struct Case {
    const char* name;
    bool hasWeather;
    const char* settings;
    std::vector<std::vector<std::string>> products;  // products 1 to 5
    std::vector<std::string> gps;
  } cases[] = {
      {"default settings", true, "FF,2F", {all, all, all, all, none}, all},
      {"job without weather", false, "FF,2F", {none, none, none, none, none}, none},
      {"two fields, product 1 and GPS", true, "03,21", {{"Temp", "Humidty"}, none, none, none, none},
       {"Temp", "Humidty"}},
      {"wind only, product 5", true, "70,10", {none, none, none, none, {"WndSpd", "MaxWndSpd", "WndDir"}}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same map serves all the cases and keeps its settings, so both are set again each time,
    // before Start creates the columns.
    map.SetHasWeather(c.hasWeather);
    map.SetWeatherMasks(TALVO::REPORT::ParseWeatherSettings(c.settings));
    std::vector<FDAT_PRODUCT_INFORMATION> products;
    for (int i = 1; i <= 5; ++i) products.push_back(Product("P" + std::to_string(i), 0x1));
    Start(products, {fdattest::JobBuilder::BoomRecord(3, 0)});
    // No fix is sent: the columns belong to the layer even when it has no records.
    map.Finish();
    for (std::size_t i = 0; i < 5; ++i) {
      std::vector<std::string> expected;
      for (const FieldInfo& f : kProductFields) expected.push_back(f.name);
      expected.insert(expected.end(), c.products[i].begin(), c.products[i].end());
      EXPECT_EQ(ReadLayer(Layer("P" + std::to_string(i + 1))).FieldNames(), expected) << "product " << i + 1;
    }
    std::vector<std::string> expected;
    for (const FieldInfo& f : kGpsFields) expected.push_back(f.name);
    expected.insert(expected.end(), c.gps.begin(), c.gps.end());
    EXPECT_EQ(ReadLayer(Layer("GPS")).FieldNames(), expected);
  }
}

TEST_F(ShapeMapTest, WeatherValuesComeFromTheLatestRecordWithWindOnlyWhenPresent) {
  // The masks are not set, so this test runs on the map's defaults, which give the first product
  // all seven weather columns.
  map.SetHasWeather(true);
  StandardSetup();
  // The seven values differ, so two swapped columns would show. They are below 10 because a column
  // 4 wide with 2 decimals has room for 9.50 but not for 10.50.
  FDAT_JOBDATA_WEATHERDATA calm{1.5, 5.25, 2.75, 9.5, 3.5, 4.75, 8.25, 1, {}};
  FDAT_JOBDATA_WEATHERDATA noWind = calm;
  noWind.temperature = 6.5;
  // The wind values stay in the record; this flag alone has to blank the three wind columns.
  noWind.windPresent = 0;
  Drive(0, 0);  // before any weather record: blank
  map.SetWeather(&calm);
  Drive(0, 5);
  map.SetWeather(&noWind);
  Drive(0, 10);
  map.Finish();

  LayerContents seed = ReadLayer(Layer("Seed"));
  const std::vector<FieldInfo> productWeather = {{"Temp", 'N', 4, 2},     {"Humidty", 'N', 4, 2},
                                                 {"DewPoint", 'N', 4, 2}, {"BarPress", 'N', 4, 2},
                                                 {"WndSpd", 'N', 4, 1},   {"MaxWndSpd", 'N', 4, 2},
                                                 {"WndDir", 'N', 4, 2}};
  ASSERT_EQ(seed.fields.size(), kProductFields.size() + productWeather.size());
  for (std::size_t k = 0; k < productWeather.size(); ++k)
    EXPECT_EQ(seed.fields[kProductFields.size() + k], productWeather[k]);
  ASSERT_EQ(seed.rows.size(), 4u);
  // Rows 0 and 1 are the two sections of the first step, rows 2 and 3 those of the second. The
  // loop below therefore reads rows 0 and 2.
  const std::vector<std::string> first = {"1.50", "5.25", "2.75", "9.50", "3.5", "4.75", "8.25"};
  const std::vector<std::string> second = {"6.50", "5.25", "2.75", "9.50", "", "", ""};
  for (std::size_t k = 0; k < kWeatherNames.size(); ++k) {
    EXPECT_EQ(seed.Value(0, kWeatherNames[k]), first[k]) << kWeatherNames[k];
    EXPECT_EQ(seed.Value(2, kWeatherNames[k]), second[k]) << kWeatherNames[k];
  }

  LayerContents gps = ReadLayer(Layer("GPS"));
  ASSERT_EQ(gps.rows.size(), 3u);
  for (const std::string& name : kWeatherNames) {
    // The GPS layer gives these columns one decimal throughout, where the product layers mostly
    // have two.
    EXPECT_EQ(gps.fields[static_cast<std::size_t>(gps.Column(name))], (FieldInfo{name, 'N', 4, 1}));
    EXPECT_EQ(gps.Value(0, name), "") << name;
  }
  // GPS rows count from the first fix and polygon rows from the second, so the record behind GPS
  // row 1 is the one behind polygon row 0.
  EXPECT_EQ(gps.Value(1, "Temp"), "1.5");
  EXPECT_EQ(gps.Value(1, "WndSpd"), "3.5");
  EXPECT_EQ(gps.Value(2, "Temp"), "6.5");
  EXPECT_EQ(gps.Value(2, "WndDir"), "");
}

TEST_F(ShapeMapTest, NdviGoesIntoTheFirstProductBeforeTheWeatherColumns) {
  map.SetNdvi(true);
  map.SetHasWeather(true);
  // Column mask 01 is Temp alone; layer mask 03 is products 1 and 2.
  map.SetWeatherMasks(TALVO::REPORT::ParseWeatherSettings("01,03"));
  StandardSetup();
  // 0.8125 is 13/16, which a float holds exactly, so its four decimals are certain.
  FDAT_SRI_CURRENTDATA reading{0.8125f};
  Drive(0, 0);
  map.SetSensorData(&reading);
  Drive(0, 5);
  map.Finish();

  LayerContents seed = ReadLayer(Layer("Seed"));
  EXPECT_EQ(seed.FieldNames(), (std::vector<std::string>{"RATE", "RATE_CAL", "BOOM_ID", "BOOM_CAL", "NDVI", "Temp"}));
  EXPECT_EQ(seed.fields[4], (FieldInfo{"NDVI", 'N', 6, 4}));
  EXPECT_EQ(seed.Value(0, "NDVI"), "0.8125");
  // The second product shares the weather column but gets no NDVI.
  EXPECT_EQ(ReadLayer(Layer("Fert")).FieldNames(),
            (std::vector<std::string>{"RATE", "RATE_CAL", "BOOM_ID", "BOOM_CAL", "Temp"}));
}

// Either case of the digits is accepted. The halves are read separately: "zz,2F" loses the first
// mask and keeps the second, and "1" without a comma leaves the second at 0.
TEST(ShapeWeatherSettings, ReadsBothHexadecimalMasks) {
  struct Case {
    const char* text;
    uint32_t fields, files;
  } cases[] = {
      {"FF,2F", 0xFF, 0x2F}, {"7f,3f", 0x7F, 0x3F}, {"03,21", 0x03, 0x21},
      {"", 0, 0},            {"1", 1, 0},           {"zz,2F", 0, 0x2F},
  };
  for (const Case& c : cases) {
    coverage::WeatherExportMasks masks = TALVO::REPORT::ParseWeatherSettings(c.text);
    EXPECT_EQ(masks.fields, c.fields) << c.text;
    EXPECT_EQ(masks.files, c.files) << c.text;
  }
}

TEST_F(ShapeMapTest, ScoutingObjectsBecomePointsLinesAndAreas) {
  Start({}, {});
  FDAT_SCOUTHDR rock = Header(2, "Rock", 3);
  map.AddScoutHeader(&rock);
  ScoutPoint(1, 1);
  ScoutPoint(2, 2);
  ScoutPoint(3, 3);

  // The bytes from the lowest up are 00, 80 and FF, hence the "0x0080FF" expected below.
  FDAT_SCOUTHDR ditch = Header(4, "Ditch", 4, 0x00FF8000);
  map.AddScoutHeader(&ditch);
  // Four points at 0, 10, 20 and 30 m give three arcs of two points, one for each pair of
  // neighbours.
  for (int i = 0; i < 4; ++i) ScoutPoint(10 * i, 0);
  FDAT_SCOUTHDR stub = Header(4, "Stub", 1);
  map.AddScoutHeader(&stub);
  ScoutPoint(50, 50);  // a one-point line has no arc

  // The boundary flag shares the word with the type, and the object still has to land among the
  // areas.
  FDAT_SCOUTHDR wet = Header(1 | FDAT_SCOUT_BOUNDARY, "Wet spot", 4);
  map.AddScoutHeader(&wet);
  ScoutPoint(0, 0);
  ScoutPoint(0, 9);
  ScoutPoint(9, 9);
  ScoutPoint(9, 0);
  // Announces four points and gets three. An area is written once its announced count is reached,
  // so the next header finds it unfinished.
  FDAT_SCOUTHDR shortArea = Header(1, "Short", 4);
  map.AddScoutHeader(&shortArea);
  ScoutPoint(1, 1);
  ScoutPoint(2, 2);
  ScoutPoint(3, 1);
  FDAT_SCOUTHDR single = Header(1, "Single", 1);
  map.AddScoutHeader(&single);  // drops "Short", three points of four
  ScoutPoint(7, 7);
  // Type 3 has the bits of both an area and a point but counts as neither, so the totals checked
  // below do not include it.
  FDAT_SCOUTHDR other = Header(3, "Unknown type", 2);
  map.AddScoutHeader(&other);
  ScoutPoint(5, 5);
  // A null header ends the current object, which leaves the next point without an owner.
  map.AddScoutHeader(nullptr);
  ScoutPoint(6, 6);  // no object: ignored
  map.Finish();

  LayerContents points = ReadLayer(Layer("Point"));
  EXPECT_EQ(points.shapeType, SHPT_POINT);
  EXPECT_EQ(points.fields, (std::vector<FieldInfo>{{"NAME", 'C', 30, 0}, {"COLOR", 'C', 8, 0}}));
  ASSERT_EQ(points.shapes.size(), 3u);
  EXPECT_EQ(points.Value(2, "NAME"), "Rock");
  EXPECT_EQ(points.Value(2, "COLOR"), "0x112233");
  ExpectVertices(points.shapes[1], {Degrees(2, 2)});

  const std::vector<FieldInfo> counted = {{"NAME", 'C', 30, 0}, {"COLOR", 'C', 8, 0}, {"COUNT", 'N', 8, 0}};
  LayerContents lines = ReadLayer(Layer("Arc"));
  EXPECT_EQ(lines.shapeType, SHPT_ARC);
  EXPECT_EQ(lines.fields, counted);
  ASSERT_EQ(lines.shapes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ExpectVertices(lines.shapes[i], {Degrees(10.0 * i, 0), Degrees(10.0 * (i + 1), 0)});
    EXPECT_EQ(lines.Value(i, "NAME"), "Ditch");
    EXPECT_EQ(lines.Value(i, "COLOR"), "0x0080FF");
    // COUNT is the number of points the whole object announced, repeated on each of its arcs.
    EXPECT_EQ(lines.Value(i, "COUNT"), "4");
  }

  LayerContents areas = ReadLayer(Layer("Poly"));
  EXPECT_EQ(areas.shapeType, SHPT_POLYGON);
  EXPECT_EQ(areas.fields, counted);
  ASSERT_EQ(areas.shapes.size(), 2u);
  EXPECT_EQ(areas.Value(0, "NAME"), "Wet spot");
  EXPECT_EQ(areas.Value(0, "COUNT"), "4");
  // The points in the order received; the ring is not closed by a repeat.
  ExpectVertices(areas.shapes[0], {Degrees(0, 0), Degrees(0, 9), Degrees(9, 9), Degrees(9, 0)});
  EXPECT_EQ(areas.Value(1, "NAME"), "Single");
  // An area of a single point leaves COUNT blank.
  EXPECT_EQ(areas.Value(1, "COUNT"), "");
  ExpectVertices(areas.shapes[1], {Degrees(7, 7)});
}

// The count comes from the job file, so it may be negative, zero or huge. Such an area is dropped
// whole, however many points follow. A usable count is filled exactly: with 3 announced and 7
// sent, the polygon has the first three.
TEST_F(ShapeMapTest, AreaCountsFromTheFileNeverOverrunTheVertexStore) {
  struct Case {
    int32_t count;
    int points;
    std::size_t polygons;
    std::size_t vertices;
  } cases[] = {
      {-5, 10, 0, 0},
      {0, 10, 0, 0},
      {INT32_MAX, 50, 0, 0},
      {INT32_MIN, 5, 0, 0},
      {CoverageMapShapeFile::kMaxAreaVertices + 1, 20, 0, 0},
      {3, 7, 1, 3},  // the points after the third are ignored
      {2, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Start({}, {});
    FDAT_SCOUTHDR h = Header(1, "Area", c.count);
    map.AddScoutHeader(&h);
    for (int i = 0; i < c.points; ++i) ScoutPoint(i, i * i);
    map.Finish();
    LayerContents areas = ReadLayer(Layer("Poly"));
    // The layer exists even when its one object was dropped.
    ASSERT_TRUE(areas.opened);
    ASSERT_EQ(areas.shapes.size(), c.polygons);
    if (c.polygons) {
      std::vector<Vertex> expected;
      for (std::size_t i = 0; i < c.vertices; ++i) expected.push_back(Degrees(i, i * i));
      ExpectVertices(areas.shapes[0], expected);
    }
  }
}

TEST_F(ShapeMapTest, LayerNamesStayInTheExportFolderAndNeverCollide) {
  // Characters that could form a path or are not allowed in a name become "_" one for one: "../up"
  // gives "___up". Names that differ by case alone still collide, so "Corn", "Corn" and "corn" end
  // in nothing, _2 and _3. "GPS" and "Point" are taken by the export's own layers and start at _2.
  // A product without a name is called by its position, 14 for the last one here.
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"", "jobProduct1.shp"},     {"Corn", "jobCorn.shp"},        {"Corn", "jobCorn_2.shp"},
      {"corn", "jobcorn_3.shp"},   {"GPS", "jobGPS_2.shp"},        {"Point", "jobPoint_2.shp"},
      {"../up", "job___up.shp"},   {"..", "job__.shp"},            {".hidden", "job_hidden.shp"},
      {"a/b\\c", "joba_b_c.shp"},  {"tab\tx\x7F", "jobtab_x_.shp"}, {"caf\xE9", "jobcaf\xC3\xA9.shp"},
      {"a:b*c?", "joba_b_c_.shp"}, {"", "jobProduct14.shp"},
  };
  std::vector<FDAT_PRODUCT_INFORMATION> products;
  for (const Case& c : cases) products.push_back(Product(c.name, 0x1));
  Start(products, {fdattest::JobBuilder::BoomRecord(3, 0)});
  // The scouting layers keep their own names.
  FDAT_SCOUTHDR rock = Header(2, "Rock", 1);
  map.AddScoutHeader(&rock);
  ScoutPoint(1, 1);
  map.Finish();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(map.ProductLayerPath(static_cast<int>(i)), dir.file(cases[i].file));
    EXPECT_TRUE(ReadLayer(dir.file(cases[i].file)).opened);
  }
  // The scouting point is in the plain "Point" layer, so the product of that name did not take the
  // file over.
  EXPECT_EQ(ReadLayer(Layer("Point")).shapes.size(), 1u);
  EXPECT_EQ(ReadLayer(Layer("GPS")).fields, kGpsFields);
  // Everything written is a file directly in the export folder: 5 files per
  // layer (.shp, .shx, .dbf, .prj, .cpg).
  std::size_t files = 0;
  // A folder created by a name with a separator would turn up here as an entry that is not a
  // regular file.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++files;
  }
  // The 14 products plus GPS and Point make 16 layers, or 80 files. Arc and Poly had no object in
  // this job and add none.
  EXPECT_EQ(files, 5 * (std::size(cases) + 2));
  EXPECT_TRUE(reports.box.messages.empty());
}

// A path shorter than four characters gets ".shp" first; then the last four characters are cut off
// and the layer name is added. "abc" gives "abcGPS.shp", "x.shp" gives "xGPS.shp", and "abcd" is
// cut down to nothing, leaving "GPS.shp".
TEST_F(ShapeMapTest, ShortExportPathsGetTheSuffixAppended) {
  struct Case {
    const char* path;
    const char* gps;
  } cases[] = {{"a", "aGPS.shp"}, {"abc", "abcGPS.shp"}, {"x.shp", "xGPS.shp"}, {"abcd", "GPS.shp"}};
  // With a null buffer getcwd allocates the result, which is why it is freed below. The move is
  // needed because the paths in the table are relative and would otherwise end up in the directory
  // the tests run in.
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    map.Configure(c.path, true, true);
    ASSERT_TRUE(map.Begin());
    map.Finish();
    EXPECT_TRUE(Exists(dir.file(c.gps)));
    EXPECT_EQ(map.GpsLayerPath(), c.gps);
  }
  // The working directory belongs to the whole process, so later tests depend on this being put
  // back.
  EXPECT_EQ(::chdir(previous), 0);
  std::free(previous);

  map.Configure("", true, true);
  EXPECT_FALSE(map.Begin());
  map.Configure(nullptr, true, true);
  EXPECT_FALSE(map.Begin());
  // The file name alone has kMaxPath characters, so the path is too long whatever the temporary
  // folder is called.
  std::string tooLong = dir.path() + "/" + std::string(CoverageMapShapeFile::kMaxPath, 'x') + ".shp";
  map.Configure(tooLong.c_str(), true, true);
  EXPECT_FALSE(map.Begin());
}

TEST_F(ShapeMapTest, EveryLayerDeclaresWgs84AndCodePage1252) {
  StandardSetup();
  // Byte E9 is an e with an acute accent in code page 1252. The point also makes the map create a
  // scouting layer, so that kind of layer is checked too.
  FDAT_SCOUTHDR cafe = Header(2, "Caf\xE9 corner", 1);
  map.AddScoutHeader(&cafe);
  ScoutPoint(1, 1);
  Drive(0, 0);
  Drive(0, 5);
  map.Finish();

  for (const char* stem : {"Seed", "Fert", "GPS", "Point"}) {
    SCOPED_TRACE(stem);
    std::string base = dir.file(std::string("job") + stem);
    EXPECT_EQ(ReadFile(base + ".prj"), ShapeLayer::kWgs84Wkt);
    EXPECT_EQ(ReadFile(base + ".cpg"), "1252");
    std::string dbf = ReadFile(base + ".dbf");
    // Makes sure that byte 29 exists before it is read.
    ASSERT_GT(dbf.size(), 29u);
    EXPECT_EQ(static_cast<unsigned char>(dbf[29]), 0x57);  // language driver: Windows ANSI
  }
  std::string summary = OgrSummary(Layer("GPS"));
  EXPECT_NE(summary.find("WGS 84"), std::string::npos) << summary;
  std::string points = Command("ogrinfo -ro -al '" + Layer("Point") + "'");
  // GDAL returns the name in UTF-8, as C3 A9, which it can do only by applying the code page the
  // layer declares.
  EXPECT_NE(points.find("NAME (String) = Caf\xC3\xA9 corner"), std::string::npos) << points;
}

// A layer that cannot be created fails the export: the map says which layer
// and why (and shows nothing), nothing else is created, the map tells its
// pass to stop and Finish leaves nothing.
TEST_F(ShapeMapTest, LayerThatCannotBeCreatedEndsTheExport) {
  // The folder "missing" does not exist, so opening the first layer fails. The path has to change
  // before StandardSetup, which passes it on.
  exportPath = dir.file("missing/job.shp");
  // Begin still returns true here, as Start asserts. It refuses an unusable path, whereas a layer
  // that cannot be created is reported through CreationStatus and Failed.
  StandardSetup();
  EXPECT_TRUE(reports.box.messages.empty());
  const KFX_Status& status = map.CreationStatus();
  EXPECT_EQ(status.code(), KFX_Status::Code::kIoError);
  EXPECT_EQ(status.MessageId(), IDS_SHAPE_LAYER_NOT_CREATED);
  EXPECT_EQ(status.Message(), "Could not create " + dir.file("missing/jobSeed.shp") + " Shape file.\n" +
                                  dir.file("missing/jobSeed.shp") + ": No such file or directory");
  EXPECT_EQ(ShapeExportCaption(status), IDS_FILE_CREATION_ERROR);
  EXPECT_TRUE(map.Failed());
  // The calls from here to Finish stand for a pass that goes on after the failure: they must do no
  // harm and leave the status as it was.
  Drive(0, 0);
  FDAT_SCOUTHDR h = Header(2, "Obj", 3);
  map.AddScoutHeader(&h);
  for (int i = 0; i < 3; ++i) ScoutPoint(i, i);
  EXPECT_FALSE(map.Finish());
  EXPECT_EQ(map.CreationStatus().Message(), status.Message());
  EXPECT_TRUE(reports.box.messages.empty());
}

TEST_F(ShapeMapTest, SparseJobsWriteWhatTheyHave) {
  struct Case {
    const char* name;
    int products;
    int booms;
    int fixes;
  } cases[] = {
      {"no products", 0, 2, 3}, {"no booms", 2, 0, 3}, {"one fix", 2, 2, 1}, {"no fixes", 1, 1, 0}, {"nothing", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FDAT_PRODUCT_INFORMATION> products;
    // The mask has all 32 bits set, far more than there are sections; bits without a section must
    // add no polygons.
    for (int i = 0; i < c.products; ++i) products.push_back(Product("P" + std::to_string(i + 1), 0xFFFFFFFF));
    std::vector<FDAT_APPLRPT_BOOM> booms;
    for (int j = 0; j < c.booms; ++j) booms.push_back(fdattest::JobBuilder::BoomRecord(3, 3.0 * j));
    Start(products, booms);
    for (int j = 0; j < c.booms; ++j) map.SetSectionState(j, true);
    for (int i = 0; i < c.products; ++i) map.SetActual(i, 4, false);
    for (int f = 0; f < c.fixes; ++f) Drive(0, 5.0 * f);
    map.Finish();
    EXPECT_EQ(ReadLayer(Layer("GPS")).shapes.size(), static_cast<std::size_t>(c.fixes));
    for (int i = 0; i < c.products; ++i) {
      LayerContents p = ReadLayer(Layer("P" + std::to_string(i + 1)));
      ASSERT_TRUE(p.opened);
      // Sections times steps: two sections and three fixes would give 2 x 2 = 4. Without fixes the
      // step count would be -1, which turns into a huge number as a size_t, hence the max.
      EXPECT_EQ(p.shapes.size(), static_cast<std::size_t>(c.booms * std::max(0, c.fixes - 1)));
    }
  }
  // A fix announced without a record writes nothing.
  Start({Product("P1", 1)}, {fdattest::JobBuilder::BoomRecord(3, 0)});
  map.SetFix(nullptr);
  map.AddFix();
  map.Finish();
  EXPECT_EQ(ReadLayer(Layer("GPS")).shapes.size(), 0u);
  EXPECT_TRUE(reports.box.messages.empty());
}

// ---- whole export runs ---------------------------------------------------------

using fdattest::SettingsFile;

// The extent line of an ogrinfo summary: (minX, minY) - (maxX, maxY).
bool ParseExtent(const std::string& summary, double box[4]) {
  // Returns false when the line is missing or when fewer than four numbers can be read; box may
  // then be partly filled.
  std::size_t at = summary.find("Extent: ");
  if (at == std::string::npos) return false;
  return std::sscanf(summary.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &box[0], &box[1], &box[2], &box[3]) ==
         4;
}

std::vector<std::string> ShapeFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".shp") out.push_back(entry.path().string());
  // A directory is listed in no particular order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ShapeExportRun, SimulatedJobsExportEveryLayer) {
  const fdattest::SimulatedJob cases[] = {
      {"two products", 3, 2, 6, false, false, fdatgen::Damage::None},
      {"five products, sixteen booms", 11, 5, 16, false, false, fdatgen::Damage::None},
      {"old lengths and a chain", 5, 3, 4, true, true, fdatgen::Damage::None},
      {"damaged", 9, 2, 6, false, false, fdatgen::Damage::Both},
  };
  for (const fdattest::SimulatedJob& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SettingsFile settings(dir.file("settings.ini"));
    CapturedReports reports;
    const fdatgen::SimulatorOptions options = c.Options(dir.file("day.fdat"), 12000);
    std::string error;
    fdatgen::SimulatorSummary summary;
    ASSERT_TRUE(fdatgen::WriteJobLog(options, &error, &summary)) << error;

    TEMPLATE report;
    ASSERT_TRUE(LoadJob(report, options.output.c_str()));
    ASSERT_TRUE(report.GetExtents().IsValid());
    const std::string out = dir.file("day.shp");
    ASSERT_TRUE(fdattest::ExportShapeFiles(report, out.c_str()));
    EXPECT_TRUE(reports.box.messages.empty());

    JobModel& job = report.GetJobData();
    // These four layers are expected from each simulated job, next to one for each product.
    std::set<std::string> expected = {dir.file("dayGPS.shp"), dir.file("dayPoint.shp"), dir.file("dayArc.shp"),
                                      dir.file("dayPoly.shp")};
    std::vector<std::string> productFiles;
    for (int i = 0; i < job.ProductCount(); ++i) {
      std::string_view name = FDAT_Text(job.products[static_cast<std::size_t>(i)].name);
      // Repeats the export's naming rule without the suffix for collisions, so the products of a
      // simulated job need distinct names.
      std::string stem = name.empty() ? "Product" + std::to_string(i + 1) : TALVO::REPORT::SafeFileNamePart(name);
      productFiles.push_back(dir.file("day" + stem + ".shp"));
      expected.insert(productFiles.back());
    }
    std::vector<std::string> files = ShapeFiles(dir.path());
    // Comparing whole sets catches a stray layer as well as a missing one.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), expected);

    for (std::size_t i = 0; i < productFiles.size(); ++i) {
      SCOPED_TRACE(productFiles[i]);
      std::string s = OgrSummary(productFiles[i]);
      EXPECT_NE(s.find("Geometry: Polygon"), std::string::npos) << s;
      for (const char* field : {"RATE: Real (6.2)", "RATE_CAL: Real (6.2)", "BOOM_ID: Integer (2.0)",
                                "BOOM_CAL: Real (6.2)", "Temp: Real (4.2)", "WndSpd: Real (4.1)"}) {
        // Products 1 to 4 have the default weather columns, product 5 none.
        bool weather = std::string(field).find("Temp") == 0 || std::string(field).find("WndSpd") == 0;
        bool present = s.find(field) != std::string::npos;
        // The rate and section columns must be in each product layer and the weather columns in
        // the first four. For the fifth product i is 4, so Temp and WndSpd have to be absent.
        EXPECT_EQ(present, !weather || i < 4) << field << "\n" << s;
      }
      EXPECT_EQ(s.find("NDVI: Real (6.4)") != std::string::npos, i == 0 && report.HasSensorData()) << s;
      LayerContents layer = ReadLayer(productFiles[i]);
      EXPECT_FALSE(layer.shapes.empty());
      // Four vertices are a step clipped to a triangle, five a whole quadrilateral, each with its
      // closing repeat.
      for (const auto& shape : layer.shapes) EXPECT_TRUE(shape.size() == 4 || shape.size() == 5) << shape.size();
      double box[4];
      ASSERT_TRUE(ParseExtent(s, box)) << s;
      // A coarse check that the layer lies near the simulated field; 0.05 degrees is about 5.5 km
      // in latitude. Swapped axes or radians left unconverted would fall far outside.
      EXPECT_NEAR(box[0], options.longitude, 0.05);
      EXPECT_NEAR(box[1], options.latitude, 0.05);
      EXPECT_NEAR(box[2], options.longitude, 0.05);
      EXPECT_NEAR(box[3], options.latitude, 0.05);
    }

    std::string gps = OgrSummary(dir.file("dayGPS.shp"));
    EXPECT_NE(gps.find("Geometry: Point"), std::string::npos) << gps;
    EXPECT_NE(gps.find("HOURS: Integer (2.0)"), std::string::npos) << gps;
    EXPECT_NE(gps.find("SECONDS: Real (4.1)"), std::string::npos) << gps;
    EXPECT_NE(gps.find("Temp: Real (4.1)"), std::string::npos) << gps;
    // A damaged log may lose fixes, so its count cannot be predicted from what the simulator
    // wrote. The line break after the number keeps a count of 120 from matching 1200.
    if (c.damage == fdatgen::Damage::None)
      EXPECT_NE(gps.find("Feature Count: " + std::to_string(summary.fixes) + "\n"), std::string::npos) << gps;
    double box[4];
    ASSERT_TRUE(ParseExtent(gps, box)) << gps;
    EXPECT_NEAR(box[0], options.longitude, 0.05);
    EXPECT_NEAR(box[1], options.latitude, 0.05);

    for (const char* stem : {"Point", "Arc", "Poly"}) {
      std::string s = OgrSummary(dir.file(std::string("day") + stem + ".shp"));
      EXPECT_NE(s.find("NAME: String (30.0)"), std::string::npos) << s;
      EXPECT_NE(s.find("COLOR: String (8.0)"), std::string::npos) << s;
      EXPECT_EQ(s.find("COUNT: Integer (8.0)") != std::string::npos, std::string(stem) != "Point") << s;
    }
    // Old field records carry no boundary identifier, so the boundary is
    // not one of the job's areas there.
    std::string areas = Command("ogrinfo -ro -al '" + dir.file("dayPoly.shp") + "'");
    EXPECT_EQ(areas.find("NAME (String) = Field boundary") != std::string::npos, !c.oldLengths) << areas;
  }
}

TEST(ShapeExportRun, JobWithoutPositionsIsRefusedWithoutFiles) {
  TempDir dir;
  CapturedReports reports;
  const std::string job = dir.file("still.fdat");
  {
    // The block ends the builder's life before the job is loaded. The job has a product and a
    // section but no fix.
    fdattest::JobBuilder b(job);
    b.JobClose(1).Product("Seed");
    b.Boom(3, 0);
    ASSERT_TRUE(b.Close());
  }
  TEMPLATE report;
  ASSERT_TRUE(LoadJob(report, job.c_str()));
  // Called directly rather than through the test helper, because the code, the text and the
  // caption of the status are what is checked.
  const KFX_Status status = ExportJobShapeFiles(report.GetJobData(), report.GetJobFacts(), report.GetExportOptions(),
                                                report.IsManualConsoleDisplay(), dir.file("still.shp"));
  EXPECT_EQ(status.code(), KFX_Status::Code::kNoGpsData);
  EXPECT_EQ(status.Message(), "Invalid GPS data found in FDat file.  The Shape File cannot be exported.");
  EXPECT_EQ(ShapeExportCaption(status), IDS_ERROR);
  // The export shows nothing itself: the program shows the status.
  EXPECT_TRUE(reports.box.messages.empty());
  // The refusal comes before any layer is created.
  EXPECT_TRUE(ShapeFiles(dir.path()).empty());
}

TEST(ShapeExportRun, HandBuiltJobFollowsTheExportSwitches) {
  TempDir dir;
  SettingsFile settings(dir.file("settings.ini"));
  CapturedReports reports;
  const std::string job = dir.file("strip.fdat");
  {
    fdattest::JobBuilder b(job);
    b.JobClose(2);
    // The second product has no name, so its layer is "stripProduct2.shp".
    b.Product("Seed").Product("");
    b.Boom(3, -1.5).Boom(3, 1.5);
    b.BoomEvent(0, FDAT_BOOM_ON).BoomEvent(1, FDAT_BOOM_ON);
    b.Target(0, 10).Actual(0, 10);
    // A target of 5 with nothing applied makes this the zero-rate product, while its sections stay
    // on.
    b.Target(1, 5).Actual(1, 0);
    // Five fixes about 5.6 m apart going north, at 100 to 104 seconds.
    for (int i = 0; i < 5; ++i) b.Fix(42.0 + i * 0.00005, -93.6 + i * 0.00001, 3.0f, 0.0f, 100.0f + i);
    ASSERT_TRUE(b.Close());
  }
  struct Case {
    bool zeroRate;
    // Five fixes make four steps, and two sections make that 8 polygons. The run that expects 0
    // comes second on the same path, so polygons left over from the first would show.
    std::size_t secondProductPolygons;
  } cases[] = {{true, 8}, {false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zeroRate);
    TEMPLATE report;
    ASSERT_TRUE(LoadJob(report, job.c_str()));
    report.SetExportOptions({c.zeroRate, true});
    ASSERT_TRUE(fdattest::ExportShapeFiles(report, dir.file("strip.shp").c_str()));
    EXPECT_EQ(ReadLayer(dir.file("stripSeed.shp")).shapes.size(), 8u);
    EXPECT_EQ(ReadLayer(dir.file("stripProduct2.shp")).shapes.size(), c.secondProductPolygons);
    LayerContents gps = ReadLayer(dir.file("stripGPS.shp"));
    ASSERT_EQ(gps.shapes.size(), 5u);
    EXPECT_EQ(gps.Value(4, "MINUTES"), "1");
    // The last fix is at 104 seconds, which is 1 minute and 44 seconds.
    EXPECT_EQ(gps.Value(4, "SECONDS"), "44.0");
    EXPECT_NEAR(gps.shapes[0][0].y, 42.0, 1e-9);
    EXPECT_NEAR(gps.shapes[0][0].x, -93.6, 1e-9);
  }
  EXPECT_TRUE(reports.box.messages.empty());
}

}  // namespace
