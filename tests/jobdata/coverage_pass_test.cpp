/*
 * Writes small or simulated job logs, loads them into clones of a laid-out report and checks what
 * the coverage pass hands to a map and what it leaves in the report's items. The fixture keeps one
 * master template, and tests load into copies of it. Tests about the order of map calls go through
 * Run, which feeds a RecordingMap whose calls are compared as strings; others call
 * BuildCoverageMaps or LayOutSheets and look at bitmaps, texts and statuses. A log has to be
 * closed before it is loaded, and loaded before it is drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/c_number.h"
#include "core/program_services.h"
#include "core/unit_constants.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"
#include "report/layout_loader.h"
#include "report/report_job.h"
#include "tests/support/report_exports.h"

using namespace TALVO::REPORT;
using fdattest::JobBuilder;
using fdattest::TempDir;

namespace {

const std::string kLayout = std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx";

// Records the event calls a coverage map receives.
class RecordingMap : public coverage::CoverageMap {
 public:
  // Passes the event on to the base class after recording it. The other overrides only record, so
  // a test sees the calls without the base class acting on rates, fixes or scouting points.
  void SetSectionState(int index, bool on) override {
    calls.push_back(KFX_Format("section %d %s", index, on ? "on" : "off"));
    CoverageMap::SetSectionState(index, on);
  }
  // %g drops trailing zeros, so a rate of 10.0 is recorded as "target 0 10" and 0.5 keeps its
  // fraction. The expected lists in the tests rely on this form.
  void SetTarget(int index, double rate) override { calls.push_back(KFX_Format("target %d %g", index, rate)); }
  void SetActual(int index, double rate, bool zeroFlag) override {
    calls.push_back(KFX_Format("actual %d %g%s", index, rate, zeroFlag ? " zero" : ""));
  }
  // fix_ is inherited and has to point at the current fix by the time of this call. "fix -1" in
  // the list would show that none was set.
  void AddFix() override { calls.push_back(KFX_Format("fix %g", fix_ ? fix_->speed : -1.0f)); }
  void AddScoutHeader(const FDAT_SCOUTHDR* header) override {
    calls.push_back(header ? "scout " + std::string(FDAT_Text(header->name)) : "scout none");
  }
  void AddScoutPoint(const FDAT_SCOUTPOINT&) override { calls.push_back("point"); }
  std::vector<std::string> calls;
};

class CoveragePassTest : public ::testing::Test {
 protected:
  // EXPECT rather than ASSERT: a fatal assertion returns from its function, which GoogleTest does
  // not allow in a constructor.
  CoveragePassTest() { EXPECT_TRUE(LoadLayout(master, kLayout.c_str())); }
  // Closes the log, loads it into a fresh clone and feeds it to the map. The manual setting is
  // made after the load and before the pass, so the pass runs with it. The report is returned
  // because the pass also fills product texts that tests check afterwards.
  std::unique_ptr<TEMPLATE> Run(JobBuilder& b, RecordingMap& map, bool manual = false) {
    EXPECT_TRUE(b.Close());
    auto r = master.Clone();
    EXPECT_TRUE(LoadJob(*r, path.c_str()));
    r->SetManualConsoleDisplay(manual);
    EXPECT_TRUE(FeedCoverage(*r, path.c_str(), map));
    return r;
  }
  // A simulated job log at `path`.
  bool Simulate(uint64_t seed, int64_t records, int products) {
    fdatgen::SimulatorOptions options;
    options.seed = seed;
    options.output = path;
    options.records = records;
    options.products = products;
    std::string error;
    // The failure is reported here with the writer's message, but the result is returned too, so
    // that callers can stop with ASSERT_TRUE instead of loading a log that was not written.
    const bool written = fdatgen::WriteJobLog(options, &error);
    EXPECT_TRUE(written) << error;
    return written;
  }
  // A missing item and an item without text both read as "", so comparing with "" cannot tell them
  // apart. The product's section has to exist.
  static std::string Text(TEMPLATE& r, int product, const char* key) {
    auto* t = static_cast<TEXT*>(r.GetProductSection(product)->items.Find(key, TYPE_TEXT));
    return t && t->GetText() ? t->GetText() : "";
  }
  // The key has to be in the product's section, since the item found is used directly.
  static bool Hidden(TEMPLATE& r, int product, const char* key) {
    return r.GetProductSection(product)->items.Find(key)->IsHidden();
  }
  // Two booms; product 0 on boom 0, product 1 on boom 1.
  JobBuilder& Start(JobBuilder& b, int products = 2) {
    // boomMask holds one bit per boom: 1 is bit 0 for boom 0, and 2 is bit 1 for boom 1. With one
    // product, only p0 is written and the job close says 1, so count and records agree.
    FDAT_PRODUCT_INFORMATION p0 = JobBuilder::ProductRecord("A"), p1 = JobBuilder::ProductRecord("B");
    p0.boomMask = 1;
    p1.boomMask = 2;
    p0.appliedVolume = 123.45;
    b.Boom(6, -3).Boom(6, 3).JobClose(products).Add(p0);
    if (products > 1) b.Add(p1);
    return b;
  }

  // Members are initialised in the order they are declared, so dir has to stay above path, whose
  // initialiser asks it for a file name.
  TempDir dir;
  std::string path = dir.file("job.fdat");
  fdattest::CapturedReports quiet;
  TEMPLATE master;
};

TEST_F(CoveragePassTest, TargetsWaitForTheProductsBoomsAndRangesFollow) {
  JobBuilder b(path);
  Start(b);
  b.Target(0, 10);               // booms off: remembered only
  b.BoomEvent(0, FDAT_BOOM_ON);  // product 0's boom: target handed over
  b.Target(0, 12);
  b.Target(1, 7);  // product 1's boom is off
  b.Target(0, 0);  // zero never becomes the minimum
  b.BoomEvent(0, FDAT_BOOM_OFF);
  b.Target(7, 99);  // no such channel
  RecordingMap map;
  auto r = Run(b, map);
  // Switching the boom on releases the remembered 10 straight after the section event; 12 and 0
  // then pass at once. The 7 for product 1 and the 99 for channel 7 leave no call at all.
  std::vector<std::string> expected = {"section 0 on", "target 0 10", "target 0 12", "target 0 0", "section 0 off"};
  EXPECT_EQ(map.calls, expected);
  EXPECT_EQ(Text(*r, 0, "Product.Label.TargetMin"), "Target Min:");
  // Of the rates handed over (10, 12 and 0), the zero is passed over for the minimum, which gives
  // the range 10 to 12.
  EXPECT_EQ(Text(*r, 0, "Product.TargetMin"), "10.00");
  EXPECT_EQ(Text(*r, 0, "Product.TargetMax"), "12.00");
  EXPECT_FALSE(Hidden(*r, 0, "Product.TargetMax"));
  // The 123.45 from the product record is shown with one decimal.
  EXPECT_EQ(Text(*r, 0, "Product.AppliedVolume"), "123.5");
  // Product 1 never had a target handed over: a single range of 0.
  EXPECT_EQ(Text(*r, 1, "Product.Label.TargetMin"), "Target Rate:");
  EXPECT_EQ(Text(*r, 1, "Product.TargetMin"), "0.00");
  EXPECT_TRUE(Hidden(*r, 1, "Product.TargetMax"));
  EXPECT_TRUE(Hidden(*r, 1, "Product.Label.TargetMax"));
}

TEST_F(CoveragePassTest, ManualConsoleDisplayShowsNoTargetOrVolume) {
  JobBuilder b(path);
  Start(b, 1);
  b.BoomEvent(0, FDAT_BOOM_ON).Actual(0, 0);
  RecordingMap map;
  auto r = Run(b, map, true);
  // The rate still reaches the map, here with the zero flag set; manual display changes only the
  // texts checked below.
  EXPECT_EQ(map.calls.back(), "actual 0 0 zero");
  EXPECT_EQ(Text(*r, 0, "Product.TargetMin"), "N/A");
  EXPECT_EQ(Text(*r, 0, "Product.AppliedVolume"), "N/A");
}

TEST_F(CoveragePassTest, ActualRatesBelowTheMinimumReachTheMapAsZero) {
  JobBuilder b(path);
  FDAT_APPLRPT_MISC misc{};
  // A rate under 0.5 becomes 0, while one equal to it passes unchanged: 0.4 gives "actual 0 0" and
  // 0.5 gives "actual 0 0.5". Both arrive with no boom switched on, unlike targets. The rate for
  // channel 9 gives no call.
  misc.zeroThreshold[0] = 0.5;
  Start(b).Add(misc);
  b.Actual(0, 0.4f).Actual(0, 0.5f);
  b.Actual(9, 3);
  RecordingMap map;
  Run(b, map);
  EXPECT_EQ(map.calls, (std::vector<std::string>{"actual 0 0", "actual 0 0.5"}));
}

TEST_F(CoveragePassTest, ChainedChannelsReachTheMapAsOneRate) {
  JobBuilder b(path);
  FDAT_PRODCHAIN chain{};
  // The non-zero entries put channels 0, 1 and 2 in one chain.
  chain.inChain[0] = 1;
  chain.inChain[1] = 2;
  chain.inChain[2] = 3;
  b.Boom(6, 0).Add(chain).JobClose(1).Product("Chain");
  b.Actual(0, 5).Actual(1, 3);
  b.Actual(2, 2);
  RecordingMap map;
  Run(b, map);
  // One call carries the sum 5 + 3 + 2 = 10 on channel 0. The partial sums 5 and 8 must not show
  // up as calls of their own.
  EXPECT_EQ(map.calls, (std::vector<std::string>{"actual 0 10"}));
}

TEST_F(CoveragePassTest, OnlyTheJobsOwnVisibleBoundaryIsDrawn) {
  struct Case {
    const char* format;
    std::vector<std::string> calls;
  } cases[] = {
      {"0.2", {"scout own", "point", "scout plain"}},
      {"0.1", {"scout own", "point", "scout other", "scout hidden", "scout plain"}},
  };
  for (const auto& c : cases) {
    JobBuilder b(path, {.formatVersion = c.format});
    FDAT_APPLRPT_FLDINFO field{};
    // In format 0.2 this id selects the boundary: "own" refers to 42 and is drawn, "other" refers
    // to 43 and is left out, and "hidden" is left out despite its matching 42. "plain" lacks the
    // boundary flag, so its 43 does not matter. Format 0.1 applies no such choice and all four are
    // drawn.
    field.boundaryId = 42;
    Start(b).Add(field);
    // Areas (type 1), referring to field 42 or 43.
    b.ScoutHeader(1 | FDAT_SCOUT_BOUNDARY, "own", 0, 42).ScoutPoint(40, -90);
    b.ScoutHeader(1 | FDAT_SCOUT_BOUNDARY, "other", 0, 43);
    b.ScoutHeader(1 | FDAT_SCOUT_BOUNDARY | FDAT_SCOUT_BOUNDARY_HIDDEN, "hidden", 0, 42);
    b.ScoutHeader(1, "plain", 0, 43);
    RecordingMap map;
    auto r = Run(b, map);
    EXPECT_EQ(map.calls, c.calls) << c.format;
    // The scouting point widened the extents.
    EXPECT_DOUBLE_EQ(r->GetExtents().minLatitude, 40 * kfx_units::kRadiansPerDegree);
  }
}

TEST_F(CoveragePassTest, FixesReachTheMapWithTheirRecord) {
  JobBuilder b(path);
  Start(b).Fix(42, -93, 2.5f).Fix(42.001, -93, 3.5f);
  RecordingMap map;
  Run(b, map);
  // Each recorded speed is that of its own fix, which shows that the map's current record moves on
  // with every call. No boom is on, so fixes reach the map whether or not they count as worked.
  EXPECT_EQ(map.calls, (std::vector<std::string>{"fix 2.5", "fix 3.5"}));
  EXPECT_FALSE(FeedCoverage(*master.Clone(), dir.file("missing.fdat").c_str(), map));
}

}  // namespace

namespace {

// Whatever the settings' colours and the order of the job's records, every
// product's legend shows the colours its map was drawn with: the job's own
// unless the settings always override them.
TEST_F(CoveragePassTest, LegendAndMapShowTheSameColours) {
  const CoverageColors settings{0x0A0B0C, 0x0D0E0F, 0x101112};  // high, ok, low
  ASSERT_TRUE(Simulate(11, 3000, 2));
  for (const bool alwaysOverride : {false, true}) {
    SCOPED_TRACE(alwaysOverride ? "the settings override" : "the job's colours");
    // The colours and the override are set on the master before it is cloned, so the clone already
    // has them when LoadJob decides whose colours to take.
    master.GetCoverageColors() = settings;
    master.SetColorOverride(alwaysOverride);
    auto r = master.Clone();
    ASSERT_TRUE(LoadJob(*r, path.c_str()));
    ASSERT_TRUE(BuildCoverageMaps(*r, nullptr).ok());
    const FDAT_APPLRPT_MISC& drawn = r->GetJobData().misc;  // what the maps are drawn with
    // Checks both directions: with the override the drawn colour equals the settings' one, and
    // without it the two must differ. The simulated job's own OK colour therefore has to be
    // something other than 0x0D0E0F.
    EXPECT_EQ(drawn.colorOk == settings.ok, alwaysOverride);
    for (int i = 0; i < 2; ++i) {
      ITEM_ARRAY& items = r->GetProductSection(i)->items;
      EXPECT_EQ(static_cast<RECTANGLE*>(items.Find("Map.Legend.Box.Coverage.Low"))->fillColor, drawn.colorLow) << i;
      EXPECT_EQ(static_cast<RECTANGLE*>(items.Find("Map.Legend.Box.Coverage.OK"))->fillColor, drawn.colorOk) << i;
      EXPECT_EQ(static_cast<RECTANGLE*>(items.Find("Map.Legend.Box.Coverage.High"))->fillColor, drawn.colorHigh) << i;
    }
  }
}

TEST_F(CoveragePassTest, BuildsOneMapPerProductWithScalesMarkAndLegend) {
  ASSERT_TRUE(Simulate(11, 3000, 3));
  auto r = master.Clone();
  ASSERT_TRUE(LoadJob(*r, path.c_str()));
  ASSERT_TRUE(BuildCoverageMaps(*r, nullptr).ok());
  EXPECT_TRUE(r->IsCoverageBuilt());
  const int n = r->GetJobData().ProductCount();
  ASSERT_GE(n, 1);
  // The maps of all products are measured against the first product's item, so this also checks
  // that they share one size. Each bitmap has a tenth of the item's width and height.
  auto* firstMap = static_cast<IMAGE*>(r->GetProductSection(0)->items.Find("Coverage.Map.Image", TYPE_IMAGE));
  for (int i = 0; i < n; ++i) {
    auto* map = static_cast<IMAGE*>(r->GetProductSection(i)->items.Find("Coverage.Map.Image", TYPE_IMAGE));
    ASSERT_NE(map->GetBitmap(), nullptr) << i;
    EXPECT_EQ(map->GetBitmap()->width, firstMap->width / 10);
    EXPECT_EQ(map->GetBitmap()->height, firstMap->height / 10);
    EXPECT_EQ(Text(*r, i, "Map.Scale.Metric").rfind("1 : ", 0), 0u);
    EXPECT_EQ(Text(*r, i, "Map.Scale.English").rfind("1 : ", 0), 0u);
    // rfind with position 0 tests for a prefix only. \xB0 is the degree sign as a single Latin-1
    // byte, not its two-byte UTF-8 form.
    EXPECT_EQ(Text(*r, i, "Coverage.Map.Mark").rfind("N42\xB0", 0), 0u) << Text(*r, i, "Coverage.Map.Mark");
  }
  // The simulator's scouting categories fill the first legend entries; the rest are hidden.
  int shown = 0;
  for (int j = 1; j <= 16; ++j) {
    const std::string label = KFX_Format("Scouting.Legend.Label.%d", j);
    if (!Hidden(*r, 0, label.c_str())) {
      ++shown;
      EXPECT_FALSE(Text(*r, 0, label.c_str()).empty());
      EXPECT_FALSE(Hidden(*r, 0, KFX_Format("Scouting.Legend.Box.%d", j).c_str()));
    }
  }
  EXPECT_GE(shown, 1);
  // At least one entry is shown and the last one is hidden, so both the filling and the hiding of
  // unused entries are exercised.
  EXPECT_TRUE(Hidden(*r, 0, "Scouting.Legend.Label.16"));
}

TEST_F(CoveragePassTest, InvalidPositionsGiveTheirStatusAndNoMap) {
  JobBuilder b(path);
  Start(b).Fix(42, -93).Fix(42.001, -93.001);  // no boom on: no worked positions
  ASSERT_TRUE(b.Close());
  auto r = master.Clone();
  ASSERT_TRUE(LoadJob(*r, path.c_str()));
  std::vector<std::string> debugLines;
  // The observer holds a reference to the local debugLines and the program services are shared, so
  // it is taken off again right after the build.
  theProgramServices.SetDebugObserver([&](const char* line) { debugLines.push_back(line); });
  theProgramServices.SetDebugMode(true);
  const KFX_Status status = BuildCoverageMaps(*r, nullptr);
  theProgramServices.SetDebugMode(false);
  theProgramServices.SetDebugObserver(nullptr);
  EXPECT_EQ(status.code(), KFX_Status::Code::kNoGpsData);
  EXPECT_EQ(status.Message(), "Invalid GPS data found in FDat file.  The Coverage Map will not be displayed.");
  // The report counts as built although no map could be drawn, so later layouts do not try again.
  EXPECT_TRUE(r->IsCoverageBuilt());
  // The engine shows nothing; the program's log gets its fixed line.
  EXPECT_TRUE(quiet.box.messages.empty());
  EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(),
                       "FDAT COVERAGE MAP:  No GPS data collected provide to a Coverage Map."),
            1);

  // A job without products builds nothing and stays unbuilt.
  JobBuilder none(path);
  // The fixes are worked ones, with the boom on, so the missing products are the only reason for
  // nothing being built. The log replaces the earlier one at the same path.
  none.Boom(6, 0).JobClose(0).BoomEvent(0, FDAT_BOOM_ON).Fix(42, -93).Fix(43, -92);
  ASSERT_TRUE(none.Close());
  auto empty = master.Clone();
  ASSERT_TRUE(LoadJob(*empty, path.c_str()));
  const KFX_Status nothing = BuildCoverageMaps(*empty, nullptr);
  EXPECT_FALSE(nothing.ok());
  // The status is a failure without a message id, unlike the GPS case above, which has a text to
  // show.
  EXPECT_EQ(nothing.MessageId(), 0u);
  EXPECT_FALSE(empty->IsCoverageBuilt());
}

// Every coverage pass starts from nothing: a shapefile export in between
// leaves the report's target ranges as they were, and so does building the
// maps again.
TEST_F(CoveragePassTest, ExportingOrRebuildingNeverChangesTheTargetRanges) {
  ASSERT_TRUE(Simulate(4, 20000, 2));
  auto r = master.Clone();
  ASSERT_TRUE(LoadJob(*r, path.c_str()));
  ASSERT_TRUE(BuildCoverageMaps(*r, nullptr).ok());
  // Joins the texts and hidden states of every product into one string, so a single comparison
  // covers them all. It reads the report anew at each call.
  auto ranges = [&] {
    std::string all;
    for (int i = 0; i < r->GetJobData().ProductCount(); ++i)
      for (const char* key : {"Product.TargetMin", "Product.TargetMax", "Product.Label.TargetMin", "Product.AppliedVolume"})
        all += Text(*r, i, key) + (Hidden(*r, i, key) ? " (hidden)" : "") + "; ";
    return all;
  };
  const std::string shown = ranges();
  EXPECT_TRUE(fdattest::ExportShapeFiles(*r, dir.file("job.shp").c_str()));
  EXPECT_EQ(ranges(), shown);
  // Without this the report would still count as built, and the second build would not have to run
  // a new pass.
  r->SetZeroRateShown(false);  // clears the maps
  ASSERT_TRUE(BuildCoverageMaps(*r, nullptr).ok());
  EXPECT_EQ(ranges(), shown);
}

// A page count never shows a message itself: the missing GPS data is kept
// for the caller to show after drawing, once.
TEST_F(CoveragePassTest, PageCountKeepsTheMessageForLater) {
  JobBuilder b(path);
  Start(b).Fix(42, -93).Fix(42.001, -93.001);  // no boom on: no worked positions
  ASSERT_TRUE(b.Close());
  auto r = master.Clone();
  ASSERT_TRUE(LoadJob(*r, path.c_str()));
  r->LayOutSheets(nullptr);
  EXPECT_TRUE(quiet.box.messages.empty());
  // Taking the status hands it over and clears it, which is why the second take below answers ok.
  const KFX_Status kept = r->TakeCoverageStatus();
  EXPECT_EQ(kept.code(), KFX_Status::Code::kNoGpsData);
  EXPECT_EQ(kept.Message(), "Invalid GPS data found in FDat file.  The Coverage Map will not be displayed.");
  EXPECT_TRUE(r->TakeCoverageStatus().ok());
  // Built now: a later count neither builds again nor keeps anything.
  r->LayOutSheets(nullptr);
  EXPECT_TRUE(r->TakeCoverageStatus().ok());
}

}  // namespace
