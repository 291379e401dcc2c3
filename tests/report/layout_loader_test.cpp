#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/program_services.h"
#include "core/string_table.h"
#include "coverage/coverage_map_bitmap.h"
#include "platform/recording_surface.h"
#include "report/template.h"
#include "tests/support/test_support.h"
#include "report/layout_loader.h"

using namespace TALVO::REPORT;
using fdattest::TempDir;
using fdattest::WriteFile;

namespace {

// Holds two known numbers and gives null for others. The newline in number 7 is a real one, unlike
// a backslash and "n" typed in a layout field, which stay as they are.
class TestStrings : public KFX_StringTable {
 public:
  const char* Find(uint32_t id) const override {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : it->second;
  }
  std::map<uint32_t, const char*> strings = {{61514, "Customer"}, {7, "Seven\nlines"}};
};

// Loads layout text with debug lines captured.
class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    KFX_SetActiveStrings(&strings);
    theProgramServices.SetDebugObserver([this](const char* line) { debugLines.push_back(line); });
  }
  ~LoaderTest() override {
    theProgramServices.SetDebugObserver(nullptr);
    KFX_SetActiveStrings(nullptr);
  }
  bool Load(const std::string& text) {
    WriteFile(path, text);
    debugLines.clear();
    theProgramServices.SetDebugMode(true);
    bool ok = LoadLayout(report, path.c_str());
    theProgramServices.SetDebugMode(false);
    return ok;
  }
  ITEM_ARRAY& Initial() { return report.GetInitialSection()->items; }
  TEXT* Text(ITEM_ARRAY& list, const char* name) { return static_cast<TEXT*>(list.Find(name, TYPE_TEXT)); }

  TempDir dir;
  std::string path = dir.file("layout.flyx");
  TestStrings strings;
  fdattest::CapturedReports captured;  // records the message boxes instead of showing them
  std::vector<std::string> debugLines;
  TEMPLATE report;
};

TEST_F(LoaderTest, RecordKeywordsIgnoreCaseAndBlanks) {
  ASSERT_TRUE(Load(
      "#,Text,a,x,0,0,10,10,Left,\n"
      "#,TEXT,b,x,0,0,10,10,Left,\n"
      "#, t e x t ,c,x,0,0,10,10,Left,\n"
      "#,texts,d,x,0,0,10,10,Left,\n"
      "#,Tex,e,x,0,0,10,10,Left,\n"
      "#,,f\n"
      " #,Text,g,x,0,0,10,10,Left,\n"
      "Text,h,x,0,0,10,10,Left,\n"
      "#note=Text,i,x,0,0,10,10,Left,\n"));
  // In "#note=Text" the first field is "#note", and "=" separates it from the keyword as a comma
  // would.
  for (const char* name : {"a", "b", "c", "i"}) EXPECT_NE(Text(Initial(), name), nullptr) << name;
  for (const char* name : {"d", "e", "f", "g", "h"}) EXPECT_EQ(Initial().Find(name), nullptr) << name;
  // One line each for "texts", "Tex" and the empty keyword. The records of g and h do not start
  // with "#" and are passed over silently.
  EXPECT_EQ(debugLines, (std::vector<std::string>{"LoadTemplate Type Error:  255", "LoadTemplate Type Error:  255",
                                                  "LoadTemplate Type Error:  255"}));
}

TEST_F(LoaderTest, ShortRecordsAreSkippedWithADebugLineNamingTheLine) {
  // Each record but the last is short. NoFont lacks just the comma after "Left": with it the font
  // field would be there, though empty, and the record would count, as Fine does.
  ASSERT_TRUE(Load(
      "#\n"
      "# a comment without delimiters\n"
      "#,Section\n"
      "#,Font,NoWeight,Arial\n"
      "#,Text,NoFont,x,0,0,10,10,Left\n"
      "#,Text,Fine,x,0,0,10,10,,\n"));
  ASSERT_EQ(debugLines.size(), 5u);
  EXPECT_EQ(debugLines[0], "LoadTemplate Record Error: line 1 has no record keyword: #");
  EXPECT_EQ(debugLines[1], "LoadTemplate Record Error: line 2 has no record keyword: # a comment without delimiters");
  EXPECT_EQ(debugLines[2], "LoadTemplate Record Error: line 3 ends too early: #,Section");
  EXPECT_EQ(debugLines[4], "LoadTemplate Record Error: line 5 ends too early: #,Text,NoFont,x,0,0,10,10,Left");
  EXPECT_EQ(Initial().Find("NoWeight"), nullptr);
  EXPECT_EQ(Initial().Find("NoFont"), nullptr);
  TEXT* fine = Text(Initial(), "Fine");
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->alignment, ALIGN_LEFT);  // empty alignment: left
  EXPECT_EQ(fine->font, nullptr);
}

TEST_F(LoaderTest, TextFieldIsAStringNumberOrTheTextItself) {
  // A field starting with a positive number is looked up, and what follows the number is ignored.
  // A number the table lacks, such as 99999, gives an empty text. "0", "-5" and ordinary words are
  // kept as written.
  struct Case {
    const char* field;
    const char* text;
  } cases[] = {
      {"61514", "Customer"}, {"61514 and more", "Customer"}, {" 7", "Seven\nlines"}, {"99999", ""},
      {"0", "0"},            {"-5", "-5"},                   {"Default Name", "Default Name"},
      {"", ""},              {"Two\\nlines", "Two\\nlines"},
  };
  std::string layout;
  int i = 0;
  for (const auto& c : cases) layout += "#,Text,t" + std::to_string(i++) + "," + c.field + ",0,0,10,10,Left,\n";
  ASSERT_TRUE(Load(layout));
  i = 0;
  for (const auto& c : cases) {
    TEXT* t = Text(Initial(), ("t" + std::to_string(i++)).c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetText(), c.text) << c.field;
  }
}

TEST_F(LoaderTest, ColoursAreRrggbbStoredWithRedLowest) {
  // "FF0000" is red and is stored as 0x0000FF. "ABCDEF12" has two digits too many; the last six,
  // CDEF12, count, giving red CD, green EF and blue 12, so 0x12EFCD. Blanks are dropped, while a
  // leading "0x" or "#" gives 0.
  struct Case {
    const char* field;
    uint32_t stored;
  } cases[] = {
      {"00FF00", 0x00FF00}, {"FF0000", 0x0000FF}, {"00ff00", 0x00FF00}, {"0000FF", 0xFF0000},
      {"0x00FF00", 0},      {"#00FF00", 0},       {"", 0},             {"ABCDEF12", 0x12EFCD},
      {" FF 00 00", 0x0000FF},
  };
  std::string layout;
  int i = 0;
  for (const auto& c : cases) layout += "#,Line,l" + std::to_string(i++) + ",0,0,10,10," + c.field + "\n";
  ASSERT_TRUE(Load(layout));
  i = 0;
  for (const auto& c : cases) {
    auto* line = static_cast<LINE*>(Initial().Find(("l" + std::to_string(i++)).c_str()));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->color, c.stored) << c.field;
  }
}

TEST_F(LoaderTest, FontsLiveInTheInitialSectionAndMustComeFirst) {
  ASSERT_TRUE(Load(
      "#,Font,Value,Arial,Bold,140,170,0000FF\n"
      "#,Section,JobData,8000,1400\n"
      "#,Area,Customer,0,0,4000,1400\n"
      "#,Text,Before,x,0,0,10,10,Left,Later\n"
      "#,Font,Later,Arial,Normal,100,120,000000\n"
      "#,Font,Value,Courier,Normal,1,1,000000\n"
      "#,Text,After,x,0,0,10,10,Right,Later\n"
      "#,Text,Twice,x,0,0,10,10,Center,Value\n"));
  ITEM_ARRAY& job = report.GetJobSection()->items;
  auto* area = static_cast<AREA*>(job.Find("Customer"));
  ASSERT_NE(area, nullptr);
  // Fonts go to the Initial section; the current container stays the area.
  EXPECT_EQ(Initial().GetCount(), 3);
  // Three texts and no font: the Font records between them did not change the current container.
  EXPECT_EQ(area->items.GetCount(), 3);
  EXPECT_EQ(Text(area->items, "Before")->font, nullptr);  // defined further down
  TEXT* after = Text(area->items, "After");
  ASSERT_NE(after->font, nullptr);
  EXPECT_EQ(after->alignment, ALIGN_RIGHT);
  FONT* value = Text(area->items, "Twice")->font;
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value->GetFaceName(), "Arial");  // the first of two fonts of one name
  EXPECT_EQ(value->weight, 700);
  EXPECT_EQ(value->height, 140);
  EXPECT_EQ(value->lineSpacing, 170);
  EXPECT_EQ(value->color, 0xFF0000u);
  EXPECT_EQ(Text(area->items, "Twice")->alignment, ALIGN_CENTER);
}

TEST_F(LoaderTest, AreasNeverNestAndSectionsCanBeSelectedAgain) {
  ASSERT_TRUE(Load(
      "#,Section,JobData,8000,1400\n"
      "#,Area,First,0,0,4000,1400\n"
      "#,Text,InFirst,x,0,0,10,10,Left,\n"
      "#,Area,Second,4000,0,4000,1400\n"
      "#,Text,InSecond,x,0,0,10,10,Left,\n"
      "#,Section,Header,8000,900\n"
      "#,Text,InHeader,x,0,0,10,10,Left,\n"
      "#,Section,JobData,7000,1500\n"
      "#,Line,Rule,0,1,2\n"));
  SECTION* job = report.GetJobSection();
  // Three direct children: Second did not go into First, and Rule landed in the section itself,
  // because selecting JobData again leaves the area.
  ASSERT_EQ(job->items.GetCount(), 3);
  EXPECT_TRUE(job->items.GetAt(0)->IsNamed("First"));
  EXPECT_TRUE(job->items.GetAt(1)->IsNamed("Second"));
  EXPECT_TRUE(job->items.GetAt(2)->IsNamed("Rule"));
  EXPECT_EQ(job->items.GetAt(0)->GetList()->IndexOf("InFirst"), 0);
  EXPECT_EQ(job->items.GetAt(1)->GetList()->IndexOf("InSecond"), 0);
  // Selecting a section again takes over the new size but keeps the items.
  EXPECT_EQ(job->width, 7000);
  EXPECT_EQ(job->height, 1500);
  EXPECT_FALSE(job->repeatAsPageHeader);
  EXPECT_TRUE(report.GetHeaderSection()->repeatAsPageHeader);
  auto* rule = static_cast<LINE*>(job->items.GetAt(2));
  EXPECT_EQ(rule->x2, 2);
  EXPECT_EQ(rule->y2, 0);  // missing numbers read as 0
}

TEST_F(LoaderTest, PageRecordSetsTheSheetGeometry) {
  ASSERT_TRUE(Load("#,Page,Letter,250,500\n"));
  const PAGE& page = report.GetPage();
  EXPECT_EQ(page.x, 250);
  EXPECT_EQ(page.y, 500);
  // The margin comes off both sides: 8500 - 2 * 250 = 8000, and for the height 11000 - 2 * 500 =
  // 10000.
  EXPECT_EQ(page.width, 8000);
  EXPECT_EQ(page.height, 10000);
  EXPECT_EQ(page.pageLength, 11000);
}

// Numbers that no layout holds are brought to a few hundred inches (20 for
// font sizes and line widths) and the line is named; numbers within the
// limits stay exactly as written.
TEST_F(LoaderTest, NumbersBeyondTheirLimitsAreBroughtToThemAndReported) {
  struct Case {
    const char* record;
    std::function<std::vector<int>(TEMPLATE&)> read;
    std::vector<int> expected;
    bool reported;
  };
  auto page = [](TEMPLATE& r) {
    const PAGE& p = r.GetPage();
    return std::vector<int>{p.x, p.y, p.width, p.height};
  };
  auto font = [](TEMPLATE& r) {
    auto* f = static_cast<FONT*>(r.GetInitialSection()->items.Find("F", TYPE_FONT));
    // An empty list for a missing item makes the comparison fail instead of following a null
    // pointer.
    return f ? std::vector<int>{f->height, f->lineSpacing} : std::vector<int>{};
  };
  auto rectangle = [](TEMPLATE& r) {
    auto* i = static_cast<RECTANGLE*>(r.GetInitialSection()->items.Find("R", TYPE_RECTANGLE));
    return i ? std::vector<int>{i->x, i->y, i->width, i->height, i->lineWidth} : std::vector<int>{};
  };
  auto header = [](TEMPLATE& r) { return std::vector<int>{r.GetHeaderSection()->width, r.GetHeaderSection()->height}; };
  // 2147483647 becomes 500000 and is reported, while 500000 itself is not. The page width follows
  // from the corrected margin: 8500 - 2 * 500000 = -991500. 4000000000 does not fit an int yet
  // still becomes 500000. "1e9" reads as 1, since the number ends at the "e".
  const Case cases[] = {
      {"#,Page,Letter,2147483647,-2147483648", page, {500000, -500000, 8500 - 1000000, 11000 + 1000000}, true},
      {"#,Page,Letter,500000,-500000", page, {500000, -500000, 8500 - 1000000, 11000 + 1000000}, false},
      {"#,Page,Letter,250,500", page, {250, 500, 8000, 10000}, false},
      {"#,Font,F,Arial,Bold,99999999,-20001,0", font, {20000, -20000}, true},
      {"#,Font,F,Arial,Bold,-140,170,0", font, {-140, 170}, false},
      {"#,Rectangle,R,-900000,3,4000000000,5,0,0,2147483647", rectangle, {-500000, 3, 500000, 5, 20000}, true},
      {"#,Section,Header,8000,1e9", header, {8000, 1}, false},
      {"#,Section,Header,8000,1000000000", header, {8000, 500000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ASSERT_TRUE(Load(std::string(c.record) + "\n"));
    EXPECT_EQ(c.read(report), c.expected);
    // One line is expected for a record, even for the rectangle, where three numbers are beyond
    // their limits.
    const std::string named = std::string("LoadTemplate Record Error: line 1 holds a number beyond its limit: ") + c.record;
    EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(), named), c.reported ? 1 : 0);
  }
}

// What a sheet (8500 by 11000) can show bounds what a layout asks for, and
// each bound names its line: the images of a layout together cover at most a
// sheet, so a coverage map, a pixel for every 10 by 10, has at most a sheet's
// pixels for each product; type and line spacing are at least a point (14);
// a text box is at most a sheet long, and lays out no more lines than a
// sheet holds.
TEST_F(LoaderTest, ALayoutAsksForNoMoreThanASheetShows) {
  constexpr long long kSheetPixels = 850 * 1100;
  // The pixels of the images of a list, as the coverage maps are made for them.
  const auto pixels = [](ITEM_ARRAY& list) {
    long long total = 0;
    for (int i = 0; i < list.GetLeafCount(); ++i) {
      const ITEM* leaf = list.GetLeaf(i);
      if (!leaf || leaf->GetType() != TYPE_IMAGE) continue;
      const auto* image = static_cast<const IMAGE*>(leaf);
      total += static_cast<long long>(coverage::CoverageMapBitmap::ImageSide(image->width)) *
               coverage::CoverageMapBitmap::ImageSide(image->height);
    }
    return total;
  };
  const auto reported = [this](int line) {
    const std::string named = "LoadTemplate Record Error: line " + std::to_string(line) + " holds a number beyond";
    return std::count_if(debugLines.begin(), debugLines.end(),
                         [&](const std::string& l) { return l.rfind(named, 0) == 0; });
  };

  // One map of 82 inches a side: a job of five products asked for five maps
  // of 8190 by 8190 pixels.
  ASSERT_TRUE(Load("#,Section,ProductData,7500,4760\n#,Image,Coverage.Map.Image,0,0,81900,81900,\n"));
  EXPECT_EQ(reported(2), 1);
  report.SetProductCount(5);
  long long maps = 0;
  for (int product = 0; product < 5; ++product) {
    int width = 0, height = 0;
    ASSERT_TRUE(report.GetMapImageSize(product, width, height));
    EXPECT_EQ(width, height) << "the shape is kept";
    maps += static_cast<long long>(coverage::CoverageMapBitmap::ImageSide(width)) *
            coverage::CoverageMapBitmap::ImageSide(height);
  }
  EXPECT_LE(maps, 5 * kSheetPixels);
  EXPECT_GT(maps, 4 * kSheetPixels) << "a map still fills what a sheet shows";

  // Seven images of a sheet each share one sheet: the first takes it whole.
  std::string seven = "#,Section,ProductData,7500,4760\n";
  for (int i = 0; i < 7; ++i) seven += "#,Image,Picture" + std::to_string(i) + ",0,0,8500,11000,\n";
  ASSERT_TRUE(Load(seven));
  EXPECT_LE(pixels(report.GetProductSection(0)->items), kSheetPixels + 6 * 20 * 20);
  EXPECT_EQ(reported(2), 0);
  for (int line = 3; line <= 8; ++line) EXPECT_EQ(reported(line), 1) << line;

  // Type and lines a thousandth of an inch high; lines of that spacing in a
  // box 500 inches high and too narrow for a character: every line of the
  // box was laid out, and each tried the text again.
  ASSERT_TRUE(Load("#,Font,Tiny,Arial,Normal,-1,1,000000\n#,Font,Default,Arial,Normal,0,0,000000\n"
                   "#,Font,Tight,Arial,Normal,-125,1,000000\n"
                   "#,Text,Tall,Some text of a fair length,0,0,0,500000,Left,Tight\n"));
  auto* tiny = static_cast<FONT*>(Initial().Find("Tiny", TYPE_FONT));
  auto* standard = static_cast<FONT*>(Initial().Find("Default", TYPE_FONT));
  ASSERT_NE(tiny, nullptr);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(tiny->height, -14);
  EXPECT_EQ(tiny->lineSpacing, 14);
  EXPECT_EQ(reported(1), 1);
  EXPECT_EQ(standard->height, 0) << "the default height stays";
  EXPECT_EQ(reported(2), 0);
  TEXT* tall = Text(Initial(), "Tall");
  ASSERT_NE(tall, nullptr);
  EXPECT_EQ(tall->height, 11000);
  EXPECT_EQ(reported(3), 1);
  EXPECT_EQ(reported(4), 1);
  // The lines laid out, counted by the text measured for them.
  class MeasureCounter : public KFX_RecordingSurface {
   public:
    int MeasureText(const char* text, int length) override {
      ++measured;
      return KFX_RecordingSurface::MeasureText(text, length);
    }
    long long measured = 0;
  } surface;
  DrawContext context;
  tall->Draw(&surface, 0, 0, context);
  EXPECT_LE(surface.measured, static_cast<long long>(std::strlen(tall->GetText())) * (11000 / 14));

  // A layout within what a sheet shows is read exactly as written.
  ASSERT_TRUE(Load("#,Font,Small,Arial,Normal,-111,150,404040\n"
                   "#,Section,ProductData,7500,4760\n#,Image,Coverage.Map.Image,0,0,4000,4000,\n"
                   "#,Image,Logo,0,0,8500,2000,\n#,Text,Notes,x,0,0,7500,11000,Left,Small\n"));
  EXPECT_TRUE(debugLines.empty()) << debugLines.front();
  int width = 0, height = 0;
  ASSERT_TRUE(report.GetMapImageSize(0, width, height));
  EXPECT_EQ(width, 4000);
  EXPECT_EQ(height, 4000);
}

// A layout whose page margin once overflowed the sheet width is read and
// paginated without undefined behaviour.
TEST_F(LoaderTest, TheMarginOverflowFindingLoadsAndPaginates) {
  ASSERT_TRUE(Load(fdattest::ReadFile(FDAT_SOURCE_DIR "/tests/report/data/layout-page-margin-overflow.flyx")));
  EXPECT_EQ(std::count_if(debugLines.begin(), debugLines.end(),
                          [](const std::string& l) {
                            return l.rfind("LoadTemplate Record Error: line 145 holds a number beyond its limit", 0) == 0;
                          }),
            1);
  // The last page record of the file is a good one.
  EXPECT_EQ(report.GetPage().x, 250);
  KFX_RecordingSurface surface;
  EXPECT_GE(report.LayOutSheets(&surface), 1);
  report.DrawSheets(surface);
}

TEST_F(LoaderTest, LongLinesAreSplitAt259Characters) {
  std::string head = "#,Text,";
  // The first part fills exactly 259 characters: 7 of head and 252 times "n". The split thus falls
  // just before "#,Line"; one character earlier or later and the rest would not begin with "#".
  std::string first = head + std::string(259 - head.size(), 'n');
  // The rest of the long line begins a record of its own.
  std::string layout = first + "#,Line,Tail,0,0,5,5\n";
  ASSERT_TRUE(Load(layout));
  EXPECT_NE(Initial().Find("Tail"), nullptr);
  // The first part had no font name: skipped.
  EXPECT_EQ(Initial().GetCount(), 1);
}

TEST_F(LoaderTest, ImagesAreLookedUpBesideTheTemplate) {
  // Two bytes are enough, since the file only has to exist here; no bitmap is read from it.
  WriteFile(dir.file("logo.bmp"), "BM");
  ASSERT_TRUE(Load(
      "#,Image,Logo,0,0,100,100,logo.bmp\n"
      "#,Image,Elsewhere,0,0,100,100,missing.bmp\n"
      "#,Image,Coverage.Map.Image,0,300,5000,4500,\n"));
  EXPECT_STREQ(static_cast<IMAGE*>(Initial().Find("Logo"))->GetImageFile(), dir.file("logo.bmp").c_str());
  EXPECT_STREQ(static_cast<IMAGE*>(Initial().Find("Elsewhere"))->GetImageFile(), "missing.bmp");
  auto* map = static_cast<IMAGE*>(Initial().Find("Coverage.Map.Image"));
  // An empty file field means no file at all, so there is nothing to load later.
  EXPECT_EQ(map->GetState(), BITMAP_NONE);
}

TEST_F(LoaderTest, UnreadableFileLeavesTheLayoutAsItWas) {
  ASSERT_TRUE(Load("#,Font,Value,Arial,Bold,140,170,0000FF\n"));
  EXPECT_FALSE(LoadLayout(report, dir.file("missing.flyx").c_str()));
  EXPECT_FALSE(LoadLayout(report, dir.path().c_str()));
  EXPECT_EQ(Initial().GetCount(), 1);
  // A successful load replaces the layout and starts one product and one mix section.
  ASSERT_TRUE(Load(""));
  EXPECT_EQ(Initial().GetCount(), 0);
  EXPECT_EQ(report.GetProductList()->GetCount(), 1);
  EXPECT_EQ(report.GetMixList()->GetCount(), 1);
}

}  // namespace
