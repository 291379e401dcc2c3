/*
 * Turns drawing calls into a list of KFX_SurfaceCall records that can be printed as text. Each
 * drawing method fills a record through Call(), adds the pen, brush or other values in effect, and
 * hands it to Record(), which notes the selected image and stops storing at a limit. FillRect and
 * DrawTransparent also change pixels when the selected image is a KFX_MemoryImage; the other
 * drawing calls leave no trace in it. The selected pen, brush, font, image and position are
 * updated even when a record is dropped, so later records still show the right state.
 */
#include "platform/recording_surface.h"

#include <algorithm>
#include <cstdio>
#include <new>

bool KFX_MemoryImage::Create(int w, int h, KFX_ImageFormat format) {
  // The old pixels go first, so a refused size or a failed allocation leaves an empty 0 by 0 image
  // rather than the earlier picture.
  pixels_.clear();
  pixels_.shrink_to_fit();
  width = height = 0;
  if (!KFX_ImageLimits::Allowed(w, h)) return false;
  try {
    // Both factors are widened before multiplying, so the product is not computed in int. New
    // pixels start at 0.
    pixels_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The size is set only after the allocation succeeds, because Pixel and SetPixel check against
  // it before indexing pixels_.
  width = w;
  height = h;
  format_ = format;
  return true;
}

void KFX_MemoryImage::Fill(KFX_Color color) {
  // A mask holds two values only. The top byte is ignored, so 0xFF000000 becomes 0 while 0x000001
  // becomes 0xFFFFFF.
  if (format_ == KFX_ImageFormat::Mask) color = (color & 0xFFFFFF) == 0 ? 0 : 0xFFFFFF;
  std::fill(pixels_.begin(), pixels_.end(), color & 0xFFFFFF);
}

KFX_Color KFX_MemoryImage::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return kNoPixel;
  // Rows are stored one after another: in an image 10 wide, pixel (3, 2) is at index 2 * 10 + 3 =
  // 23.
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

void KFX_MemoryImage::SetPixel(int x, int y, KFX_Color color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  color &= 0xFFFFFF;
  if (format_ == KFX_ImageFormat::Mask) color = color == 0 ? 0 : 0xFFFFFF;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = color;
}

std::string KFX_SurfaceCall::ToString() const {
  // snprintf stops at 159 characters and a terminator, so a long face name or drawn text is cut in
  // the output but stays whole in the record.
  char text[160];
  switch (kind) {
    case Kind::SelectImage:
      std::snprintf(text, sizeof text, "SelectImage %p", static_cast<const void*>(image));
      break;
    case Kind::SelectPen:
      std::snprintf(text, sizeof text, "SelectPen %s %d 0x%06X", pen.style == KFX_Pen::Style::Dotted ? "dotted" : "solid",
                    pen.width, pen.color);
      break;
    case Kind::SelectBrush:
      std::snprintf(text, sizeof text, "SelectBrush %s 0x%06X", brush.hollow ? "hollow" : "solid", brush.color);
      break;
    case Kind::MoveTo:
      std::snprintf(text, sizeof text, "MoveTo %d %d", x1, y1);
      break;
    case Kind::LineTo:
      std::snprintf(text, sizeof text, "Line %d %d - %d %d", x1, y1, x2, y2);
      break;
    case Kind::Ellipse:
      std::snprintf(text, sizeof text, "Ellipse %d %d %d %d", x1, y1, x2, y2);
      break;
    case Kind::FillRect:
      std::snprintf(text, sizeof text, "FillRect %d %d %d %d 0x%06X", x1, y1, x2, y2, brush.color);
      break;
    case Kind::DrawTransparent:
      std::snprintf(text, sizeof text, "DrawTransparent %p at %d %d key 0x%06X", static_cast<const void*>(source), x1,
                    y1, color);
      break;
    case Kind::SelectFont:
      // The local buffer hides the member of the same name, hence `this->text`. For this kind x1
      // carries the font height.
      std::snprintf(text, sizeof text, "SelectFont %s %d", this->text.c_str(), x1);
      break;
    case Kind::SetTextColor:
      std::snprintf(text, sizeof text, "TextColor 0x%06X", color);
      break;
    case Kind::SetTextAlign:
      std::snprintf(text, sizeof text, "TextAlign %d", x1);
      break;
    case Kind::DrawText:
      std::snprintf(text, sizeof text, "Text %d %d \"%s\"", x1, y1, this->text.c_str());
      break;
    case Kind::Rectangle:
      std::snprintf(text, sizeof text, "Rectangle %d %d %d %d pen %d 0x%06X brush %s 0x%06X", x1, y1, x2, y2,
                    pen.width, pen.color, brush.hollow ? "hollow" : "solid", brush.color);
      break;
    case Kind::StretchBitmap:
      std::snprintf(text, sizeof text, "StretchBitmap %p at %d %d size %d %d", static_cast<const void*>(bitmap), x1,
                    y1, x2, y2);
      break;
  }
  return text;
}

namespace {

using Kind = KFX_SurfaceCall::Kind;

KFX_SurfaceCall Call(Kind kind, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0) {
  KFX_SurfaceCall c;
  c.kind = kind;
  c.x1 = x1;
  c.y1 = y1;
  c.x2 = x2;
  c.y2 = y2;
  return c;
}

}  // namespace

void KFX_RecordingSurface::Record(const KFX_SurfaceCall& call) {
  // Past the limit calls are only counted, which bounds the memory a long drawing can take.
  if (calls_.size() < limit_) {
    calls_.push_back(call);
    // SelectImage records before it changes image_, so its record must keep the image it brought;
    // other records get the one selected at the time.
    calls_.back().image = call.kind == Kind::SelectImage ? call.image : image_;
  } else {
    ++dropped_;
  }
}

KFX_Pen KFX_RecordingSurface::SelectPen(const KFX_Pen& pen) {
  KFX_SurfaceCall c = Call(Kind::SelectPen);
  c.pen = pen;
  Record(c);
  KFX_Pen old = pen_;
  pen_ = pen;
  return old;
}

KFX_Brush KFX_RecordingSurface::SelectBrush(const KFX_Brush& brush) {
  KFX_SurfaceCall c = Call(Kind::SelectBrush);
  c.brush = brush;
  Record(c);
  KFX_Brush old = brush_;
  brush_ = brush;
  return old;
}

void KFX_RecordingSurface::MoveTo(int x, int y) {
  KFX_SurfaceCall c = Call(Kind::MoveTo, x, y);
  Record(c);
  x_ = x;
  y_ = y;
}

void KFX_RecordingSurface::LineTo(int x, int y) {
  KFX_SurfaceCall c = Call(Kind::LineTo, x_, y_, x, y);
  c.pen = pen_;
  Record(c);
  x_ = x;
  y_ = y;
}

void KFX_RecordingSurface::Ellipse(int left, int top, int right, int bottom) {
  KFX_SurfaceCall c = Call(Kind::Ellipse, left, top, right, bottom);
  c.pen = pen_;
  c.brush = brush_;
  Record(c);
}

void KFX_RecordingSurface::FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) {
  KFX_SurfaceCall c = Call(Kind::FillRect, left, top, right, bottom);
  c.brush = brush;
  Record(c);
  auto* target = dynamic_cast<KFX_MemoryImage*>(image_);
  // The call is recorded even when nothing is painted: with a hollow brush, no image, or an image
  // of another type.
  if (!target || brush.hollow) return;
  // Right and bottom are exclusive. Clipping first keeps the loops within the picture however
  // large the rectangle is: -5 to 3 on a width of 10 visits columns 0 to 2.
  const int x0 = std::max(left, 0), x1 = std::min(right, target->width);
  const int y0 = std::max(top, 0), y1 = std::min(bottom, target->height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) target->SetPixel(x, y, brush.color);
}

void KFX_RecordingSurface::DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) {
  KFX_SurfaceCall c = Call(Kind::DrawTransparent, x, y);
  c.color = transparent;
  // The record keeps only the address of the source, so it tells which image was drawn, not what
  // it held.
  c.source = &source;
  Record(c);
  auto* target = dynamic_cast<KFX_MemoryImage*>(image_);
  if (!target || &source == target) return;
  // Only the part of the source that lands inside the target is visited.
  const long long sx0 = std::max(0LL, -static_cast<long long>(x));
  const long long sy0 = std::max(0LL, -static_cast<long long>(y));
  // Worked in long long, since negating or subtracting an extreme x or y could overflow int. With
  // x = -3, a source 10 wide and a target 5 wide, sx runs from 3 to 7 and lands on columns 0 to 4.
  const long long sx1 = std::min<long long>(source.width, static_cast<long long>(target->width) - x);
  const long long sy1 = std::min<long long>(source.height, static_cast<long long>(target->height) - y);
  for (long long sy = sy0; sy < sy1; ++sy) {
    for (long long sx = sx0; sx < sx1; ++sx) {
      const KFX_Color p = source.Pixel(static_cast<int>(sx), static_cast<int>(sy));
      // The key is cut to 24 bits for the comparison, so its top byte has no effect.
      if (p != (transparent & 0xFFFFFF))
        target->SetPixel(static_cast<int>(sx + x), static_cast<int>(sy + y), p);
    }
  }
}

KFX_Image* KFX_RecordingSurface::SelectImage(KFX_Image* image) {
  KFX_SurfaceCall c = Call(Kind::SelectImage);
  c.image = image;
  Record(c);
  KFX_Image* old = image_;
  image_ = image;
  return old;
}

KFX_PlatformFont* KFX_RecordingSurface::SelectFont(KFX_PlatformFont* font) {
  KFX_PlatformFont* previous = font_;
  font_ = font;
  KFX_SurfaceCall c = Call(Kind::SelectFont);
  // Deselecting with null is recorded too, as an empty name and height 0.
  c.text = font ? font->Description().faceName : "";
  c.x1 = font ? font->Description().height : 0;
  Record(c);
  return previous;
}

void KFX_RecordingSurface::SetTextColor(KFX_Color color) {
  KFX_SurfaceCall c = Call(Kind::SetTextColor);
  c.color = color;
  Record(c);
}

void KFX_RecordingSurface::SetTextAlign(int align) {
  KFX_SurfaceCall c = Call(Kind::SetTextAlign, align);
  Record(c);
}

int KFX_RecordingSurface::MeasureText(const char* text, int length) {
  if (!text || length <= 0) return 0;
  const int height = font_ ? font_->Description().height : 0;
  // Widths are made up from the height alone, so they do not depend on installed fonts: height
  // -100 or 100 gives 50 per character, and four characters measure 200. Without a font, or with
  // height 0, kCharWidth is used.
  const int perChar = height == 0 ? kCharWidth : (height < 0 ? -height : height) / 2;
  return perChar * length;
}

void KFX_RecordingSurface::DrawText(int x, int y, const char* text, int length) {
  KFX_SurfaceCall c = Call(Kind::DrawText, x, y);
  // The length sets the end, so the text needs no terminator. Null text or a length of 0 or less
  // is still recorded, with empty text.
  if (text && length > 0) c.text.assign(text, static_cast<std::size_t>(length));
  Record(c);
}

void KFX_RecordingSurface::Rectangle(int left, int top, int right, int bottom) {
  KFX_SurfaceCall c = Call(Kind::Rectangle, left, top, right, bottom);
  c.pen = pen_;
  c.brush = brush_;
  Record(c);
}

void KFX_RecordingSurface::StretchBitmap(KFX_Bitmap& bitmap, int x, int y, int width, int height) {
  // Here x2 and y2 carry the width and height, not a second corner as in the rectangle calls.
  KFX_SurfaceCall c = Call(Kind::StretchBitmap, x, y, width, height);
  c.bitmap = &bitmap;
  Record(c);
}
