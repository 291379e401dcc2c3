/*
 * Checks the report template: its fixed page structure, the copying of product and mix sections,
 * clearing, cloning, coverage colours and export names. Most cases write a small layout to a
 * temporary folder, load it into a report and look up items by name inside the sections. The order
 * of calls matters in them: the layout comes first, then any job data, then the product count,
 * because recolouring and legend switching are checked on the sections that exist by then. Cases
 * about bare structure or names use a report with no layout.
 */
#include "report/template.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "report/layout_loader.h"

using namespace TALVO::REPORT;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

// Items belong to the Section row above them; the fonts stand before the first Section and are
// looked up in the INITIAL section. A section's last number is its height (5200 for ProductData),
// and a font's second number is its line spacing (170). Tests below rely on both, and on the item
// names.
const char kLayout[] =
    "#,Page,Letter,250,500\n"
    "#,Font,Label,Arial,Bold,140,170,000000\n"
    "#,Font,Value,Arial,Normal,140,170,000080\n"
    "#,Section,Header,8000,900\n"
    "#,Text,Title.PageNumber,,6000,350,2000,170,Right,Value\n"
    "#,Section,ProductData,8000,5200\n"
    "#,Text,Product.Title,,0,0,8000,170,Left,Label\n"
    "#,Image,Coverage.Map.Image,0,300,5000,4500,\n"
    "#,Rectangle,Map.Legend.Box.Coverage.Low,5200,300,300,170,000000,FF0000,10\n"
    "#,Rectangle,Map.Legend.Box.Coverage.OK,5200,500,300,170,000000,00FF00,10\n"
    "#,Rectangle,Map.Legend.Box.Coverage.High,5200,700,300,170,000000,0000FF,10\n"
    "#,Text,Map.Legend.Label.Low,Low,5600,300,1000,170,Left,Value\n"
    "#,Text,Map.Legend.Label.High,High,5600,700,1000,170,Left,Value\n"
    "#,Section,ProductMix,8000,1000\n"
    "#,Text,Mix.Title,,0,0,8000,170,Left,Label\n";

class TemplateTest : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros return from the function and so cannot be used in a
  // constructor.
  TemplateTest() {
    WriteFile(path, kLayout);
    EXPECT_TRUE(LoadLayout(report, path.c_str()));
  }
  // Must stay ahead of path, whose initialiser calls dir.file(). Members are destroyed in reverse,
  // so the report goes before the folder does.
  TempDir dir;
  std::string path = dir.file("layout.flyx");
  fdattest::CapturedReports quiet;
  TEMPLATE report;
};

TEST(TemplateShapeTest, PageHoldsTheFiveFixedEntriesInOrder) {
  TEMPLATE report;
  const char* names[] = {"INITIAL", "HEADER", "JOB", "PRODUCT", "MIX"};
  ITEM_ARRAY& list = report.GetPage().items;
  ASSERT_EQ(list.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(list.GetAt(i)->IsNamed(names[i])) << i;
  EXPECT_EQ(list.GetAt(3)->GetType(), TYPE_ARRAY);
  EXPECT_TRUE(report.GetPage().IsNamed("PAGE"));
  EXPECT_EQ(report.GetCoverageColors().high, 0xFF0000u);
  EXPECT_EQ(report.GetCoverageColors().low, 0x0000FFu);
}

TEST_F(TemplateTest, SetProductCountCopiesTheFirstSectionsAndNeverShrinks) {
  // The layout defines one ProductData and one ProductMix section, so a count of 3 needs two
  // copies of each. The loop starts at 1 because index 0 is the original.
  report.SetProductCount(3);
  ASSERT_EQ(report.GetProductList()->GetCount(), 3);
  ASSERT_EQ(report.GetMixList()->GetCount(), 3);
  for (int i = 1; i < 3; ++i) {
    SECTION* s = report.GetProductSection(i);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, report.GetProductSection(0));
    EXPECT_EQ(s->height, 5200);
    EXPECT_NE(s->items.Find("Coverage.Map.Image"), nullptr);
    EXPECT_NE(report.GetMixSection(i)->items.Find("Mix.Title"), nullptr);
  }
  // Each product's values stay in its own section.
  report.GetProductSection(1)->items.SetText("Product.Title", "second");
  EXPECT_EQ(static_cast<TEXT*>(report.GetProductSection(0)->items.Find("Product.Title"))->GetText(), std::string(""));
  // A smaller count is ignored: the list stays at 3, with valid indexes 0 to 2, and index 3 gives
  // null.
  report.SetProductCount(2);
  EXPECT_EQ(report.GetProductList()->GetCount(), 3);
  EXPECT_EQ(report.GetProductSection(3), nullptr);

  TEMPLATE empty;  // no layout: new empty sections
  empty.SetProductCount(2);
  EXPECT_EQ(empty.GetProductList()->GetCount(), 2);
  EXPECT_TRUE(empty.GetProductSection(1)->IsHidden());
}

TEST_F(TemplateTest, ClearLeavesNothingBehind) {
  report.SetProductCount(2);
  report.Clear();
  EXPECT_EQ(report.GetInitialSection()->items.GetCount(), 0);
  EXPECT_EQ(report.GetHeaderSection()->items.GetCount(), 0);
  EXPECT_EQ(report.GetJobSection()->items.GetCount(), 0);
  EXPECT_EQ(report.GetProductList()->GetCount(), 0);
  EXPECT_EQ(report.GetMixList()->GetCount(), 0);
  EXPECT_EQ(report.GetPageCount(), 0);
  // Clearing empties the five entries but keeps them on the page.
  EXPECT_EQ(report.GetPage().items.GetCount(), 5);
}

TEST_F(TemplateTest, CloneIsIndependentAndOutlivesTheMastersLayout) {
  report.SetJobLogPath("/jobs/field.fdat");
  report.SetUnits(2);
  report.SetZeroRateShown(true);
  std::unique_ptr<TEMPLATE> copy = report.Clone();
  EXPECT_EQ(copy->GetJobLogPath(), "/jobs/field.fdat");
  EXPECT_EQ(copy->GetUnits(), 2);
  // Unlike the path and the units, the zero rate setting is not carried over to the copy.
  EXPECT_FALSE(copy->IsZeroRateShown());
  EXPECT_EQ(copy->GetInitialSection()->GetName(), std::string("INITIAL"));
  EXPECT_NE(copy->GetInitialSection(), report.GetInitialSection());

  auto* text = static_cast<TEXT*>(copy->GetHeaderSection()->items.Find("Title.PageNumber"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->font, nullptr);
  // The copy's texts use the copy's own fonts...
  EXPECT_EQ(text->font, copy->GetInitialSection()->items.Find("Value", TYPE_FONT));
  // ...so the master may load another layout (destroying its fonts) while
  // the copy is still drawn.
  WriteFile(path, "#,Font,Other,Arial,Normal,100,120,000000\n");
  ASSERT_TRUE(LoadLayout(report, path.c_str()));
  // 170 comes from the Value font in kLayout; the layout just loaded has only a font with spacing
  // 120.
  EXPECT_EQ(text->font->lineSpacing, 170);
  EXPECT_STREQ(text->font->GetFaceName(), "Arial");
}

TEST_F(TemplateTest, CoverageColoursRecolourEveryProductsLegend) {
  JobModel job;
  job.products.resize(2);
  report.SetJobData(job);
  report.SetProductCount(2);
  // The members are in the order high, OK, low, so the High box must end up 0x111111 and the Low
  // box 0x333333.
  CoverageColors colors{0x111111, 0x222222, 0x333333};
  report.SetCoverageColors(colors);
  // The colours are also written into the report's own job data, not just into the legend boxes.
  EXPECT_EQ(report.GetJobData().misc.colorHigh, 0x111111u);
  for (int i = 0; i < 2; ++i) {
    ITEM_ARRAY& items = report.GetProductSection(i)->items;
    EXPECT_EQ(static_cast<RECTANGLE*>(items.Find("Map.Legend.Box.Coverage.Low"))->fillColor, 0x333333u);
    EXPECT_EQ(static_cast<RECTANGLE*>(items.Find("Map.Legend.Box.Coverage.OK"))->fillColor, 0x222222u);
    EXPECT_EQ(static_cast<RECTANGLE*>(items.Find("Map.Legend.Box.Coverage.High"))->fillColor, 0x111111u);
  }
}

TEST(TemplateMultiColorTest, LegendClassesFollowTheModeForMultiColouredProducts) {
  TempDir dir;
  std::string path = dir.file("layout.flyx");
  WriteFile(path, kLayout);
  TEMPLATE report;
  ASSERT_TRUE(LoadLayout(report, path.c_str()));
  JobModel job;
  job.products.resize(2);
  // Product 0 keeps the default and counts as multi-coloured; product 1 is the single-coloured one
  // whose legend must not change.
  job.products[1].singleColor = 1;
  report.SetJobData(job);
  report.SetProductCount(2);

  report.SetMultiColor(true);  // not available: nothing happens
  EXPECT_FALSE(report.IsMultiColor());
  report.GetJobFacts().multiColorAvailable = true;  // as a loading pass finds it
  report.SetMultiColor(true);
  EXPECT_TRUE(report.IsMultiColor());
  // With the mode off, the low and high classes disappear and the OK box alone stays for product
  // 0. Switching back on must show them again, so items are hidden and not removed.
  report.SetMultiColor(false);
  ITEM_ARRAY& multi = report.GetProductSection(0)->items;
  for (const char* name : {"Map.Legend.Label.Low", "Map.Legend.Label.High", "Map.Legend.Box.Coverage.Low",
                           "Map.Legend.Box.Coverage.High"})
    EXPECT_TRUE(multi.Find(name)->IsHidden()) << name;
  EXPECT_FALSE(multi.Find("Map.Legend.Box.Coverage.OK")->IsHidden());
  // A single-coloured product's legend is left alone.
  EXPECT_FALSE(report.GetProductSection(1)->items.Find("Map.Legend.Box.Coverage.Low")->IsHidden());
  report.SetMultiColor(true);
  EXPECT_FALSE(multi.Find("Map.Legend.Label.Low")->IsHidden());
}

TEST(TemplateNamesTest, ExportNamesReplaceTheFileNamesExtension) {
  struct Case {
    const char* job;
    const char* shp;
    const char* xml;
  } cases[] = {
      {"/jobs/field.one.fdat", "/jobs/field.one.shp", "/jobs/field.one.xml"},
      {"/jobs/field", "/jobs/field.shp", "/jobs/field.xml"},
      {"/jobs.old/field", "/jobs.old/field.shp", "/jobs.old/field.xml"},  // a dot in a folder is no extension
      {"field.fdat", "field.shp", "field.xml"},
  };
  TEMPLATE report;
  for (const auto& c : cases) {
    report.SetJobLogPath(c.job);
    EXPECT_EQ(report.GetShapeFileName(), c.shp);
    EXPECT_EQ(report.GetXMLFileName(), c.xml);
  }
  // The top byte 12 is dropped and the other three are reversed: 34 56 78 becomes 78 56 34.
  EXPECT_EQ(report.RgbToColor(0x12345678), 0x785634u);
}

}  // namespace
