#pragma once
// The Qt graphics: off-screen images held as QImage and a surface that draws
// into them with QPainter, antialiasing off, so that every pixel is either
// the background or exactly a pen or brush colour.

#include <QImage>
#include <QPainter>
#include <QPen>
#include <memory>

#include "platform/graphics.h"

class KFX_QtImageSurface;

// Colour images are 32-bit RGB; masks are 1 bit per pixel with the colour
// table black (index 0), white (index 1). An image that is re-created or
// destroyed while a surface has it selected is first let go by the surface.
class KFX_QtImage : public KFX_Image {
 public:
  KFX_QtImage() = default;
  ~KFX_QtImage() override;
  KFX_QtImage(const KFX_QtImage& other) : KFX_Image(other), format_(other.format_), image_(other.image_) {}
  KFX_QtImage& operator=(const KFX_QtImage&) = delete;
  bool Create(int width, int height, KFX_ImageFormat format) override;
  bool IsEmpty() const override { return image_.isNull(); }
  KFX_ImageFormat Format() const override { return format_; }
  void Fill(KFX_Color color) override;
  KFX_Color Pixel(int x, int y) const override;
  // Takes over a loaded picture as a colour image; false when it is null.
  bool Adopt(const QImage& image);
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }

 private:
  friend class KFX_QtImageSurface;
  void Release();

  KFX_ImageFormat format_ = KFX_ImageFormat::Color;
  QImage image_;
  KFX_QtImageSurface* holder_ = nullptr;  // the surface that has it selected
};

// Draws only into selected KFX_QtImage colour images; with a mask or another
// kind of image selected the calls change nothing but the current pen, brush
// and position. Solid lines are filled straight into the image (the pen's
// rectangle with square ends); everything else goes through a QPainter that
// is opened on the first drawing that needs it. Lines are clipped to the image before Qt sees them, and pens
// and ellipses far larger than the image are held to a size near it, so
// damaged coordinates cost nothing.
class KFX_QtImageSurface : public KFX_ImageSurface {
 public:
  KFX_QtImageSurface() = default;
  ~KFX_QtImageSurface() override;
  KFX_QtImageSurface(const KFX_QtImageSurface&) = delete;
  KFX_QtImageSurface& operator=(const KFX_QtImageSurface&) = delete;

  KFX_Pen SelectPen(const KFX_Pen& pen) override;
  KFX_Brush SelectBrush(const KFX_Brush& brush) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) override;
  void DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) override;
  KFX_Image* SelectImage(KFX_Image* image) override;
  KFX_Image* SelectedImage() const override { return selected_; }

 private:
  void ApplyPen();
  void ApplyBrush();
  QImage* Target();
  QPainter* Painter();  // active on the selected image, or null
  void EndPainting();
  int PenWidth() const;

  KFX_Image* selected_ = nullptr;
  KFX_QtImage* painted_ = nullptr;  // selected_ when it is drawn into
  QPainter painter_;
  KFX_Pen pen_;
  KFX_Brush brush_;
  int x_ = 0, y_ = 0;
};

// Makes Qt fonts (KFX_QtFont, realized per device resolution), images and
// image surfaces. Report pages are drawn with KFX_QtPageSurface.
class KFX_QtGraphics : public KFX_GraphicsFactory {
 public:
  std::unique_ptr<KFX_PlatformFont> CreateFont(const KFX_FontDescription& description) override;
  std::unique_ptr<KFX_Bitmap> LoadBitmap(const char* path) override;
  std::unique_ptr<KFX_Image> CreateImage() override;
  std::unique_ptr<KFX_ImageSurface> CreateImageSurface(KFX_DrawingSurface* reference) override;
};

QColor KFX_ToQColor(KFX_Color color);
KFX_Color KFX_FromQRgb(QRgb rgb);
// A solid pen `solidWidth` device pixels wide with square ends and mitred
// joins, or a dotted one-pixel cosmetic pen (one pixel on, two off).
QPen KFX_ToQPen(const KFX_Pen& pen, double solidWidth);
QBrush KFX_ToQBrush(const KFX_Brush& brush);
// Cuts the segment a-b to `box`; false when nothing of it lies inside.
bool KFX_ClipSegment(QPointF& a, QPointF& b, const QRectF& box);
