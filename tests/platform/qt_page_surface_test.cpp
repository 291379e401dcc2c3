// The Qt report surface: where lines, rectangles, text and bitmaps land on a
// raster device under the y-up mapping and the origin, how fonts are
// realized, the Windows-1252 conversion, and the multi-page PDF.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "platform/qt/pdf_document.h"
#include "platform/qt/qt_font.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_gui_runtime.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/qt/windows1252.h"
#include "platform/recording_surface.h"
#include "platform/sheet.h"
#include "platform/windows1252.h"
#include "tests/support/test_support.h"

namespace {

// The GUI runtime for the whole run: created once before the first test and released after the
// last. Font lookup and text drawing in Qt need a running QGuiApplication, and the runtime test at
// the end relies on this one already being there.
class GuiEnvironment : public ::testing::Environment {
 public:
  // The environment object itself is built during static initialization, before main, so the
  // runtime waits for SetUp, which gtest calls once the run has begun.
  void SetUp() override { runtime_ = std::make_unique<KFX_QtGuiRuntime>(); }
  void TearDown() override { runtime_.reset(); }

 private:
  std::unique_ptr<KFX_QtGuiRuntime> runtime_;
};

// gtest takes ownership of the environment and deletes it. The variable exists only so that the
// registration runs as its initializer, before main starts the tests.
[[maybe_unused]] auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The colours hold red in the low byte and blue in the high one, the reverse of Qt's QRgb. Pixels
// therefore go through KFX_FromQRgb or KFX_ToQColor before they are compared or set.
constexpr KFX_Color kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// A white raster sheet at `dpi` pixels per inch.
QImage Paper(int dpi, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  // QImage keeps its resolution as whole dots per metre: 100 dpi is 100 / 0.0254 = 3937.007,
  // stored as 3937. The surface's scale depends on this value, so without it logical units would
  // not land on the pixels the tests name.
  const int perMetre = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(perMetre);
  image.setDotsPerMeterY(perMetre);
  return image;
}

// Returns the pixel in KFX_Color's byte order, so it can be compared directly with the constants
// above.
KFX_Color At(const QImage& image, int x, int y) { return KFX_FromQRgb(image.pixel(x, y)); }

// Bounding box of the pixels that are clearly not white; empty when none.
QRect Ink(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // One channel under 160 is enough, so pure red counts through its green and blue, while a
      // faint antialiased edge such as grey 200 is left out. QRect's right and bottom are
      // inclusive: the result names the last inked column and row.
      if (qRed(p) < 160 || qGreen(p) < 160 || qBlue(p) < 160) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// ---------------------------------------------------------------- fonts

TEST(QtFontTest, ArialResolvesToLiberationSansAndWeightMakesBold) {
  for (int weight : {400, 700}) {
    const QFont font = KFX_QtFont::Realize({"Arial", -139, weight}, 300);
    // QFontInfo describes the font the system actually matched; the QFont itself would only repeat
    // the family it was asked for. The test therefore needs Liberation Sans to be installed.
    const QFontInfo info(font);
    EXPECT_EQ(info.family().toStdString(), "Liberation Sans") << "weight " << weight;
    EXPECT_EQ(info.bold(), weight == 700) << "weight " << weight;
  }
}

TEST(QtFontTest, HeightIsEmHeightWhenNegativeAndCellHeightWhenPositive) {
  struct Case {
    int height;
    int dpi;
  } cases[] = {{-139, 300}, {-500, 96}, {-1000, 600}, {139, 300}, {500, 96}, {2000, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "height " << c.height << " at " << c.dpi << " dpi");
    const KFX_QtFont font({"Arial", c.height, 400});
    const QFont& realized = font.At(c.dpi);
    // Heights are in thousandths of an inch: -139 at 300 dpi is 139 * 300 / 1000 = 41.7 pixels,
    // and 2000 at 600 dpi is 1200.
    const double pixels = std::abs(c.height) * c.dpi / 1000.0;
    if (c.height < 0) {
      // A pixel size is a whole number, so 41.7 can only be met to within half a pixel.
      EXPECT_NEAR(realized.pixelSize(), pixels, 0.5);
    } else {
      const QFontMetricsF metrics(realized);
      // A positive height sets ascent plus descent together. The tolerance is one pixel for small
      // fonts and one percent for large ones, which is 12 pixels at 1200.
      EXPECT_NEAR(metrics.ascent() + metrics.descent(), pixels, std::max(1.0, pixels * 0.01));
      // The cell holds more than the em: the same number as a character
      // height gives a larger font.
      EXPECT_LT(realized.pixelSize(), KFX_QtFont::Realize({"Arial", -c.height, 400}, c.dpi).pixelSize());
    }
  }
}

// A description with no face, height or weight gets the same size as Arial at the default height.
// Only the pixel size is compared here, not the face.
TEST(QtFontTest, DefaultAndDamagedHeightsStayUsable) {
  EXPECT_EQ(KFX_QtFont::Realize({"", 0, 0}, 300).pixelSize(),
            KFX_QtFont::Realize({"Arial", -KFX_QtFont::kDefaultHeight, 400}, 300).pixelSize());
  // At 600 dpi the large heights would be 1.2 billion pixels and the height of 1 only 0.6 of a
  // pixel. The result has to stay between 1 and 8000, because Qt does not accept a pixel size of
  // zero.
  for (int height : {2000000000, -2000000000, 1, -1}) {
    const int pixels = KFX_QtFont::Realize({"Arial", height, 400}, 600).pixelSize();
    EXPECT_GE(pixels, 1) << height;
    EXPECT_LE(pixels, 8000) << height;
  }
}

TEST(QtFontTest, FactoryMakesRealizedFonts) {
  KFX_QtGraphics graphics;
  auto font = graphics.CreateFont({"Arial", -200, 700});
  // The factory returns the general font type; the cast checks that the object behind it is the Qt
  // one, which carries a realized QFont.
  ASSERT_NE(dynamic_cast<KFX_QtFont*>(font.get()), nullptr);
  EXPECT_EQ(font->Description().height, -200);
}

// ---------------------------------------------------------------- shapes

// At 100 dpi one device pixel is ten logical units.
TEST(QtPageSurfaceTest, LinesLandWhereTheMappingPutsThem) {
  // The device row is (originY - y) * dpi / 1000 and the column (x - originX) * dpi / 1000. On the
  // second sheet, (-11000 + 13000) * 100 / 1000 gives row 200; with the origin moved right, (1000
  // - 500) / 10 gives column 50. The first sheet's line seen from the second comes to row -900,
  // off the image.
  struct Case {
    const char* name;
    int originX, originY;
    int y;           // logical y of a horizontal line from x 1000 to 5000
    int row;         // expected device row; -1: not on this sheet
    int firstColumn;  // expected device column of the line's start
  } cases[] = {
      {"first sheet", 0, 0, -2000, 200, 100},
      {"second sheet", 0, -11000, -13000, 200, 100},
      {"first sheet's line seen from the second", 0, -11000, -2000, -1, 0},
      {"origin moved right", 500, 0, -2000, 200, 50},
      {"above the sheet", 0, 0, 100, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = Paper(100, 850, 1100);
    {
      // The surface lives in its own block so that its painting has ended before the image is
      // read. The other drawing tests keep the same order.
      KFX_QtPageSurface surface(&image);
      ASSERT_TRUE(surface.Active());
      EXPECT_FALSE(surface.IsPrinter());
      surface.SetOrigin(c.originX, c.originY);
      surface.SelectPen(KFX_Pen::Solid(50, kBlack));  // 5 pixels wide
      surface.MoveTo(1000, c.y);
      surface.LineTo(5000, c.y);
    }
    const QRect ink = Ink(image);
    if (c.row < 0) {
      EXPECT_TRUE(ink.isEmpty());
      continue;
    }
    ASSERT_FALSE(ink.isEmpty());
    // 5 pixels centred on the row; square caps reach 2.5 pixels past the ends.
    EXPECT_NEAR(ink.top(), c.row - 2.5, 1.0);
    EXPECT_NEAR(ink.bottom(), c.row + 2.5, 1.0);
    EXPECT_NEAR(ink.left(), c.firstColumn - 2.5, 1.0);
    // The line is 4000 units long, 400 pixels at this resolution, whatever the origin.
    EXPECT_NEAR(ink.right(), c.firstColumn + 400 + 2.5, 1.0);
    // Crisp: the middle of the stroke is pure pen colour.
    EXPECT_EQ(At(image, c.firstColumn + 200, c.row), kBlack);
  }
}

TEST(QtPageSurfaceTest, DottedPenIsOneDevicePixelAndLinesCloseARectangle) {
  QImage image = Paper(100, 400, 400);
  {
    KFX_QtPageSurface surface(&image);
    // The dotted pen has no width of its own: it is meant to stay one device pixel wide at any
    // resolution.
    surface.SelectPen(KFX_Pen::Dotted(kBlack));
    surface.MoveTo(1000, -1000);
    surface.LineTo(3000, -1000);
    // 20 units are two pixels here. Each LineTo starts where the last one ended, so one MoveTo and
    // four lines close the outline.
    surface.SelectPen(KFX_Pen::Solid(20, kBlue));
    // The outline path a report line item draws for two corners.
    surface.MoveTo(1000, -2000);
    surface.LineTo(3000, -2000);
    surface.LineTo(3000, -3000);
    surface.LineTo(1000, -3000);
    surface.LineTo(1000, -2000);
  }
  // Counts black pixels over eleven rows around row 100, so the exact row the thin line is rounded
  // to does not matter.
  int dotted = 0;
  for (int y = 95; y <= 105; ++y)
    for (int x = 100; x <= 300; ++x) dotted += At(image, x, y) == kBlack;
  // The line spans 201 columns. A solid one-pixel line would fill about all of them and a
  // two-pixel line twice as many, so a count strictly between 40 and 201 means thin and broken by
  // gaps.
  EXPECT_GT(dotted, 40);
  EXPECT_LT(dotted, 201);
  // The corners of the outline are filled by the square caps.
  for (auto [x, y] : {std::pair{100, 200}, {300, 200}, {300, 300}, {100, 300}})
    EXPECT_EQ(At(image, x, y), kBlue) << x << "," << y;
  // The path is only stroked; closing it does not fill the inside.
  EXPECT_EQ(At(image, 200, 250), kWhite);
}

TEST(QtPageSurfaceTest, RectanglesFillsAndClipping) {
  QImage image = Paper(100, 850, 500);
  {
    KFX_QtPageSurface surface(&image);
    surface.SelectPen(KFX_Pen::Solid(20, kBlack));
    surface.SelectBrush(KFX_Brush::Solid(kRed));
    surface.Rectangle(1000, -1000, 3000, -2000);  // pixels 100..300 x 100..200
    // With the hollow brush the second rectangle keeps its outline but leaves the paper showing
    // inside. FillRect below still paints blue, because it uses the brush it is given and not the
    // selected one.
    surface.SelectBrush(KFX_Brush::Hollow());
    surface.Rectangle(4000, -1000, 6000, -2000);
    surface.FillRect(1000, -3000, 2000, -4000, KFX_Brush::Solid(kBlue));
    // The clip ends at x 5000, device column 500, in the middle of the next fill, which covers
    // columns 400 to 600. Hence green at column 450 and white at 550.
    surface.SetClip(0, 0, 5000, -11000);
    surface.FillRect(4000, -3000, 6000, -4000, KFX_Brush::Solid(kGreen));
    surface.ClearClip();
    surface.FillRect(7000, -3000, 8000, -4000, KFX_Brush::Solid(kGreen));
  }
  struct Probe {
    int x, y;
    KFX_Color expected;
    const char* what;
  } probes[] = {
      {200, 150, kRed, "filled inside"},      {100, 150, kBlack, "left edge"},
      {300, 150, kBlack, "right edge"},       {200, 100, kBlack, "top edge"},
      {200, 200, kBlack, "bottom edge"},      {200, 96, kWhite, "above the outline"},
      {500, 150, kWhite, "hollow inside"},    {400, 150, kBlack, "hollow edge"},
      {150, 350, kBlue, "fill"},              {450, 350, kGreen, "fill inside the clip"},
      {550, 350, kWhite, "fill outside the clip"}, {750, 350, kGreen, "fill after the clip is cleared"},
  };
  for (const Probe& p : probes) EXPECT_EQ(At(image, p.x, p.y), p.expected) << p.what;
}

// A surface shows one sheet of the strip: the device's corner at the
// sheet's (paper and PDF), or the sheet clipped where a window scrolled down
// the strip shows it (the screen). A fill over the whole strip lands on that
// sheet only.
TEST(QtPageSurfaceTest, ASheetClipsTheStripToItself) {
  // The strip places sheet n at logical y -n * height, so the third Letter sheet starts at -22000
  // and the second A4 page at -11693. In the window with its origin at -5500, the second sheet
  // starts at (-5500 + 11000) / 10 = row 550 and is cut off by the image's end at 1300, leaving
  // 750 rows.
  struct Case {
    const char* name;
    int paperWidth, paperHeight;  // 0: the surface's own sheet, a Letter sheet
    bool show;                    // ShowSheet; else ClipToSheet with the origin at originY
    int originY;
    int sheet;
    int expectedOriginY;
    QRect ink;  // device pixels at 100 dpi
  } cases[] = {
      {"first sheet shown", 0, 0, true, 0, 0, 0, QRect(0, 0, 850, 1100)},
      {"third sheet shown", 0, 0, true, 0, 2, -22000, QRect(0, 0, 850, 1100)},
      {"second page of A4 paper", 8268, 11693, true, 0, 1, -11693, QRect(0, 0, 827, 1169)},
      {"second sheet in a window half way down the first", 0, 0, false, -5500, 1, -5500, QRect(0, 550, 850, 750)},
      {"first sheet in that window", 0, 0, false, -5500, 0, -5500, QRect(0, 0, 850, 550)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is larger than a Letter sheet's 850 by 1100 pixels, so a fill that escapes the
    // clip shows up in the ink box.
    QImage image = Paper(100, 1000, 1300);
    {
      KFX_QtPageSurface surface(&image);
      EXPECT_EQ(surface.SheetWidth(), KFX_Sheet::kWidth);
      EXPECT_EQ(surface.SheetHeight(), KFX_Sheet::kHeight);
      // The sheet size has to be set before ShowSheet, which works out the origin from the sheet's
      // height.
      if (c.paperWidth) surface.SetSheetSize(c.paperWidth, c.paperHeight);
      if (c.show) {
        surface.ShowSheet(c.sheet);
      } else {
        surface.SetOrigin(0, c.originY);
        surface.ClipToSheet(c.sheet);
        surface.ClipToSheet(c.sheet);  // again: the same clip
      }
      EXPECT_EQ(surface.OriginY(), c.expectedOriginY);
      // The fill reaches past the image on every side for each origin in the table. With the
      // origin at -22000 it runs from row -2300 to row 17800, so only the clip limits what is
      // painted.
      surface.FillRect(-1000, 1000, 20000, -200000, KFX_Brush::Solid(kBlue));
    }
    const QRect ink = Ink(image);
    // One pixel of tolerance covers paper that ends between pixels: A4 is 826.8 by 1169.3 pixels
    // at 100 dpi.
    EXPECT_NEAR(ink.left(), c.ink.left(), 1);
    EXPECT_NEAR(ink.top(), c.ink.top(), 1);
    EXPECT_NEAR(ink.right(), c.ink.right(), 1);
    EXPECT_NEAR(ink.bottom(), c.ink.bottom(), 1);
  }
}

TEST(QtPageSurfaceTest, DamagedCoordinatesDrawNothingHarmful) {
  QImage image = Paper(100, 200, 200);
  {
    KFX_QtPageSurface surface(&image);
    surface.SelectPen(KFX_Pen::Solid(2000000000, kBlack));
    // These two corners lie 4,000,000,000 units apart, more than a 32-bit int can hold, so the
    // differences cannot be taken in int.
    surface.MoveTo(-2000000000, 2000000000);
    surface.LineTo(2000000000, -2000000000);
    surface.SelectPen(KFX_Pen::Solid(10, kBlack));
    surface.Ellipse(-2000000000, 2000000000, 2000000000, -2000000000);
    // The filled rectangle is drawn last so that it covers whatever the huge pen and the ellipse
    // left; the check below then has one expected colour.
    surface.SelectBrush(KFX_Brush::Solid(kBlue));
    surface.Rectangle(-2000000000, 2000000000, 2000000000, -2000000000);
  }
  // The huge rectangle covers the whole image with its fill.
  EXPECT_EQ(At(image, 100, 100), kBlue);
}

// ---------------------------------------------------------------- text

TEST(QtPageSurfaceTest, TextIsPlacedByItsAlignmentAtTheBottomOfTheCell) {
  constexpr int kDpi = 300;
  KFX_QtFont font({"Arial", -300, 400});  // 90-pixel em
  const QFontMetricsF metrics(font.At(kDpi));
  const double descent = metrics.descent();
  // Reference point: logical (4000, -1000) is device (1200, 300).
  const int refX = 1200, refY = 300;
  // The shifts tell the alignments apart: 8 starts the text at the reference point, 10 ends it
  // there and 14 centres it. The left-aligned case has to stay first, since the others are
  // compared with its ink.
  struct Case {
    int align;
    double shift;  // of the ink, in text widths, from a left-aligned line
  } cases[] = {{8, 0.0}, {10, -1.0}, {14, -0.5}};
  // Kept across the loop: set by the first case and read by the later ones.
  QRect leftInk;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alignment " << c.align);
    QImage image = Paper(kDpi, 2400, 400);
    double width = 0;
    {
      KFX_QtPageSurface surface(&image);
      surface.SelectFont(&font);
      surface.SetTextAlign(c.align);
      surface.SetTextColor(kRed);
      // MeasureText answers in thousandths of an inch; times 300 / 1000 this becomes pixels, the
      // unit of the ink box.
      width = surface.MeasureText("HHH", 3) * kDpi / 1000.0;
      surface.DrawText(4000, -1000, "HHH", 3);
    }
    const QRect ink = Ink(image);
    ASSERT_FALSE(ink.isEmpty());
    // Capitals sit on the baseline, one descent above the reference point.
    EXPECT_NEAR(ink.bottom() + 1, refY - descent, 2.0);
    EXPECT_NEAR(ink.height(), metrics.capHeight(), 3.0);
    if (c.align == 8) {
      leftInk = ink;
      // Only the side bearing separates the ink from the reference point.
      EXPECT_GE(ink.left(), refX - 1);
      // The bearing may be up to 0.15 of the 90-pixel em, which is 13.5 pixels.
      EXPECT_LE(ink.left(), refX + 0.15 * 90);
    } else {
      ASSERT_FALSE(leftInk.isEmpty());
      EXPECT_NEAR(ink.left() - leftInk.left(), c.shift * width, 2.0);
      EXPECT_NEAR(ink.right() - leftInk.right(), c.shift * width, 2.0);
    }
    // The text colour, not the pen's, at the darkest ink.
    const QRgb stem = image.pixel(ink.left() + 3, ink.center().y());
    // Antialiasing may soften the stem, so the red is tested against limits and not for the exact
    // value.
    EXPECT_GT(qRed(stem), 200);
    EXPECT_LT(qGreen(stem), 80);
    EXPECT_LT(qBlue(stem), 80);
  }
}

TEST(QtPageSurfaceTest, DescendersReachTheReferencePointAndTheCellLiesAboveIt) {
  constexpr int kDpi = 300;
  // A positive height is the whole cell: 400 units at 300 dpi make 120 pixels, so with the
  // reference point at row 300 all the ink must lie in rows 180 to 300.
  KFX_QtFont font({"Arial", 400, 400});  // cell 120 pixels
  QImage image = Paper(kDpi, 800, 400);
  {
    KFX_QtPageSurface surface(&image);
    surface.SelectFont(&font);
    surface.SetTextAlign(8);
    surface.DrawText(200, -1000, "Hgj", 3);  // reference point at row 300
  }
  const QRect ink = Ink(image);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LE(ink.bottom(), 300);
  // The tails of g and j nearly fill the descent, so the lowest ink comes within four pixels of
  // the reference point. Text wrongly placed by its baseline would reach below it.
  EXPECT_GE(ink.bottom(), 300 - 4);
  EXPECT_GE(ink.top(), 300 - 120);
}

TEST(QtPageSurfaceTest, MeasureTextGrowsWithTheTextAndMatchesWhatIsDrawn) {
  constexpr int kDpi = 300;
  KFX_QtFont font({"Arial", -1000, 400});  // one-inch em
  QImage image = Paper(kDpi, 3000, 400);
  KFX_QtPageSurface surface(&image);
  surface.SelectFont(&font);
  const char text[] = "Field 12, swath";
  int previous = 0;
  // Each prefix must be wider than the one before. The upper bound leaves out the literal's
  // closing zero, and after the loop previous holds the width of the whole text, which the
  // resolution check at the end uses again.
  for (int length = 1; length <= int(sizeof(text)) - 1; ++length) {
    const int width = surface.MeasureText(text, length);
    EXPECT_GT(width, previous) << length;
    previous = width;
  }
  EXPECT_EQ(surface.MeasureText("", 0), 0);
  // A null text measures zero even with a positive length, and so does a negative length.
  EXPECT_EQ(surface.MeasureText(nullptr, 5), 0);
  EXPECT_EQ(surface.MeasureText(text, -3), 0);

  // Arial's (and Liberation Sans's) H advances 0.722 em.
  EXPECT_NEAR(surface.MeasureText("HHHHHHHHHH", 10), 7222, 7222 * 0.01);

  // The ink of a left-aligned run spans its measure less the side bearings.
  surface.SetTextAlign(8);
  const int measured = surface.MeasureText("HHH", 3);
  surface.DrawText(0, -1300, "HHH", 3);
  // The surface is still in scope here, so End finishes the painting explicitly before the image
  // is read.
  surface.End();
  const QRect ink = Ink(image);
  const double measuredPixels = measured * kDpi / 1000.0;
  EXPECT_LE(ink.width(), measuredPixels + 1);
  EXPECT_GE(ink.width(), measuredPixels - 0.2 * kDpi);  // two bearings < 0.1 em each

  // The measure does not depend on the device's resolution beyond hinting.
  QImage fine = Paper(600, 10, 10);
  // Measuring needs only the device's resolution, not room on it, so a ten-pixel image is enough.
  KFX_QtPageSurface fineSurface(&fine);
  fineSurface.SelectFont(&font);
  EXPECT_NEAR(fineSurface.MeasureText(text, int(sizeof(text)) - 1), previous, previous * 0.02);
}

TEST(QtPageSurfaceTest, SelectFontReturnsThePreviousOne) {
  QImage image = Paper(100, 10, 10);
  KFX_QtPageSurface surface(&image);
  KFX_QtFont small({"Arial", -100, 400}), large({"Arial", -400, 700});
  // SelectFont hands back the pointer selected before, as the caller passed it in, and null when
  // there was none.
  EXPECT_EQ(surface.SelectFont(&small), nullptr);
  const int smallWidth = surface.MeasureText("Width", 5);
  EXPECT_EQ(surface.SelectFont(&large), &small);
  // The large font is four times the height and bold. Three times the width leaves room for
  // rounding, as the small one is only ten pixels high at 100 dpi.
  EXPECT_GT(surface.MeasureText("Width", 5), 3 * smallWidth);
  EXPECT_TRUE(surface.CurrentFont().bold());
  // A font that only carries its description is realized from it.
  KFX_PlatformFont plain({"Arial", -100, 400});
  EXPECT_EQ(surface.SelectFont(&plain), &large);
  EXPECT_EQ(surface.MeasureText("Width", 5), smallWidth);
  // Selecting null takes the last font off the surface, yet text can still be measured: a fallback
  // font is used.
  EXPECT_EQ(surface.SelectFont(nullptr), &plain);
  EXPECT_GT(surface.MeasureText("Width", 5), 0);
}

// ---------------------------------------------------------------- Windows-1252

TEST(Windows1252Test, BytesMapToTheirCodePointsAndBack) {
  // Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1: 0x80 is the euro sign at
  // U+20AC. The unassigned 0x81 keeps its own value as U+0081, so that it can be turned back.
  struct Case {
    unsigned char byte;
    char16_t code;
  } cases[] = {{'A', u'A'},     {0x80, 0x20AC}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x99, 0x2122},
               {0x9F, 0x0178}, {0x81, 0x0081}, {0xA0, 0x00A0}, {0xB0, 0x00B0}, {0xE9, 0x00E9},
               {0xFF, 0x00FF}, {0x00, 0x0000}};
  for (const Case& c : cases) {
    const char byte = static_cast<char>(c.byte);
    const QString text = KFX_FromWindows1252(&byte, 1);
    ASSERT_EQ(text.size(), 1) << int(c.byte);
    EXPECT_EQ(text.at(0).unicode(), c.code) << int(c.byte);
    EXPECT_EQ(KFX_ToWindows1252(text), std::string(1, byte)) << int(c.byte);
  }
  // A QString holds the second character as a surrogate pair, two units, yet it gives a single
  // replacement.
  EXPECT_EQ(KFX_ToWindows1252(QString::fromUtf8("a\u4E2D\U0001F600b")), "a??b");
  EXPECT_TRUE(KFX_FromWindows1252(nullptr, 3).isEmpty());
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(KFX_FromWindows1252(std::string("\xB0" "C", 2)), QString::fromUtf8("\u00B0C"));
}

TEST(Windows1252Test, EveryByteConvertsToUtf8AsQtDoesAndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const char32_t code = KFX_Windows1252CodePoint(static_cast<unsigned char>(b));
    EXPECT_EQ(KFX_Windows1252Byte(code), b) << b;
    const std::string utf8 = KFX_Windows1252ToUtf8(byte);
    // Qt's own UTF-8 decoder checks the hand-over between the two implementations: the bytes of
    // one must read back as the text of the other.
    EXPECT_EQ(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), KFX_FromWindows1252(byte)) << b;
    EXPECT_EQ(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).size(), 1) << b;
    EXPECT_EQ(KFX_Utf8ToWindows1252(utf8), byte) << b;
  }
}

TEST(Windows1252Test, BytesAndTextsToUtf8AndBack) {
  // Both sides are std::string and not char pointers, since one case is a zero byte that would end
  // a C string. U+0081 takes two bytes in UTF-8: 0xC0 + (0x81 >> 6) = 0xC2, then 0x80 + (0x81 &
  // 0x3F) = 0x81.
  struct Case {
    std::string windows1252;
    std::string utf8;
  } cases[] = {
      {"A", "A"},
      {std::string(1, '\0'), std::string(1, '\0')},  // the zero byte is a character too
      {"\x80", "\u20AC"},          // euro sign
      {"\xB0", "\u00B0"},          // degree sign
      {"\x81", "\xC2\x81"},       // the five bytes the code page leaves unassigned: C1 controls
      {"\x8D", "\xC2\x8D"},
      {"\x8F", "\xC2\x8F"},
      {"\x90", "\xC2\x90"},
      {"\x9D", "\xC2\x9D"},
      {"\x8A\x9F", "\u0160\u0178"},
      {"\x92\x99", "\u2019\u2122"},
      {"\xA0\xE9\xFF", "\u00A0\u00E9\u00FF"},
      {"25\xB0" "C \x80 5", "25\u00B0C \u20AC 5"},
      {"N44\xB0" "30'15\x94", "N44\u00B030'15\u201D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KFX_Windows1252ToUtf8(c.windows1252), c.utf8) << c.utf8;
    EXPECT_EQ(KFX_Utf8ToWindows1252(c.utf8), c.windows1252) << c.utf8;
  }
  EXPECT_EQ(KFX_Windows1252ToUtf8(""), "");
  EXPECT_EQ(KFX_Utf8ToWindows1252(""), "");
}

TEST(Windows1252Test, WhatTheCodePageCannotHoldAndMalformedUtf8BecomeTheReplacement) {
  // A well-formed character the page lacks becomes one replacement, however many bytes it has. A
  // valid start that breaks off also becomes one: E2 82 gives a single one. Where the second byte
  // can never follow the first, each byte is replaced alone: 80 may not follow E0, so E0 80 AF
  // gives three.
  struct Case {
    const char* utf8;
    const char* windows1252;
  } cases[] = {
      {"a\u4E2Db", "a?b"},
      {"a\U0001F600b", "a?b"},          // one replacement for a four-byte character
      {"\u0080\u009F", "??"},            // C1 controls whose bytes are characters
      {"\u0152\u0153", "\x8C\x9C"},     // ...while their characters convert
      {"\x80", "?"},                     // a stray continuation byte
      {"a\xBF\xBF" "b", "a??b"},
      {"\xC3", "?"},                     // cut off at the end
      {"\xC3(", "?("},                   // continuation missing
      {"\xE2\x82", "?"},                 // the start of a euro sign
      {"\xE2\x82x", "?x"},
      {"\xC0\xAF", "??"},                 // overlong forms
      {"\xC1\xBF", "??"},
      {"\xE0\x80\xAF", "???"},
      {"\xF0\x80\x80\xAF", "????"},
      {"\xED\xA0\x80", "???"},            // a surrogate
      {"\xF4\x90\x80\x80", "????"},       // past U+10FFFF
      {"\xF5\xFE\xFF", "???"},
      {"\xF4\x8F\xBF\xBF", "?"},          // U+10FFFF itself is well-formed
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KFX_Utf8ToWindows1252(c.utf8), c.windows1252) << c.utf8;
  }
  // The caller can choose the replacement; it is used both for the missing character and for the
  // cut-off sequence.
  EXPECT_EQ(KFX_Utf8ToWindows1252("x\u4E2D\xC3", '_'), "x__");
  EXPECT_EQ(KFX_Windows1252Byte(0x4E2D), -1);
  // U+0080 has no byte because 0x80 already belongs to the euro sign. The -1 lets a caller tell
  // this from byte zero.
  EXPECT_EQ(KFX_Windows1252Byte(0x0080), -1);
  EXPECT_EQ(KFX_Windows1252Byte(0x20AC), 0x80);
}

TEST(Windows1252Test, Byte0x80DrawsTheEuroSign) {
  constexpr int kDpi = 300;
  KFX_QtFont font({"Arial", -300, 400});
  const QFont& realized = font.At(kDpi);
  QImage drawn = Paper(kDpi, 300, 300), expected = Paper(kDpi, 300, 300);
  int measured = 0;
  {
    KFX_QtPageSurface surface(&drawn);
    surface.SelectFont(&font);
    surface.SetTextAlign(24);  // baseline
    measured = surface.MeasureText("\x80", 1);
    surface.DrawText(300, -600, "\x80", 1);  // device (90, 180)
  }
  {
    QPainter painter(&expected);
    // The reference painter needs the same antialiasing as the surface, because the two images are
    // compared pixel by pixel at the end.
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(realized);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(90, 180), QString(QChar(0x20AC)));
  }
  const QFontMetricsF metrics(realized, &drawn);
  // The advance is in pixels; times 1000 / 300 it becomes logical units, and one unit of tolerance
  // covers rounding to a whole number.
  EXPECT_NEAR(measured, metrics.horizontalAdvance(QChar(0x20AC)) * 1000 / kDpi, 1.0);
  // Two blank images would be equal as well, so the glyph must first be shown to have left ink.
  EXPECT_FALSE(Ink(drawn).isEmpty());
  EXPECT_EQ(Ink(drawn), Ink(expected));
  EXPECT_TRUE(drawn == expected);
}

// ---------------------------------------------------------------- bitmaps

TEST(QtPageSurfaceTest, StretchBitmapFollowsTheSignsOfItsSize) {
  // Source quadrants: red green / blue black.
  auto fill = [](auto& image) {
    image.SetPixelAt(0, 0, kRed);
    image.SetPixelAt(1, 0, kGreen);
    image.SetPixelAt(0, 1, kBlue);
    image.SetPixelAt(1, 1, kBlack);
  };
  // The two sources give different image types the same SetPixelAt, so one generic lambda can
  // paint the same quadrants into both.
  struct QtSource {
    KFX_QtImage image;
    QtSource() { image.Create(2, 2, KFX_ImageFormat::Color); }
    void SetPixelAt(int x, int y, KFX_Color c) { image.Image().setPixel(x, y, KFX_ToQColor(c).rgb()); }
  };
  struct MemorySource {
    KFX_MemoryImage image;
    MemorySource() { image.Create(2, 2, KFX_ImageFormat::Color); }
    void SetPixelAt(int x, int y, KFX_Color c) { image.SetPixel(x, y, c); }
  };
  QtSource qt;
  fill(qt);
  MemorySource memory;
  fill(memory);
  fdattest::TempDir dir;
  const std::string bmp = dir.file("quadrants.bmp");
  ASSERT_TRUE(qt.image.Image().save(QString::fromStdString(bmp), "BMP"));
  KFX_QtGraphics graphics;
  std::unique_ptr<KFX_Bitmap> loaded = graphics.LoadBitmap(bmp.c_str());
  ASSERT_NE(loaded, nullptr);

  // A positive height runs up from y: from -3000 to -1000, rows 300 to 100, so the source's first
  // row ends at the bottom and blue comes to the top left. A negative width runs left from x 3000
  // to 1000 and brings green there.
  struct Case {
    const char* name;
    KFX_Bitmap* bitmap;
    int x, y, width, height;  // every case covers device pixels 100..300
    KFX_Color topLeft, topRight, bottomLeft;
  } cases[] = {
      {"upright (height runs down)", &qt.image, 1000, -1000, 2000, -2000, kRed, kGreen, kBlue},
      {"height runs up: rows flipped", &qt.image, 1000, -3000, 2000, 2000, kBlue, kBlack, kRed},
      {"negative width: columns mirrored", &qt.image, 3000, -1000, -2000, -2000, kGreen, kRed, kBlack},
      {"in-memory image", &memory.image, 1000, -1000, 2000, -2000, kRed, kGreen, kBlue},
      {"loaded bitmap file", loaded.get(), 1000, -1000, 2000, -2000, kRed, kGreen, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage image = Paper(100, 400, 400);
    {
      KFX_QtPageSurface surface(&image);
      surface.StretchBitmap(*c.bitmap, c.x, c.y, c.width, c.height);
    }
    EXPECT_EQ(At(image, 150, 150), c.topLeft);
    EXPECT_EQ(At(image, 250, 150), c.topRight);
    EXPECT_EQ(At(image, 150, 250), c.bottomLeft);
    // The box must match exactly: 2000 units are 200 pixels, columns and rows 100 to 299, with no
    // smoothed edge outside.
    EXPECT_EQ(Ink(image), QRect(100, 100, 200, 200));
  }
}

TEST(QtPageSurfaceTest, DrawTransparentKeepsTheSurfaceUnderTheKeyColour) {
  KFX_QtImage source;
  ASSERT_TRUE(source.Create(20, 20, KFX_ImageFormat::Color));
  source.Fill(kWhite);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) source.Image().setPixel(x, y, KFX_ToQColor(kRed).rgb());
  QImage image = Paper(100, 100, 100);
  // The ground is blue so that any white key pixel painted by mistake would be seen.
  image.fill(KFX_ToQColor(kBlue));
  {
    KFX_QtPageSurface surface(&image);
    // One source pixel per logical unit: the red quarter is one device pixel.
    surface.DrawTransparent(source, 100, -100, kWhite);
  }
  // The 20 source pixels cover 20 logical units, two device pixels at 100 dpi. The red quarter
  // falls on pixel (10, 10), and the white part around it on pixel (11, 11) lets the blue through.
  EXPECT_EQ(At(image, 10, 10), kRed);
  EXPECT_EQ(At(image, 11, 11), kBlue);
  EXPECT_EQ(At(image, 50, 50), kBlue);
}

// ---------------------------------------------------------------- PDF

// Writes the two-sheet strip the report would: every sheet is given the whole
// strip and shows its own part.
void WriteTwoSheets(const std::string& path) {
  KFX_PdfDocument pdf(path, 600, "Job report");
  ASSERT_TRUE(pdf.IsOpen()) << pdf.Error();
  KFX_QtFont font({"Arial", -139, 400});
  auto drawStrip = [&font](KFX_DrawingSurface& surface) {
    surface.SelectPen(KFX_Pen::Solid(10, kBlack));
    surface.MoveTo(500, -1000);
    surface.LineTo(8000, -1000);
    surface.MoveTo(500, -12000);
    surface.LineTo(8000, -12000);
    surface.SelectFont(&font);
    surface.SetTextAlign(8);
    surface.DrawText(500, -1500, "Sheet one \x80", 11);
    surface.DrawText(500, -12500, "Sheet two", 9);
  };
  ASSERT_NE(pdf.Surface(), nullptr);
  EXPECT_TRUE(pdf.Surface()->IsPrinter());
  EXPECT_EQ(pdf.Surface()->OriginY(), 0);
  drawStrip(*pdf.Surface());
  ASSERT_TRUE(pdf.NewPage()) << pdf.Error();
  // NewPage also moves the origin down one sheet, so the same drawing code, run again unchanged,
  // shows its second part.
  EXPECT_EQ(pdf.Surface()->OriginY(), -11000);
  // The second sheet shows logical y -11000 at its top.
  EXPECT_EQ(pdf.Surface()->ToDevice(0, -11000), QPointF(0, 0));
  // The sheet's far corner at 600 dpi: 8500 * 0.6 = 5100 and (-11000 + 22000) * 0.6 = 6600.
  EXPECT_EQ(pdf.Surface()->ToDevice(8500, -22000), QPointF(5100, 6600));
  drawStrip(*pdf.Surface());
  EXPECT_EQ(pdf.PageCount(), 2);
  ASSERT_TRUE(pdf.Close()) << pdf.Error();
  // Closing a second time still reports success, but a closed document takes no further page.
  EXPECT_TRUE(pdf.Close());
  EXPECT_FALSE(pdf.NewPage());
}

TEST(QtPdfDocumentTest, WritesTwoLetterSheets) {
  fdattest::TempDir dir;
  const std::string path = dir.file("report.pdf");
  // A failed ASSERT inside the helper returns only from the helper, so the caller has to check for
  // it before it reads the file.
  ASSERT_NO_FATAL_FAILURE(WriteTwoSheets(path));
  const std::string bytes = fdattest::ReadFile(path);
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
  // Both sheets are US Letter: 612 by 792 points.
  const std::regex letter(R"(/MediaBox\s*\[\s*0\s+0\s+612(\.0*)?\s+792(\.0*)?\s*\])");
  // Counts the matches: one page box of this size for each of the two sheets.
  EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), letter), std::sregex_iterator()), 2);
}

TEST(QtPdfDocumentTest, PdfinfoReadsTwoLetterPages) {
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdfinfo is not installed";
  fdattest::TempDir dir;
  const std::string path = dir.file("report.pdf"), info = dir.file("info.txt");
  ASSERT_NO_FATAL_FAILURE(WriteTwoSheets(path));
  ASSERT_EQ(std::system(("pdfinfo '" + path + "' > '" + info + "' 2>&1").c_str()), 0);
  const std::string text = fdattest::ReadFile(info);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Pages:\s+2\b)"))) << text;
  EXPECT_NE(text.find("612 x 792 pts"), std::string::npos) << text;
}

// A coverage map's colours are its meaning: pictures go into the PDF
// losslessly, never as JPEG.
TEST(QtPdfDocumentTest, PicturesAreStoredLosslessly) {
  fdattest::TempDir dir;
  const std::string path = dir.file("map.pdf");
  KFX_QtImage map;
  ASSERT_TRUE(map.Create(300, 200, KFX_ImageFormat::Color));
  map.Fill(kGreen);
  // Stripes seven pixels wide alternate between red and blue, sharp edges that lossy compression
  // would blur.
  for (int y = 40; y < 90; ++y)
    for (int x = 30; x < 250; ++x) map.Image().setPixel(x, y, KFX_ToQColor((x / 7) % 2 ? kRed : kBlue).rgb());
  {
    KFX_PdfDocument pdf(path);
    ASSERT_TRUE(pdf.IsOpen()) << pdf.Error();
    pdf.Surface()->StretchBitmap(map, 1000, -1000, 3000, -2000);
    ASSERT_TRUE(pdf.Close()) << pdf.Error();
  }
  const std::string bytes = fdattest::ReadFile(path);
  // The picture has to be found first, since a file without one would also lack the JPEG filter.
  // DCTDecode is the name PDF gives that filter.
  EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
  EXPECT_EQ(bytes.find("/DCTDecode"), std::string::npos);
}

TEST(QtPdfDocumentTest, ReportsAFileThatCannotBeWritten) {
  fdattest::TempDir dir;
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing folder", dir.file("missing/report.pdf")},
      {"a folder in place of the file", dir.path()},
      {"no name", ""},
  };
  // A document that failed to open can still be asked everything: the surface is null, NewPage and
  // Close return false, and the error text says why.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KFX_PdfDocument pdf(c.path);
    EXPECT_FALSE(pdf.IsOpen());
    EXPECT_EQ(pdf.Surface(), nullptr);
    EXPECT_FALSE(pdf.NewPage());
    EXPECT_FALSE(pdf.Close());
    EXPECT_FALSE(pdf.Error().empty());
    // An empty path would be found in any text, so the check has meaning only for a named file.
    if (!c.path.empty()) EXPECT_NE(pdf.Error().find(c.path), std::string::npos) << pdf.Error();
  }
}

// A PDF that cannot be written whole (a full disk, here a file size limit)
// is reported, and the earlier file of that name stays as it was, as it
// does when the document is dropped unfinished.
TEST(QtPdfDocumentTest, AnUnfinishedPdfLeavesTheEarlierFile) {
  fdattest::TempDir dir;
  const std::string path = dir.file("report.pdf");
  fdattest::WriteFile(path, "the earlier report");
  // Besides the content, the folder must hold just the one entry, so a partly written file left
  // beside the report is noticed.
  auto onlyTheReport = [&] {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
      EXPECT_EQ(entry.path().string(), path);
    }
    EXPECT_EQ(entries, 1);
  };
  {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which the document can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the limit
    // again; the later tests write files too.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Starts as true so that a document that did not open at all, and so never reached Close,
    // fails the check below.
    bool closed = true;
    std::string error;
    {
      KFX_PdfDocument pdf(path);
      if (pdf.IsOpen()) {
        KFX_QtImage noise;
        ASSERT_TRUE(noise.Create(400, 400, KFX_ImageFormat::Color));
        // The picture holds 400 * 400 * 3 = 480,000 bytes of varied colour, because a plain one
        // would compress to less than the 4096 bytes allowed.
        for (int y = 0; y < 400; ++y)
          for (int x = 0; x < 400; ++x) noise.Image().setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        pdf.Surface()->StretchBitmap(noise, 0, 0, 8000, -8000);
        closed = pdf.Close();
        // The message is copied out because the document is gone by the time it is checked.
        error = pdf.Error();
      }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(closed);
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_EQ(fdattest::ReadFile(path), "the earlier report");
  onlyTheReport();
  {
    // The second way to leave a document unfinished: it has been drawn on and then goes out of
    // scope without Close, which must discard it and not publish it.
    KFX_PdfDocument pdf(path);
    ASSERT_TRUE(pdf.IsOpen());
    pdf.Surface()->MoveTo(0, 0);
    pdf.Surface()->LineTo(1000, -1000);
  }  // never closed
  EXPECT_EQ(fdattest::ReadFile(path), "the earlier report");
  onlyTheReport();
}

// ---------------------------------------------------------------- runtime

TEST(QtGuiRuntimeTest, UsesTheRunningApplicationOrAnOffscreenOne) {
  ASSERT_TRUE(KFX_QtGuiRuntime::Available());
  KFX_QtGuiRuntime second;
  // Qt allows one application object per process, so a second runtime uses the one the test
  // environment started and reports that it created none.
  EXPECT_FALSE(second.Created());
  // Only with neither display variable set is the platform certain to be the offscreen one; on a
  // desktop the name depends on the session.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), "offscreen");
}

}  // namespace
