#pragma once
// RECTANGLE: a framed rectangle, filled unless its fill colour is white.

#include "report/region.h"

namespace TALVO::REPORT {

constexpr uint32_t NO_FILL = 0xFFFFFF;

class RECTANGLE : public REGION {
 public:
  RECTANGLE() : REGION(TYPE_RECTANGLE) {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<RECTANGLE>(*this); }
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;

  uint32_t lineColor = 0;
  uint32_t fillColor = NO_FILL;
  int lineWidth = 0;
};

}  // namespace TALVO::REPORT
