// The coverage bitmap drawn with Qt: the pixels of strokes, the frame, the
// corner mark and the colour-keyed copy of the scouting image.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "coverage/coverage_map_bitmap.h"
#include "platform/qt/qt_graphics.h"
#include "tests/support/test_support.h"

namespace coverage {
namespace {

// No window system is needed; keep Qt from looking for one.
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 0), true);

// The south-west corner of the job area, in radians. SetUp also uses it as the origin of the plane
// that turns metres into latitudes and longitudes.
constexpr double kSouth = 0.8, kWest = -1.6;
// Red sits in the low byte, so kHigh is pure blue on screen and kOk pure green.
constexpr KFX_Color kWhite = 0xFFFFFF, kGrey = 0xBFBFBF, kBlack = 0, kOk = 0x00FF00, kHigh = 0xFF0000;

// Every pixel's colour, counted.
std::map<KFX_Color, int> Histogram(const KFX_Image& image) {
  // A colour that does not occur gets no entry, so the size of the map is the number of distinct
  // colours. Tests use that to rule out blended pixels.
  std::map<KFX_Color, int> counts;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) ++counts[image.Pixel(x, y)];
  return counts;
}

class QtImageTest : public ::testing::Test {
 protected:
  KFX_QtImage Image(int w, int h, KFX_Color fill) {
    KFX_QtImage image;
    // EXPECT rather than ASSERT, because ASSERT can only stand in a function that returns void.
    EXPECT_TRUE(image.Create(w, h, KFX_ImageFormat::Color));
    image.Fill(fill);
    return image;
  }
};

TEST_F(QtImageTest, ColoursKeepTheirChannels) {
  KFX_QtImage image = Image(3, 2, 0x123456);
  EXPECT_EQ(image.Pixel(0, 0), 0x123456u);
  // The bytes turn round: 0x123456 has 0x56 in its low byte, which is red, and qRgb takes red
  // first. Three different bytes are needed to notice swapped channels.
  EXPECT_EQ(image.Image().pixel(2, 1), qRgb(0x56, 0x34, 0x12));
  EXPECT_EQ(image.Pixel(3, 0), KFX_Image::kNoPixel);
  EXPECT_EQ(image.Pixel(-1, 0), KFX_Image::kNoPixel);
}

TEST_F(QtImageTest, MaskIsOneBitBlackOrWhite) {
  KFX_QtImage mask;
  // Nine one-bit pixels do not fit into one byte, so column 8 lies in the second byte of its row.
  // A fill that covered only the first byte would show at (8, 3).
  ASSERT_TRUE(mask.Create(9, 4, KFX_ImageFormat::Mask));
  EXPECT_EQ(mask.Image().depth(), 1);
  mask.Fill(kWhite);
  EXPECT_EQ(mask.Pixel(8, 3), kWhite);
  mask.Fill(kBlack);
  EXPECT_EQ(mask.Pixel(0, 0), kBlack);
}

TEST_F(QtImageTest, RefusesImagesBeyondTheLimits) {
  KFX_QtImage image;
  EXPECT_FALSE(image.Create(0, 10, KFX_ImageFormat::Color));
  // Only 400,000 pixels in all, so it is the long side that has to be refused here. The next case
  // has shorter sides but 900 million pixels.
  EXPECT_FALSE(image.Create(40000, 10, KFX_ImageFormat::Color));
  EXPECT_FALSE(image.Create(30000, 30000, KFX_ImageFormat::Color));
  // A refused Create leaves neither pixels nor a size behind, so the width cannot promise pixels
  // that are not there.
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.width, 0);
}

TEST_F(QtImageTest, TransparentCopyKeepsTheTargetWhereTheSourceIsTheKey) {
  KFX_QtImage target = Image(6, 5, 0x0000AA);
  target.Image().setPixel(3, 2, qRgb(1, 2, 3));  // under a key pixel of the first copy
  KFX_QtImage source = Image(3, 3, kWhite);
  source.Image().setPixel(0, 0, qRgb(0, 0xFF, 0));
  source.Image().setPixel(2, 2, qRgb(0x10, 0x20, 0x30));
  source.Image().setPixel(1, 2, qRgb(0xFE, 0xFF, 0xFF));  // next to the key, not the key
  KFX_QtImageSurface surface;
  surface.SelectImage(&target);
  // Placed at (2, 1); a second copy hangs over the top-left corner.
  surface.DrawTransparent(source, 2, 1, kWhite);
  // Only source pixel (2, 2) lands inside the target, at (0, 0). The other eight fall off the top
  // or the left edge and must be clipped.
  surface.DrawTransparent(source, -2, -2, kWhite);
  surface.SelectImage(nullptr);
  // From the copy at (2, 1): source (0, 0) goes to target (2, 1), (1, 2) to (3, 3) and (2, 2) to
  // (4, 3), while the white source pixel (1, 1) leaves target (3, 2) as it was. Red is in the low
  // byte, so qRgb(1, 2, 3) reads as 0x030201.
  std::vector<std::vector<KFX_Color>> want(5, std::vector<KFX_Color>(6, 0x0000AA));  // [y][x]
  want[2][3] = 0x030201;
  want[1][2] = 0x00FF00;
  want[3][4] = 0x302010;
  want[3][3] = 0xFFFFFE;
  want[0][0] = 0x302010;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(target.Pixel(x, y), want[y][x]) << x << "," << y;
}

// A surface must not keep pointing at an image that was destroyed, created anew or selected into
// another surface. In each case its selection falls back to null, and drawing without an image
// does nothing.
TEST_F(QtImageTest, AnImageMayGoOrBeRemadeWhileSelected) {
  KFX_QtImageSurface surface;
  {
    KFX_QtImage image = Image(10, 10, kWhite);
    surface.SelectImage(&image);
    // Neither a position nor a pen has been set: the line is expected to start at (0, 0) with a
    // black pen, and so to pass through (3, 3).
    surface.LineTo(5, 5);
    EXPECT_EQ(image.Pixel(3, 3), kBlack);
  }
  EXPECT_EQ(surface.SelectedImage(), nullptr);
  surface.LineTo(9, 9);
  KFX_QtImage again = Image(10, 10, kWhite);
  surface.SelectImage(&again);
  ASSERT_TRUE(again.Create(20, 20, KFX_ImageFormat::Color));
  EXPECT_EQ(surface.SelectedImage(), nullptr);
  // One surface at a time draws into an image.
  KFX_QtImageSurface other;
  surface.SelectImage(&again);
  other.SelectImage(&again);
  EXPECT_EQ(surface.SelectedImage(), nullptr);
  // Fill does not end the selection, so the line drawn by the other surface below still reaches
  // this image.
  again.Fill(kWhite);
  other.MoveTo(0, 0);
  other.LineTo(19, 0);
  EXPECT_EQ(again.Pixel(10, 0), kBlack);
}

// Coordinates and pen widths at the ends of the int range must neither overflow nor cost time in
// proportion to their length. The bound of five seconds is generous, to hold on slow machines yet
// catch a walk along billions of pixels.
TEST_F(QtImageTest, ZeroLengthAndFarLinesStayCheap) {
  KFX_QtImage target = Image(50, 40, kWhite);
  KFX_QtImageSurface surface;
  surface.SelectImage(&target);
  surface.SelectPen(KFX_Pen::Solid(INT_MAX, kHigh));
  const auto start = std::chrono::steady_clock::now();
  // The ends lie 2^32 - 1 apart on each axis, more than a 32-bit int can hold, so the differences
  // have to be taken in a wider type.
  surface.MoveTo(INT_MIN, INT_MIN);
  surface.LineTo(INT_MAX, INT_MAX);  // through the picture
  EXPECT_EQ(target.Pixel(0, 0), kHigh);
  EXPECT_EQ(target.Pixel(49, 39), kHigh);
  target.Fill(kWhite);
  surface.SelectPen(KFX_Pen::Solid(3, kHigh));
  surface.MoveTo(INT_MIN, 10);
  surface.LineTo(INT_MAX, 10);
  surface.MoveTo(-1000000000, -1000000000);  // wholly outside
  surface.LineTo(-1000000000, 1000000000);
  surface.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  surface.SelectImage(nullptr);
  // Only the horizontal line leaves paint: 3 wide around y = 10, it fills rows 9 to 11 of the 40,
  // hence 50 x 3 coloured and 50 x 37 white pixels. The far line and the outline of the huge
  // ellipse add nothing.
  EXPECT_EQ(Histogram(target), (std::map<KFX_Color, int>{{kWhite, 50 * 37}, {kHigh, 50 * 3}}));
}

// A solid line paints the rectangle its pen sweeps: the segment with square
// ends half a pen width long, as wide as the pen. A pixel whose centre lies
// clearly inside is painted, one clearly outside is not; centres on the very
// edge may go either way.
TEST_F(QtImageTest, SolidLinesPaintThePenRectangleWithSquareEnds) {
  struct Case {
    int x0, y0, x1, y1, width;
  };
  // Odd and even widths, level, upright and slanting lines, one slant in both directions, a line
  // of no length, and one that starts and ends outside the picture.
  const Case cases[] = {
      {5, 20, 35, 20, 1},  {5, 20, 35, 20, 4},  {20, 3, 20, 37, 5},  {4, 6, 36, 30, 5},  {36, 30, 4, 6, 5},
      {18, 2, 24, 38, 3},  {3, 35, 37, 29, 2},  {20, 20, 20, 20, 6}, {10, 30, 30, 10, 1}, {-30, -10, 70, 50, 7},
  };
  for (const Case& c : cases) {
    KFX_QtImage target = Image(40, 40, kWhite);
    KFX_QtImageSurface surface;
    surface.SelectImage(&target);
    surface.SelectPen(KFX_Pen::Solid(c.width, kHigh));
    surface.MoveTo(c.x0, c.y0);
    surface.LineTo(c.x1, c.y1);
    surface.SelectImage(nullptr);
    const double dx = c.x1 - c.x0, dy = c.y1 - c.y0, length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction, so it counts as pointing right. With pen 6 at (20, 20)
    // it must paint a square: 18 to 22 both ways is clearly inside, while 17 and 23 lie on the
    // edge.
    const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
    const double half = c.width / 2.0, eps = 1e-6;
    int painted = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        // Each pixel is measured in the line's own axes: how far along it from the first end, and
        // how far to the side. For the level line from (5, 20) to (35, 20) with pen 4, pixels with
        // x from 4 to 36 and y from 19 to 21 are inside.
        const double along = (x - c.x0) * ux + (y - c.y0) * uy;
        const double across = std::abs((x - c.x0) * -uy + (y - c.y0) * ux);
        const bool inside = across < half - eps && along > -half + eps && along < length + half - eps;
        const bool outside = across > half + eps || along < -half - eps || along > length + half + eps;
        const KFX_Color colour = target.Pixel(x, y);
        painted += colour == kHigh;
        if (inside) EXPECT_EQ(colour, kHigh) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " pen "
                                             << c.width << " at " << x << "," << y;
        if (outside) EXPECT_EQ(colour, kWhite) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " pen "
                                               << c.width << " at " << x << "," << y;
      }
    EXPECT_GT(painted, 0);
  }
}

// Strokes drawn one after another, as a moving section draws them, leave no
// gap between them, also where they turn.
TEST_F(QtImageTest, ChainedStrokesLeaveNoGap) {
  KFX_QtImage target = Image(60, 60, kWhite);
  KFX_QtImageSurface surface;
  surface.SelectImage(&target);
  surface.SelectPen(KFX_Pen::Solid(3, kOk));
  const int path[][2] = {{5, 5}, {9, 7}, {14, 8}, {20, 12}, {23, 18}, {24, 25}, {22, 31}, {17, 36}, {11, 38}};
  surface.MoveTo(path[0][0], path[0][1]);
  // The first pass draws to the point where MoveTo already stands, a stroke of no length, as from
  // a machine at rest.
  for (const auto& p : path) surface.LineTo(p[0], p[1]);
  // Every point of the centre line is painted.
  for (std::size_t i = 1; i < std::size(path); ++i)
    for (int step = 0; step <= 20; ++step) {
      // The longest piece is about 7.2 pixels, so 20 steps move less than half a pixel each and
      // skip no pixel. Rounding shifts a point by at most 0.71, within the half pen width of 1.5.
      const double t = step / 20.0;
      const int x = int(std::lround(path[i - 1][0] + t * (path[i][0] - path[i - 1][0])));
      const int y = int(std::lround(path[i - 1][1] + t * (path[i][1] - path[i - 1][1])));
      EXPECT_EQ(target.Pixel(x, y), kOk) << x << "," << y;
    }
}

// A map drawn with Qt images: one 2 m boom, 400 x 400 pixels, 2 pixels to
// the metre.
class QtBitmapTest : public ::testing::Test {
 protected:
  // Qt has to be installed before PrepareSurfaces, which yields recording surfaces when no
  // graphics are set. The scale depends on the boom width, so the sections come before SetExtent.
  void SetUp() override {
    KFX_SetGraphics(&qt);
    FDAT_PRODUCT_INFORMATION products[2] = {};
    products[0].boomMask = 1;
    products[1].boomMask = 1;
    map.SetProducts(2, products);
    FDAT_APPLRPT_BOOM boom{2, 0, 0};
    map.SetSections(1, &boom);
    CoverageColorBlock colors;
    colors.highFactor = 1.2;
    colors.lowFactor = 0.8;
    map.SetColors(colors);
    map.PrepareSurfaces(nullptr);
    for (auto& image : images) image = qt.CreateImage();
    KFX_Image* list[] = {images[0].get(), images[1].get()};
    ASSERT_TRUE(map.CreateProductImages(list, 4000, 4000));
    scoutColor = qt.CreateImage();
    scoutMask = qt.CreateImage();
    ASSERT_TRUE(map.CreateScoutingImages(scoutColor.get(), scoutMask.get(), 4000, 4000));
    LocalPlane plane;
    plane.SetOrigin(kSouth, kWest);
    maxLat = plane.LatitudeOf(100);
    // The boom width is the margin on both sides, 2 x 2 m, and the job's width gets 1/400 more for
    // the spare pixel. So 196 x 400 / 401 = 195.51 m of job makes 200 m over 400 pixels.
    maxLon = plane.LongitudeOf((200 - 4) * 400.0 / 401);
    map.SetExtent(maxLat, maxLon, kSouth, kWest);
    ASSERT_NEAR(map.PixelsPerMetre(), 2.0, 1e-9);
    map.Begin();
    map.SetSectionState(0, true);
    map.SetTarget(0, 5);
    // 10 is above the target of 5 times the factor 1.2, which is 6.
    map.SetActual(0, 10, false);  // high
    map.SetActual(1, 5, false);   // no target: on target
  }
  // The global setting points at the member qt, which dies with the fixture.
  void TearDown() override { KFX_SetGraphics(nullptr); }

  void FixAt(double px, double py) {
    // The plane starts at the picture's lower-left corner and counts north upwards, while pixel
    // rows count down. Row 200 of 400 is thus 100 m north at 2 pixels to the metre.
    fix.latitude = map.Plane().LatitudeOf((map.ImageHeight() - py) / map.PixelsPerMetre());
    fix.longitude = map.Plane().LongitudeOf(px / map.PixelsPerMetre());
    map.SetFix(&fix);
    map.AddFix();
  }
  FDAT_SCOUTPOINT PointAt(int x, int y) {
    return {map.Plane().LatitudeOf((map.ImageHeight() - y) / map.PixelsPerMetre()),
            map.Plane().LongitudeOf(x / map.PixelsPerMetre())};
  }
  const KFX_Image& Image(int q) const { return *images[q]; }

  // Declared first and so destroyed last, after the map and the images that were made with it.
  KFX_QtGraphics qt;
  CoverageMapBitmap map;
  std::unique_ptr<KFX_Image> images[2];
  std::unique_ptr<KFX_Image> scoutColor, scoutMask;
  FDAT_GPS_SOLUTION fix{};
  double maxLat = 0, maxLon = 0;
};

TEST_F(QtBitmapTest, StrokesArePaintedInTheClassColourAndPenWidth) {
  for (double x : {100.0, 110.0, 130.0}) FixAt(x, 200);
  // From (110, 200) to (130, 200), pen 5 wide with square ends.
  for (int q = 0; q < 2; ++q) {
    const KFX_Color colour = q == 0 ? kHigh : kOk;
    EXPECT_EQ(Image(q).Pixel(120, 200), colour);
    EXPECT_EQ(Image(q).Pixel(110, 200), colour);
    EXPECT_EQ(Image(q).Pixel(130, 200), colour);
    int thickness = 0;
    for (int y = 190; y < 210; ++y) thickness += Image(q).Pixel(120, y) == colour;
    // The 2 m boom spans 4 pixels and its pen is one wider, so rows 198 to 202 are painted and row
    // 203 is clear.
    EXPECT_EQ(thickness, 5);
    EXPECT_EQ(Image(q).Pixel(120, 203), kWhite);
    EXPECT_EQ(Image(q).Pixel(105, 200), kWhite);
    EXPECT_EQ(Image(q).Pixel(135, 200), kWhite);
    const auto colours = Histogram(Image(q));
    EXPECT_EQ(colours.size(), 2u) << "no blended pixels";
  }
}

TEST_F(QtBitmapTest, FrameIsDottedGreyWithABlackCornerCross) {
  ASSERT_TRUE(map.Finish());
  const double s = map.PixelsPerMetre(), h = map.ImageHeight();
  // Cutting off the fraction and then taking 1 away, or adding 2, puts every side at least a pixel
  // outside the job. The right edge at about 395.02 gives 397.
  const int left = static_cast<int>(map.Plane().EastOf(kWest) * s) - 1;
  const int top = static_cast<int>(h - map.Plane().NorthOf(maxLat) * s) - 1;
  const int right = static_cast<int>(map.Plane().EastOf(maxLon) * s) + 2;
  const int bottom = static_cast<int>(h - map.Plane().NorthOf(kSouth) * s) + 2;
  for (int q = 0; q < 2; ++q) {
    const KFX_Image& image = Image(q);
    // The top edge: grey dots with gaps, nothing else.
    int grey = 0, gaps = 0;
    // Five pixels are left out at each end to keep clear of the corner cross, whose arms reach 4.
    for (int x = left + 5; x < right - 5; ++x) {
      const KFX_Color p = image.Pixel(x, top);
      grey += p == kGrey;
      gaps += p == kWhite;
    }
    const int span = right - left - 10;
    EXPECT_EQ(grey + gaps, span);
    EXPECT_GT(grey, span / 4);
    EXPECT_GT(gaps, span / 4);
    // Each side has dots.
    int sides[4] = {};
    for (int y = top + 5; y < bottom - 5; ++y) {
      sides[0] += image.Pixel(left, y) == kGrey;
      sides[1] += image.Pixel(right, y) == kGrey;
    }
    for (int x = left + 5; x < right - 5; ++x) sides[2] += image.Pixel(x, bottom) == kGrey;
    sides[3] = grey;
    for (int n : sides) EXPECT_GT(n, 10);
    // The cross at the bottom-left corner, 4 pixels each way (the frame
    // lies 3 pixels from the left edge here, so the arm to the left is cut).
    ASSERT_EQ(left, 3);
    for (int d = -4; d <= 4; ++d) {
      EXPECT_EQ(image.Pixel(left, bottom + d), kBlack) << d;
      if (left + d >= 0) EXPECT_EQ(image.Pixel(left + d, bottom), kBlack) << d;
    }
    EXPECT_EQ(image.Pixel(left + 1, bottom + 1), kWhite);
    // Inside and outside the frame stays white.
    EXPECT_EQ(image.Pixel((left + right) / 2, (top + bottom) / 2), kWhite);
    EXPECT_EQ(image.Pixel((left + right) / 2, top - 3), kWhite);
    EXPECT_EQ(image.Pixel((left + right) / 2, bottom + 3), kWhite);
    const auto colours = Histogram(image);
    for (const auto& [colour, count] : colours)
      EXPECT_TRUE(colour == kWhite || colour == kGrey || colour == kBlack) << std::hex << colour;
  }
}

TEST_F(QtBitmapTest, ScoutingIsCopiedOverTheCoverageOfEveryProduct) {
  for (double x : {100.0, 110.0, 200.0}) FixAt(x, 150);
  FDAT_SCOUTHDR point = {};
  point.typeFlags = 2;
  std::strcpy(point.name, "Rocks");
  point.pointCount = 1;
  point.color = 0x8000FF;
  map.AddScoutHeader(&point);
  map.AddScoutPoint(PointAt(150, 150));  // on the stroke
  // The count of 1 is copied too, although two points follow; a line is drawn whatever its header
  // counts.
  FDAT_SCOUTHDR line = point;
  line.typeFlags = 4;
  line.color = 0x004080;
  map.AddScoutHeader(&line);
  map.AddScoutPoint(PointAt(60, 300));
  map.AddScoutPoint(PointAt(90, 300));
  ASSERT_TRUE(map.Finish());
  for (int q = 0; q < 2; ++q) {
    const KFX_Color stroke = q == 0 ? kHigh : kOk;
    const KFX_Image& image = Image(q);
    EXPECT_EQ(image.Pixel(150, 150), 0x8000FFu);
    EXPECT_EQ(image.Pixel(153, 150), 0x8000FFu);
    EXPECT_EQ(image.Pixel(150, 146), 0x8000FFu);
    EXPECT_EQ(image.Pixel(120, 150), stroke) << "the coverage shows where the scouting image is white";
    // Row 152 is the lowest of the 5-pixel stroke, and x = 170 is well clear of the mark of radius
    // 4.
    EXPECT_EQ(image.Pixel(170, 152), stroke);
    EXPECT_EQ(image.Pixel(75, 300), 0x004080u);
    EXPECT_EQ(image.Pixel(75, 302), kWhite);
    // The same marks on every image.
    for (int y = 140; y <= 160; ++y)
      for (int x = 140; x <= 160; ++x)
        if (image.Pixel(x, y) != stroke) EXPECT_EQ(image.Pixel(x, y), Image(0).Pixel(x, y)) << x << "," << y;
  }
  EXPECT_EQ(scoutMask->Pixel(0, 0), kWhite);
}

}  // namespace
}  // namespace coverage
