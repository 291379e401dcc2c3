#pragma once
// What the report needs of the platform's graphics: realized fonts, bitmaps
// and the drawing surface they are used on. The desktop program installs a
// factory that makes real ones; without it, a headless factory makes fonts
// that only keep their description and bitmaps that only check the file.

#include <cstdint>
#include <memory>
#include <string>

// A drawing surface (screen, printer, preview, off-screen image). Its
// operations are declared where drawing is built.
class KFX_DrawingSurface;

struct KFX_FontSpec {
  std::string faceName;
  int height = 0;   // thousandths of an inch; positive: cell height, negative: character height
  int weight = 400; // 400 normal, 700 bold
};

class KFX_PlatformFont {
 public:
  explicit KFX_PlatformFont(KFX_FontSpec spec) : spec_(std::move(spec)) {}
  virtual ~KFX_PlatformFont() = default;
  const KFX_FontSpec& Spec() const { return spec_; }

 private:
  KFX_FontSpec spec_;
};

class KFX_Bitmap {
 public:
  virtual ~KFX_Bitmap() = default;
  // Dimensions in pixels as recorded from the bitmap file (or set by whoever
  // drew the bitmap).
  int width = 0;
  int height = 0;
};

class KFX_GraphicsFactory {
 public:
  virtual ~KFX_GraphicsFactory() = default;
  virtual std::unique_ptr<KFX_PlatformFont> CreateFont(const KFX_FontSpec& spec) = 0;
  // Loads a device-independent bitmap file; nullptr when it cannot.
  virtual std::unique_ptr<KFX_Bitmap> LoadBitmap(const char* path) = 0;
};

// The factory in use (the headless one until another is set; nullptr
// restores it). The factory set must outlive its use.
KFX_GraphicsFactory& KFX_Graphics();
void KFX_SetGraphics(KFX_GraphicsFactory* factory);
