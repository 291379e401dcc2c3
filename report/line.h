#pragma once
// LINE: a straight line between two points in one colour.

#include "report/item.h"

namespace TALVO::REPORT {

class LINE : public ITEM {
 public:
  LINE() : ITEM(TYPE_LINE) {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<LINE>(*this); }
  // The distance between y1 and y2; 0 when hidden.
  int GetHeight() const override;
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;

  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t color = 0;
};

}  // namespace TALVO::REPORT
