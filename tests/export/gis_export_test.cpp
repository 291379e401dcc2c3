// The GeoPackage, GeoJSON and KMZ exports, read back with GDAL and held to
// the shapefile export of the same job (read with shapelib): the same
// layers, records, coordinates and values; then what each format adds (full
// field names and units, RFC 7946, the KMZ's rate styles) and the failures.

#include "export/gis_export.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/string_ids.h"
#include "export/coverage_map_shapefile.h"
#include "report/report_job.h"
#include "report/template.h"
#include "tests/support/report_exports.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"

namespace {

using TALVO::REPORT::GisFormat;
using TALVO::REPORT::LoadJob;
using TALVO::REPORT::TEMPLATE;
using fdattest::CapturedReports;
using fdattest::ReadFile;
using fdattest::SettingsFile;
using fdattest::TempDir;
namespace fs = std::filesystem;

// Checks the GIS exports by building one simulated job, exporting it twice and comparing the
// results. ExportedJob writes a job log, loads it, exports it as shapefiles and keeps those as
// ShapeContents by layer name; its Export then writes a GIS format from the same loaded report.
// ReadGis turns the written file into GisLayer values, and ExpectSameRecords pairs the two sides
// by record and column position, so both readers must keep file order. The later tests make an
// export fail, or plant links and folders beside it, and look at what is left on disk.
struct Vertex {
  double x, y;
};

// Text of nothing but spaces becomes empty: the first erase removes it all, then find_last_not_of
// gives npos, and npos + 1 wraps to 0. Tabs and line ends are kept.
std::string Trim(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A shapefile layer read with shapelib: shapes, columns and the texts.
struct ShapeContents {
  // Entry i is record i of the .shp and belongs to rows[i], the same record of the .dbf.
  std::vector<std::vector<Vertex>> shapes;
  struct Column {
    std::string name;
    // The table's own type letter; ExpectSameRecords compares 'C' columns as text and the rest as
    // numbers.
    char type;
    int width, decimals;
  };
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
};

ShapeContents ReadShapefile(const std::string& path) {
  ShapeContents layer;
  SHPHandle shp = SHPOpen(path.c_str(), "rb");
  // Shapelib replaces the extension itself, so the .shp path opens the .dbf beside it.
  DBFHandle dbf = DBFOpen(path.c_str(), "rb");
  EXPECT_TRUE(shp && dbf) << path;
  if (!shp || !dbf) return layer;
  int count = 0;
  SHPGetInfo(shp, &count, nullptr, nullptr, nullptr);
  for (int i = 0; i < count; ++i) {
    SHPObject* o = SHPReadObject(shp, i);
    std::vector<Vertex> v;
    // The vertices of a shape's parts run on in one list, without their part starts. A shape that
    // cannot be read leaves an empty entry, so later records keep their index.
    for (int k = 0; o && k < o->nVertices; ++k) v.push_back({o->padfX[k], o->padfY[k]});
    layer.shapes.push_back(v);
    if (o) SHPDestroyObject(o);
  }
  for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
    // A DBF field name takes at most 11 bytes; the twelfth holds the terminating null.
    char name[12] = {};
    int width = 0, decimals = 0;
    DBFGetFieldInfo(dbf, f, name, &width, &decimals);
    layer.columns.push_back({name, DBFGetNativeFieldType(dbf, f), width, decimals});
  }
  for (int r = 0; r < DBFGetRecordCount(dbf); ++r) {
    std::vector<std::string> row;
    for (int f = 0; f < DBFGetFieldCount(dbf); ++f) {
      // A null value becomes empty text, which is also what ExpectSameRecords uses for an unset
      // GIS field. The pointer is into a buffer that shapelib reuses on the next read, so the text
      // is copied at once.
      const char* text = DBFIsAttributeNULL(dbf, r, f) ? "" : DBFReadStringAttribute(dbf, r, f);
      row.push_back(Trim(text ? text : ""));
    }
    layer.rows.push_back(row);
  }
  SHPClose(shp);
  DBFClose(dbf);
  return layer;
}

// The shapefile layers of an export at `dir/day.shp`, by what the file name
// adds to "day" ("GPS", the product's name, "Point", ...).
std::map<std::string, ShapeContents> ShapefileLayers(const std::string& dir) {
  std::map<std::string, ShapeContents> layers;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 tests for the prefix without searching the rest of the name.
    if (entry.path().extension() != ".shp" || name.rfind("day", 0) != 0) continue;
    // The 7 characters dropped are "day" and ".shp": "dayGPS.shp" has 10, so substr(3, 3) gives
    // "GPS".
    layers[name.substr(3, name.size() - 7)] = ReadShapefile(entry.path().string());
  }
  return layers;
}

// One feature read with GDAL: the rings or the line or point of its
// geometry, and its fields.
struct Feature {
  // One entry for each geometry without children, in the order AddParts meets them: a polygon with
  // one hole gives two.
  std::vector<std::vector<Vertex>> parts;
  // This list and the three after it run parallel, one entry a field. Each field is read as a
  // number, an integer and a text, and the comparison picks the one that suits its type.
  std::vector<bool> set;
  std::vector<double> reals;
  std::vector<long long> integers;
  std::vector<std::string> texts;
  // Stays empty when the feature has no style string.
  std::string style;
};

struct GisLayer {
  std::string name;
  std::vector<std::string> fieldNames;
  std::vector<OGRFieldType> fieldTypes;
  std::map<std::string, std::string> metadata;
  std::vector<Feature> features;
};

// Walks down to the geometries without children. A polygon's children are its rings and a
// collection's are its members, so both are flattened into the same list; a point or a line has no
// children and is added as it is.
void AddParts(OGRGeometryH g, std::vector<std::vector<Vertex>>& parts) {
  const int children = OGR_G_GetGeometryCount(g);
  if (children > 0) {
    for (int i = 0; i < children; ++i) AddParts(OGR_G_GetGeometryRef(g, i), parts);
    return;
  }
  std::vector<Vertex> v;
  for (int k = 0; k < OGR_G_GetPointCount(g); ++k) v.push_back({OGR_G_GetX(g, k), OGR_G_GetY(g, k)});
  parts.push_back(v);
}

std::vector<GisLayer> ReadGis(const std::string& path, const char* driver) {
  GDALAllRegister();
  // With a single driver allowed, a file that only some other driver recognises fails to open.
  const char* drivers[] = {driver, nullptr};
  GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
  // A fatal assertion cannot be used in a function that returns a value, so this records the
  // failure and the code below returns an empty list.
  EXPECT_NE(ds, nullptr) << path;
  std::vector<GisLayer> layers;
  if (!ds) return layers;
  for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(ds, l);
    GisLayer out;
    out.name = OGR_L_GetName(layer);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    for (int f = 0; f < OGR_FD_GetFieldCount(defn); ++f) {
      out.fieldNames.push_back(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, f)));
      out.fieldTypes.push_back(OGR_Fld_GetType(OGR_FD_GetFieldDefn(defn, f)));
    }
    // GDAL gives a null-terminated list of KEY=VALUE strings that it still owns. The split is at
    // the first '=', so a value may contain one: "UNIT_altitude=ft" becomes the key
    // "UNIT_altitude" with "ft".
    if (char** md = GDALGetMetadata(layer, nullptr)) {
      for (int i = 0; md[i]; ++i) {
        const std::string item = md[i];
        const std::size_t eq = item.find('=');
        if (eq != std::string::npos) out.metadata[item.substr(0, eq)] = item.substr(eq + 1);
      }
    }
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
      Feature f;
      // The geometry belongs to the feature, so its vertices are copied before OGR_F_Destroy
      // below.
      if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) AddParts(g, f.parts);
      for (int i = 0; i < OGR_FD_GetFieldCount(defn); ++i) {
        // The getters give 0 or empty text for an unset field, so this flag is what tells a
        // missing value from a real 0.
        f.set.push_back(OGR_F_IsFieldSetAndNotNull(feature, i) != 0);
        f.reals.push_back(OGR_F_GetFieldAsDouble(feature, i));
        f.integers.push_back(OGR_F_GetFieldAsInteger64(feature, i));
        f.texts.push_back(OGR_F_GetFieldAsString(feature, i));
      }
      if (const char* style = OGR_F_GetStyleString(feature)) f.style = style;
      out.features.push_back(std::move(f));
      OGR_F_Destroy(feature);
    }
    layers.push_back(std::move(out));
  }
  // Layers and their definitions belong to the dataset; by now everything needed from them has
  // been copied.
  GDALClose(ds);
  return layers;
}

// A number as the shapefile's table holds it: shapelib's "%W.Df", cut to
// the column's width.
std::string AsTableText(double value, int width, int decimals) {
  // The largest double printed with %f has 309 digits before the point, so 400 leaves room for the
  // sign and the decimals as well.
  char text[400];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  std::string s(text);
  // A width in printf is a minimum, so a long number comes out wider than the column. With width 7
  // and 2 decimals, 12345.678 prints as "12345.68" and is cut to "12345.6".
  if (static_cast<int>(s.size()) > width) s.resize(static_cast<std::size_t>(width));
  return Trim(s);
}

// A GIS layer holds the shapefile layer's records: the same count, the same
// vertices (a ring closed where the shapefile leaves it open), and values
// that the shapefile's table shows as they are.
void ExpectSameRecords(const ShapeContents& shp, const GisLayer& gis, bool reversible = false) {
  SCOPED_TRACE(gis.name);
  // The loops below index both sides with one counter, so different counts must end the comparison
  // here. A fatal assertion leaves this function, but the calling test goes on.
  ASSERT_EQ(gis.features.size(), shp.shapes.size());
  // Columns are paired by position, because the GIS files carry longer names than the table can.
  ASSERT_EQ(gis.fieldNames.size(), shp.columns.size());
  int valueMismatches = 0, vertexMismatches = 0, exactFloats = 0;
  for (std::size_t r = 0; r < shp.shapes.size(); ++r) {
    const Feature& f = gis.features[r];
    const std::vector<Vertex>& s = shp.shapes[r];
    ASSERT_EQ(f.parts.size(), 1u) << "record " << r;
    const std::vector<Vertex>& g = f.parts[0];
    // For example, an open ring of 4 vertices in the shapefile may come back as 5, the last
    // repeating the first. A point has 1 on both sides.
    const bool closedHere = g.size() == s.size() + 1;
    ASSERT_TRUE(g.size() == s.size() || closedHere) << "record " << r;
    // The ring as the shapefile's, closed when the GIS file closes it;
    // GeoJSON turns clockwise rings round (RFC 7946).
    std::vector<Vertex> e = s;
    if (closedHere && !s.empty()) e.push_back(s[0]);
    // Compares vertex by vertex from the start, so a ring that begins at another corner does not
    // match. The tolerance is in coordinate units.
    auto same = [&](const std::vector<Vertex>& want) {
      for (std::size_t k = 0; k < g.size(); ++k)
        if (std::fabs(g[k].x - want[k].x) > 1e-9 || std::fabs(g[k].y - want[k].y) > 1e-9) return false;
      return true;
    };
    if (!same(e)) {
      // The ring was closed before this, so turning it keeps its start: A B C D A becomes A D C B
      // A.
      std::reverse(e.begin(), e.end());
      // Without reversible, a turned ring counts as a mismatch even if its vertices agree.
      if (!(reversible && same(e))) ++vertexMismatches;
    }
    for (std::size_t c = 0; c < shp.columns.size(); ++c) {
      const ShapeContents::Column& column = shp.columns[c];
      const std::string& expected = shp.rows[r][c];
      std::string got;
      // An unset field has to meet an empty table text; a 0 in its place would be a mismatch.
      if (!f.set[c]) got = "";
      else if (column.type == 'C') got = f.texts[c];
      else if (gis.fieldTypes[c] == OFTInteger || gis.fieldTypes[c] == OFTInteger64)
        got = AsTableText(static_cast<double>(f.integers[c]), column.width, 0);
      else
        got = AsTableText(f.reals[c], column.width, column.decimals);
      // The first five differences are printed, but the count goes on, so the check after the loop
      // sees them all.
      if (got != expected && valueMismatches++ < 5)
        ADD_FAILURE() << "record " << r << " " << column.name << ": " << got << " for " << expected;
      // A value the job log stores as a float is the double of its decimal
      // (3.3, not 3.299999952316284), where the table's text is that float.
      const bool storedFloat = gis.fieldNames[c] == "rate" || gis.fieldNames[c] == "target_rate" ||
                               gis.fieldNames[c] == "ndvi";
      if (storedFloat && f.set[c] && !expected.empty()) {
        // Reading the text back gives the double nearest to the decimal shown, such as 3.3 for
        // "3.30".
        const double table = std::strtod(expected.c_str(), nullptr);
        // Values are held to exact equality where the table's text still rounds to the same float.
        // If the column's decimals cut the value, as 12.345678 shown as 12.35, the floats differ
        // and it is passed over. With "3.30", a GIS value of 3.299999952316284 has the same float
        // but fails the next test, which the text comparison above could not notice.
        if (static_cast<float>(table) == static_cast<float>(f.reals[c]) && std::fabs(table) < 1e4) {
          // Counted so that the end of the function can tell whether this check was ever reached.
          ++exactFloats;
          if (f.reals[c] != table && valueMismatches++ < 5)
            ADD_FAILURE() << "record " << r << " " << column.name << ": " << std::setprecision(17) << f.reals[c]
                          << " for " << expected;
        }
      }
    }
  }
  EXPECT_EQ(vertexMismatches, 0);
  EXPECT_EQ(valueMismatches, 0);
  // A product layer has rates whose decimals the table shows.
  if (!gis.fieldNames.empty() && gis.fieldNames[0] == "rate" && !shp.shapes.empty()) EXPECT_GT(exactFloats, 0);
}

// The shoelace sum: positive for a counter-clockwise ring, negative for a clockwise one. The ring
// must be closed, since no edge from last to first is added. The unit square (0,0) (1,0) (1,1)
// (0,1) (0,0) sums to 0 + 1 + 1 + 0 = 2, giving an area of 1.
double SignedArea(const std::vector<Vertex>& ring) {
  double area = 0;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k) area += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
  return area / 2;
}

// A simulated job, loaded, with its shapefile export beside it as day*.shp.
struct ExportedJob {
  // Declared first because the settings file is placed in it: members are built in this order and
  // destroyed in reverse, so the folder outlives the rest.
  TempDir dir;
  SettingsFile settings{dir.file("settings.ini")};
  TEMPLATE report;
  std::map<std::string, ShapeContents> shapefiles;

  explicit ExportedJob(const fdattest::SimulatedJob& job, int64_t records = 6000) {
    const fdatgen::SimulatorOptions options = job.Options(dir.file("day.fdat"), records);
    std::string error;
    fdatgen::SimulatorSummary summary;
    // Each step needs the one before: the log is written, loaded, exported and read back. Fatal
    // assertions cannot be used in a constructor, so after a failure the rest still runs and the
    // test carries on.
    EXPECT_TRUE(fdatgen::WriteJobLog(options, &error, &summary)) << error;
    EXPECT_TRUE(LoadJob(report, options.output.c_str()));
    EXPECT_TRUE(fdattest::ExportShapeFiles(report, dir.file("day.shp")));
    shapefiles = ShapefileLayers(dir.path());
  }
  // Uses the report loaded by the constructor, so a test can export repeatedly and compare with
  // the same shapefiles. The output is a file, except for GeoJSON, where it is a folder.
  KFX_Status Export(GisFormat format, const std::string& output) {
    return ExportJobGis(format, report.GetJobData(), report.GetJobFacts(), report.GetExportOptions(),
                        report.IsManualConsoleDisplay(), output);
  }
};

// The GeoPackage test runs all of these; the other tests use the first.
const fdattest::SimulatedJob kJobs[] = {
    {"two products", 3, 2, 6, false, false, fdatgen::Damage::None},
    {"five products, sixteen booms", 11, 5, 16, false, false, fdatgen::Damage::None},
    {"old lengths and a chain", 5, 3, 4, true, true, fdatgen::Damage::None},
};

// Sets make the comparison independent of layer order.
std::set<std::string> Names(const std::vector<GisLayer>& layers) {
  std::set<std::string> names;
  for (const GisLayer& l : layers) names.insert(l.name);
  return names;
}

std::set<std::string> Names(const std::map<std::string, ShapeContents>& layers) {
  std::set<std::string> names;
  for (const auto& [name, contents] : layers) names.insert(name);
  return names;
}

TEST(GisExport, GeoPackageHoldsTheShapefileRecordsWithFullNamesAndUnits) {
  for (const fdattest::SimulatedJob& job : kJobs) {
    SCOPED_TRACE(job.what);
    ExportedJob exported(job);
    CapturedReports reports;
    const std::string out = exported.dir.file("day.gpkg");
    const KFX_Status status = exported.Export(GisFormat::kGeoPackage, out);
    ASSERT_TRUE(status.ok()) << status.Message();
    const std::vector<GisLayer> layers = ReadGis(out, "GPKG");
    // Fatal, because the at() below throws for a layer that has no shapefile.
    ASSERT_EQ(Names(layers), Names(exported.shapefiles));
    // Not reversible here: a GeoPackage ring must run in the same direction as the shapefile's.
    for (const GisLayer& layer : layers) ExpectSameRecords(exported.shapefiles.at(layer.name), layer);

    // Full names, and the units in the layer's metadata.
    const auto gps = std::find_if(layers.begin(), layers.end(), [](const GisLayer& l) { return l.name == "GPS"; });
    ASSERT_NE(gps, layers.end());
    EXPECT_EQ(std::vector<std::string>(gps->fieldNames.begin(), gps->fieldNames.begin() + 7),
              (std::vector<std::string>{"hours", "minutes", "seconds", "altitude", "speed_over_ground",
                                        "course_over_ground", "mask"}));
    EXPECT_EQ(gps->metadata.at("UNIT_altitude"), "ft");
    EXPECT_EQ(gps->metadata.at("UNIT_speed_over_ground"), "mph");
    for (const GisLayer& layer : layers) {
      // Product layers are recognised by their first field, as their names vary with the job.
      if (layer.fieldNames.empty() || layer.fieldNames[0] != "rate") continue;
      EXPECT_EQ(std::vector<std::string>(layer.fieldNames.begin(), layer.fieldNames.begin() + 4),
                (std::vector<std::string>{"rate", "target_rate", "section", "section_width"}));
      EXPECT_EQ(layer.metadata.at("UNIT_section_width"), "in");
    }
    // Every layer has its spatial index, and nothing is left beside the file.
    for (const GisLayer& layer : layers) {
      GDALDatasetH ds = GDALOpenEx(out.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
      // HasSpatialIndex is an SQL function of GDAL's GeoPackage driver; it answers 1 when the
      // named geometry column has an index.
      const std::string sql = "SELECT HasSpatialIndex('" + layer.name + "', 'geom')";
      OGRLayerH result = GDALDatasetExecuteSQL(ds, sql.c_str(), nullptr, nullptr);
      ASSERT_NE(result, nullptr);
      OGRFeatureH row = OGR_L_GetNextFeature(result);
      EXPECT_EQ(row ? OGR_F_GetFieldAsInteger(row, 0) : 0, 1) << layer.name;
      if (row) OGR_F_Destroy(row);
      // A result set belongs to its dataset and has to be released before the dataset is closed.
      GDALDatasetReleaseResultSet(ds, result);
      GDALClose(ds);
    }
    for (const auto& entry : fs::directory_iterator(exported.dir.path()))
      EXPECT_EQ(entry.path().filename().string().rfind(".fdat-export", 0), std::string::npos);
    EXPECT_TRUE(reports.box.messages.empty());
  }
}

TEST(GisExport, GeoJsonFilesAreRfc7946AndHoldTheShapefileRecords) {
  ExportedJob exported(kJobs[0]);
  const std::string out = exported.dir.file("geojson");
  const KFX_Status status = exported.Export(GisFormat::kGeoJson, out);
  ASSERT_TRUE(status.ok()) << status.Message();
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(out)) files.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (const std::string& name : Names(exported.shapefiles)) expected.insert(name + ".geojson");
  // Equal sets also rule out extra files, such as a temporary one left in the folder.
  ASSERT_EQ(files, expected);
  for (const auto& [name, shp] : exported.shapefiles) {
    const std::string path = out + "/" + name + ".geojson";
    const std::string text = ReadFile(path);
    // RFC 7946 dropped the "crs" member of older GeoJSON: coordinates are WGS 84 longitude and
    // latitude.
    EXPECT_EQ(text.find("\"crs\""), std::string::npos) << name;
    const std::vector<GisLayer> layers = ReadGis(path, "GeoJSON");
    ASSERT_EQ(layers.size(), 1u);
    // Reversible, because the writer may turn a ring to make it counter-clockwise.
    ExpectSameRecords(shp, layers[0], true);
    // Longitude first (the job lies west of Greenwich, north of the
    // equator), exterior rings counter-clockwise.
    int clockwise = 0;
    for (const Feature& f : layers[0].features) {
      ASSERT_FALSE(f.parts.empty());
      EXPECT_LT(f.parts[0][0].x, 0) << name;
      EXPECT_GT(f.parts[0][0].y, 0) << name;
      // A closed ring has at least 4 positions, so points are left out of the direction test.
      if (f.parts[0].size() >= 4 && SignedArea(f.parts[0]) < 0) ++clockwise;
    }
    EXPECT_EQ(clockwise, 0) << name;
  }
}

TEST(GisExport, KmzColoursTheCoverageByRateClassWithOneStyleEach) {
  ExportedJob exported(kJobs[0]);
  const std::string out = exported.dir.file("day.kmz");
  const KFX_Status status = exported.Export(GisFormat::kKmz, out);
  ASSERT_TRUE(status.ok()) << status.Message();

  // The document's shared styles: one a rate class, in the job's colours.
  GDALAllRegister();
  const char* drivers[] = {"LIBKML", nullptr};
  GDALDatasetH ds = GDALOpenEx(out.c_str(), GDAL_OF_VECTOR, drivers, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  std::set<std::string> styles;
  // Without a style table the set stays empty and the comparison below fails.
  if (OGRStyleTableH table = GDALDatasetGetStyleTable(ds)) {
    OGR_STBL_ResetStyleStringReading(table);
    while (OGR_STBL_GetNextStyle(table)) styles.insert(OGR_STBL_GetLastStyleName(table));
  }
  GDALClose(ds);
  EXPECT_EQ(styles, (std::set<std::string>{"rate_low", "rate_on_target", "rate_high"}));

  const std::vector<GisLayer> layers = ReadGis(out, "LIBKML");
  std::set<std::string> expected = Names(exported.shapefiles);
  // The KMZ has this layer on top of the shapefile's; its contents are not compared.
  expected.insert("Legend");
  ASSERT_EQ(Names(layers), expected);
  for (const GisLayer& layer : layers) {
    SCOPED_TRACE(layer.name);
    if (layer.name == "Legend") continue;
    const ShapeContents& shp = exported.shapefiles.at(layer.name);
    std::size_t parts = 0;
    for (const Feature& f : layer.features) parts += f.parts.size();
    if (layer.name == "GPS") {
      // The fixes as one path.
      ASSERT_EQ(layer.features.size(), 1u);
      // A job of n fixes gives n point records in the shapefile and one line of n vertices here.
      EXPECT_EQ(layer.features[0].parts[0].size(), shp.shapes.size());
    } else if (layer.name == "Point" || layer.name == "Arc" || layer.name == "Poly") {
      ASSERT_EQ(layer.features.size(), shp.shapes.size());
      // For these layers the first field is compared with the table's first column, record by
      // record.
      for (std::size_t r = 0; r < shp.shapes.size(); ++r) EXPECT_EQ(layer.features[r].texts[0], shp.rows[r][0]);
    } else {
      // Coverage: every polygon, in runs of one class styled by it.
      EXPECT_EQ(parts, shp.shapes.size());
      for (const Feature& f : layer.features) {
        // A reference such as "@rate_low" gives "rate_low". Without an '@', npos + 1 is 0 and the
        // whole string is looked up.
        const std::string style = f.style.substr(f.style.find('@') + 1);
        EXPECT_TRUE(styles.count(style)) << f.style;
      }
    }
  }
}

TEST(GisExport, AFailedExportKeepsTheEarlierFileAndLeavesNothingBehind) {
  ExportedJob exported(kJobs[0]);
  const std::string out = exported.dir.file("day.gpkg");
  ASSERT_TRUE(exported.Export(GisFormat::kGeoPackage, out).ok());
  const std::string before = ReadFile(out);
  // Makes sure the file is well over the 100000 byte limit set below, so that the second export
  // must hit it.
  ASSERT_GT(before.size(), 200000u);
  const std::string kmz = exported.dir.file("day.kmz");
  ASSERT_TRUE(exported.Export(GisFormat::kKmz, kmz).ok());
  const std::string kmzBefore = ReadFile(kmz);

  // Writes beyond a small size limit fail (EFBIG): the new file cannot be
  // written whole.
  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which
  // the export can report.
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // Lowering the soft limit alone lets an ordinary user raise it again afterwards.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the signal setting hold for the whole process, so the results are kept and
  // checked after both are restored. A fatal assertion in between would leave them in force for
  // later tests.
  const KFX_Status failed = exported.Export(GisFormat::kGeoPackage, out);
  const KFX_Status failedJson = exported.Export(GisFormat::kGeoJson, exported.dir.file("geojson"));
  // The KMZ's document is cut short where the archive would still fit.
  const KFX_Status failedKmz = exported.Export(GisFormat::kKmz, kmz);
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(failed.code(), KFX_Status::Code::kIoError);
  EXPECT_FALSE(failed.Message().empty());
  EXPECT_EQ(failedJson.code(), KFX_Status::Code::kIoError);
  // Compared inside EXPECT_TRUE so that a failure does not print the whole binary file.
  EXPECT_TRUE(ReadFile(out) == before);
  EXPECT_EQ(failedKmz.code(), KFX_Status::Code::kIoError);
  EXPECT_EQ(failedKmz.MessageId(), IDS_GIS_NOT_WRITTEN);
  EXPECT_NE(failedKmz.Message().find(std::strerror(EFBIG)), std::string::npos) << failedKmz.Message();
  EXPECT_NE(failedJson.Message().find(std::strerror(EFBIG)), std::string::npos) << failedJson.Message();
  EXPECT_NE(failed.Message().find(std::strerror(EFBIG)), std::string::npos) << failed.Message();
  EXPECT_TRUE(ReadFile(kmz) == kmzBefore);
  // The folder itself may remain after the failure, but no layer file, whole or partial, may be in
  // it.
  EXPECT_TRUE(fs::is_empty(exported.dir.file("geojson")));
  for (const auto& entry : fs::directory_iterator(exported.dir.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".fdat-export", 0), std::string::npos) << entry.path();

  // A destination folder that does not exist.
  const KFX_Status nowhere = exported.Export(GisFormat::kKmz, exported.dir.file("none/day.kmz"));
  EXPECT_EQ(nowhere.code(), KFX_Status::Code::kIoError);
  // A different message from the one for a failed write: here the export already fails at its
  // temporary folder.
  EXPECT_EQ(nowhere.MessageId(), IDS_GIS_NO_TEMPORARY);
}

// A GeoJSON folder that is a link: one of another user (planted in a shared
// folder) is not written through; one of the user's own is.
TEST(GisExport, GeoJsonRefusesAFolderLinkOfAnotherUser) {
  // Fewer records than the default are enough, as the test looks at whether files are written and
  // not at their values.
  ExportedJob exported(kJobs[0], 1500);
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  const struct {
    const char* name;
    uid_t owner;
    bool written;
  } kCases[] = {{"planted", 65534, false}, {"own", ::geteuid(), true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string victim = exported.dir.file(std::string(c.name) + "-target");
    const std::string link = exported.dir.file(std::string(c.name) + "-json");
    ASSERT_TRUE(fs::create_directory(victim));
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // lchown changes the link and not the folder it points to, so the two cases differ in the
    // link's owner alone.
    ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
    // With a trailing slash the system resolves the link even in calls that otherwise look at the
    // link itself, so both spellings are tried.
    for (const std::string& given : {link, link + "/"}) {
      const KFX_Status status = exported.Export(GisFormat::kGeoJson, given);
      if (c.written) {
        EXPECT_TRUE(status.ok()) << status.Message();
        EXPECT_TRUE(fs::exists(victim + "/GPS.geojson"));
      } else {
        EXPECT_EQ(status.code(), KFX_Status::Code::kIoError);
        EXPECT_EQ(status.MessageId(), IDS_GIS_FOREIGN_LINK);
        EXPECT_NE(status.Message().find(c.name), std::string::npos) << status.Message();
        // Checked after each spelling: a refused export must not have put anything into the link's
        // target.
        EXPECT_TRUE(fs::is_empty(victim));
      }
    }
  }
}

// The temporary folder of an export that was killed (Ctrl-C) is removed by
// the next export into the same folder; one of a running process, or of
// another user, or not named as ours, stays.
TEST(GisExport, AnExportRemovesTheTemporaryFoldersOfKilledExports) {
  ExportedJob exported(kJobs[0], 1500);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the
  // test's output is not written twice.
  if (child == 0) ::_exit(0);
  // An ended child keeps its process number until it is waited for. After this the number belongs
  // to no running process, unless the system hands it out again.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  // The parent of this test serves as a running process other than the test itself.
  const std::string dead = std::to_string(child), alive = std::to_string(::getppid());
  const struct {
    std::string name;
    bool foreign;
    bool removed;
  } kCases[] = {
      {".fdat-export-" + dead + "-aB3xYz", false, true},
      {".fdat-export-" + alive + "-aB3xYz", false, false},
      {".fdat-export-" + dead + "-cD4wVu", true, false},
      {".fdat-export-" + dead + "-short", false, false},
      {".fdat-export-aB3xYz", false, false},
  };
  // Every folder gets a file, so removing one means emptying it first. The last two names stay for
  // their form: one ends in five characters where the removed one has six, the other has no
  // process number.
  for (const auto& c : kCases) {
    const std::string folder = exported.dir.file(c.name);
    ASSERT_TRUE(fs::create_directory(folder));
    std::FILE* part = std::fopen((folder + "/doc.kml").c_str(), "w");
    ASSERT_NE(part, nullptr);
    std::fputs("<kml", part);
    std::fclose(part);
    if (c.foreign) {
      // Without root the folder cannot be given away and stays the user's own, so the check below
      // leaves this case out too.
      if (::geteuid() != 0) continue;
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
  }
  ASSERT_TRUE(exported.Export(GisFormat::kKmz, exported.dir.file("day.kmz")).ok());
  for (const auto& c : kCases) {
    if (c.foreign && ::geteuid() != 0) continue;
    EXPECT_EQ(fs::exists(exported.dir.file(c.name)), !c.removed) << c.name;
  }
  // The export's own temporary folder names its process, and is gone.
  for (const auto& entry : fs::directory_iterator(exported.dir.path())) {
    const std::string name = entry.path().filename().string();
    // The dash after the number keeps process 123 from matching a folder of process 1234.
    EXPECT_EQ(name.rfind(".fdat-export-" + std::to_string(::getpid()) + "-", 0), std::string::npos) << name;
  }
}

}  // namespace
