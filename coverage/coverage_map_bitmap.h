#pragma once
// CoverageMapBitmap: draws the report's coverage map, one image per product.
// Each boom section that applied a product is painted as a thick stroke in
// the colour of the product's current rate class, from the section's end
// point at the previous accepted fix to the one at this fix. Finish adds a
// dotted frame around the job area, a corner mark, and copies the scouting
// objects (drawn meanwhile into a separate scouting image) onto every
// product image.
//
// Use: SetProducts, SetSections, SetColors, PrepareSurfaces,
// CreateProductImages and CreateScoutingImages (both must succeed),
// optionally SetClassifyAll, SetExtent (fits the job into the images), Begin,
// the events, Finish; then read the scales and the legend. The images are
// the caller's and must outlive the map; nothing is drawn until the product
// images were created.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "coverage/coverage_map.h"
#include "coverage/geometry.h"
#include "platform/graphics.h"

namespace coverage {

// Stroke state of one section: its end point at the last accepted fix.
struct SectionTrace {
  bool first = true;
  int x = 0;
  int y = 0;
};

// Drawing state of the current scouting object.
struct ScoutTrace {
  bool first = true;
  int lastX = 0, lastY = 0;
  int firstX = 0, firstY = 0;
};

class CoverageMapBitmap : public CoverageMap {
 public:
  CoverageMapBitmap();
  ~CoverageMapBitmap() override;

  // Makes the product and the scouting surfaces for `reference` (may be
  // nullptr) with the graphics factory in use.
  void PrepareSurfaces(KFX_DrawingSurface* reference);
  // Sizes and whitens one image per product from a layout item size
  // (thousandths of an inch, 10 per pixel, at least 20 pixels). Product i
  // draws into images[i]; products beyond the span or with a null entry
  // have no image. False, after reporting the error once, when an image
  // cannot be made; then nothing is drawn.
  bool CreateProductImages(std::span<KFX_Image* const> images, int itemWidth, int itemHeight);
  // Sizes and whitens the scouting colour image and its 1-bit mask.
  bool CreateScoutingImages(KFX_Image* color, KFX_Image* mask, int itemWidth, int itemHeight);
  // Copies the scouting image onto the image selected in the product surface.
  virtual void OverlayScouting();
  // Copies every pixel of `source` that is not `transparent` onto
  // `destination` with the source's corner at (x, y).
  virtual void DrawTransparent(KFX_DrawingSurface& destination, const KFX_Image& source, int x, int y,
                               KFX_Color transparent);

  // Fits the job area, with a margin of the total boom width on each side and
  // a pixel, into the images: the limiting side fills them, the other is
  // centred. Sets the scale values.
  void SetExtent(double maxLatitude, double maxLongitude, double minLatitude, double minLongitude) override;
  bool SetSections(int count, const FDAT_APPLRPT_BOOM* booms) override;
  void AddFix() override;
  void AddScoutHeader(const FDAT_SCOUTHDR* header) override;
  void AddScoutPoint(const FDAT_SCOUTPOINT& point) override;
  bool Finish() override;
  // After Finish: rings product `product`'s image around the ground at
  // (latitude, longitude), radians, `radius` metres wide each way (at least
  // four pixels), in `color` with a white rim so that it shows on any fill.
  void MarkPlace(int product, double latitude, double longitude, double radius, KFX_Color color);

  // Metres on the ground per printed centimetre; miles per printed inch.
  double MetricScale() const { return metricScale_; }
  double EnglishScale() const { return englishScale_; }
  double PixelsPerMetre() const { return scale_; }
  int ImageWidth() const { return width_; }
  int ImageHeight() const { return height_; }
  bool Ready() const { return ready_; }
  KFX_ImageSurface* ProductSurface() const { return productSurface_.get(); }
  KFX_ImageSurface* ScoutingSurface() const { return scoutSurface_.get(); }

  // The image side in pixels for a layout item side.
  static int ImageSide(int itemSide) { return itemSide >= 20 ? itemSide / 10 : 20; }

 private:
  void ScoutLine(int x, int y);

  // The placeholders are declared before the surfaces, so that a surface
  // goes before the image it may hold.
  std::unique_ptr<KFX_Image> productPlaceholder_;
  std::unique_ptr<KFX_Image> scoutPlaceholder_;
  std::unique_ptr<KFX_ImageSurface> productSurface_;
  std::unique_ptr<KFX_ImageSurface> scoutSurface_;
  bool ready_ = false;
  bool scoutReady_ = false;
  std::vector<SectionTrace> traces_;
  std::vector<PixelPoint> ends_;  // this fix's stroke ends, one per section
  std::vector<KFX_Image*> images_;
  int width_ = 0;
  int height_ = 0;
  double scale_ = 1.0;
  double metricScale_ = 0;
  double englishScale_ = 0;
  StrokeState stroke_;
  KFX_Image* scoutImage_ = nullptr;
  KFX_Image* scoutMask_ = nullptr;
  std::unique_ptr<ScoutTrace> scoutTrace_;
};

}  // namespace coverage
