/*
 * Draws the coverage of each product into an image of its own, as strokes between successive GPS
 * fixes in the colour of the current rate class, and scouting objects into one shared image that
 * Finish lays over every product image. The images belong to the caller; between uses the surfaces
 * hold small placeholders instead. PrepareSurfaces comes first, then CreateProductImages once the
 * products are set, then SetExtent, which needs the image size and the sections to fix the scale.
 * A failed image creation clears ready_, and the drawing calls then do nothing.
 */
#include "coverage/coverage_map_bitmap.h"

#include <climits>
#include <algorithm>
#include <cmath>

#include "core/kfx_error.h"

namespace coverage {

namespace {

// Both the background and the transparent colour of the scouting overlay, so untouched scouting
// pixels let the coverage show through.
constexpr KFX_Color kWhite = 0xFFFFFF;
constexpr KFX_Color kBlack = 0x000000;
constexpr KFX_Color kFrameGrey = 0xBFBFBF;
// Compared with the low three bits of typeFlags as a whole, so a combination of these bits draws
// nothing.
constexpr int kScoutTypeArea = 1;
constexpr int kScoutTypePoint = 2;
constexpr int kScoutTypeLine = 4;

// v + d without leaving the int range.
int Offset(int v, int d) { return TruncateToInt(static_cast<double>(v) + d); }

}  // namespace

CoverageMapBitmap::CoverageMapBitmap() = default;

CoverageMapBitmap::~CoverageMapBitmap() {
  // Let go of the caller's images before they may go.
  if (productSurface_) productSurface_->SelectImage(nullptr);
  if (scoutSurface_) scoutSurface_->SelectImage(nullptr);
}

void CoverageMapBitmap::PrepareSurfaces(KFX_DrawingSurface* reference) {
  // The surfaces go before the placeholders are replaced, because they may still have the old ones
  // selected.
  productSurface_.reset();
  scoutSurface_.reset();
  auto placeholder = [] {
    std::unique_ptr<KFX_Image> image = KFX_Graphics().CreateImage();
    if (image && image->Create(10, 10, KFX_ImageFormat::Color)) image->Fill(kWhite);
    return image;
  };
  productPlaceholder_ = placeholder();
  scoutPlaceholder_ = placeholder();
  productSurface_ = KFX_Graphics().CreateImageSurface(reference);
  scoutSurface_ = KFX_Graphics().CreateImageSurface(reference);
  if (productSurface_) productSurface_->SelectImage(productPlaceholder_.get());
  if (scoutSurface_) scoutSurface_->SelectImage(scoutPlaceholder_.get());
}

// Entries of images_ match products_ by index, so the products must be set before. A product with
// a null or absent image stays null here and is skipped when drawing.
bool CoverageMapBitmap::CreateProductImages(std::span<KFX_Image* const> images, int itemWidth, int itemHeight) {
  width_ = ImageSide(itemWidth);
  height_ = ImageSide(itemHeight);
  images_.assign(products_.size(), nullptr);
  ready_ = productSurface_ != nullptr;
  if (productSurface_) productSurface_->SelectImage(productPlaceholder_.get());
  for (std::size_t q = 0; ready_ && q < products_.size() && q < images.size(); ++q) {
    KFX_Image* image = images[q];
    if (!image) continue;
    if (!image->Create(width_, height_, KFX_ImageFormat::Color)) {
      ready_ = false;
      break;
    }
    image->Fill(kWhite);
    images_[q] = image;
  }
  // One failure gives up all the images, so no pass draws only some of the products.
  if (!ready_) {
    images_.assign(products_.size(), nullptr);
    KFX_Error("CreateProductImages", NonCritical, "CoverageMapBitmap", __LINE__,
              "Cannot create a coverage map image of %d x %d pixels.", width_, height_)
        .Report();
  }
  return ready_;
}

bool CoverageMapBitmap::CreateScoutingImages(KFX_Image* color, KFX_Image* mask, int itemWidth, int itemHeight) {
  scoutReady_ = false;
  scoutImage_ = scoutMask_ = nullptr;
  if (scoutSurface_) scoutSurface_->SelectImage(scoutPlaceholder_.get());
  const int w = ImageSide(itemWidth), h = ImageSide(itemHeight);
  bool ok = scoutSurface_ && color && mask && color->Create(w, h, KFX_ImageFormat::Color);
  if (ok) color->Fill(kWhite);
  ok = ok && mask->Create(w, h, KFX_ImageFormat::Mask);
  if (!ok) {
    KFX_Error("CreateScoutingImages", NonCritical, "CoverageMapBitmap", __LINE__,
              "Cannot create a scouting image of %d x %d pixels.", w, h)
        .Report();
    return false;
  }
  mask->Fill(kWhite);
  scoutImage_ = color;
  scoutMask_ = mask;
  scoutReady_ = true;
  return true;
}

// Draws onto whatever image the product surface has selected, so the caller selects the product's
// image first.
void CoverageMapBitmap::OverlayScouting() {
  if (productSurface_ && scoutReady_) DrawTransparent(*productSurface_, *scoutImage_, 0, 0, kWhite);
}

void CoverageMapBitmap::DrawTransparent(KFX_DrawingSurface& destination, const KFX_Image& source, int x, int y,
                                        KFX_Color transparent) {
  destination.DrawTransparent(source, x, y, transparent);
}

// Fits the job into the image and centres it. Take 450 x 450 pixels, a job 450 m east by 225 m
// north and booms of 24.5 m in total: sx is 10 and sy 20, so the width decides. The margin is 49 +
// 1 m, the width becomes 500 m, and scale_ is 0.9 pixels per metre.
void CoverageMapBitmap::SetExtent(double maxLatitude, double maxLongitude, double minLatitude, double minLongitude) {
  CoverageMap::SetExtent(maxLatitude, maxLongitude, minLatitude, minLongitude);
  double booms = 0;
  for (const CoverageSection& s : sections_) booms += s.width;
  double ex = plane_.EastOf(maxLongitude);
  double ny = plane_.NorthOf(maxLatitude);
  const double pw = width_ * 10.0, ph = height_ * 10.0;
  const double sx = pw / ex, sy = ph / ny;
  if (sx < sy) {
    const double margin = 2 * booms + 10 / sx;
    ex += margin;
    ny += margin;
    const double printed = pw * 0.00254;  // centimetres
    metricScale_ = ex / printed;
    scale_ = (printed / 0.0254) / ex;
  } else {
    const double margin = 2 * booms + 10 / sy;
    ex += margin;
    ny += margin;
    const double printed = ph * 0.00254;
    metricScale_ = ny / printed;
    scale_ = (printed / 0.0254) / ny;
  }
  englishScale_ = metricScale_ * 2.54 / 1609.344;
  // In the same example offX is 24.5 m and offY is (500 - 275) / 2 + 24.5 = 137 m. The origin
  // moves that far west and south; both coordinates are worked out before SetOrigin changes the
  // plane they are measured on.
  const double offX = (width_ / scale_ - ex) / 2 + booms;
  const double offY = (height_ / scale_ - ny) / 2 + booms;
  const double originLatitude = plane_.LatitudeOf(-offY);
  const double originLongitude = plane_.LongitudeOf(-offX);
  plane_.SetOrigin(originLatitude, originLongitude);
}

bool CoverageMapBitmap::SetSections(int count, const FDAT_APPLRPT_BOOM* booms) {
  const bool ok = CoverageMap::SetSections(count, booms);
  // Sized by the sections the base kept, which may be fewer than count.
  traces_.assign(sections_.size(), SectionTrace{});
  return ok;
}

void CoverageMapBitmap::AddFix() {
  if (!ready_ || !fix_) return;
  const double px = plane_.EastOf(fix_->longitude) * scale_;
  const double py = height_ - plane_.NorthOf(fix_->latitude) * scale_;
  // A damaged position would drag every stroke to a corner.
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  double ux = 0, uy = 0;
  // A fix turned down here leaves the traces alone, so the next accepted one draws from the last
  // accepted position.
  if (!AcceptStroke(stroke_, px, py, ux, uy)) return;
  const std::size_t count = std::min(sections_.size(), traces_.size());
  ends_.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    ends_[i] = SectionEndPoint(px, py, ux, uy, sections_[i].lateral, sections_[i].foreAft, scale_);
  // Each product's strokes together, so that the surface changes images once
  // a product rather than once a stroke; a stroke's pen stays selected for
  // the next one (the surface skips selecting the pen it already has).
  for (std::size_t q = 0; q < products_.size() && q < images_.size(); ++q) {
    const CoverageProduct& product = products_[q];
    // Written as a negated comparison so that a rate that is not a number is skipped like zero.
    // zeroFlag_ lets any rate draw.
    if (!images_[q] || (!zeroFlag_ && !(product.actual > 0))) continue;
    for (std::size_t i = 0; i < count; ++i) {
      const CoverageSection& section = sections_[i];
      const SectionTrace& trace = traces_[i];
      // A section needs an earlier end point to draw from. With a mask of 5, only sections 0 and 2
      // draw this product.
      if (!section.on || trace.first || ((product.sectionMask >> i) & 1u) == 0) continue;
      productSurface_->SelectPen(KFX_Pen::Solid(SectionPenWidth(section.width, scale_), product.color));
      productSurface_->SelectImage(images_[q]);
      productSurface_->MoveTo(trace.x, trace.y);
      productSurface_->LineTo(ends_[i].x, ends_[i].y);
    }
  }
  // Sections that are off move along too; otherwise switching one on would draw a stroke across
  // the whole gap.
  for (std::size_t i = 0; i < count; ++i) {
    traces_[i].first = false;
    traces_[i].x = ends_[i].x;
    traces_[i].y = ends_[i].y;
  }
}

void CoverageMapBitmap::AddScoutHeader(const FDAT_SCOUTHDR* header) {
  CoverageMap::AddScoutHeader(header);
  // Each object gets a new trace, so its line does not join the one before.
  if (header)
    scoutTrace_ = std::make_unique<ScoutTrace>();
  else
    scoutTrace_.reset();
}

void CoverageMapBitmap::AddScoutPoint(const FDAT_SCOUTPOINT& point) {
  if (!scoutHeader_ || !scoutTrace_ || !ready_ || !scoutReady_) return;
  const double east = plane_.EastOf(point.longitude) * scale_ + 0.5;
  const double north = plane_.NorthOf(point.latitude) * scale_ + 0.5;
  if (!std::isfinite(east) || !std::isfinite(north)) return;
  const int x = TruncateToInt(east);
  const int y = TruncateToInt(height_ - std::trunc(north));
  const KFX_Color color = scoutHeader_->color & 0xFFFFFF;
  ScoutTrace& trace = *scoutTrace_;
  const int type = static_cast<int>(scoutHeader_->typeFlags & 7u);

  scoutSurface_->SelectImage(scoutImage_);
  const KFX_Pen oldPen = scoutSurface_->SelectPen(KFX_Pen::Solid(1, color));
  if (type == kScoutTypePoint) {
    const KFX_Brush oldBrush = scoutSurface_->SelectBrush(KFX_Brush::Solid(color));
    scoutSurface_->Ellipse(Offset(x, -4), Offset(y, -4), Offset(x, 4), Offset(y, 4));
    scoutSurface_->SelectBrush(oldBrush);
  } else if (type == kScoutTypeArea || type == kScoutTypeLine) {
    if (trace.first) {
      trace.first = false;
      trace.firstX = trace.lastX = x;
      trace.firstY = trace.lastY = y;
    } else {
      scoutSurface_->MoveTo(trace.lastX, trace.lastY);
      scoutSurface_->LineTo(x, y);
      trace.lastX = x;
      trace.lastY = y;
      if (type == kScoutTypeArea) {
        // The count comes from the file: it only counts down and closes the
        // outline, it never asks for points that did not come.
        int32_t& remaining = scoutHeader_->pointCount;
        // The first point is not counted down. With a count of 4, the second, third and fourth
        // points leave 3, 2 and 1, and the fourth closes the outline. The test against INT32_MIN
        // prevents overflow.
        if (remaining > INT32_MIN) --remaining;
        if (remaining <= 1) scoutSurface_->LineTo(trace.firstX, trace.firstY);
      }
    }
  }
  scoutSurface_->SelectPen(oldPen);
}

bool CoverageMapBitmap::Finish() {
  if (!ready_ || !productSurface_) return true;
  // The scouting image is finished: it is only read from now on.
  if (scoutSurface_) scoutSurface_->SelectImage(scoutPlaceholder_.get());
  // The frame lies just outside the job's bounds, which the base keeps unpadded. In the SetExtent
  // example the west edge is at 24.5 * 0.9 = 22.05, so left is 21; the east edge is at 427.05, so
  // right is 429.
  const int left = TruncateToInt(std::trunc(plane_.EastOf(minLongitude_) * scale_) - 1);
  const int top = TruncateToInt(std::trunc(height_ - plane_.NorthOf(maxLatitude_) * scale_) - 1);
  const int right = TruncateToInt(std::trunc(plane_.EastOf(maxLongitude_) * scale_) + 2);
  const int bottom = TruncateToInt(std::trunc(height_ - plane_.NorthOf(minLatitude_) * scale_) + 2);
  for (KFX_Image* image : images_) {
    if (!image) continue;
    productSurface_->SelectImage(image);
    const KFX_Pen old = productSurface_->SelectPen(KFX_Pen::Dotted(kFrameGrey));
    productSurface_->MoveTo(left, top);
    productSurface_->LineTo(right, top);
    productSurface_->LineTo(right, bottom);
    productSurface_->LineTo(left, bottom);
    productSurface_->LineTo(left, top);
    productSurface_->SelectPen(KFX_Pen::Solid(1, kBlack));
    // A small solid cross marks the south-west corner of the frame.
    productSurface_->MoveTo(left, Offset(bottom, -4));
    productSurface_->LineTo(left, Offset(bottom, 4));
    productSurface_->MoveTo(Offset(left, -4), bottom);
    productSurface_->LineTo(Offset(left, 4), bottom);
    productSurface_->SelectPen(old);
    OverlayScouting();
  }
  productSurface_->SelectImage(productPlaceholder_.get());
  return true;
}

void CoverageMapBitmap::MarkPlace(int product, double latitude, double longitude, double radius, KFX_Color color) {
  if (!ready_ || !productSurface_ || product < 0 || product >= static_cast<int>(images_.size())) return;
  KFX_Image* image = images_[static_cast<std::size_t>(product)];
  if (!image) return;
  const double px = plane_.EastOf(longitude) * scale_;
  const double py = height_ - plane_.NorthOf(latitude) * scale_;
  // Tested before the range check, because comparisons with a value that is not a number are false
  // and would let it through.
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(radius)) return;
  if (px < -width_ || px > 2.0 * width_ || py < -height_ || py > 2.0 * height_) return;
  // Three pixels of clearance, at least 4 and at most the image width: at 0.9 pixels per metre a
  // radius of 10 m gives 12, and a radius of 0 gives 4.
  const int r = TruncateToInt(std::max(4.0, std::min(radius * scale_ + 3, 1.0 * width_)));
  const int x = TruncateToInt(px), y = TruncateToInt(py);
  productSurface_->SelectImage(image);
  const KFX_Brush brush = productSurface_->SelectBrush(KFX_Brush::Hollow());
  // The wider white ring stays visible on both sides of the coloured one, which sets the mark off
  // from the coverage.
  const KFX_Pen pen = productSurface_->SelectPen(KFX_Pen::Solid(4, 0xFFFFFF));
  productSurface_->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
  productSurface_->SelectPen(KFX_Pen::Solid(2, color));
  productSurface_->Ellipse(x - r, y - r, x + r + 1, y + r + 1);
  productSurface_->SelectPen(pen);
  productSurface_->SelectBrush(brush);
  productSurface_->SelectImage(productPlaceholder_.get());
}

}  // namespace coverage
