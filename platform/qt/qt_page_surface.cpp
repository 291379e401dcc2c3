/*
 * Turns drawing calls in logical units into QPainter calls in device pixels. Both constructors end
 * in Init, which reads the device's resolution and any clip the painter already has, then applies
 * pen, brush and font. A shape goes through ToDevice, is tested against Visible with a margin for
 * its pen, and only then reaches the painter. Pen width and font size depend on the resolution, so
 * both are made anew when it changes. Once painter_ is null, after End or a failed start, drawing
 * calls return early while the selected state is still kept.
 */
#include "platform/qt/qt_page_surface.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_font.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/windows1252.h"

namespace {

// Device sizes beyond this many pixels come only from damaged coordinates;
// such shapes are not drawn.
constexpr double kMaxDeviceSize = 1e7;

// Cuts the segment a-b to `box`; false when nothing of it lies inside.
QRectF Grown(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

// NaN fails these comparisons too, so a rectangle with a NaN or infinite width or height is
// refused. Position is only checked for being finite; the size limit applies to width and height.
bool Sane(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && r.width() <= kMaxDeviceSize &&
         r.height() <= kMaxDeviceSize;
}

// A copy of any image as a QImage.
QImage ToQImage(const KFX_Bitmap& bitmap) {
  if (auto* qt = dynamic_cast<const KFX_QtImage*>(&bitmap)) return qt->Image();
  auto* image = dynamic_cast<const KFX_Image*>(&bitmap);
  // The size is checked before the pixel buffer is allocated. The null image returned here makes
  // StretchBitmap draw nothing.
  if (!image || image->IsEmpty() || !KFX_ImageLimits::Allowed(image->width, image->height)) return {};
  QImage out(image->width, image->height, QImage::Format_RGB32);
  if (out.isNull()) return {};
  for (int row = 0; row < out.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
    for (int col = 0; col < out.width(); ++col) line[col] = KFX_ToQColor(image->Pixel(col, row)).rgb();
  }
  return out;
}

}  // namespace

KFX_QtPageSurface::KFX_QtPageSurface(QPaintDevice* device) {
  // painter_ is set only when begin succeeds, so a null or unusable device leaves the surface
  // inactive.
  if (device && ownPainter_.begin(device)) painter_ = &ownPainter_;
  Init();
}

KFX_QtPageSurface::KFX_QtPageSurface(QPainter& painter) : painter_(&painter) { Init(); }

KFX_QtPageSurface::~KFX_QtPageSurface() { End(); }

void KFX_QtPageSurface::End() {
  // Comparing addresses tells an own painter from one handed in, which must stay active for its
  // owner. A second call finds painter_ null and does nothing.
  if (painter_ == &ownPainter_ && ownPainter_.isActive()) ownPainter_.end();
  painter_ = nullptr;
}

void KFX_QtPageSurface::Init() {
  if (!Active()) {
    painter_ = nullptr;
    return;
  }
  QPaintDevice* device = painter_->device();
  // The resolution must be known before ApplyPen and RealizeFont below use it. A device that
  // reports none leaves the defaults in place.
  if (device->logicalDpiX() > 0) dpiX_ = device->logicalDpiX();
  if (device->logicalDpiY() > 0) dpiY_ = device->logicalDpiY();
  const QPaintEngine* engine = painter_->paintEngine();
  // Output through the PDF engine counts as a printer whatever type the device reports.
  printer_ = device->devType() == QInternal::Printer || (engine && engine->type() == QPaintEngine::Pdf);
  if (painter_->hasClipping()) baseClip_ = painter_->clipRegion();
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Coverage maps are flat colours whose exact values tell the rate class:
  // PDF and print output keep them lossless (never JPEG).
  painter_->setRenderHint(QPainter::LosslessImageRendering, true);
  ApplyPen();
  ApplyBrush();
  RealizeFont();
}

// ---------------------------------------------------------------- mapping

void KFX_QtPageSurface::SetOrigin(int logicalX, int logicalY) {
  originX_ = logicalX;
  originY_ = logicalY;
}

void KFX_QtPageSurface::SetResolution(double dpiX, double dpiY) {
  // Written as a negated comparison so that NaN is refused as well. If either value is bad,
  // neither is changed.
  if (!(dpiX > 0) || !(dpiY > 0)) return;
  dpiX_ = dpiX;
  dpiY_ = dpiY;
  ApplyPen();
  RealizeFont();
}

QPointF KFX_QtPageSurface::ToDevice(double x, double y) const {
  // With origin (0, 0) at 96 dpi, logical (1000, -500) gives device point (96, 48).
  return QPointF((x - originX_) * dpiX_ / 1000.0, (originY_ - y) * dpiY_ / 1000.0);
}

QRectF KFX_QtPageSurface::DeviceRect(int x1, int y1, int x2, int y2) const {
  return QRectF(ToDevice(x1, y1), ToDevice(x2, y2)).normalized();
}

void KFX_QtPageSurface::SetClip(int x1, int y1, int x2, int y2) {
  // Kept in device pixels, so a later SetOrigin or SetResolution does not move the clip; set it
  // again after either.
  clip_ = DeviceRect(x1, y1, x2, y2);
  if (!Active()) return;
  if (baseClip_) {
    // The painter's own clip is put back first, replacing the last one. Intersecting alone could
    // only shrink the clip from call to call.
    painter_->setClipRegion(*baseClip_);
    painter_->setClipRect(*clip_, Qt::IntersectClip);
  } else {
    painter_->setClipRect(*clip_);
  }
}

void KFX_QtPageSurface::ClearClip() {
  clip_.reset();
  if (!Active()) return;
  if (baseClip_)
    painter_->setClipRegion(*baseClip_);
  else
    painter_->setClipping(false);
}

void KFX_QtPageSurface::SetSheetSize(int width, int height) {
  sheetWidth_ = width;
  sheetHeight_ = height;
}

void KFX_QtPageSurface::ClipToSheet(int sheet) {
  const int top = -sheet * sheetHeight_;
  // A clip set again is set again on the device too (a PDF then holds it
  // twice): a surface clipped to the sheet already is left as it is.
  if (clip_ && *clip_ == DeviceRect(0, top, sheetWidth_, top - sheetHeight_)) return;
  SetClip(0, top, sheetWidth_, top - sheetHeight_);
}

void KFX_QtPageSurface::ShowSheet(int sheet) {
  const int top = -sheet * sheetHeight_;
  // The origin comes first because SetClip maps its corners through it. With a sheet height of
  // 11000, sheet 2 has its top at -22000 and its bottom at -33000.
  SetOrigin(0, top);
  // Always set: a new page of the device starts with its clip given again.
  SetClip(0, top, sheetWidth_, top - sheetHeight_);
}

QRectF KFX_QtPageSurface::Visible() const {
  if (!Active()) return {};
  const QPaintDevice* device = painter_->device();
  QRectF all(0, 0, device->width(), device->height());
  // Only the bounding box of the region is used, so this may cover more than really shows. That
  // suits its use for skipping and trimming; the painter does the exact clipping.
  if (baseClip_) all = all.intersected(baseClip_->boundingRect());
  return clip_ ? all.intersected(*clip_) : all;
}

// ---------------------------------------------------------------- pens

void KFX_QtPageSurface::ApplyPen() {
  // A width of 20 at 300 dpi gives 6 pixels; 10 at 96 dpi gives 0.96 and is raised to 1.
  // Horizontal resolution sets the width for lines in every direction.
  if (Active()) painter_->setPen(KFX_ToQPen(pen_, std::clamp(pen_.width * dpiX_ / 1000.0, 1.0, kMaxDeviceSize)));
}

void KFX_QtPageSurface::ApplyBrush() {
  if (Active()) painter_->setBrush(KFX_ToQBrush(brush_));
}

double KFX_QtPageSurface::PenReach() const {
  // Square caps reach half the width past an end, mitres up to twice it.
  return (Active() ? painter_->pen().widthF() : 1.0) * 2 + 2;
}

KFX_Pen KFX_QtPageSurface::SelectPen(const KFX_Pen& pen) {
  KFX_Pen old = pen_;
  pen_ = pen;
  ApplyPen();
  return old;
}

KFX_Brush KFX_QtPageSurface::SelectBrush(const KFX_Brush& brush) {
  KFX_Brush old = brush_;
  brush_ = brush;
  ApplyBrush();
  return old;
}

// ---------------------------------------------------------------- shapes

void KFX_QtPageSurface::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void KFX_QtPageSurface::LineTo(int x, int y) {
  QPointF a = ToDevice(x_, y_), b = ToDevice(x, y);
  // The position moves on even when nothing is drawn, so the next line starts at the right point.
  x_ = x;
  y_ = y;
  if (!Active()) return;
  // The cut ends stay outside the visible area together with their caps.
  if (!KFX_ClipSegment(a, b, Grown(Visible(), PenReach()))) return;
  painter_->drawLine(QLineF(a, b));
}

void KFX_QtPageSurface::Ellipse(int left, int top, int right, int bottom) {
  if (!Active()) return;
  const QRectF box = DeviceRect(left, top, right, bottom);
  // An ellipse cannot be trimmed to the visible area without changing its curve, so an oversized
  // one is skipped whole.
  if (!Sane(box) || !Grown(box, PenReach()).intersects(Visible())) return;
  painter_->drawEllipse(box);
}

void KFX_QtPageSurface::FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) {
  if (!Active() || brush.hollow) return;
  // Trimming first keeps huge coordinates away from the painter. The extra pixel leaves the cut
  // edges outside the visible area.
  const QRectF box = DeviceRect(left, top, right, bottom).intersected(Grown(Visible(), 1));
  if (box.isEmpty()) return;
  painter_->fillRect(box, KFX_ToQColor(brush.color));
}

void KFX_QtPageSurface::Rectangle(int left, int top, int right, int bottom) {
  if (!Active()) return;
  const QRectF box = DeviceRect(left, top, right, bottom);
  const double reach = PenReach();
  if (!Grown(box, reach).intersects(Visible())) return;
  // Edges held just outside the visible area stay invisible with their pen.
  const QRectF held = box.intersected(Grown(Visible(), reach + 2));
  // A box without width or height intersects to an empty rectangle, so the box itself is passed on
  // uncut. Otherwise, with a 1-pixel pen (reach 4) and a visible area starting at 0, a left edge
  // at -5000 is held at -6.
  painter_->drawRect(held.isEmpty() ? box : held);
}

void KFX_QtPageSurface::DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) {
  if (!Active()) return;
  auto* qt = dynamic_cast<const KFX_QtImage*>(&source);
  if (!qt || qt->Image().isNull()) return;
  // Adding in double keeps extreme coordinates from overflowing int.
  const QRectF target = QRectF(ToDevice(x, y), ToDevice(double(x) + qt->width, double(y) - qt->height)).normalized();
  if (!Sane(target) || !target.intersects(Visible())) return;
  QImage overlay = qt->Image().convertToFormat(QImage::Format_ARGB32);
  const QRgb key = KFX_ToQColor(transparent).rgb();
  for (int row = 0; row < overlay.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(overlay.scanLine(row));
    // Alpha is forced to opaque before comparing, so only the colour decides. A match becomes
    // fully transparent, every other pixel fully opaque.
    for (int col = 0; col < overlay.width(); ++col)
      line[col] = (line[col] | 0xFF000000u) == key ? 0u : (line[col] | 0xFF000000u);
  }
  painter_->drawImage(target, overlay);
}

void KFX_QtPageSurface::StretchBitmap(KFX_Bitmap& bitmap, int x, int y, int width, int height) {
  if (!Active() || width == 0 || height == 0) return;
  const QPointF corner = ToDevice(x, y), far = ToDevice(double(x) + width, double(y) + height);
  const QRectF target = QRectF(corner, far).normalized();
  if (!Sane(target) || !target.intersects(Visible())) return;
  // Converted only after the visibility test, since copying pixel by pixel is slow.
  QImage image = ToQImage(bitmap);
  if (image.isNull()) return;
  // Normalizing the target loses its direction, so the image is mirrored instead. A positive
  // height runs upward: at 96 dpi with origin 0, y -1000 and height 1000 give corner 96 and far 0,
  // so the rows are flipped and row 0 lands at the bottom.
  const bool mirrorColumns = far.x() < corner.x(), mirrorRows = far.y() < corner.y();
  if (mirrorColumns || mirrorRows) image = image.mirrored(mirrorColumns, mirrorRows);
  painter_->drawImage(target, image, QRectF(image.rect()));
}

// ---------------------------------------------------------------- text

void KFX_QtPageSurface::RealizeFont() {
  // The cast gives null for no selected font as well, which then falls back to a default
  // description.
  if (auto* qt = dynamic_cast<KFX_QtFont*>(selectedFont_))
    font_ = qt->At(dpiY_);
  else
    font_ = KFX_QtFont::Realize(selectedFont_ ? selectedFont_->Description() : KFX_FontDescription{}, dpiY_);
}

KFX_PlatformFont* KFX_QtPageSurface::SelectFont(KFX_PlatformFont* font) {
  KFX_PlatformFont* old = selectedFont_;
  selectedFont_ = font;
  RealizeFont();
  return old;
}

void KFX_QtPageSurface::SetTextColor(KFX_Color color) { textColor_ = color; }

void KFX_QtPageSurface::SetTextAlign(int align) { align_ = align; }

int KFX_QtPageSurface::MeasureText(const char* text, int length) {
  const QString s = KFX_FromWindows1252(text, length);
  if (s.isEmpty()) return 0;
  const QFontMetricsF metrics(font_, Active() ? painter_->device() : nullptr);
  // From device pixels back to logical units: 48 pixels at 96 dpi measure 500.
  return static_cast<int>(std::lround(metrics.horizontalAdvance(s) * 1000.0 / dpiX_));
}

void KFX_QtPageSurface::DrawText(int x, int y, const char* text, int length) {
  if (!Active()) return;
  const QString s = KFX_FromWindows1252(text, length);
  if (s.isEmpty()) return;
  const QFontMetricsF metrics(font_, painter_->device());
  const double width = metrics.horizontalAdvance(s);
  const QPointF reference = ToDevice(x, y);

  double left = reference.x();
  // Bits 2 and 4 choose the horizontal place: 14 & 6 is 6 (centre), 10 & 6 is 2 (right), 8 & 6 is
  // 0 (left).
  switch (align_ & 6) {
    case 6: left -= width / 2; break;  // centre
    case 2: left -= width; break;      // right
    default: break;                    // left
  }
  double baseline = reference.y() + metrics.ascent();                        // top
  // 24 contains bit 8, so it must be tested before the bottom case. With ascent 12, descent 3 and
  // the reference at 100, the baseline is 112 for top, 100 for baseline and 97 for bottom.
  if ((align_ & 24) == 24) baseline = reference.y();                         // baseline
  else if (align_ & 8) baseline = reference.y() - metrics.descent();         // bottom

  // Glyphs may overhang their cell a little; a margin of one cell covers it.
  const double cell = metrics.ascent() + metrics.descent();
  const QRectF ink(left, baseline - metrics.ascent(), width, cell);
  if (!Sane(ink) || !Grown(ink, cell).intersects(Visible())) return;

  // Saving and restoring keeps the selected shape pen from being replaced by the text colour.
  painter_->save();
  painter_->setFont(font_);
  painter_->setPen(KFX_ToQColor(textColor_));
  painter_->drawText(QPointF(left, baseline), s);
  painter_->restore();
}
