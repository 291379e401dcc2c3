#include "platform/qt/qt_graphics.h"

#include "platform/qt/qt_font.h"

#include <QPen>
#include <algorithm>
#include <cmath>

QColor KFX_ToQColor(KFX_Color c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

KFX_Color KFX_FromQRgb(QRgb rgb) {
  return KFX_Color(qRed(rgb)) | (KFX_Color(qGreen(rgb)) << 8) | (KFX_Color(qBlue(rgb)) << 16);
}

QPen KFX_ToQPen(const KFX_Pen& pen, double solidWidth) {
  QPen made(KFX_ToQColor(pen.color));
  if (pen.style == KFX_Pen::Style::Dotted) {
    made.setStyle(Qt::DotLine);
    made.setWidth(1);
    made.setCosmetic(true);
  } else {
    made.setStyle(Qt::SolidLine);
    made.setWidthF(solidWidth);
    made.setCapStyle(Qt::SquareCap);
    made.setJoinStyle(Qt::MiterJoin);
  }
  return made;
}

QBrush KFX_ToQBrush(const KFX_Brush& brush) {
  return brush.hollow ? QBrush(Qt::NoBrush) : QBrush(KFX_ToQColor(brush.color));
}

bool KFX_ClipSegment(QPointF& a, QPointF& b, const QRectF& box) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  const QPointF start = a;
  a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
  b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
  return true;
}

// ---------------------------------------------------------------- images

KFX_QtImage::~KFX_QtImage() { Release(); }

void KFX_QtImage::Release() {
  if (holder_) holder_->SelectImage(nullptr);
}

bool KFX_QtImage::Create(int w, int h, KFX_ImageFormat format) {
  Release();
  image_ = QImage();
  width = height = 0;
  if (!KFX_ImageLimits::Allowed(w, h)) return false;
  QImage made(w, h, format == KFX_ImageFormat::Mask ? QImage::Format_Mono : QImage::Format_RGB32);
  if (made.isNull()) return false;
  if (format == KFX_ImageFormat::Mask) made.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  image_ = std::move(made);
  format_ = format;
  width = w;
  height = h;
  return true;
}

void KFX_QtImage::Fill(KFX_Color color) {
  if (image_.isNull()) return;
  if (format_ == KFX_ImageFormat::Mask)
    image_.fill((color & 0xFFFFFF) == 0 ? 0u : 1u);
  else
    image_.fill(KFX_ToQColor(color));
}

KFX_Color KFX_QtImage::Pixel(int x, int y) const {
  if (image_.isNull() || !image_.valid(x, y)) return kNoPixel;
  return KFX_FromQRgb(image_.pixel(x, y));
}

bool KFX_QtImage::Adopt(const QImage& image) {
  Release();
  if (image.isNull() || !KFX_ImageLimits::Allowed(image.width(), image.height())) return false;
  image_ = image.convertToFormat(QImage::Format_RGB32);
  if (image_.isNull()) return false;
  format_ = KFX_ImageFormat::Color;
  width = image_.width();
  height = image_.height();
  return true;
}

// ---------------------------------------------------------------- surface

namespace {

// The smallest whole number not below v, for values well inside the int
// range (std::ceil is a library call on most builds).
inline int Ceil(double v) {
  const int t = static_cast<int>(v);
  return t + (v > t);
}

// Fills, in the 32-bit pixels `bits` (rows `stride` bytes apart, `width` by
// `height`), the pixels whose centres lie in the convex polygon given by its
// corners in order. A pixel (x, y) has its centre at (x, y); the polygon's
// top and left edges belong to it, its bottom and right ones do not, so
// polygons that share an edge never both paint the pixels on it.
void FillConvex(uchar* bits, qsizetype stride, int width, int height, const double (&px)[4], const double (&py)[4],
                QRgb colour) {
  // The polygon is where every edge's half-plane meets: each edge that is
  // not level bounds x from the left or from the right along its line
  // x = a + b y; the level ones are the top and bottom rows.
  double top = py[0], bottom = py[0], cx = 0, cy = 0;
  for (int i = 0; i < 4; ++i) {
    top = std::min(top, py[i]);
    bottom = std::max(bottom, py[i]);
    cx += px[i] / 4;
    cy += py[i] / 4;
  }
  double leftA[4], leftB[4], rightA[4], rightB[4];
  int lefts = 0, rights = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) & 3;
    const double dy = py[j] - py[i];
    if (std::abs(dy) < 1e-9) continue;
    const double b = (px[j] - px[i]) / dy, a = px[i] - b * py[i];
    if (cx >= a + b * cy) {
      leftA[lefts] = a;
      leftB[lefts++] = b;
    } else {
      rightA[rights] = a;
      rightB[rights++] = b;
    }
  }
  const int first = std::max(0, Ceil(top));
  const int last = std::min(height, Ceil(bottom));
  for (int y = first; y < last; ++y) {
    double left = 0, right = width;
    for (int k = 0; k < lefts; ++k) left = std::max(left, leftA[k] + leftB[k] * y);
    for (int k = 0; k < rights; ++k) right = std::min(right, rightA[k] + rightB[k] * y);
    const int from = Ceil(left), to = Ceil(right);
    if (from >= to) continue;
    auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(line + from, line + to, colour);
  }
}

}  // namespace

KFX_QtImageSurface::~KFX_QtImageSurface() { SelectImage(nullptr); }

QImage* KFX_QtImageSurface::Target() { return painted_ ? &painted_->Image() : nullptr; }

QPainter* KFX_QtImageSurface::Painter() {
  if (!painted_) return nullptr;
  if (!painter_.isActive()) {
    if (!painter_.begin(&painted_->Image())) return nullptr;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    ApplyPen();
    ApplyBrush();
  }
  return &painter_;
}

void KFX_QtImageSurface::EndPainting() {
  if (painter_.isActive()) painter_.end();
}

KFX_Image* KFX_QtImageSurface::SelectImage(KFX_Image* image) {
  KFX_Image* old = selected_;
  if (image == selected_) return old;
  EndPainting();
  if (auto* previous = dynamic_cast<KFX_QtImage*>(selected_); previous && previous->holder_ == this)
    previous->holder_ = nullptr;
  selected_ = image;
  painted_ = nullptr;
  auto* qt = dynamic_cast<KFX_QtImage*>(image);
  if (!qt) return old;
  // An image is drawn into by one surface at a time.
  if (qt->holder_) qt->holder_->SelectImage(nullptr);
  qt->holder_ = this;
  // The painter starts with the first drawing that needs it: solid lines,
  // most of what is drawn, are filled straight into the image.
  if (!qt->Image().isNull() && qt->Format() == KFX_ImageFormat::Color) painted_ = qt;
  return old;
}

int KFX_QtImageSurface::PenWidth() const {
  if (pen_.style == KFX_Pen::Style::Dotted || !painted_) return 1;
  // A pen much wider than the picture paints no differently near it.
  const QImage& image = painted_->Image();
  const int most = 2 * (image.width() + image.height()) + 16;
  return std::clamp(pen_.width, 1, most);
}

void KFX_QtImageSurface::ApplyPen() {
  if (painter_.isActive()) painter_.setPen(KFX_ToQPen(pen_, PenWidth()));
}

void KFX_QtImageSurface::ApplyBrush() {
  if (painter_.isActive()) painter_.setBrush(KFX_ToQBrush(brush_));
}

KFX_Pen KFX_QtImageSurface::SelectPen(const KFX_Pen& pen) {
  KFX_Pen old = pen_;
  if (pen == pen_) return old;  // making a QPen is not free; strokes reuse theirs
  pen_ = pen;
  ApplyPen();
  return old;
}

KFX_Brush KFX_QtImageSurface::SelectBrush(const KFX_Brush& brush) {
  KFX_Brush old = brush_;
  brush_ = brush;
  ApplyBrush();
  return old;
}

void KFX_QtImageSurface::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void KFX_QtImageSurface::LineTo(int x, int y) {
  QPointF a(x_, y_), b(x, y);
  x_ = x;
  y_ = y;
  if (!painted_) return;
  QImage& image = painted_->Image();
  const int imageWidth = image.width(), imageHeight = image.height();
  // Clip with a border wider than the pen, so that the cut ends and their
  // caps stay outside the picture; the cut ends stay where they fall, so
  // that the line keeps its course.
  const int width = PenWidth();
  const double border = width + 4;
  const QRectF box(QPointF(-border, -border), QPointF(imageWidth + border, imageHeight + border));
  if ((!box.contains(a) || !box.contains(b)) && !KFX_ClipSegment(a, b, box)) return;
  const double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
  if (pen_.style == KFX_Pen::Style::Dotted) {
    if (QPainter* painter = Painter())
      painter->drawLine(QLineF(std::round(x0), std::round(y0), std::round(x1), std::round(y1)));
    return;
  }
  // A solid line is the rectangle its pen sweeps, with square ends half a
  // pen width beyond the end points; a line without length is a square.
  EndPainting();
  const double half = width / 2.0;
  const double dx = x1 - x0, dy = y1 - y0;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
  const double ax = x0 - ux * half, ay = y0 - uy * half;  // the ends, caps included
  const double bx = x1 + ux * half, by = y1 + uy * half;
  const double nx = -uy * half, ny = ux * half;  // half the pen across the line
  const double px[4] = {ax + nx, bx + nx, bx - nx, ax - nx};
  const double py[4] = {ay + ny, by + ny, by - ny, ay - ny};
  const QRgb colour = KFX_ToQColor(pen_.color).rgb();
  FillConvex(image.bits(), image.bytesPerLine(), imageWidth, imageHeight, px, py, colour);
}

void KFX_QtImageSurface::Ellipse(int left, int top, int right, int bottom) {
  QImage* image = Target();
  if (!image) return;
  const double l = std::min(left, right), r = std::max(left, right);
  const double t = std::min(top, bottom), b = std::max(top, bottom);
  const double border = PenWidth() + 4;
  if (r < -border || l > image->width() + border || b < -border || t > image->height() + border) return;
  const double most = 4.0 * (image->width() + image->height()) + 64;
  if (r - l > most || b - t > most) return;
  if (QPainter* painter = Painter()) painter->drawEllipse(QRect(QPoint(int(l), int(t)), QPoint(int(r), int(b))));
}

void KFX_QtImageSurface::FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) {
  QImage* image = Target();
  if (!image || brush.hollow) return;
  const int l = std::max(left, 0), t = std::max(top, 0);
  const int r = std::min(right, image->width()), b = std::min(bottom, image->height());
  if (l >= r || t >= b) return;
  if (QPainter* painter = Painter()) painter->fillRect(QRect(l, t, r - l, b - t), KFX_ToQColor(brush.color));
}

void KFX_QtImageSurface::DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) {
  QImage* image = Target();
  auto* qt = dynamic_cast<const KFX_QtImage*>(&source);
  if (!image || !qt || qt->Image().isNull() || &qt->Image() == image) return;
  if (x >= image->width() || y >= image->height() || static_cast<long long>(x) + qt->width <= 0 ||
      static_cast<long long>(y) + qt->height <= 0)
    return;
  // Every pixel of the source but the transparent colour is copied over the
  // target.
  EndPainting();
  const QImage copied =
      qt->Image().format() == QImage::Format_RGB32 ? qt->Image() : qt->Image().convertToFormat(QImage::Format_RGB32);
  if (copied.isNull()) return;
  const QRgb key = 0xFF000000u | KFX_ToQColor(transparent).rgb();
  // Source rows and columns that land on the target; x and y are known to
  // be within one picture of it, so none of this overflows.
  const int firstRow = std::max(0, -y), lastRow = std::min(copied.height(), image->height() - y);
  const int firstCol = std::max(0, -x), lastCol = std::min(copied.width(), image->width() - x);
  for (int row = firstRow; row < lastRow; ++row) {
    const auto* from = reinterpret_cast<const QRgb*>(copied.constScanLine(row));
    auto* to = reinterpret_cast<QRgb*>(image->scanLine(row + y));
    for (int col = firstCol; col < lastCol; ++col) {
      const QRgb pixel = from[col] | 0xFF000000u;
      if (pixel != key) to[col + x] = pixel;
    }
  }
}

// ---------------------------------------------------------------- factory

std::unique_ptr<KFX_PlatformFont> KFX_QtGraphics::CreateFont(const KFX_FontDescription& description) {
  return std::make_unique<KFX_QtFont>(description);
}

std::unique_ptr<KFX_Bitmap> KFX_QtGraphics::LoadBitmap(const char* path) {
  if (!path) return nullptr;
  QImage loaded;
  if (!loaded.load(QString::fromLocal8Bit(path), "BMP")) return nullptr;
  auto image = std::make_unique<KFX_QtImage>();
  if (!image->Adopt(loaded)) return nullptr;
  return image;
}

std::unique_ptr<KFX_Image> KFX_QtGraphics::CreateImage() { return std::make_unique<KFX_QtImage>(); }

std::unique_ptr<KFX_ImageSurface> KFX_QtGraphics::CreateImageSurface(KFX_DrawingSurface*) {
  return std::make_unique<KFX_QtImageSurface>();
}
