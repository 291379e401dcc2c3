/*
 * Draws a grid in two passes over the same spacing: thin minor lines first, then the longer major
 * lines with a number at both ends. Each pass steps an index and derives the position from it, and
 * the index also decides which lines are major and what their labels say. The surface's pen, font
 * and text settings are changed on the way and set again at the end.
 */
#include "app/rectangular_grid.h"

#include <string>

namespace {

// Text alignments of the report surfaces: horizontal and vertical parts.
constexpr int kAlignLeft = 0, kAlignRight = 2, kAlignCenter = 6;
constexpr int kAlignTop = 0, kAlignBottom = 8;

void Label(KFX_DrawingSurface& surface, int x, int y, int align, unsigned value) {
  const std::string text = std::to_string(value);
  surface.SetTextAlign(align);
  surface.DrawText(x, y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

void RectangularGrid::Draw(KFX_DrawingSurface& surface) const {
  const int right = left + width;
  const int bottom = top + height;
  const KFX_Pen black = KFX_Pen::Solid(1, 0);
  const KFX_Pen major = majorPen.value_or(black);
  // Without a minor pen the major one serves, and without either both are thin black lines.
  const KFX_Pen oldPen = surface.SelectPen(minorPen.value_or(major));
  const int perColumn = columnsPerMajor < 1 ? 1 : columnsPerMajor;
  const int perRow = rowsPerMajor < 1 ? 1 : rowsPerMajor;
  // Spacings below 1 would never end the loops.
  const int dx = columnSpacing < 1 ? 1 : columnSpacing;
  const int dy = rowSpacing < 1 ? 1 : rowSpacing;

  // Starts at 1 and stops short of the right edge, so the edges are left to the major pass.
  for (int i = 1, x = left + dx; x < right; ++i, x = left + i * dx) {
    if (i % perColumn == 0) continue;
    surface.MoveTo(x, top);
    surface.LineTo(x, bottom);
  }
  // Runs downward, so height must be negative for any row to be drawn.
  for (int i = 1, y = top - dy; y > bottom; ++i, y = top - i * dy) {
    if (i % perRow == 0) continue;
    surface.MoveTo(left, y);
    surface.LineTo(right, y);
  }

  KFX_PlatformFont* oldFont = labelFont ? surface.SelectFont(labelFont) : nullptr;
  surface.SetTextColor(labelColor);
  surface.SelectPen(major);
  for (int i = 0, x = left; x <= right; ++i, x = left + i * dx) {
    if (i % perColumn != 0) continue;
    // Major lines reach one spacing beyond the grid, which leaves the labels outside it. With the
    // layout grid, x = 1250 is index 5: the line runs from -400 to -10600 and is labelled 500.
    surface.MoveTo(x, top + dy);
    surface.LineTo(x, bottom - dy);
    const unsigned value = static_cast<unsigned>(i * xLabelStep + xLabelBase);
    Label(surface, x, top + dy, kAlignBottom | kAlignCenter, value);
    Label(surface, x, bottom - dy, kAlignTop | kAlignCenter, value);
  }
  for (int i = 0, y = top; y >= bottom; ++i, y = top - i * dy) {
    if (i % perRow != 0) continue;
    surface.MoveTo(left - dx, y);
    surface.LineTo(right + dx, y);
    const unsigned value = static_cast<unsigned>(i * yLabelStep + yLabelBase);
    Label(surface, left - dx, y - labelOffset, kAlignBottom | kAlignRight, value);
    Label(surface, right + dx, y - labelOffset, kAlignBottom | kAlignLeft, value);
  }

  if (labelFont) surface.SelectFont(oldFont);
  surface.SelectPen(oldPen);
  // Alignment and colour go to fixed values, not to those the caller had set.
  surface.SetTextAlign(kAlignBottom | kAlignLeft);
  surface.SetTextColor(0);
}

RectangularGrid MakeLayoutGrid(KFX_PlatformFont* labelFont) {
  RectangularGrid grid;
  grid.left = 750;
  grid.top = -500;
  grid.width = 7000;
  grid.height = -10000;
  grid.majorPen = KFX_Pen::Solid(10, 0xCFCFCF);
  grid.minorPen = KFX_Pen::Solid(8, 0xEFEFEF);
  grid.rowSpacing = 100;
  grid.columnSpacing = 100;
  grid.columnsPerMajor = 5;
  grid.rowsPerMajor = 5;
  grid.labelFont = labelFont;
  grid.labelColor = 0x3F3F3F;
  grid.labelOffset = 50;
  grid.xLabelBase = 0;
  grid.yLabelBase = 0;
  grid.xLabelStep = 100;
  grid.yLabelStep = 100;
  return grid;
}
