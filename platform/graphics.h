#pragma once
// What the report needs of the platform's graphics: realized fonts, bitmaps,
// off-screen images and the drawing surfaces they are used on. The desktop
// program installs a factory that makes real ones; without it, a headless
// factory makes fonts that only keep their description, bitmaps that only
// check the file, in-memory images and surfaces that record what is drawn
// (platform/recording_surface.h).

#include <cstdint>
#include <memory>
#include <string>

struct KFX_FontDescription {
  std::string faceName;
  int height = 0;   // thousandths of an inch; positive: cell height, negative: character height
  int weight = 400; // 400 normal, 700 bold
};

class KFX_PlatformFont {
 public:
  explicit KFX_PlatformFont(KFX_FontDescription description) : description_(std::move(description)) {}
  virtual ~KFX_PlatformFont() = default;
  const KFX_FontDescription& Description() const { return description_; }

 private:
  KFX_FontDescription description_;
};

class KFX_Bitmap {
 public:
  virtual ~KFX_Bitmap() = default;
  // Dimensions in pixels as recorded from the bitmap file (or set by whoever
  // drew the bitmap).
  int width = 0;
  int height = 0;
};

// Colours are 0x00BBGGRR throughout.
using KFX_Color = uint32_t;

enum class KFX_ImageFormat {
  Color,  // 24-bit colour
  Mask,   // 1 bit per pixel: black (0x000000) or white (0xFFFFFF)
};

// The largest image an implementation agrees to create: each side at most
// kMaxSide pixels and at most kMaxPixels in all.
struct KFX_ImageLimits {
  static constexpr int kMaxSide = 32767;
  static constexpr long long kMaxPixels = 1LL << 26;
  static bool Allowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<long long>(width) * height <= kMaxPixels;
  }
};

// An off-screen raster image that a KFX_ImageSurface draws into. It starts
// empty (0 x 0); Create gives it a size and format, its pixels undefined
// until filled. An image must not be re-created while a surface has it
// selected. Images and surfaces must come from the same factory.
class KFX_Image : public KFX_Bitmap {
 public:
  // Sizes the image; false (and the image left empty) when it cannot be made,
  // among others when KFX_ImageLimits refuses the size.
  virtual bool Create(int width, int height, KFX_ImageFormat format) = 0;
  virtual bool IsEmpty() const = 0;
  virtual KFX_ImageFormat Format() const = 0;
  // Sets every pixel (a mask takes white for any colour but black).
  virtual void Fill(KFX_Color color) = 0;
  // The pixel's colour; kNoPixel outside the image.
  virtual KFX_Color Pixel(int x, int y) const = 0;
  static constexpr KFX_Color kNoPixel = 0xFFFFFFFFu;
};

// A pen: a solid line `width` pixels (surface units) wide with square ends
// and mitred joins, or a 1-pixel dotted line whatever the surface's scale.
struct KFX_Pen {
  enum class Style { Solid, Dotted };
  Style style = Style::Solid;
  int width = 1;
  KFX_Color color = 0;
  static KFX_Pen Solid(int width, KFX_Color color) { return {Style::Solid, width < 1 ? 1 : width, color}; }
  static KFX_Pen Dotted(KFX_Color color) { return {Style::Dotted, 1, color}; }
  bool operator==(const KFX_Pen&) const = default;
};

// A brush: solid colour, or hollow (fills nothing).
struct KFX_Brush {
  bool hollow = true;
  KFX_Color color = 0;
  static KFX_Brush Solid(KFX_Color color) { return {false, color}; }
  static KFX_Brush Hollow() { return {}; }
  bool operator==(const KFX_Brush&) const = default;
};

// A drawing surface (screen, printer, preview, off-screen image). Coordinates
// are in the surface's units: pixels with y downward on images. Holds a
// current pen, brush and position; starts with a black 1-pixel pen, a hollow
// brush and the position (0, 0). Drawing operations that the report pages
// need beyond these (text, fonts) are added here as the pages are built.
class KFX_DrawingSurface {
 public:
  virtual ~KFX_DrawingSurface() = default;
  // Each returns the one it replaces, so that it can be put back.
  virtual KFX_Pen SelectPen(const KFX_Pen& pen) = 0;
  virtual KFX_Brush SelectBrush(const KFX_Brush& brush) = 0;
  virtual void MoveTo(int x, int y) = 0;
  // A line with the current pen from the current position, which then moves
  // to (x, y).
  virtual void LineTo(int x, int y) = 0;
  // An ellipse inside the rectangle, outlined with the pen and filled with
  // the brush.
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  // Fills the rectangle, right and bottom edges excluded, with the brush.
  virtual void FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) = 0;
  // Copies `source` with its top-left corner at (x, y): every source pixel
  // that is not `transparent` replaces the surface's; the others leave the
  // surface as it was.
  virtual void DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) = 0;

  // ---- report pages ----------------------------------------------------
  // Report surfaces (screen, printer, PDF) work in thousandths of an inch
  // with y growing upward; image surfaces ignore these operations.

  // Selects a realized font (nullptr: the surface's default font) and
  // returns the one selected before.
  virtual KFX_PlatformFont* SelectFont(KFX_PlatformFont* font) { return nullptr; }
  virtual void SetTextColor(KFX_Color color) {}
  // Alignment of drawn text to its reference point, which lies at the bottom
  // of the character cell: 8 left end, 10 right end, 14 middle.
  virtual void SetTextAlign(int align) {}
  // Width of the first `length` characters of `text` (8-bit Windows-1252) in
  // the selected font, in surface units.
  virtual int MeasureText(const char* text, int length) { return 0; }
  // Draws the first `length` characters of `text` at the reference point
  // (x, y), placed by the current alignment, in the text colour.
  virtual void DrawText(int x, int y, const char* text, int length) {}
  // Outlines the rectangle with the current pen and fills it with the
  // current brush.
  virtual void Rectangle(int left, int top, int right, int bottom) {}
  // Copies the whole bitmap, stretched, into the rectangle whose corner is
  // (x, y) and whose size is width by height (a negative height runs
  // downward on a y-upward surface).
  virtual void StretchBitmap(KFX_Bitmap& bitmap, int x, int y, int width, int height) {}
  // True for printers, print previews and documents for printing (PDF).
  virtual bool IsPrinter() const { return false; }
};

// A drawing surface that draws into the off-screen image selected in it.
// Nothing is drawn while no image is selected. The selected image must
// outlive its selection.
class KFX_ImageSurface : public KFX_DrawingSurface {
 public:
  // Selects `image` (nullptr: none) and returns the one selected before.
  virtual KFX_Image* SelectImage(KFX_Image* image) = 0;
  virtual KFX_Image* SelectedImage() const = 0;
};

class KFX_GraphicsFactory {
 public:
  virtual ~KFX_GraphicsFactory() = default;
  virtual std::unique_ptr<KFX_PlatformFont> CreateFont(const KFX_FontDescription& description) = 0;
  // Loads a device-independent bitmap file; nullptr when it cannot.
  virtual std::unique_ptr<KFX_Bitmap> LoadBitmap(const char* path) = 0;
  // An empty off-screen image. The default makes an in-memory image.
  virtual std::unique_ptr<KFX_Image> CreateImage();
  // An off-screen surface suited to drawing for `reference` (which may be
  // nullptr), with no image selected; nullptr when none can be made. The
  // default makes a recording surface.
  virtual std::unique_ptr<KFX_ImageSurface> CreateImageSurface(KFX_DrawingSurface* reference);
};

// The factory in use (the headless one until another is set; nullptr
// restores it). The factory set must outlive its use.
KFX_GraphicsFactory& KFX_Graphics();
void KFX_SetGraphics(KFX_GraphicsFactory* factory);
