#pragma once
// TEXT: a text in a box, placed by its alignment and drawn in a FONT of the
// layout. The font is referred to, not owned; a copied text refers to the
// same font.

#include "report/region.h"

namespace TALVO::REPORT {

class FONT;

// Alignment codes: the reference point at the bottom of the text line.
enum TextAlign : int { ALIGN_LEFT = 8, ALIGN_RIGHT = 10, ALIGN_CENTER = 14 };

class TEXT : public REGION {
 public:
  TEXT() : REGION(TYPE_TEXT) {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<TEXT>(*this); }
  // The line spacing of its font; 0 when hidden or without a font.
  int GetHeight() const override;
  // Draws the lines that fit the box; nothing without a font.
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;

  uint16_t GetTextSize() const { return text_ ? static_cast<uint16_t>(text_->size() + 1) : 0; }
  const char* GetText() const { return text_ ? text_->c_str() : nullptr; }
  void SetText(const char* text);

  int alignment = 0;
  FONT* font = nullptr;

 private:
  std::optional<std::string> text_;
};

}  // namespace TALVO::REPORT
