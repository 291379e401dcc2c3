#pragma once
// Rectangular items: REGION (a rectangle), AREA (a region holding a list of
// items), SECTION (a horizontal band of the page) and PAGE (the sections and
// the page geometry). Coordinates are thousandths of an inch, y downward,
// relative to the containing item.

#include "report/item.h"

namespace TALVO::REPORT {

class REGION : public ITEM {
 public:
  REGION() : ITEM(TYPE_REGION) {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<REGION>(*this); }
  int GetHeight() const override { return IsHidden() ? 0 : height; }

  int x = 0, y = 0, width = 0, height = 0;

 protected:
  explicit REGION(uint8_t type) : ITEM(type) {}
};

class AREA : public REGION {
 public:
  AREA() : REGION(TYPE_AREA) {}
  // Own flag, or every item of its list hidden (an empty area is hidden).
  bool IsHidden() const override;
  // Sets the own flag and every item's: showing an area shows everything in it.
  void SetHidden(bool hidden) override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<AREA>(*this); }
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;
  ITEM_ARRAY* GetList() override { return &items; }

  ITEM_ARRAY items;

 protected:
  explicit AREA(uint8_t type) : REGION(type) {}
};

class SECTION : public AREA {
 public:
  SECTION() : AREA(TYPE_SECTION) {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<SECTION>(*this); }
  // Draws its list at (x + its x, y + its y); a page-header section first
  // leaves a copy of itself in the context. Advances by its height.
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;

  bool repeatAsPageHeader = false;
};

class PAGE : public AREA {
 public:
  PAGE() : AREA(TYPE_PAGE) {}
  void Clear() override;
  std::unique_ptr<ITEM> Clone() const override { return std::make_unique<PAGE>(*this); }
  // Lays the sections out on sheets and draws them; the length of the
  // sheets used. context.currentPage ends as the index of the last sheet.
  int Draw(KFX_DrawingSurface* surface, int x, int y, DrawContext& context) override;

  int pageLength = 0;  // height of one sheet
};

// Passed through Draw during one layout pass.
struct DrawContext {
  uint16_t pageCount = 0;    // as known before this pass
  uint16_t currentPage = 0;  // 0 for the first sheet
  SECTION header;            // copy of the last page-header section drawn
};

}  // namespace TALVO::REPORT
