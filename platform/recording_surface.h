#pragma once
// The headless graphics: an in-memory image and an off-screen surface that
// records every call made on it, so that what would be drawn can be checked
// without a display. The recording surface also applies its rectangle fills
// and colour-keyed copies to in-memory images; lines and ellipses are only
// recorded.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics.h"

// Pixels held as 0x00BBGGRR values, one per pixel, for either format.
class KFX_MemoryImage : public KFX_Image {
 public:
  bool Create(int width, int height, KFX_ImageFormat format) override;
  bool IsEmpty() const override { return pixels_.empty(); }
  KFX_ImageFormat Format() const override { return format_; }
  void Fill(KFX_Color color) override;
  KFX_Color Pixel(int x, int y) const override;
  // Sets one pixel; ignored outside the image.
  void SetPixel(int x, int y, KFX_Color color);

 private:
  KFX_ImageFormat format_ = KFX_ImageFormat::Color;
  std::vector<KFX_Color> pixels_;
};

// One recorded call. Points: (x1, y1) and (x2, y2): MoveTo uses the first;
// LineTo records the line's start and end; Ellipse and FillRect their
// rectangle; DrawTransparent its position. `image` is the image selected when
// the call was made (for SelectImage: the one being selected; for
// DrawTransparent the source is `source`).
struct KFX_SurfaceCall {
  enum class Kind {
    SelectImage, SelectPen, SelectBrush, MoveTo, LineTo, Ellipse, FillRect, DrawTransparent,
    SelectFont, SetTextColor, SetTextAlign, DrawText, Rectangle, StretchBitmap,
  };
  Kind kind = Kind::MoveTo;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  KFX_Pen pen;
  KFX_Brush brush;
  KFX_Color color = 0;  // DrawTransparent: the transparent colour
  const KFX_Image* image = nullptr;
  const KFX_Image* source = nullptr;
  std::string text;                      // DrawText; SelectFont: the face name
  const KFX_Bitmap* bitmap = nullptr;    // StretchBitmap
  // A one-line description, for test messages.
  std::string ToString() const;
};

class KFX_RecordingSurface : public KFX_ImageSurface {
 public:
  // Keeps at most `limit` calls; later ones are counted in Dropped().
  explicit KFX_RecordingSurface(std::size_t limit = 1u << 20) : limit_(limit) {}

  KFX_Pen SelectPen(const KFX_Pen& pen) override;
  KFX_Brush SelectBrush(const KFX_Brush& brush) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) override;
  void DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) override;
  KFX_Image* SelectImage(KFX_Image* image) override;
  KFX_Image* SelectedImage() const override { return image_; }
  // Page operations. Text is measured as kCharWidth per character of a font
  // with no height, else |height| / 2 per character, so that tests can
  // predict where lines break.
  KFX_PlatformFont* SelectFont(KFX_PlatformFont* font) override;
  void SetTextColor(KFX_Color color) override;
  void SetTextAlign(int align) override;
  int MeasureText(const char* text, int length) override;
  void DrawText(int x, int y, const char* text, int length) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  void StretchBitmap(KFX_Bitmap& bitmap, int x, int y, int width, int height) override;
  bool IsPrinter() const override { return printer_; }
  void SetPrinter(bool printer) { printer_ = printer; }
  static constexpr int kCharWidth = 100;

  const std::vector<KFX_SurfaceCall>& Calls() const { return calls_; }
  std::size_t Dropped() const { return dropped_; }
  void Clear() {
    calls_.clear();
    dropped_ = 0;
  }
  const KFX_Pen& CurrentPen() const { return pen_; }

 private:
  void Record(const KFX_SurfaceCall& call);

  std::size_t limit_;
  std::vector<KFX_SurfaceCall> calls_;
  std::size_t dropped_ = 0;
  KFX_Image* image_ = nullptr;
  KFX_PlatformFont* font_ = nullptr;
  bool printer_ = false;
  KFX_Pen pen_;
  KFX_Brush brush_;
  int x_ = 0, y_ = 0;
};
