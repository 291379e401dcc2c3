// Pagination and drawing of the report, checked on the recording surface.
// Report point (x, y) lands at surface point (x, -y).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/recording_surface.h"
#include "report/template.h"
#include "tests/support/test_support.h"

using namespace TALVO::REPORT;
using Kind = KFX_SurfaceCall::Kind;

namespace {

// Turns every recorded call into text, so a comparison checks the order and the arguments of pen,
// font and drawing calls together, including those that put a previous state back.
std::vector<std::string> Calls(const KFX_RecordingSurface& surface) {
  std::vector<std::string> out;
  for (const auto& c : surface.Calls()) out.push_back(c.ToString());
  return out;
}

// Keeps the DrawText calls alone, so the expected lists need not mention the font, colour and
// alignment calls around each text.
std::vector<std::string> Texts(const KFX_RecordingSurface& surface) {
  std::vector<std::string> out;
  for (const auto& c : surface.Calls())
    if (c.kind == Kind::DrawText) out.push_back(c.ToString());
  return out;
}

// Builds the expected text from the same string table entry as the report.
// TheFirstLayoutGivesTheDrawingItsFinalCount checks the result for (1, 3) against a literal, which
// anchors the other expectations made here.
std::string PageNumber(int page, int count) { return KFX_FormatStringId(61447, page, count); }

// The report laid out, then its strip drawn on `surface`: the sheet count.
int LayOutAndDraw(TEMPLATE& report, KFX_RecordingSurface& surface) {
  // The layout has to come first: it finds the sheet count that DrawSheets then writes into the
  // page numbers. Both get the same surface, so anything drawn during the layout would show up in
  // the checks.
  const int sheets = report.LayOutSheets(&surface);
  report.DrawSheets(surface);
  return sheets;
}

// ---- pagination -----------------------------------------------------------

// Every section carries a marker line whose colour tells the sections apart;
// where the marker's path starts is where the section was drawn.
enum Tag : uint32_t { INITIAL = 1, HEADER = 2, JOB = 3, PRODUCT = 10 };

// Only the far end is set, so the line starts at the section's own origin and its MoveTo gives the
// section's position directly.
std::unique_ptr<LINE> Marker(uint32_t tag) {
  auto line = std::make_unique<LINE>();
  // The Report constructor finds the marker by this name to give each product its own colour.
  line->SetName("Marker");
  line->x2 = 100;
  line->color = tag;
  return line;
}

// (tag, report y) of every marker drawn, in drawing order.
std::vector<std::pair<uint32_t, int>> Positions(const KFX_RecordingSurface& surface) {
  // MoveTo carries no colour, so the loop remembers the last pen selected and pairs it with the
  // next path start. A line makes one MoveTo, hence one entry for each marker. The sign of y is
  // turned to get back from surface to report coordinates.
  std::vector<std::pair<uint32_t, int>> out;
  uint32_t pen = 0;
  for (const auto& c : surface.Calls()) {
    if (c.kind == Kind::SelectPen) pen = c.pen.color;
    if (c.kind == Kind::MoveTo) out.emplace_back(pen, -c.y1);
  }
  return out;
}

// With these defaults Initial runs from 500 to 1500, Header to 2400 and JobData to 4400. The first
// product ends at 9600; a second would end at 14800, past the sheet's edge at 11000, so each
// product gets a sheet of its own. Each case overrides only what it is about.
struct Layout {
  int pageY = 500;
  int pageLength = 11000;
  int initial = 1000, header = 900, job = 2000;
  bool headerHidden = false;
  int products = 3;
  int productHeight = 5200;
};

// A report laid out as `layout` says: page x 250, a page number text in the
// Header, empty mix sections.
class Report {
 public:
  // Builds the report by hand instead of loading a layout, so these tests do not depend on the
  // loader. The font comes before the text that points to it, and the first product before
  // SetProductCount, which provides the others.
  explicit Report(const Layout& layout) {
    PAGE& page = report.GetPage();
    page.x = 250;
    page.y = layout.pageY;
    page.pageLength = layout.pageLength;

    auto font = std::make_unique<FONT>();
    font->SetName("Value");
    font->SetFaceName("Arial");
    font->height = 140;
    font->lineSpacing = 170;
    // The plain pointer is taken before the move empties the unique_ptr. The Initial section owns
    // the font from then on, and the page number text merely refers to it.
    FONT* value = font.get();
    report.GetInitialSection()->items.Add(std::move(font));

    Fill(*report.GetInitialSection(), layout.initial, INITIAL);
    Fill(*report.GetHeaderSection(), layout.header, HEADER);
    // Needed for the Header to be copied to the top of later sheets; the loader sets the same flag
    // for a Header section.
    report.GetHeaderSection()->repeatAsPageHeader = true;
    auto number = std::make_unique<TEXT>();
    number->SetName("Title.PageNumber");
    number->x = 6000;
    number->y = 350;
    number->width = 2000;
    number->height = 170;
    // Right alignment makes the box's x the end of the text, so the number is drawn at 250 + 6000
    // = 6250 and the width does not enter into it.
    number->alignment = ALIGN_RIGHT;
    number->font = value;
    report.GetHeaderSection()->items.Add(std::move(number));
    // A hidden Header keeps its height of 900 but takes no room: JobData then starts at 1500,
    // where Initial ends.
    if (layout.headerHidden) report.GetHeaderSection()->SetHidden(true);
    Fill(*report.GetJobSection(), layout.job, JOB);

    auto product = std::make_unique<SECTION>();
    Fill(*product, layout.productHeight, PRODUCT);
    report.GetProductList()->Add(std::move(product));
    report.SetProductCount(layout.products);
    // The product sections exist only after SetProductCount, so the colours are set here. Products
    // 0, 1 and 2 get 10, 11 and 12, which lets Positions tell them apart.
    for (int i = 0; i < layout.products; ++i)
      static_cast<LINE*>(report.GetProductSection(i)->items.Find("Marker"))->color = PRODUCT + i;
  }

  // Returns what the last drawing left in the Header's text. A null text becomes an empty string,
  // because a std::string must not be built from a null pointer.
  std::string HeaderPageNumber() const {
    auto* text = static_cast<TEXT*>(report.GetHeaderSection()->items.Find("Title.PageNumber"));
    return text->GetText() ? text->GetText() : "";
  }

  // Declared before the report, so it is constructed first and destroyed last, and captures
  // message boxes for the report's whole life.
  fdattest::CapturedReports quiet;
  TEMPLATE report;

 private:
  // Gives the section its size and a marker at its top; the section takes ownership of the marker.
  static void Fill(SECTION& section, int height, uint32_t tag) {
    section.width = 8000;
    section.height = height;
    section.items.Add(Marker(tag));
  }
};

struct PaginationCase {
  const char* name;
  Layout layout;
  // In drawing order, header copies included, with y measured down the whole strip of sheets
  // rather than from the top of each sheet.
  std::vector<std::pair<uint32_t, int>> drawn;
  int pages;
};

// GoogleTest picks this overload to describe the parameter in its messages; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const PaginationCase& c, std::ostream* os) { *os << c.name; }

class PageLayoutTest : public ::testing::TestWithParam<PaginationCase> {};

TEST_P(PageLayoutTest, SectionsLandWhereTheSheetsPutThem) {
  const PaginationCase& c = GetParam();
  Report r(c.layout);
  KFX_RecordingSurface surface;
  // The count returned by the layout must also be the one the report keeps afterwards.
  EXPECT_EQ(LayOutAndDraw(r.report, surface), c.pages);
  EXPECT_EQ(r.report.GetPageCount(), c.pages);
  EXPECT_EQ(Positions(surface), c.drawn);
}

// Sheet n starts at n * 11000. A section whose end passes the sheet's end moves to the next sheet,
// at the margin of 500 plus 900 for a header copy: 11000 + 500 + 900 = 12400. With the Header
// hidden, products start at 3500, 11500 and 16700; the last ends at 21900, still within 22000, so
// two sheets do. Without page geometry each of the five visible sections breaks, which makes six
// sheets with the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageLayoutTest,
    ::testing::Values(
        // Three products of 5200: one per sheet, each later sheet led by the
        // header copy.
        PaginationCase{"ThreeProducts",
                       {},
                       {{INITIAL, 500},
                        {HEADER, 1500},
                        {JOB, 2400},
                        {PRODUCT, 4400},
                        {HEADER, 11500},
                        {PRODUCT + 1, 12400},
                        {HEADER, 22500},
                        {PRODUCT + 2, 23400}},
                       3},
        // The JobData section ends at 4400; a product of 6600 ends exactly at
        // the bottom edge and stays, one of 6601 moves on.
        PaginationCase{"EndsExactlyAtTheEdge",
                       {.products = 1, .productHeight = 6600},
                       {{INITIAL, 500}, {HEADER, 1500}, {JOB, 2400}, {PRODUCT, 4400}},
                       1},
        PaginationCase{"EndsOneBelowTheEdge",
                       {.products = 1, .productHeight = 6601},
                       {{INITIAL, 500}, {HEADER, 1500}, {JOB, 2400}, {HEADER, 11500}, {PRODUCT, 12400}},
                       2},
        // A product taller than a sheet moves once and runs over the end of
        // its sheet; the next one starts at the top of the sheet after,
        // over the overflow.
        PaginationCase{"TallerThanASheet",
                       {.products = 2, .productHeight = 12000},
                       {{INITIAL, 500},
                        {HEADER, 1500},
                        {JOB, 2400},
                        {HEADER, 11500},
                        {PRODUCT, 12400},
                        {HEADER, 22500},
                        {PRODUCT + 1, 23400}},
                       3},
        // A hidden Header is never copied: later sheets start at the margin.
        PaginationCase{"HiddenHeader",
                       {.headerHidden = true},
                       {{INITIAL, 500}, {JOB, 1500}, {PRODUCT, 3500}, {PRODUCT + 1, 11500}, {PRODUCT + 2, 16700}},
                       2},
        // The Initial section fills the first sheet, so the Header is drawn
        // after the break (with no copy before it) and copied from then on.
        PaginationCase{"HeaderAfterABreak",
                       {.initial = 10500, .products = 2},
                       {{INITIAL, 500},
                        {HEADER, 11500},
                        {JOB, 12400},
                        {PRODUCT, 14400},
                        {HEADER, 22500},
                        {PRODUCT + 1, 23400}},
                       3},
        // Without page geometry every visible section breaks to a new sheet
        // of length 0 and is drawn at y 0.
        PaginationCase{"NoPageRecord",
                       {.pageY = 0, .pageLength = 0, .headerHidden = true},
                       {{INITIAL, 0}, {JOB, 0}, {PRODUCT, 0}, {PRODUCT + 1, 0}, {PRODUCT + 2, 0}},
                       6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageNumberTest, PageDrawUsesTheCountItIsGiven) {
  Report r({});
  KFX_RecordingSurface surface;
  DrawContext context;  // a first pass: the count is not known yet
  // Draw returns the height of the whole strip, three sheets of 11000. The number on the first
  // sheet lands at 1500 for the Header + 350 for the text + 170 for the line = 2020; later sheets
  // have the Header at 11500 and 22500, giving 12020 and 23020.
  EXPECT_EQ(r.report.GetPage().Draw(&surface, 0, 0, context), 3 * 11000);
  // The page in the context counts from 0, while the printed number counts from 1.
  EXPECT_EQ(context.currentPage, 2);
  // Right-aligned: each ends at the text box's x, one line below its top.
  EXPECT_EQ(Texts(surface), (std::vector<std::string>{"Text 6250 -2020 \"" + PageNumber(1, 0) + "\"",
                                                      "Text 6250 -12020 \"" + PageNumber(2, 0) + "\"",
                                                      "Text 6250 -23020 \"" + PageNumber(3, 0) + "\""}));
}

// Lays out and draws twice, because the first drawing leaves its last number in the Header's text
// and the second must start again from page 1.
TEST(PageNumberTest, TheFirstLayoutGivesTheDrawingItsFinalCount) {
  Report r({});
  const std::vector<std::string> three = {"Page: 1 of 3", "Page: 2 of 3", "Page: 3 of 3"};
  // Ties the formatting helper to the literal text, so a wrong string table entry fails here and
  // not in a later comparison.
  ASSERT_EQ(PageNumber(1, 3), three[0]);
  for (int call = 0; call < 2; ++call) {
    KFX_RecordingSurface surface;
    EXPECT_EQ(r.report.LayOutSheets(&surface), 3);
    EXPECT_TRUE(surface.Calls().empty()) << "the layout draws nothing, call " << call;
    r.report.DrawSheets(surface);
    std::vector<std::string> drawn;
    for (const auto& c : surface.Calls())
      if (c.kind == Kind::DrawText) drawn.push_back(c.text);
    EXPECT_EQ(drawn, three) << "call " << call;
    // The Header's text object is shared by the sheets, so it ends up holding the number of the
    // last one drawn.
    EXPECT_EQ(r.HeaderPageNumber(), "Page: 3 of 3");
  }

  // A fourth product: the stale count 3 is never drawn.
  r.report.SetProductCount(4);
  // A fresh surface, since recorded calls add up and the earlier texts would otherwise be counted
  // again.
  KFX_RecordingSurface surface;
  EXPECT_EQ(LayOutAndDraw(r.report, surface), 4);
  std::vector<std::string> drawn;
  for (const auto& c : surface.Calls())
    if (c.kind == Kind::DrawText) drawn.push_back(c.text);
  // Each sheet must show the new total, the first one included, which takes a count known before
  // drawing begins.
  EXPECT_EQ(drawn, (std::vector<std::string>{PageNumber(1, 4), PageNumber(2, 4), PageNumber(3, 4), PageNumber(4, 4)}));
}

// ---- coverage maps ----------------------------------------------------------

TEST(LayOutSheetsTest, BuildsTheCoverageMapsOnceBeforeDrawing) {
  fdattest::CapturedReports quiet;
  TEMPLATE report;
  // Counts the builds; each hands a bitmap to the first product's map image.
  int builds = 0;
  // Remembers the surface the builder was handed, to check that it is the one given to the layout.
  KFX_DrawingSurface* lastSurface = nullptr;
  // Stands in for the real map builder: it hands the image a bitmap, which the image then owns,
  // and marks the maps as built, the state in which the next layout builds nothing.
  report.SetCoverageMapBuilder([&](TEMPLATE& built, KFX_DrawingSurface* surface) {
    ++builds;
    lastSurface = surface;
    auto* image = static_cast<IMAGE*>(built.GetProductSection(0)->items.Find("Coverage.Map.Image"));
    image->SetBitmap(std::make_unique<KFX_Bitmap>());
    built.SetCoverageBuilt(true);
    return KFX_Status::Ok();
  });
  auto product = std::make_unique<SECTION>();
  product->height = 5200;
  auto image = std::make_unique<IMAGE>();
  // The builder above looks the image up by this name, so the two have to match.
  image->SetName("Coverage.Map.Image");
  image->width = 5000;
  image->height = 4500;
  product->items.Add(std::move(image));
  report.GetProductList()->Add(std::move(product));
  // Without a page length every visible section would break to a new sheet, as in the NoPageRecord
  // case, and the count of 1 below would not hold.
  report.GetPage().pageLength = 11000;

  // Counts the bitmaps drawn; each comparison adds 0 or 1.
  auto stretches = [](const KFX_RecordingSurface& s) {
    int n = 0;
    for (const auto& c : s.Calls()) n += c.kind == Kind::StretchBitmap;
    return n;
  };
  KFX_RecordingSurface first, second, third;
  EXPECT_EQ(LayOutAndDraw(report, first), 1);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(lastSurface, &first);
  EXPECT_EQ(stretches(first), 1) << "the map built by this layout is drawn after it";

  LayOutAndDraw(report, second);
  // The bitmap of the first build is still in the image, so the second drawing shows the map
  // without another build.
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(stretches(second), 1);

  report.SetZeroRateShown(true);  // clears the built flag
  LayOutAndDraw(report, third);
  EXPECT_EQ(builds, 2);

  // What a build has to say is kept for the caller and taken once, never
  // shown from the layout; a clone builds its maps the same way.
  report.SetCoverageMapBuilder([](TEMPLATE&, KFX_DrawingSurface*) {
    // This builder hands over no bitmap and only reports a status, so the loop below can follow
    // what becomes of it.
    return KFX_Status(KFX_Status::Code::kNoGpsData, IDS_NO_GPS_FOR_COVERAGE_MAP);
  });
  // The second build left the maps marked as built; clearing the mark makes the next layout call
  // the new builder.
  report.SetZeroRateShown(true);
  // Cloned after the builder is set and the mark cleared, so the clone starts with both.
  const std::unique_ptr<TEMPLATE> clone = report.Clone();
  for (TEMPLATE* counted : {&report, clone.get()}) {
    // A layout without a surface still runs the builder and keeps its status.
    counted->LayOutSheets(nullptr);
    // Taking the status clears it: the first call returns the message, the second an ok status.
    EXPECT_EQ(counted->TakeCoverageStatus().MessageId(), IDS_NO_GPS_FOR_COVERAGE_MAP);
    EXPECT_TRUE(counted->TakeCoverageStatus().ok());
  }
  EXPECT_TRUE(quiet.box.messages.empty());
}

// ---- texts ------------------------------------------------------------------

class TextDrawTest : public ::testing::Test {
 protected:
  // The text only points to the font, so a test can change the fixture's font and the next Draw
  // uses the change.
  TextDrawTest() {
    font.SetFaceName("Arial");
    font.height = 140;  // 70 per character on the recording surface
    font.lineSpacing = 170;
    font.color = 0x800000;
    text.font = &font;
  }
  FONT font;
  TEXT text;
  DrawContext context;
  KFX_RecordingSurface surface;
};

struct TextCase {
  const char* name;
  const char* text;
  // The position and size of the text box relative to its container, in report units.
  int x, width, height, alignment;
  std::vector<std::string> drawn;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextBoxDrawTest : public TextDrawTest, public ::testing::WithParamInterface<TextCase> {};

// The box's top is at report y 200 + 100 (container + text y); the first line
// sits one line spacing (170) below it.
TEST_P(TextBoxDrawTest, LinesFitTheBox) {
  // The container is drawn at (50, 200), so a box at x 1000 starts at 1050 and its first line lies
  // at 200 + 100 + 170 = 470, which the surface records as -470.
  const TextCase& c = GetParam();
  text.SetText(c.text);
  text.x = c.x;
  text.y = 100;
  text.width = c.width;
  text.height = c.height;
  text.alignment = c.alignment;
  EXPECT_EQ(text.Draw(&surface, 50, 200, context), 0);
  EXPECT_EQ(Texts(surface), c.drawn);
}

// Only whole lines count: a height of 340 holds two lines of 170, 339 holds one and 169 none.
// Width works the same way with 70 for a character: 280 takes four, 69 none, and then nothing is
// drawn. A backslash followed by n breaks a line just like a line feed; the loader leaves that
// pair in the text. Centred text is anchored at 50 + 1000 + 2001 / 2 = 2050, the half rounded
// down.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxDrawTest,
    ::testing::Values(
        TextCase{"ThreeLinesInATwoLineBox", "one\ntwo\nthree", 1000, 2000, 340, ALIGN_LEFT,
                 {"Text 1050 -470 \"one\"", "Text 1050 -640 \"two\""}},
        TextCase{"PartOfALineIsNoLine", "one\ntwo", 1000, 2000, 339, ALIGN_LEFT, {"Text 1050 -470 \"one\""}},
        TextCase{"BackslashN", "left\\nright", 1000, 2000, 340, ALIGN_LEFT,
                 {"Text 1050 -470 \"left\"", "Text 1050 -640 \"right\""}},
        TextCase{"LineFeed", "first\nsecond", 1000, 2000, 510, ALIGN_LEFT,
                 {"Text 1050 -470 \"first\"", "Text 1050 -640 \"second\""}},
        TextCase{"TrailingLineFeed", "a\n", 1000, 2000, 510, ALIGN_LEFT, {"Text 1050 -470 \"a\""}},
        // Five characters of 70 fill 350 exactly; the rest goes on.
        TextCase{"BrokenByWidth", "abcdefgh", 1000, 350, 510, ALIGN_LEFT,
                 {"Text 1050 -470 \"abcde\"", "Text 1050 -640 \"fgh\""}},
        // The characters cut off keep their line feed: they make a line of
        // their own before the next.
        TextCase{"CutBeforeALineFeed", "abcdef\nxy", 1000, 280, 680, ALIGN_LEFT,
                 {"Text 1050 -470 \"abcd\"", "Text 1050 -640 \"ef\"", "Text 1050 -810 \"xy\""}},
        TextCase{"RightEndsAtTheBoxX", "right", 6000, 2000, 170, ALIGN_RIGHT, {"Text 6050 -470 \"right\""}},
        TextCase{"CentreOnTheBoxMiddle", "mid", 1000, 2001, 170, ALIGN_CENTER, {"Text 2050 -470 \"mid\""}},
        TextCase{"FontTallerThanTheBox", "hidden", 1000, 2000, 169, ALIGN_LEFT, {}},
        TextCase{"CharacterWiderThanTheBox", "wide", 1000, 69, 5000, ALIGN_LEFT, {}},
        TextCase{"EmptyText", "", 1000, 2000, 340, ALIGN_LEFT, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextDrawTest, SetsFontColourAndAlignmentAndPutsThePreviousFontBack) {
  FONT before;
  before.SetFaceName("Before");
  before.height = 100;
  // Makes this the current font. Clear then drops the recorded call but not the selection, so the
  // recording starts with the text's own calls.
  surface.SelectFont(before.GetFont());
  surface.Clear();
  text.SetText("hi");
  text.width = 1000;
  text.height = 170;
  text.alignment = ALIGN_RIGHT;
  text.Draw(&surface, 0, 0, context);
  // The font is the only thing put back; the colour and the alignment stay as the text set them.
  EXPECT_EQ(Calls(surface), (std::vector<std::string>{"SelectFont Arial 140", "TextColor 0x800000", "TextAlign 10",
                                                      "Text 0 -170 \"hi\"", "SelectFont Before 100"}));
}

TEST_F(TextDrawTest, DrawsNothingWithoutAFontOrLineSpacing) {
  text.SetText("text");
  text.width = 1000;
  text.height = 1000;
  // No number of lines can be worked out from a spacing of 0 or less. Not even a font selection
  // may be recorded.
  for (int spacing : {0, -170}) {
    font.lineSpacing = spacing;
    text.Draw(&surface, 0, 0, context);
    EXPECT_TRUE(surface.Calls().empty()) << spacing;
  }
  // Restores a usable spacing, so that the missing font is the only reason left for drawing
  // nothing.
  font.lineSpacing = 170;
  text.font = nullptr;
  text.Draw(&surface, 0, 0, context);
  EXPECT_TRUE(surface.Calls().empty());
}

// ---- lines and rectangles -------------------------------------------------

struct ShapeCase {
  const char* name;
  // A factory rather than an item, because GoogleTest copies its parameters and a unique_ptr
  // cannot be copied.
  std::function<std::unique_ptr<ITEM>()> make;
  int x, y;  // the container's position
  std::vector<std::string> calls;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ShapeDrawTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeDrawTest, DrawsItsPathAndPutsThePenBack) {
  const ShapeCase& c = GetParam();
  KFX_RecordingSurface surface;
  DrawContext context;
  auto item = c.make();
  EXPECT_EQ(item->Draw(&surface, c.x, c.y, context), 0);
  EXPECT_EQ(Calls(surface), c.calls);
  // Checks the pen in effect as well as the recorded calls; the default pen is the solid black one
  // of width 1 that ends each expected list.
  EXPECT_TRUE(surface.CurrentPen() == KFX_Pen{});
}

// The line's width is left at its default, which the expected calls show as a pen of 10.
std::unique_ptr<ITEM> MakeLine(int x1, int y1, int x2, int y2, uint32_t color) {
  auto line = std::make_unique<LINE>();
  line->x1 = x1;
  line->y1 = y1;
  line->x2 = x2;
  line->y2 = y2;
  line->color = color;
  return line;
}

// In a container at (250, 4400) the corners come out at 250 + 5200 = 5450 and 4400 + 300 = 4700,
// then 5750 and 4870 after adding the size.
std::unique_ptr<ITEM> MakeRectangle(uint32_t fill) {
  auto rect = std::make_unique<RECTANGLE>();
  rect->x = 5200;
  rect->y = 300;
  rect->width = 300;
  rect->height = 170;
  // Colours are stored with red in the lowest byte, so this is red.
  rect->lineColor = 0x0000FF;
  rect->fillColor = fill;
  rect->lineWidth = 20;
  return rect;
}

// A line is drawn as the outline of the box between its two ends, which for a horizontal line
// folds into a stroke there and back. A filled rectangle is drawn as a block in the fill colour
// first and outlined second, so the outline stays on top of the block's edge; afterwards both pen
// and brush go back. With NO_FILL the block and its brush are left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeDrawTest,
    ::testing::Values(
        // There and back along one stroke.
        ShapeCase{"HorizontalLine",
                  [] { return MakeLine(0, 850, 8000, 850, 0x123456); },
                  0,
                  0,
                  {"SelectPen solid 10 0x123456", "MoveTo 0 -850", "Line 0 -850 - 8000 -850", "Line 8000 -850 - 8000 -850",
                   "Line 8000 -850 - 0 -850", "Line 0 -850 - 0 -850", "SelectPen solid 1 0x000000"}},
        ShapeCase{"DiagonalLineOutlinesItsSquare",
                  [] { return MakeLine(0, 0, 100, 100, 0); },
                  250,
                  500,
                  {"SelectPen solid 10 0x000000", "MoveTo 250 -500", "Line 250 -500 - 350 -500",
                   "Line 350 -500 - 350 -600", "Line 350 -600 - 250 -600", "Line 250 -600 - 250 -500",
                   "SelectPen solid 1 0x000000"}},
        ShapeCase{"WhiteRectangleIsOnlyOutlined",
                  [] { return MakeRectangle(NO_FILL); },
                  250,
                  4400,
                  {"SelectPen solid 20 0x0000FF", "MoveTo 5450 -4700", "Line 5450 -4700 - 5750 -4700",
                   "Line 5750 -4700 - 5750 -4870", "Line 5750 -4870 - 5450 -4870", "Line 5450 -4870 - 5450 -4700",
                   "SelectPen solid 1 0x000000"}},
        ShapeCase{"BlackRectangleIsABlockWithItsOutline",
                  [] { return MakeRectangle(0x000000); },
                  250,
                  4400,
                  {"SelectPen solid 20 0x000000", "SelectBrush solid 0x000000",
                   "Rectangle 5450 -4700 5750 -4870 pen 20 0x000000 brush solid 0x000000",
                   "SelectPen solid 20 0x0000FF", "MoveTo 5450 -4700", "Line 5450 -4700 - 5750 -4700",
                   "Line 5750 -4700 - 5750 -4870", "Line 5750 -4870 - 5450 -4870", "Line 5450 -4870 - 5450 -4700",
                   "SelectPen solid 1 0x000000", "SelectBrush hollow 0x000000"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- images -----------------------------------------------------------------

class ImageDrawTest : public ::testing::TestWithParam<bool> {};

TEST_P(ImageDrawTest, StretchesTheBitmapDownwardFromItsTopLeft) {
  KFX_RecordingSurface surface;
  // The test runs once as a screen and once as a printer, and both must record the same call.
  surface.SetPrinter(GetParam());
  DrawContext context;
  IMAGE image;
  image.x = 100;
  image.y = 300;
  image.width = 5000;
  image.height = 4500;
  image.SetBitmap(std::make_unique<KFX_Bitmap>());
  EXPECT_EQ(image.Draw(&surface, 250, 4400, context), 0);
  // An image makes a single call and selects no pen, brush or font.
  ASSERT_EQ(surface.Calls().size(), 1u);
  const KFX_SurfaceCall& c = surface.Calls()[0];
  EXPECT_EQ(c.kind, Kind::StretchBitmap);
  // Compares pointers: the surface must get the very bitmap the image holds, not a copy.
  EXPECT_EQ(c.bitmap, image.GetBitmap());
  // For a stretch the last two numbers are a width and a height, not a corner. The origin is 250 +
  // 100 and -(4400 + 300); the height is negative because y on the surface grows upward while the
  // picture extends down the page.
  EXPECT_EQ((std::vector<int>{c.x1, c.y1, c.x2, c.y2}), (std::vector<int>{350, -4700, 5000, -4500}));
}

INSTANTIATE_TEST_SUITE_P(ScreenAndPrinter, ImageDrawTest, ::testing::Bool());

TEST(ImageDrawEmptyTest, NothingWithoutABitmap) {
  fdattest::TempDir dir;
  KFX_RecordingSurface surface;
  DrawContext context;
  // Two ways to have no bitmap: no file named at all, and a file that does not exist in the new
  // temporary directory.
  IMAGE empty, missing;
  missing.SetImageFile(dir.file("missing.bmp").c_str());
  for (IMAGE* image : {&empty, &missing}) {
    // The size is set so that an empty box cannot be the reason nothing is drawn.
    image->width = 100;
    image->height = 100;
    image->Draw(&surface, 0, 0, context);
  }
  EXPECT_TRUE(surface.Calls().empty());
}

}  // namespace
