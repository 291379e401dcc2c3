#pragma once
// The report's sheets as the screen, the printer and the PDF show them, drawn
// by one call for all three. A sheet shows the layout grid (when it is asked
// for) and then the report in the default report font; both are drawn whole
// along the strip and the sheet's clip keeps what belongs on it. The report
// is laid out once before its sheets are drawn (LayOut), which gives the
// sheet count and the page numbers the sheets carry.

#include "app/rectangular_grid.h"

class CFdatViewerDoc;
class KFX_QtPageSurface;

// Draws `grid` over each of the first `sheets` sheets of the strip, its top
// edge half an inch below the sheet's.
void DrawGridOnSheets(KFX_DrawingSurface& surface, const RectangularGrid& grid, int sheets);

class CReportSheets {
 public:
  // The sheets of `document`'s report, with `grid` over them (nullptr: no
  // grid) and the report itself when `report` is set. The document and the
  // grid must outlive this.
  CReportSheets(CFdatViewerDoc& document, const RectangularGrid* grid, bool report);

  // Lays the report out on sheets (CFdatViewerDoc::LayOutSheets, on
  // `surface`), when it is shown; the document's sheet count.
  int LayOut(KFX_DrawingSurface* surface);
  // Draws sheet `sheet` (0 for the first) on `surface`, at the surface's
  // sheet size, and leaves the surface clipped to it. Where the sheet lands
  // on the device is the caller's: KFX_QtPageSurface::ShowSheet for paper,
  // the scroll position on the screen.
  void DrawSheet(KFX_QtPageSurface& surface, int sheet);

 private:
  CFdatViewerDoc& document_;
  const RectangularGrid* grid_;
  bool report_;
};
