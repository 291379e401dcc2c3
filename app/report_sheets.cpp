/*
 * Treats the sheets as one vertical strip and draws a single sheet by clipping to it, then drawing
 * the grid and the report over that. LayOut comes before DrawSheet and gives the number of sheets
 * to draw.
 */
#include "app/report_sheets.h"

#include <memory>

#include "app/fdat_viewer_doc.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/sheet.h"

namespace {

// The report's default font: made once, at the first sheet drawn.
KFX_PlatformFont* DefaultReportFont() {
  static std::unique_ptr<KFX_PlatformFont> font = KFX_Graphics().CreateFont({"Arial", 200, 400});
  return font.get();
}

}  // namespace

void DrawGridOnSheets(KFX_DrawingSurface& surface, const RectangularGrid& grid, int sheets) {
  RectangularGrid placed = grid;
  for (int sheet = 0; sheet < sheets; ++sheet) {
    // With y upward, later sheets lie at lower values: the grid's top is -500 on sheet 0 and
    // kHeight less on each one after.
    placed.top = -(sheet * KFX_Sheet::kHeight) - 500;
    placed.Draw(surface);
  }
}

CReportSheets::CReportSheets(CFdatViewerDoc& document, const RectangularGrid* grid, bool report)
    : document_(document), grid_(grid), report_(report) {}

int CReportSheets::LayOut(KFX_DrawingSurface* surface) {
  return report_ ? document_.LayOutSheets(surface) : document_.PageCount();
}

void CReportSheets::DrawSheet(KFX_QtPageSurface& surface, int sheet) {
  surface.ClipToSheet(sheet);
  if (grid_) DrawGridOnSheets(surface, *grid_, document_.PageCount());
  if (report_ && document_.Report()) {
    KFX_PlatformFont* old = surface.SelectFont(DefaultReportFont());
    document_.Report()->DrawSheets(surface);
    // The surface gets its earlier font back, so the shared report font does not stay selected
    // after the call.
    surface.SelectFont(old);
  }
}
