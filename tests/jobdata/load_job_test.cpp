/*
 * Builds job logs record by record, loads them with LoadJob and checks the report's texts, hidden
 * items, sections and job data. The fixture's Load works on a clone of the master layout and
 * gathers the debug lines written meanwhile, so settings such as units have to be made on the
 * master first. The trace tests instead point the shared program configuration at an ini file of
 * their own, load a job and compare the log text it produced. The last test turns to the job
 * builder itself and checks how it reports a log it cannot write.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/program_services.h"
#include "core/unit_constants.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"
#include "report/layout_loader.h"
#include "report/report_job.h"

using namespace TALVO::REPORT;
using fdattest::JobBuilder;
using fdattest::TempDir;
using kfx_units::kRadiansPerDegree;

namespace {

const std::string kLayout = std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx";

// An item that is absent or not a text reads as "<missing>", while an item without text reads as
// "". A wrong key therefore fails a comparison even when the expected value is empty.
std::string Value(const ITEM_ARRAY& list, const char* key) {
  ITEM* item = list.Find(key, TYPE_TEXT);
  if (!item) return "<missing>";
  const char* text = static_cast<TEXT*>(item)->GetText();
  return text ? text : "";
}

// An absent item counts as not hidden. Expecting true thus also proves that the item exists,
// whereas expecting false does not.
bool Hidden(const ITEM_ARRAY& list, const char* key) {
  ITEM* item = list.Find(key);
  return item ? item->IsHidden() : false;
}

class LoadJobTest : public ::testing::Test {
 protected:
  LoadJobTest() { EXPECT_TRUE(LoadLayout(master, kLayout.c_str())); }
  // Loads the job as a document does: on a copy of the master.
  std::unique_ptr<TEMPLATE> Load(const std::string& path) {
    // The observer and debug mode belong to the shared program services, so they are on only for
    // the load and are removed before the result is checked. The lines add up in debug over
    // several loads; a test that counts them clears the list first.
    std::unique_ptr<TEMPLATE> report = master.Clone();
    theProgramServices.SetDebugMode(true);
    theProgramServices.SetDebugObserver([this](const char* line) { debug.push_back(line); });
    bool loaded = LoadJob(*report, path.c_str());
    theProgramServices.SetDebugObserver(nullptr);
    theProgramServices.SetDebugMode(false);
    EXPECT_TRUE(loaded) << path;
    return report;
  }
  std::string Page(TEMPLATE& r, const char* key) { return Value(r.GetPage().items, key); }
  std::string Product(TEMPLATE& r, int i, const char* key) { return Value(r.GetProductSection(i)->items, key); }

  TempDir dir;
  // The name contains a space, and the report's title has to show just "field 7.fdat" without the
  // folder.
  std::string path = dir.file("field 7.fdat");
  fdattest::CapturedReports quiet;
  TEMPLATE master;
  std::vector<std::string> debug;
};

// A complete job: booms, job close, the report records, two products.
JobBuilder& StandardJob(JobBuilder& b, const char* firstName = "Atrazine", const char* secondName = "Roundup") {
  FDAT_APPLRPT_CUSTOMER customer{};
  FDAT_SetText(customer.name, "Hill Farms");
  FDAT_SetText(customer.address, "12 Road\r\nAmes");
  FDAT_SetText(customer.number, "C-99");
  FDAT_APPLRPT_APPLICATOR applicator{};
  FDAT_SetText(applicator.name, "Dana");
  FDAT_SetText(applicator.address, "Boone");
  FDAT_SetText(applicator.licence, "L-123");
  FDAT_APPLRPT_FLDINFO field{};
  FDAT_SetText(field.name, "North 40");
  FDAT_SetText(field.crop, "Corn");
  FDAT_SetText(field.area, "40 ac");
  FDAT_SetText(field.section, "12");
  FDAT_SetText(field.county, "Story");
  FDAT_SetText(field.township, "Milford");
  // Only formats that support it use this id; a test with format 0.1 expects 0xFFFFFFFF instead.
  field.boundaryId = 77;
  FDAT_SetText(field.boundaryArea, "39.5 ac");
  FDAT_APPLRPT_FLDCOND conditions{};
  FDAT_SetText(conditions.applicationType, "Broadcast");
  FDAT_SetText(conditions.soilCondition, "Dry");
  FDAT_SetText(conditions.moisture, "Low");
  FDAT_APPLRPT_MISC misc{};
  FDAT_SetText(misc.tipSize, "11003");
  FDAT_SetText(misc.notes, "Windy after noon");
  // Three different values, so that a mix-up of high, OK and low would show in the legend checks.
  misc.colorHigh = 0x010101;
  misc.colorOk = 0x020202;
  misc.colorLow = 0x030303;
  FDAT_APPLRPT_WEATHER weather{};
  FDAT_SetText(weather.observationTime, "9:00");
  FDAT_SetText(weather.humidity, "40%");
  FDAT_SetText(weather.temperature, "71F");
  FDAT_SetText(weather.windDirection, "NW");
  FDAT_SetText(weather.windSpeed, "8 mph");
  b.Boom(6, -6).Boom(6, 0).Boom(6, 6);
  // The job close follows the booms because it fixes their number, and it gives the product count
  // that the two product records below fill.
  b.JobClose(2).Add(customer).Add(applicator).Add(field).Add(conditions).Add(misc).Add(weather);
  // Areas are in square metres. An acre is 4046.8564224, so the first product covers 10 acres and
  // the second 1. The last argument makes the second product a tank mix.
  b.Product(firstName, 40468.564224).Product(secondName, 4046.8564224, true);
  return b;
}

TEST_F(LoadJobTest, FillsEveryReportValue) {
  JobBuilder b(path);
  StandardJob(b);
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"Title.File", "field 7.fdat"},       {"Title.Version", "3.10"},
      {"Title.StartDate", "May 05, 2024, 08:15:30 AM"}, {"Title.EndDate", "May 05, 2024, 05:45:00 PM"},
      {"Customer.Name", "Hill Farms"},      {"Customer.Address", "12 Road\r\nAmes"},
      {"Customer.Number", "C-99"},          {"Operator.Name", "Dana"},
      {"Operator.Address", "Boone"},        {"Operator.License", "L-123"},
      {"Field.Name", "North 40"},           {"Field.Section", "12"},
      {"Field.County", "Story"},            {"Field.Township", "Milford"},
      {"Field.Crop", "Corn"},               {"Field.Area", "40 ac"},
      {"Field.BoundaryArea", "39.5 ac"},    {"Field.ApplicaionType", "Broadcast"},
      {"Field.SoilCondition", "Dry"},       {"Field.Moisture", "Low"},
      {"Equipment.TipSize", "11003"},       {"Notes.Notes", "Windy after noon"},
      {"Weather.ObservationTime", "9:00"},  {"Weather.Temperature", "71F"},
      {"Weather.WindSpeed", "8 mph"},       {"Weather.Humidity", "40%"},
      {"Weather.Direction", "NW"},          {"Equipment.Speed", "0.0 MPH"},
  };
  // Every pair is checked even after a mismatch, and the key in the message tells which one
  // failed. The speed is 0.0 because the job has no fixes.
  for (const auto& c : cases) EXPECT_EQ(Page(*r, c.key), c.value) << c.key;
  EXPECT_EQ(r->GetJobLogPath(), path);
  EXPECT_EQ(r->GetBoundaryId(), 77u);
  EXPECT_EQ(r->GetJobData().boomCount, 3);
  // The job's own colours are taken (no override).
  EXPECT_EQ(r->GetCoverageColors().low, 0x030303u);
}

TEST_F(LoadJobTest, ProductAndMixSections) {
  JobBuilder b(path);
  StandardJob(b);
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  ASSERT_NE(r->GetProductSection(1), nullptr);
  // The job has two products, so index 2 has no section and gives null.
  EXPECT_EQ(r->GetProductSection(2), nullptr);
  EXPECT_EQ(Product(*r, 0, "Product.Title"), "Product #1");
  EXPECT_EQ(Product(*r, 0, "Product.Name"), "Atrazine");
  EXPECT_EQ(Product(*r, 0, "Product.AppliedArea"), "10.0 Acres");
  EXPECT_EQ(Product(*r, 0, "Product.Manufacturer"), "Atrazine Maker");
  EXPECT_EQ(Product(*r, 0, "Product.NH3TankNumberLine1"), "T-7");
  // The first product is neither a mix nor chained, so the items for both are hidden, and so is
  // its whole mix section.
  EXPECT_TRUE(Hidden(r->GetProductSection(0)->items, "Product.Title.Mix"));
  EXPECT_TRUE(Hidden(r->GetProductSection(0)->items, "Product.Chained"));
  EXPECT_TRUE(r->GetMixSection(0)->IsHidden());
  // The low and high legend show for multi-coloured products, in the job's colours.
  auto* low = static_cast<RECTANGLE*>(r->GetProductSection(0)->items.Find("Map.Legend.Box.Coverage.Low"));
  EXPECT_FALSE(low->IsHidden());
  EXPECT_EQ(low->fillColor, 0x030303u);
  EXPECT_TRUE(r->IsMultiColorAvailable());
  EXPECT_TRUE(r->IsMultiColor());

  // The second product is a tank mix: its ingredients fill the mix section.
  ITEM_ARRAY& second = r->GetProductSection(1)->items;
  EXPECT_FALSE(Hidden(second, "Product.Title.Mix"));
  // For a mix these single-product details are hidden in the product section; the name and the
  // ingredients appear in the mix section instead.
  for (const char* key : {"Product.Manufacturer", "Product.Label.EPA#", "Product.NH3TankNumberLine2"})
    EXPECT_TRUE(Hidden(second, key)) << key;
  SECTION* mix = r->GetMixSection(1);
  EXPECT_FALSE(mix->IsHidden());
  EXPECT_EQ(Value(mix->items, "Product.Name"), "Roundup");
  EXPECT_EQ(Value(mix->items, "Mix.Name.3"), "Part 3");
  EXPECT_EQ(Value(mix->items, "Mix.Ratio.5"), "5:1");
}

TEST_F(LoadJobTest, MetricUnitsAndAverageSpeed) {
  JobBuilder b(path);
  StandardJob(b);
  // The boom is switched on first, since only worked fixes count towards the average: (2 +
  // 3.555556) / 2 = 2.777778 m/s, times 3.6 is 10.0 km/h.
  b.BoomEvent(0, FDAT_BOOM_ON).Fix(42.0, -93.6, 2.0f).Fix(42.001, -93.6, 3.555556f);
  ASSERT_TRUE(b.Close());
  // Set on the master because Load clones it; the texts are already formatted when Load returns.
  master.SetUnits(2);
  auto r = Load(path);
  // 40468.56 square metres are 4.047 hectares, shown as 4.0.
  EXPECT_EQ(Product(*r, 0, "Product.AppliedArea"), "4.0 Hectares");
  EXPECT_EQ(Page(*r, "Equipment.Speed"), "10.0 KPH");
}

TEST_F(LoadJobTest, DuplicateNamesNotAvailableAndBoundaryOfOldFormats) {
  JobBuilder b(path, {.formatVersion = "0.1"});
  FDAT_APPLRPT_FLDINFO field{};
  FDAT_SetText(field.boundaryArea, "39.5 ac");
  field.boundaryId = 5;
  b.Boom(6, 0).JobClose(3).Add(field);
  // The repeated name gets "(2)" both in the report and in the job data, so the two agree. The
  // name "Not Available" hides its product's section.
  b.Product("Same").Product("Same").Product("Not Available");
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  EXPECT_EQ(Product(*r, 1, "Product.Name"), "Same(2)");
  EXPECT_EQ(FDAT_Text(r->GetJobData().products[1].name), "Same(2)");
  EXPECT_TRUE(r->GetProductSection(2)->IsHidden());
  // Format 0.1 leaves the boundary out even though the field record carries both an area and the
  // id 5.
  EXPECT_EQ(Page(*r, "Field.BoundaryArea"), "N/A");
  EXPECT_EQ(r->GetBoundaryId(), 0xFFFFFFFFu);
}

TEST_F(LoadJobTest, ChainedProductsShareATitle) {
  JobBuilder b(path);
  FDAT_PRODCHAIN chain{};
  // Channels 1 and 2 form a chain led by channel 1. Indexes start at 0 but the report numbers from
  // 1, so the chain is shown as "2, 3". Its title takes number 2, and the product after it is
  // numbered 4.
  chain.inChain[1] = 1;
  chain.inChain[2] = 2;
  chain.master = 1;
  b.Boom(6, 0).Add(chain).JobClose(3);
  b.Product("Solo").Product("Chain").Product("Last");
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  EXPECT_TRUE(r->IsChainingActive());
  EXPECT_EQ(r->GetChainMaster(), 1);
  EXPECT_EQ(Product(*r, 0, "Product.Title"), "Product #1");
  EXPECT_EQ(Product(*r, 1, "Product.Title"), "Product #2");
  EXPECT_EQ(Product(*r, 1, "Product.Label.Chained"), "Chained Products:");
  EXPECT_EQ(Product(*r, 1, "Product.Chained"), "2, 3");
  EXPECT_FALSE(Hidden(r->GetProductSection(1)->items, "Product.Chained"));
  EXPECT_EQ(Product(*r, 2, "Product.Title"), "Product #4");  // channel 3 is part of the chain
  EXPECT_TRUE(Hidden(r->GetProductSection(2)->items, "Product.Chained"));
}

TEST_F(LoadJobTest, BoomsFreezeAtTheFirstJobCloseAfterThem) {
  struct Case {
    const char* what;
    std::vector<char> sequence;  // B boom, J job close, O boom offset
    int booms;
  } cases[] = {
      {"booms then close, later booms ignored", {'B', 'B', 'J', 'B'}, 2},
      {"close before any boom freezes nothing", {'J', 'B', 'B', 'B', 'J', 'B'}, 3},
      {"appended second set", {'B', 'J', 'B', 'J'}, 1},
  };
  for (const auto& c : cases) {
    JobBuilder b(path);
    for (char step : c.sequence) {
      if (step == 'B') b.Boom(3, 1);
      if (step == 'J') b.JobClose(1);
    }
    ASSERT_TRUE(b.Close());
    auto r = Load(path);
    EXPECT_EQ(r->GetJobData().boomCount, c.booms) << c.what;
  }

  // More than 16 booms: the rest are ignored with a debug line; the boom
  // offset is subtracted from the booms read so far.
  JobBuilder b(path);
  // Booms get right offsets 0 to 17 and a forward offset of 2. The first 16 are kept and the two
  // extra ones give one debug line each.
  for (int i = 0; i < 18; ++i) b.Boom(1, i, 2);
  FDAT_APPLRPT_BOOMOFFSET offset{};
  offset.rightOffset = 1;
  offset.forwardOffset = 2;
  // The offset is written before the job close and applies to booms already read: the last kept
  // one ends at 15 - 1 = 14 to the right and 2 - 2 = 0 forward.
  b.Add(offset).JobClose(0);
  ASSERT_TRUE(b.Close());
  // Earlier loads in this test have already added lines, and the counts below are meant for this
  // job alone.
  debug.clear();
  auto r = Load(path);
  EXPECT_EQ(r->GetJobData().boomCount, 16);
  EXPECT_DOUBLE_EQ(r->GetJobData().booms[15].rightOffset, 14.0);
  EXPECT_DOUBLE_EQ(r->GetJobData().booms[15].forwardOffset, 0.0);
  EXPECT_EQ(std::count(debug.begin(), debug.end(), "FDAT BOOM EXCEEDED LIMIT"), 2);
  EXPECT_EQ(std::count(debug.begin(), debug.end(), "FDAT file contained no products."), 1);
}

TEST_F(LoadJobTest, AnAppendedSetOfRecordsReplacesTimesAndProducts) {
  JobBuilder b(path);
  StandardJob(b);
  // The 10 replaces the usual start hour of 8, giving 10:15:30. The extra boom comes after the
  // first close and is ignored, so the count checked below stays 3.
  b.Boom(9, 9).JobClose(2, 10, 20);
  // "Second" is written as a plain, single-coloured product in place of the tank mix. The old mix
  // section and the low legend box must not survive from the first set.
  b.Product("Corrected").Product("Second", 0, false, true);
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  EXPECT_EQ(Page(*r, "Title.StartDate"), "May 05, 2024, 10:15:30 AM");
  EXPECT_EQ(Product(*r, 0, "Product.Name"), "Corrected");
  EXPECT_EQ(Product(*r, 1, "Product.Name"), "Second");
  EXPECT_TRUE(Hidden(r->GetProductSection(1)->items, "Map.Legend.Box.Coverage.Low"));  // single colour
  EXPECT_TRUE(r->GetMixSection(1)->IsHidden());
  EXPECT_EQ(r->GetJobData().boomCount, 3);
}

TEST_F(LoadJobTest, ProductCountsFromTheFileAreBounded) {
  struct Case {
    int count;
    // A negative count becomes 0 and a huge one is cut to 32, whatever the number of product
    // records that follow. The five products of the third case need only one record.
    int expected;
  } cases[] = {{-5, 0}, {0, 0}, {5, 5}, {1000000, 32}};
  for (const auto& c : cases) {
    JobBuilder b(path);
    b.Boom(6, 0).JobClose(c.count).Product("P");
    ASSERT_TRUE(b.Close());
    auto r = Load(path);
    EXPECT_EQ(r->GetJobData().ProductCount(), c.expected) << c.count;
    // The product list keeps at least one entry even for a job without products, hence the lower
    // bound of 1.
    EXPECT_EQ(r->GetProductList()->GetCount(), std::max(1, c.expected)) << c.count;
  }
}

TEST_F(LoadJobTest, ExtentsCountOnlyWorkedPositionsAndScoutingPoints) {
  JobBuilder b(path);
  b.Boom(6, 0).JobClose(0);
  b.Fix(10, 10);                                        // no boom on yet
  // These two fixes are the first that count. 42.5 stays the greatest latitude and -93.5 the
  // smallest longitude.
  b.BoomEvent(0, FDAT_BOOM_ON).Fix(42.0, -93.0).Fix(42.5, -93.5);
  // Had the switch-off been obeyed during the pause, the fix at 42.2 below would not count as
  // worked and the average would cover two fixes instead of three.
  b.Pause().Fix(50, 50).BoomEvent(0, FDAT_BOOM_OFF).Resume();  // paused: ignored, boom stays on
  b.Fix(42.2, -93.2);
  b.BoomEvent(0, FDAT_BOOM_OFF).Fix(-10, -10);          // all booms off
  // With no boom on, this point still widens the extents: it sets the smallest latitude, 41, and
  // the greatest longitude, -92. The fix at -10, -10 just before it must leave no trace.
  b.ScoutPoint(41.0, -92.0);                            // scouting points always count
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  const GpsExtents& e = r->GetExtents();
  ASSERT_TRUE(e.IsValid());
  EXPECT_DOUBLE_EQ(e.minLatitude, 41.0 * kRadiansPerDegree);
  EXPECT_DOUBLE_EQ(e.maxLatitude, 42.5 * kRadiansPerDegree);
  EXPECT_DOUBLE_EQ(e.minLongitude, -93.5 * kRadiansPerDegree);
  EXPECT_DOUBLE_EQ(e.maxLongitude, -92.0 * kRadiansPerDegree);
  EXPECT_EQ(Page(*r, "Equipment.Speed"), "6.7 MPH");  // 3 m/s over three worked fixes
}

TEST_F(LoadJobTest, OlderShorterRecordsAreUsedWithAWarning) {
  JobBuilder b(path);
  FDAT_PRODUCT_INFORMATION old = JobBuilder::ProductRecord("Old");
  // The mask is cleared on purpose: the loaded product must still have all bits set, which proves
  // that the loader fills the mask for short records rather than reading it.
  old.boomMask = 0;
  b.Boom(6, 0).JobClose(1);
  // Raw writes only the leading bytes of the structure, so the record has the older, shorter
  // length.
  b.Raw(APPREPORT_PRODUCT_INFORMATION, &old, FDAT_PRODUCT_OLD_SIZE);
  FDAT_APPLRPT_FLDINFO field{};
  FDAT_SetText(field.name, "Short");
  b.Raw(FDAT_ID_APPLRPT_FLDINFO, &field, FDAT_FLDINFO_OLD_SIZE);
  ASSERT_TRUE(b.Close());
  auto r = Load(path);
  EXPECT_EQ(r->GetJobData().products[0].boomMask, 0xFFFFFFFFu);
  EXPECT_EQ(Product(*r, 0, "Product.Name"), "Old");
  EXPECT_EQ(Page(*r, "Field.Name"), "Short");
  std::vector<std::string> expected = {"FDAT SIZE CHANGE WARNING:  APPREPORT_PRODUCT_INFORMATION",
                                       "...APPREPORT_PRODUCT_INFORMATION is being forced to show ALL booms",
                                       "FDAT SIZE CHANGE WARNING:  FDAT_ID_APPLRPT_FLDINFO"};
  // Each line only has to be present; their order and any other debug lines do not matter.
  for (const auto& line : expected) EXPECT_NE(std::find(debug.begin(), debug.end(), line), debug.end()) << line;
}

TEST_F(LoadJobTest, WhatIsNotAJobLogLoadsNothing) {
  fdattest::WriteFile(path, "not a job log");
  // Cloned directly, because Load expects success. The three calls cover a file with other
  // content, a missing file and a folder, and none may leave a log path in the report.
  std::unique_ptr<TEMPLATE> r = master.Clone();
  EXPECT_FALSE(LoadJob(*r, path.c_str()));
  EXPECT_FALSE(LoadJob(*r, dir.file("missing.fdat").c_str()));
  EXPECT_FALSE(LoadJob(*r, dir.path().c_str()));
  EXPECT_TRUE(r->GetJobLogPath().empty());
}

TEST_F(LoadJobTest, SimulatedJobsLoad) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    fdatgen::SimulatorOptions options;
    options.seed = seed;
    options.output = path;
    options.records = 4000;
    // Seeds 1, 2 and 3 ask for 2, 3 and 4 products, and only the third job has a chain.
    options.products = static_cast<int>(seed) + 1;
    options.chain = seed == 3;
    std::string error;
    ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
    auto r = Load(path);
    EXPECT_TRUE(r->GetJobData().loaded);
    EXPECT_TRUE(r->GetExtents().IsValid()) << seed;
    EXPECT_GE(r->GetJobData().boomCount, 1);
    EXPECT_NE(Page(*r, "Equipment.Speed"), "0.0 MPH");
    // The chain's master names the products chained to it.
    const int products = r->GetJobData().ProductCount();
    ASSERT_GE(products, 1);
    // This local hides the fixture's template of the same name. The last product section is taken
    // as the chain's master, so its chained item shows exactly when a chain was asked for.
    SECTION* master = r->GetProductSection(products - 1);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(!Hidden(master->items, "Product.Chained"), options.chain) << seed;
  }
}

// The trace log of a short job, line by line.
TEST(LoadJobTraceTest, WritesOneLinePerRecord) {
  TempDir dir;
  fdattest::CapturedReports quiet;
  std::string ini = dir.file("trace.ini"), log = dir.file("trace.txt"), job = dir.file("short.fdat");
  fdattest::WriteFile(ini, "Debug.Enable=1\r\nDebug.LogFile=" + log + "\r\n");
  // The configuration is shared by the whole test program, so its file name is kept here and put
  // back after the load.
  std::string previous = theProgramServices.GetConfigFile().GetFileName();
  theProgramServices.GetConfigFile().SetFileName(ini.c_str());
  {
    // Builder and report live in this inner block, so both are gone before the trace file is read
    // below.
    JobBuilder b(job);
    FDAT_APPLRPT_CUSTOMER customer{};
    // The line break in the name has to turn into a space in the trace, otherwise the record would
    // spread over two lines.
    FDAT_SetText(customer.name, "Hill\nFarms");
    b.Boom(6.5, -1.25, 0.5).JobClose(1).Add(customer);
    b.Product("Atrazine", 40468.564224);
    b.Pause().Resume().BoomEvent(2, FDAT_BOOM_ON).Target(0, 12.5f);
    // 3725.25 seconds are 1 h 2 min 5 s. A speed of 4.5 m/s is 10.07 mph, printed as 010. The
    // heading lies just under a quarter turn, so cutting off the fraction gives 089 rather than
    // 090.
    b.Fix(45.0, -90.0, 4.5f, 1.5707963f, 3725.25f);
    ASSERT_TRUE(b.Close());
    TEMPLATE report;
    ASSERT_TRUE(LoadLayout(report, kLayout.c_str()));
    ASSERT_TRUE(LoadJob(report, job.c_str()));
  }
  theProgramServices.GetConfigFile().SetFileName(previous.c_str());
  std::string expected =
      "FILEHDR fdatfileName=short.fdat; initProgram.prgName=SimField; initProgram.prgVersion=3.10; "
      "initHeader.fileType=Talvo Binary File; initHeader.fdatVersion=0.2; \n"
      "RPBOOM Boom=1; width=6.50; right=-1.25; fore=0.50; BoomCountMax=16;\n"
      "JOBCLS ProductCount=1; StartTime=May 05, 2024, 08:15:30 AM; EndTime=May 05, 2024, 05:45:00 PM\n"
      "CUSTMR Customer.Name=Hill Farms; Customer.Address=; Customer.Number=\n"
      "PRODCT Product #1; Product.Title=Product #1; Product.Name=Atrazine; Product.AppliedArea=10.0 Acres; "
      "Product.Manufacturer=Atrazine Maker; Product.EPA#=100-42; Product.TargetPests=Weeds; "
      "Product.NH3TankNumber=T-7; \n"
      "JOBPAU pauseLoading=1\n"
      "JOBRES pauseLoading=0\n"
      "BEVENT boomID=2; eventType=2\n"
      "RTTRGT productID=0; targetRate=12.50\n"
      "GPSPOS Time=01:02:05; Altitude=0.000000; Speed=010; Direction=089; Latitude=45.000000; "
      "Longitude=-90.000000; \n"
      "IDNONE isDone=1; job.productCount=1, reportBoomCount=1; reportIsLoaded=1\n"
      "IDHEAD IdsTotal=10; IDsCorrupt=0, reportBoomCount=1; reportIsLoaded=1\n";
  EXPECT_EQ(fdattest::ReadFile(log), expected);
}

// Numbers the trace prints as integers that no int holds (a damaged fix or
// weather record) are held within the int range: NaN reads 0, and the record
// is reported once, in debug mode, with the field that was beyond its limit.
// Numbers within the range print as they always did.
TEST(LoadJobTraceTest, NumbersNoIntHoldsAreHeldAndTheRecordReported) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto fix = [](float speed, float heading, float time) {
    // Captures by copy, because the returned function runs later, when the arguments of the outer
    // lambda no longer exist.
    return [=](JobBuilder& b) { b.Fix(45.0, -90.0, speed, heading, time); };
  };
  auto weather = [](double temperature, double pressure, double direction) {
    return [=](JobBuilder& b) {
      FDAT_JOBDATA_WEATHERDATA w{};
      w.temperature = temperature;
      // Fractions are cut towards zero, not rounded: 40.5 prints as 40 and the -3.9 below as -3.
      w.humidity = 40.5;
      w.dewPoint = -3.9;
      w.pressure = pressure;
      w.windSpeed = 4;
      w.windGust = 7;
      w.windDirection = direction;
      b.Add(w);
    };
  };
  // The cases leave latitude, longitude and altitude alone, so the end of each fix line is the
  // same, including its trailing space.
  const std::string tail = "Latitude=45.000000; Longitude=-90.000000; ";
  const std::string gps = "FDAT Record Error: KFX_FDAT_ID_GPS_SOLUTION holds a number beyond its limit: ";
  const std::string station = "FDAT Record Error: FDAT_ID_JOBDATA_WEATHERDATA holds a number beyond its limit: ";
  struct Case {
    const char* what;
    std::function<void(JobBuilder&)> add;
    std::string line;    // the record's trace line
    std::string report;  // "" when nothing is reported
  } cases[] = {
      {"a fix within every limit", fix(4.5f, 1.5707963f, 86399.25f),
       "GPSPOS Time=23:59:59; Altitude=0.000000; Speed=010; Direction=089; " + tail, ""},
      {"a fix time that is not a number", fix(3, 0, nan),
       "GPSPOS Time=00:00:00; Altitude=0.000000; Speed=006; Direction=000; " + tail, gps + "Time=nan"},
      {"a fix time far beyond a day", fix(3, 0, 1e30f),
       "GPSPOS Time=2147483647:2147483647:00; Altitude=0.000000; Speed=006; Direction=000; " + tail,
       gps + "Time=1e+30"},
      {"a fix time far below zero", fix(3, 0, -1e30f),
       "GPSPOS Time=-2147483648:-2147483648:-2147483648; Altitude=0.000000; Speed=006; Direction=000; " + tail,
       gps + "Time=-1e+30"},
      {"an infinite speed and a heading that is not a number: the first is reported", fix(inf, nan, 0),
       "GPSPOS Time=00:00:00; Altitude=0.000000; Speed=2147483647; Direction=000; " + tail, gps + "Speed=inf"},
      {"a heading far below zero", fix(3, -1e20f, 0),
       "GPSPOS Time=00:00:00; Altitude=0.000000; Speed=006; Direction=-2147483648; " + tail,
       gps + "Direction=-1e+20"},
      {"weather within every limit", weather(21.7, 1013.2, 359.9),
       " IDWTHR temperature = 21 , relativeHumidity = 40 , dewPoint = -3 , barometricPressure = 1013, windSpeed = 4, "
       "windHighestGust = 7, windDirection = 359",
       ""},
      {"weather with a temperature that is not a number and a huge pressure", weather(nan, 1e300, -1e10),
       " IDWTHR temperature = 0 , relativeHumidity = 40 , dewPoint = -3 , barometricPressure = 2147483647, "
       "windSpeed = 4, windHighestGust = 7, windDirection = -2147483648",
       station + "temperature=nan"},
  };
  // Each case has its own folder, so its trace file holds the lines of one job only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fdattest::CapturedReports quiet;
    const std::string ini = dir.file("trace.ini"), log = dir.file("trace.txt"), job = dir.file("damaged.fdat");
    fdattest::WriteFile(ini, "Debug.Enable=1\r\nDebug.LogFile=" + log + "\r\n");
    const std::string previous = theProgramServices.GetConfigFile().GetFileName();
    theProgramServices.GetConfigFile().SetFileName(ini.c_str());
    std::vector<std::string> debug;
    {
      JobBuilder b(job);
      b.Boom(6, 0).JobClose(1).Product("P");
      // The record under test comes after a small valid job, and LoadJob must still succeed with
      // it.
      c.add(b);
      ASSERT_TRUE(b.Close());
      TEMPLATE report;
      ASSERT_TRUE(LoadLayout(report, kLayout.c_str()));
      theProgramServices.SetDebugMode(true);
      theProgramServices.SetDebugObserver([&debug](const char* line) { debug.push_back(line); });
      EXPECT_TRUE(LoadJob(report, job.c_str()));
      theProgramServices.SetDebugObserver(nullptr);
      theProgramServices.SetDebugMode(false);
    }
    theProgramServices.GetConfigFile().SetFileName(previous.c_str());
    const std::string trace = fdattest::ReadFile(log);
    // The line breaks on both sides make this match a whole trace line, so extra text before or
    // after the record's values would fail.
    EXPECT_NE(trace.find("\n" + c.line + "\n"), std::string::npos) << trace;
    std::vector<std::string> reports;
    // Loading may write other debug lines too, so only record errors are gathered. Comparing the
    // whole list then demands exactly one report, or none, even where several fields are out of
    // range, as with the NaN temperature and the 1e300 pressure.
    for (const std::string& line : debug)
      if (line.rfind("FDAT Record Error", 0) == 0) reports.push_back(line);
    EXPECT_EQ(reports, c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report});
  }
}

// The jobs above are written with the tests' job builder; what it cannot
// write fails the test once, at the line that made the builder, naming the
// job log.
TEST(JobBuilderTest, WhatCannotBeWrittenFailsTheTestOnceWhereTheBuilderIsMade) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    std::string message;
    // The lambdas capture nothing, so they convert to a plain function pointer; the line number
    // travels back through the reference.
    bool (*build)(const std::string& path, int& line);  // Close()'s answer
  } cases[] = {
      {"a job log that cannot be created", dir.file("no/such/folder/job.fdat"),
       "could not create the job log " + dir.file("no/such/folder/job.fdat"),
       [](const std::string& path, int& line) {
         // The builder has to stay on the very next line, since the failure is expected to carry
         // that line number. The same holds for the two cases below.
         line = __LINE__ + 1;
         JobBuilder b(path);
         b.Boom(6, 0).JobClose(1).Fix(42, -93);
         return b.Close();
       }},
      {"a record that cannot be written", dir.file("job.fdat"),
       "could not write record 113 (24 bytes) to " + dir.file("job.fdat"),
       [](const std::string& path, int& line) {
         line = __LINE__ + 1;
         JobBuilder b(path);
         // A length of 24 with no data makes the write fail. The job close after it must not add a
         // second failure, and Close must still answer false.
         b.Raw(FDAT_ID_APPLRPT_BOOM, nullptr, 24).JobClose(1);
         return b.Close();
       }},
      {"a job log that cannot be written out", "/dev/full", "could not write the job log /dev/full out to the disk",
       [](const std::string& path, int& line) {
         line = __LINE__ + 1;
         JobBuilder b(path);
         b.Boom(6, 0).JobClose(1);
         return b.Close();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.path == "/dev/full" && ::access("/dev/full", W_OK) != 0) continue;  // no such device here
    ::testing::TestPartResultArray failures;
    int line = 0;
    bool closed;
    {
      ::testing::ScopedFakeTestPartResultReporter intercept(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // Failures are caught only inside this block. Once the reporter is gone, the checks below
      // count for the real test again, while the caught failures stay in the array declared
      // outside it.
      closed = c.build(c.path, line);
    }
    EXPECT_FALSE(closed);
    // Fatal, because the next line reads the first entry, which does not exist if the builder
    // reported nothing.
    ASSERT_EQ(failures.size(), 1);
    const ::testing::TestPartResult& failure = failures.GetTestPartResult(0);
    // The builder reports without stopping the test, so a test that uses it goes on to see Close
    // answer false.
    EXPECT_TRUE(failure.nonfatally_failed());
    EXPECT_NE(std::string(failure.message()).find(c.message), std::string::npos) << failure.message();
    EXPECT_EQ(std::string(failure.file_name()), __FILE__);
    EXPECT_EQ(failure.line_number(), line);
  }
}

}  // namespace
