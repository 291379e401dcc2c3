#pragma once
// IMAGE: a bitmap stretched to its region. The bitmap comes from a file,
// loaded when first asked for, or is handed in (the coverage maps). A copy
// never shares or copies the bitmap: with a file name it loads the file
// again, without one it stays empty.

#include "platform/graphics.h"
#include "report/region.h"

namespace TALVO::REPORT {

enum BitmapState : int { BITMAP_NONE = 0, BITMAP_FILE = 1, BITMAP_PRESENT = 2 };

class IMAGE : public REGION {
 public:
  IMAGE() : REGION(TYPE_IMAGE) {}
  IMAGE(const IMAGE& other);
  IMAGE& operator=(const IMAGE& other);
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<IMAGE>(*this); }
  // Stretches the bitmap over the image's rectangle; nothing without one.
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;

  // The bitmap; loads the file on first use. nullptr when there is none or
  // the file is not a readable bitmap (tried again at the next call).
  KFX_Bitmap* GetBitmap();
  // Takes ownership; the state becomes "present" when a bitmap is given.
  void SetBitmap(std::unique_ptr<KFX_Bitmap> bitmap);
  uint16_t GetImageFileSize() const { return file_ ? static_cast<uint16_t>(file_->size() + 1) : 0; }
  const char* GetImageFile() const { return file_ ? file_->c_str() : nullptr; }
  // Drops a loaded bitmap; the state becomes "file" with a name, "none" without.
  void SetImageFile(const char* name);
  int GetState() const { return state_; }

 private:
  std::unique_ptr<KFX_Bitmap> bitmap_;
  int state_ = BITMAP_NONE;
  std::optional<std::string> file_;
};

}  // namespace TALVO::REPORT
