/*
 * Keeps one process-wide pointer to the graphics factory in use and falls back to a static
 * headless factory while it is null. Off-screen images and surfaces come from the base class, so a
 * factory that does not override those two methods gets the in-memory kinds.
 */
#include "platform/graphics.h"

#include <atomic>
#include <cstdio>

#include "platform/recording_surface.h"

namespace {

// Fonts that keep their description; bitmaps accepted when the file starts
// like a bitmap file.
class HeadlessGraphics final : public KFX_GraphicsFactory {
 public:
  std::unique_ptr<KFX_PlatformFont> CreateFont(const KFX_FontDescription& description) override {
    return std::make_unique<KFX_PlatformFont>(description);
  }
  std::unique_ptr<KFX_Bitmap> LoadBitmap(const char* path) override {
    if (!path) return nullptr;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    unsigned char magic[2] = {0, 0};
    bool ok = std::fread(magic, 1, 2, f) == 2 && magic[0] == 'B' && magic[1] == 'M';
    std::fclose(f);
    // Only the two signature bytes are read, so width and height stay 0.
    return ok ? std::make_unique<KFX_Bitmap>() : nullptr;
  }
};

HeadlessGraphics headless;
std::atomic<KFX_GraphicsFactory*> current{nullptr};

}  // namespace

std::unique_ptr<KFX_Image> KFX_GraphicsFactory::CreateImage() { return std::make_unique<KFX_MemoryImage>(); }

std::unique_ptr<KFX_ImageSurface> KFX_GraphicsFactory::CreateImageSurface(KFX_DrawingSurface*) {
  return std::make_unique<KFX_RecordingSurface>();
}

KFX_GraphicsFactory& KFX_Graphics() {
  // Loaded once, so the null test and the returned reference concern the same factory even if
  // another thread sets a new one.
  KFX_GraphicsFactory* f = current.load();
  return f ? *f : headless;
}

void KFX_SetGraphics(KFX_GraphicsFactory* factory) { current.store(factory); }
