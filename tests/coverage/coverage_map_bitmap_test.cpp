// The coverage bitmap drawn on recording surfaces: which strokes, frames and
// scouting marks go into which image, in which order and where.

#include "coverage/coverage_map_bitmap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/recording_surface.h"
#include "tests/support/test_support.h"

namespace coverage {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The south-west corner of the job. BuildArea measures the job's width and height in metres from
// here.
constexpr double kSouth = 0.8;   // radians
constexpr double kWest = -1.6;

FDAT_APPLRPT_BOOM Boom(double width, double right = 0, double forward = 0) { return {width, right, forward}; }

// Refuses to be created, as when memory runs out.
class RefusingImage : public KFX_MemoryImage {
 public:
  bool Create(int, int, KFX_ImageFormat) override { return false; }
};

// The map draws on recording surfaces, which keep a list of calls that the tests compare as text.
// A test builds a map with Build or BuildArea, feeds it fixes or scouting points given in pixels,
// and reads the calls back through Calls or Lines. The fixture owns the images; the map and
// `pointers` only refer to them.
class BitmapTest : public ::testing::Test {
 protected:
  // Without graphics installed PrepareSurfaces makes recording surfaces. The casts in Product()
  // and Scouting() rely on that.
  void SetUp() override { KFX_SetGraphics(nullptr); }

  // A map with `masks.size()` products (product q on the sections of
  // masks[q]), the booms, 400 x 400 pixel images and a job area `north`
  // metres high whose width makes the picture 2 pixels to the metre.
  void Build(std::vector<uint32_t> masks, std::vector<FDAT_APPLRPT_BOOM> booms, double north = 100) {
    double total = 0;
    for (const auto& b : booms) total += b.width;
    // The margin is the whole boom width on either side, hence twice the total, and 400 / 401
    // leaves room for the spare pixel. With one 2 m boom the job is 196 x 400 / 401 = 195.51 m
    // wide and the 400 pixels cover 200 m.
    BuildArea(masks, booms, (200 - 2 * total) * 400 / 401, north, 4000, 4000);
    ASSERT_NEAR(map.PixelsPerMetre(), 2.0, 1e-9);
  }

  void BuildArea(std::vector<uint32_t> masks, std::vector<FDAT_APPLRPT_BOOM> booms, double east, double north,
                 int itemWidth, int itemHeight) {
    std::vector<FDAT_PRODUCT_INFORMATION> products(masks.size());
    for (std::size_t q = 0; q < masks.size(); ++q) {
      // Fields a test does not set must be zero, so that no stray value gets into the drawing.
      std::memset(&products[q], 0, sizeof products[q]);
      std::snprintf(products[q].name, sizeof products[q].name, "Product %zu", q);
      products[q].boomMask = masks[q];
    }
    map.SetProducts(static_cast<int>(products.size()), products.data());
    map.SetSections(static_cast<int>(booms.size()), booms.data());
    CoverageColorBlock colors;
    colors.highFactor = 1.2;
    colors.lowFactor = 0.8;
    map.SetColors(colors);
    map.PrepareSurfaces(nullptr);
    // Both lists are emptied together, since `pointers` refers to the objects `images` owns and
    // entry q of each has to belong to product q.
    images.clear();
    pointers.clear();
    for (std::size_t q = 0; q < masks.size(); ++q) {
      images.push_back(std::make_unique<KFX_MemoryImage>());
      pointers.push_back(images.back().get());
    }
    ASSERT_TRUE(map.CreateProductImages(pointers, itemWidth, itemHeight));
    ASSERT_TRUE(map.CreateScoutingImages(&scoutColor, &scoutMask, itemWidth, itemHeight));
    // A plane of its own, because the map's plane is not fitted before SetExtent. It only turns
    // the size in metres into the angles that SetExtent takes.
    LocalPlane plane;
    plane.SetOrigin(kSouth, kWest);
    maxLat = plane.LatitudeOf(north);
    maxLon = plane.LongitudeOf(east);
    map.SetExtent(maxLat, maxLon, kSouth, kWest);
    map.Begin();
    for (std::size_t i = 0; i < booms.size(); ++i) map.SetSectionState(static_cast<int>(i), true);
    // With a rate and no target a product is classed as on target, which is why strokes are
    // 0x00FF00 unless a test sets more.
    for (std::size_t q = 0; q < masks.size(); ++q) map.SetActual(static_cast<int>(q), 10, false);
    // Drops the calls made while setting up, so a test sees only what it caused itself.
    Product().Clear();
    Scouting().Clear();
  }

  KFX_RecordingSurface& Product() { return *static_cast<KFX_RecordingSurface*>(map.ProductSurface()); }
  KFX_RecordingSurface& Scouting() { return *static_cast<KFX_RecordingSurface*>(map.ScoutingSurface()); }

  double Longitude(double px) const { return map.Plane().LongitudeOf(px / map.PixelsPerMetre()); }
  double Latitude(double py) const {
    // Rows count down and the plane counts north, so the row is taken from the image height first.
    // PixelY below is the exact reverse.
    return map.Plane().LatitudeOf((map.ImageHeight() - py) / map.PixelsPerMetre());
  }
  double PixelX(double longitude) const { return map.Plane().EastOf(longitude) * map.PixelsPerMetre(); }
  double PixelY(double latitude) const {
    return map.ImageHeight() - map.Plane().NorthOf(latitude) * map.PixelsPerMetre();
  }

  // A GPS fix at pixel position (px, py).
  void FixAt(double px, double py) {
    // Going from pixels to angles and back through the map lets tests name the very pixels they
    // expect, whatever the scale.
    fix.latitude = Latitude(py);
    fix.longitude = Longitude(px);
    map.SetFix(&fix);
    map.AddFix();
  }
  void FixesAlong(std::vector<double> xs, double py = 200) {
    for (double x : xs) FixAt(x, py);
  }

  void ScoutObject(uint32_t type, int32_t count, KFX_Color color) {
    // The type is 1 for an area, 2 for single points and 4 for a line. The count is what the
    // header claims; the points themselves come through ScoutAt and may be more or fewer.
    FDAT_SCOUTHDR header;
    std::memset(&header, 0, sizeof header);
    header.typeFlags = type;
    std::strcpy(header.name, "Weeds");
    header.pointCount = count;
    header.color = color;
    map.AddScoutHeader(&header);
  }
  void ScoutAt(int x, int y) {
    FDAT_SCOUTPOINT p{Latitude(y), Longitude(x)};
    map.AddScoutPoint(p);
  }

  // Addresses differ from run to run, so images are named by their place in the list. An image
  // that is neither a product's nor the scouting picture, such as the mask, reads "other".
  std::string Name(const KFX_Image* image) const {
    for (std::size_t q = 0; q < pointers.size(); ++q)
      if (image == pointers[q]) return "img" + std::to_string(q);
    if (image == &scoutColor) return "scout";
    return image ? "other" : "none";
  }
  // The calls as text, images by name.
  std::vector<std::string> Calls(const KFX_RecordingSurface& surface) const {
    std::vector<std::string> out;
    for (const KFX_SurfaceCall& c : surface.Calls()) {
      switch (c.kind) {
        case KFX_SurfaceCall::Kind::SelectImage:
          out.push_back("SelectImage " + Name(c.image));
          break;
        case KFX_SurfaceCall::Kind::DrawTransparent:
          out.push_back("DrawTransparent " + Name(c.source) + " on " + Name(c.image) + " at " +
                        std::to_string(c.x1) + " " + std::to_string(c.y1) + " key " + std::to_string(c.color));
          break;
        default:
          out.push_back(c.ToString());
      }
    }
    return out;
  }
  // The lines drawn into `image`, with their pen.
  std::vector<std::string> Lines(const KFX_RecordingSurface& surface, const KFX_Image* image) const {
    std::vector<std::string> out;
    for (const KFX_SurfaceCall& c : surface.Calls()) {
      // A recorded call keeps the image and the pen that were selected at the time, so lines can
      // be sorted by image without following the selections.
      if (c.kind != KFX_SurfaceCall::Kind::LineTo || c.image != image) continue;
      char pen[40];
      std::snprintf(pen, sizeof pen, " w%d 0x%06X", c.pen.width, c.pen.color);
      out.push_back(c.ToString() + pen);
    }
    return out;
  }

  CoverageMapBitmap map;
  std::vector<std::unique_ptr<KFX_MemoryImage>> images;
  std::vector<KFX_Image*> pointers;
  KFX_MemoryImage scoutColor, scoutMask;
  FDAT_GPS_SOLUTION fix{};
  double maxLat = 0, maxLon = 0;
};

// ------------------------------------------------------------- images

TEST(CoverageBitmapImageSize, FromLayoutItemSide) {
  struct Case {
    int item, pixels;
  } cases[] = {{150, 15}, {15, 20}, {4000, 400}, {20, 2}, {19, 20}, {0, 20}, {-400, 20}, {INT_MAX, INT_MAX / 10}};
  for (const Case& c : cases) EXPECT_EQ(CoverageMapBitmap::ImageSide(c.item), c.pixels) << c.item;
}

TEST_F(BitmapTest, ImagesAreSizedFromTheItemAndWhite) {
  fdattest::CapturedReports reports;
  FDAT_PRODUCT_INFORMATION products[2] = {};
  map.SetProducts(2, products);
  map.PrepareSurfaces(nullptr);
  KFX_MemoryImage first, second;
  // Images match products by index. A null entry is passed over without failing the call.
  KFX_Image* list[] = {&first, nullptr, &second};  // the second product has no image; the third entry is spare
  ASSERT_TRUE(map.CreateProductImages(list, 150, 15));
  EXPECT_EQ(map.ImageWidth(), 15);
  EXPECT_EQ(map.ImageHeight(), 20);
  EXPECT_EQ(first.width, 15);
  EXPECT_EQ(first.height, 20);
  EXPECT_EQ(first.Pixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(first.Pixel(14, 19), 0xFFFFFFu);
  EXPECT_TRUE(second.IsEmpty()) << "an image beyond the products is left alone";

  ASSERT_TRUE(map.CreateScoutingImages(&scoutColor, &scoutMask, 150, 15));
  EXPECT_EQ(scoutMask.Format(), KFX_ImageFormat::Mask);
  EXPECT_EQ(scoutMask.width, 15);
  EXPECT_EQ(scoutMask.height, 20);
  EXPECT_EQ(scoutMask.Pixel(3, 3), 0xFFFFFFu);
  EXPECT_EQ(scoutColor.Pixel(3, 3), 0xFFFFFFu);
  EXPECT_THAT(reports.reports, IsEmpty());
}

TEST_F(BitmapTest, AnImageThatCannotBeMadeIsReportedOnceAndNothingIsDrawn) {
  fdattest::CapturedReports reports;
  FDAT_PRODUCT_INFORMATION products[3] = {};
  for (auto& p : products) p.boomMask = 1;
  map.SetProducts(3, products);
  auto boom = Boom(2);
  map.SetSections(1, &boom);
  map.PrepareSurfaces(nullptr);
  KFX_MemoryImage first, third;
  // The refusal comes in the middle, so the test sees an image made before it and none of the
  // later steps can count on a full set.
  RefusingImage refusing;
  KFX_Image* list[] = {&first, &refusing, &third};
  EXPECT_FALSE(map.CreateProductImages(list, 4000, 4000));
  EXPECT_FALSE(map.Ready());
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_EQ(reports.reports[0].name, "CreateProductImages");
  EXPECT_EQ(reports.reports[0].module, "CoverageMapBitmap");
  EXPECT_EQ(reports.reports[0].severity, NonCritical);
  EXPECT_EQ(first.Pixel(0, 0), 0xFFFFFFu) << "an image made before the failure stays white";

  Product().Clear();
  // The map is then used as if nothing had happened. Every later call has to be harmless, and
  // Finish still returns true without a second report.
  map.SetExtent(kSouth + 1e-5, kWest + 1e-5, kSouth, kWest);
  map.SetSectionState(0, true);
  map.SetActual(0, 10, false);
  for (double x : {100.0, 110.0, 120.0, 130.0}) FixAt(x, 200);
  EXPECT_TRUE(map.Finish());
  EXPECT_THAT(Product().Calls(), IsEmpty());
  EXPECT_EQ(reports.reports.size(), 1u);
}

TEST_F(BitmapTest, OversizedItemsAndMissingScoutingImagesFail) {
  fdattest::CapturedReports reports;
  FDAT_PRODUCT_INFORMATION product = {};
  map.SetProducts(1, &product);
  map.PrepareSurfaces(nullptr);
  KFX_MemoryImage image;
  KFX_Image* list[] = {&image};
  // A tenth of INT_MAX is still over 214 million pixels a side, far too many for an image.
  EXPECT_FALSE(map.CreateProductImages(list, INT_MAX, INT_MAX));
  EXPECT_TRUE(image.IsEmpty());
  // A missing mask fails the call as a whole and is reported, unlike a null product image, which
  // is passed over.
  EXPECT_FALSE(map.CreateScoutingImages(&scoutColor, nullptr, 4000, 4000));
  EXPECT_FALSE(map.CreateScoutingImages(&scoutColor, &scoutMask, 1 << 30, 4000));
  ASSERT_EQ(reports.reports.size(), 3u);
  EXPECT_EQ(reports.reports[0].name, "CreateProductImages");
  EXPECT_EQ(reports.reports[1].name, "CreateScoutingImages");
  EXPECT_EQ(reports.reports[1].module, "CoverageMapBitmap");
}

// ------------------------------------------------------------- fitting

TEST_F(BitmapTest, ScalesOfAKnownJob) {
  // 200 m by 100 m in a 4-inch square picture, no booms: the width limits,
  // with one pixel of margin: 200.5 m over 10.16 cm.
  BuildArea({1}, {}, 200, 100, 4000, 4000);
  // 400 pixels at 100 to the inch are 4 inches or 10.16 cm, so the metric scale is metres of
  // ground per centimetre of picture, about 19.73. The English one is miles per inch: times 2.54,
  // divided by 1609.344 metres to the mile.
  EXPECT_NEAR(map.MetricScale(), 200.5 / 10.16, 1e-9);
  EXPECT_NEAR(map.EnglishScale(), 200.5 / 10.16 * 2.54 / 1609.344, 1e-12);
  EXPECT_NEAR(map.PixelsPerMetre(), 400 / 200.5, 1e-9);
}

struct FitCase {
  const char* name;
  double east, north;  // metres
  int itemWidth, itemHeight;
  double boomWidth;
  // True when the width decides the scale, false when the height does.
  bool widthLimits;
  // GoogleTest finds this function through the argument's type and prints the name instead of the
  // bytes of the struct.
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class BitmapFitTest : public BitmapTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(BitmapFitTest, FitsTheLimitingSideAndCentresTheOther) {
  const FitCase& c = GetParam();
  BuildArea({1}, {Boom(c.boomWidth)}, c.east, c.north, c.itemWidth, c.itemHeight);
  const double s = map.PixelsPerMetre();
  const double w = map.ImageWidth(), h = map.ImageHeight();
  const double boom = c.boomWidth * s;
  // The free space on each side of the job, in pixels. Right and bottom are measured from the far
  // edge of the picture.
  const double left = PixelX(kWest), right = w - PixelX(maxLon);
  const double top = PixelY(maxLat), bottom = h - PixelY(kSouth);
  // The printed scale: 100 pixels to the inch.
  EXPECT_NEAR(map.MetricScale() * 0.0254 * s, 1.0, 1e-9);
  EXPECT_NEAR(map.EnglishScale(), map.MetricScale() * 2.54 / 1609.344, 1e-12);
  // A is the side that sets the scale and B the other; near is the margin at the plane's origin,
  // left or bottom. The swap lets one set of checks serve both kinds of job.
  double nearA = left, farA = right, nearB = bottom, farB = top;
  if (!c.widthLimits) {
    nearA = bottom, farA = top, nearB = left, farB = right;
  }
  // The limiting side: the boom width as margin, and up to one pixel more
  // on the far side.
  EXPECT_NEAR(nearA, boom, 0.02);
  EXPECT_GT(farA - nearA, 0.5);
  EXPECT_LT(farA - nearA, 1.02);
  // The other side is centred, within the same pixel.
  EXPECT_GE(farB - nearB, -0.02);
  EXPECT_LE(farB - nearB, 1.02);
  // The side that does not limit has room to spare, so its margin exceeds the boom width.
  EXPECT_GT(nearB, boom);
}

// The square jobs show that the picture's shape matters as well: the same 100 m by 100 m is
// limited by height in a wide picture and by width in a tall one. Test names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Jobs, BitmapFitTest,
                         ::testing::Values(FitCase{"wide_job_square_picture", 200, 100, 4000, 4000, 2, true},
                                           FitCase{"tall_job_square_picture", 100, 200, 4000, 4000, 2, false},
                                           FitCase{"square_job_wide_picture", 100, 100, 6000, 3000, 6, false},
                                           FitCase{"square_job_tall_picture", 100, 100, 3000, 6000, 6, true},
                                           FitCase{"no_booms", 300, 50, 2000, 2000, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- strokes

TEST_F(BitmapTest, StrokesGoToEachProductOfTheSectionInItsClassColour) {
  // Section 0: 2 m wide at the reference point; section 1: 1 m wide, 3 m to
  // the right and 1 m behind. Product 0 uses section 0, product 1 both.
  Build({0b01, 0b11}, {Boom(2), Boom(1, 3, -1)});
  map.SetTarget(1, 5);  // 10 is above 5 x 1.2
  map.SetActual(1, 10, false);
  // A section is placed by the direction of travel, which takes two positions. The second fix
  // therefore gives the first end point, and only the third has something to join it to.
  FixesAlong({100, 110});
  EXPECT_THAT(Product().Calls(), IsEmpty()) << "two fixes give only the first end points";
  FixAt(120, 200);
  // Travelling east: right of travel is down the picture.
  EXPECT_THAT(Calls(Product()), ElementsAre("SelectPen solid 5 0x00FF00", "SelectImage img0", "MoveTo 110 200",
                                            "Line 110 200 - 120 200", "SelectPen solid 5 0xFF0000",
                                            "SelectImage img1", "MoveTo 110 200", "Line 110 200 - 120 200",
                                            "SelectPen solid 3 0xFF0000", "SelectImage img1", "MoveTo 108 206",
                                            "Line 108 206 - 118 206"));
}

TEST_F(BitmapTest, TurningMovesTheEndPointsToTheNewSideOfTravel) {
  // Mask 0b10 leaves out section 0, so the only lines are those of the section set to the side.
  Build({0b10}, {Boom(2), Boom(1, 3, -1)});
  FixesAlong({100, 110, 120});
  Product().Clear();
  // The stroke starts at (118, 206), the end point worked out while still travelling east. It is
  // not moved to the new heading, so the strokes stay joined through the turn.
  FixAt(120, 190);  // now travelling north: 3 m right is 6 px east, 1 m behind is 2 px down
  EXPECT_THAT(Lines(Product(), pointers[0]), ElementsAre("Line 118 206 - 126 192 w3 0x00FF00"));
}

TEST_F(BitmapTest, FixesWithinOnePixelAreDropped) {
  Build({1}, {Boom(2)});
  FixesAlong({100, 110});
  FixAt(111, 200);    // exactly one pixel: dropped, the last position stays at 110
  FixAt(110.5, 200);  // within a pixel of 110: dropped
  EXPECT_THAT(Product().Calls(), IsEmpty());
  // Distance is measured from the last accepted fix. If dropped fixes moved that position, a slow
  // machine whose steps are all under a pixel would never paint.
  FixAt(111.8, 200);  // 1.8 pixels from 110
  EXPECT_THAT(Lines(Product(), pointers[0]), ElementsAre("Line 110 200 - 112 200 w5 0x00FF00"));
}

TEST_F(BitmapTest, ZeroRatePaintsOnlyWithTheZeroFlagButTheTraceMovesOn) {
  Build({1}, {Boom(2)});
  FixesAlong({100, 110});
  // No stroke is drawn up to 120, yet the end point moves there, so the next one starts at 120
  // rather than bridging the gap from 110.
  map.SetActual(0, 0, false);
  FixAt(120, 200);
  EXPECT_THAT(Product().Calls(), IsEmpty());
  map.SetActual(0, 4, false);
  FixAt(130, 200);
  map.SetActual(0, 0, true);  // shown, and classed low
  FixAt(140, 200);
  EXPECT_THAT(Lines(Product(), pointers[0]),
              ElementsAre("Line 120 200 - 130 200 w5 0x00FF00", "Line 130 200 - 140 200 w5 0x0000FF"));
}

TEST_F(BitmapTest, ASectionSwitchedOnAgainPaintsFromTheLastAcceptedFix) {
  Build({1}, {Boom(2)});
  FixesAlong({100, 110, 120});
  map.SetSectionState(0, false);
  // The end points follow the machine while the section is off. Otherwise the stroke after
  // switching on would run from 120 to 160 and cover ground that was not treated.
  FixesAlong({130, 140, 150});
  map.SetSectionState(0, true);
  FixAt(160, 200);
  EXPECT_THAT(Lines(Product(), pointers[0]),
              ElementsAre("Line 110 200 - 120 200 w5 0x00FF00", "Line 150 200 - 160 200 w5 0x00FF00"));
}

TEST_F(BitmapTest, NewSectionsStartTheirTracesAfresh) {
  Build({1}, {Boom(2)});
  FixesAlong({100, 110, 120});
  auto boom = Boom(2);
  map.SetSections(1, &boom);
  // The new section has to be switched on again before it can paint.
  map.SetSectionState(0, true);
  Product().Clear();
  // The end point of the old section is gone, so this fix only sets a new one. The last position
  // at 120 is kept, which is why a single fix is enough here instead of two.
  FixAt(130, 200);
  EXPECT_THAT(Product().Calls(), IsEmpty());
  FixAt(140, 200);
  EXPECT_THAT(Lines(Product(), pointers[0]), ElementsAre("Line 130 200 - 140 200 w5 0x00FF00"));
}

TEST_F(BitmapTest, DamagedPositionsNeitherDrawNorOverflow) {
  Build({1}, {Boom(2)});
  FixesAlong({100, 110});
  // NaN compares false with everything, so a plain distance check could let it through. It must
  // also not become the last position, or the fix at 120 could not join up with 110.
  fix.latitude = std::numeric_limits<double>::quiet_NaN();
  map.SetFix(&fix);
  map.AddFix();
  FixAt(120, 200);
  EXPECT_THAT(Lines(Product(), pointers[0]), ElementsAre("Line 110 200 - 120 200 w5 0x00FF00"))
      << "a NaN fix is skipped";
  Product().Clear();
  // Converting a double beyond the int range to int is undefined in C++, so pixel positions are
  // held to the limits first. Far west becomes INT_MIN and far south INT_MAX, as rows count down.
  fix.latitude = -1e300;
  fix.longitude = -1e300;
  map.SetFix(&fix);
  map.AddFix();
  ASSERT_EQ(Product().Calls().size(), 4u);
  // The four calls are pen, image, MoveTo and line, so the line is the last of them.
  const KFX_SurfaceCall& line = Product().Calls()[3];
  EXPECT_EQ(line.x2, INT_MIN);
  EXPECT_EQ(line.y2, INT_MAX);

  ScoutObject(2, 1, 0x123456);
  FDAT_SCOUTPOINT far{-1e300, 1e300};
  map.AddScoutPoint(far);
  ASSERT_EQ(Scouting().Calls().size(), 6u);
  const KFX_SurfaceCall& ellipse = Scouting().Calls()[3];
  EXPECT_EQ(ellipse.kind, KFX_SurfaceCall::Kind::Ellipse);
  // The circle reaches 4 pixels beyond its centre. With the centre already at the limit, that sum
  // has to stop at INT_MAX instead of wrapping round to a negative number.
  EXPECT_EQ(ellipse.x2, INT_MAX);
  EXPECT_EQ(ellipse.y2, INT_MAX);
  EXPECT_TRUE(map.Finish());
}

TEST_F(BitmapTest, HostileSetUpsDrawSafely) {
  // No products; no booms; a single fix; booms and an extent that are not
  // numbers.
  {
    CoverageMapBitmap empty;
    empty.PrepareSurfaces(nullptr);
    EXPECT_TRUE(empty.CreateProductImages({}, 4000, 4000));
    empty.SetExtent(kSouth + 1e-5, kWest + 1e-5, kSouth, kWest);
    // No fix has been handed over at this point, and there are no products either.
    empty.AddFix();
    EXPECT_TRUE(empty.Finish());
  }
  // The masks name section 0, which does not exist without booms, so there is nothing to paint.
  BuildArea({1, 1}, {}, 100, 100, 4000, 4000);
  FixesAlong({100, 110, 120, 130});
  EXPECT_THAT(Lines(Product(), pointers[0]), IsEmpty());
  EXPECT_TRUE(map.Finish());

  // Booms that are not numbers or absurdly wide, given after the fitting.
  CoverageMapBitmap odd;
  FDAT_PRODUCT_INFORMATION product = {};
  product.boomMask = 0xFFFFFFFF;
  odd.SetProducts(1, &product);
  odd.PrepareSurfaces(nullptr);
  KFX_MemoryImage image;
  KFX_Image* list[] = {&image};
  ASSERT_TRUE(odd.CreateProductImages(list, 4000, 4000));
  // The extent is set while there are no sections, so the odd widths below do not enter the scale
  // and meet the stroke code directly.
  odd.SetExtent(kSouth + 1e-5, kWest + 1e-5, kSouth, kWest);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  FDAT_APPLRPT_BOOM booms[] = {{nan, nan, nan}, {1e300, -1e300, 1e300}, {-5, 0, 0}};
  odd.SetSections(3, booms);
  for (int i = 0; i < 3; ++i) odd.SetSectionState(i, true);
  odd.SetActual(0, 1, false);
  FDAT_GPS_SOLUTION one{};
  // The fix is handed over once, by address. The loop changes it in place before each AddFix, and
  // the lines expected below depend on the map reading it again every time.
  odd.SetFix(&one);
  for (int i = 0; i < 4; ++i) {
    // A millionth of a radian is about 6.4 m on the ground, many pixels at this scale, so no fix
    // is dropped as too close.
    one.latitude = kSouth + i * 1e-6;
    one.longitude = kWest + i * 1e-6;
    odd.AddFix();
  }
  const auto& calls = static_cast<KFX_RecordingSurface*>(odd.ProductSurface())->Calls();
  int lines = 0;
  for (const KFX_SurfaceCall& c : calls) {
    if (c.kind != KFX_SurfaceCall::Kind::LineTo) continue;
    ++lines;
    // Whatever the boom width, the pen must be at least one pixel wide, also for NaN and for -5.
    EXPECT_GE(c.pen.width, 1);
  }
  // Three sections with two strokes each: of the four fixes the first two only give the first end
  // points.
  EXPECT_EQ(lines, 6);
  EXPECT_TRUE(odd.Finish());

  // An extent that is not a number.
  CoverageMapBitmap lost;
  lost.SetProducts(1, &product);
  lost.SetSections(1, booms + 2);
  lost.PrepareSurfaces(nullptr);
  ASSERT_TRUE(lost.CreateProductImages(list, 4000, 4000));
  KFX_MemoryImage color, mask;
  ASSERT_TRUE(lost.CreateScoutingImages(&color, &mask, 4000, 4000));
  // No scale can be worked out from these limits. The calls that follow only have to run through,
  // and Finish still returns true.
  lost.SetExtent(nan, 1e300, -1e300, nan);
  lost.SetFix(&one);
  lost.AddFix();
  FDAT_SCOUTHDR header = {};
  header.typeFlags = 1;
  lost.AddScoutHeader(&header);
  lost.AddScoutPoint({kSouth, kWest});
  EXPECT_TRUE(lost.Finish());
}

// ------------------------------------------------------------- finish

TEST_F(BitmapTest, FinishFramesEveryImageMarksTheCornerAndOverlaysTheScouting) {
  Build({1, 2}, {Boom(2), Boom(2, 2)});
  const double s = map.PixelsPerMetre(), h = map.ImageHeight();
  // The fraction is cut off before the offset is applied, so taking 1 away or adding 2 leaves at
  // least a whole pixel between the frame and the job on every side.
  const int left = static_cast<int>(map.Plane().EastOf(kWest) * s) - 1;
  const int top = static_cast<int>(h - map.Plane().NorthOf(maxLat) * s) - 1;
  const int right = static_cast<int>(map.Plane().EastOf(maxLon) * s) + 2;
  const int bottom = static_cast<int>(h - map.Plane().NorthOf(kSouth) * s) + 2;
  // The frame lies just outside the job area.
  EXPECT_LT(left, PixelX(kWest));
  EXPECT_GT(right, PixelX(maxLon));
  EXPECT_LT(top, PixelY(maxLat));
  EXPECT_GT(bottom, PixelY(kSouth));

  EXPECT_TRUE(map.Finish());
  // The order matters. The black cross comes after the grey frame, which would otherwise run over
  // it, and the scouting picture goes on last, to lie on top of everything. The key 16777215 is
  // 0xFFFFFF, so its white parts leave the coverage as it was.
  auto expected = [&](const std::string& image) {
    auto n = [](int v) { return std::to_string(v); };
    const std::string lt = n(left) + " " + n(top), rt = n(right) + " " + n(top);
    const std::string rb = n(right) + " " + n(bottom), lb = n(left) + " " + n(bottom);
    return std::vector<std::string>{
        "SelectImage " + image,
        "SelectPen dotted 1 0xBFBFBF",
        "MoveTo " + lt,
        "Line " + lt + " - " + rt,
        "Line " + rt + " - " + rb,
        "Line " + rb + " - " + lb,
        "Line " + lb + " - " + lt,
        "SelectPen solid 1 0x000000",
        "MoveTo " + n(left) + " " + n(bottom - 4),
        "Line " + n(left) + " " + n(bottom - 4) + " - " + n(left) + " " + n(bottom + 4),
        "MoveTo " + n(left - 4) + " " + n(bottom),
        "Line " + n(left - 4) + " " + n(bottom) + " - " + n(left + 4) + " " + n(bottom),
        "SelectPen solid 1 0x000000",
        "DrawTransparent scout on " + image + " at 0 0 key 16777215",
    };
  };
  // Each image is finished completely before the next is selected, and both get the same frame,
  // because the job area is the same for every product.
  std::vector<std::string> all = expected("img0");
  for (const std::string& c : expected("img1")) all.push_back(c);
  all.push_back("SelectImage other");  // the images are let go
  EXPECT_THAT(Calls(Product()), ElementsAreArray(all));
}

TEST_F(BitmapTest, ScoutingMarksReachEveryProductImageAtTheSamePlace) {
  Build({1, 1, 1}, {Boom(2)});
  ScoutObject(2, 1, 0x00A0FF);
  ScoutAt(50, 60);
  // The recording surface does not paint ellipses: put the mark in by hand.
  scoutColor.SetPixel(50, 60, 0x00A0FF);
  // Finish does copy pixels on the recording surface, so the checks below read the images
  // themselves and not the calls.
  map.Finish();
  for (KFX_MemoryImage* image : {images[0].get(), images[1].get(), images[2].get()}) {
    EXPECT_EQ(image->Pixel(50, 60), 0x00A0FFu);
    EXPECT_EQ(image->Pixel(51, 60), 0xFFFFFFu);
  }
}

struct ScoutCase {
  const char* name;
  uint32_t type;
  // The count goes into the header and `points` is how many are really sent. The lines are listed
  // in the order drawn, without the pen.
  int32_t count;
  int points;
  std::vector<std::string> lines;
  friend void PrintTo(const ScoutCase& c, std::ostream* os) { *os << c.name; }
};

class BitmapScoutTest : public BitmapTest, public ::testing::WithParamInterface<ScoutCase> {};

TEST_P(BitmapScoutTest, OutlinesDrawBetweenReceivedPointsOnly) {
  const ScoutCase& c = GetParam();
  Build({1}, {Boom(2)});
  // A square with A at (100, 100), then B, C and D clockwise on the picture. The names of the
  // expected lines below use the same letters.
  const int corners[][2] = {{100, 100}, {150, 100}, {150, 150}, {100, 150}};
  ScoutObject(c.type, c.count, 0x336699);
  for (int i = 0; i < c.points; ++i) ScoutAt(corners[i][0], corners[i][1]);
  std::vector<std::string> want;
  for (const std::string& l : c.lines) want.push_back(l + " w1 0x336699");
  EXPECT_THAT(Lines(Scouting(), &scoutColor), ElementsAreArray(want));
  EXPECT_THAT(Product().Calls(), IsEmpty()) << "scouting draws only into its own image";
}

const std::string kAB = "Line 100 100 - 150 100", kBC = "Line 150 100 - 150 150", kCD = "Line 150 150 - 100 150";
const std::string kBA = "Line 150 100 - 100 100", kCA = "Line 150 150 - 100 100", kDA = "Line 100 150 - 100 100";

// An area draws a line to each new point and, once the points received reach the count, one back
// to the first. With a count of 3 and four points that gives AB, BC, CA, CD, DA. A count of zero
// or less closes at every point from the second on, and INT32_MAX never closes. Type 3 is neither
// an area nor a point, so the type is compared as a whole and not bit by bit.
INSTANTIATE_TEST_SUITE_P(
    Objects, BitmapScoutTest,
    ::testing::Values(ScoutCase{"line_of_three", 4, 3, 3, {kAB, kBC}},
                      ScoutCase{"area_of_four", 1, 4, 4, {kAB, kBC, kCD, kDA}},
                      ScoutCase{"area_type_among_other_flags", FDAT_SCOUT_BOUNDARY | 1, 4, 4, {kAB, kBC, kCD, kDA}},
                      ScoutCase{"area_counting_more_than_it_has", 1, INT32_MAX, 4, {kAB, kBC, kCD}},
                      ScoutCase{"area_counting_less_than_it_has", 1, 3, 4, {kAB, kBC, kCA, kCD, kDA}},
                      ScoutCase{"area_with_no_count", 1, 0, 3, {kAB, kBA, kBC, kCA}},
                      ScoutCase{"area_with_the_lowest_count", 1, INT32_MIN, 3, {kAB, kBA, kBC, kCA}},
                      ScoutCase{"single_point_line", 4, 1, 1, {}},
                      ScoutCase{"other_type", 3, 4, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapTest, ScoutPointsAreFilledCircles) {
  Build({1}, {Boom(2)});
  ScoutObject(2, 1, 0x123456);
  ScoutAt(120, 130);
  // The circle reaches 4 pixels each way from (120, 130). Pen and brush are put back to black and
  // hollow afterwards, so the object's colour does not stay selected on the surface.
  EXPECT_THAT(Calls(Scouting()),
              ElementsAre("SelectImage scout", "SelectPen solid 1 0x123456", "SelectBrush solid 0x123456",
                          "Ellipse 116 126 124 134", "SelectBrush hollow 0x000000", "SelectPen solid 1 0x000000"));
  Scouting().Clear();
  // A null header ends the current object. Were the old one kept, the next point would be drawn in
  // its colour.
  map.AddScoutHeader(nullptr);
  ScoutAt(10, 10);
  EXPECT_THAT(Scouting().Calls(), IsEmpty()) << "points without an object are ignored";
}

}  // namespace
}  // namespace coverage
