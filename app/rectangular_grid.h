#pragma once
// RectangularGrid: a ruled grid drawn on a report surface (y upward), with a
// major line every few minor ones, each major line labelled at both ends.
// The report view draws it over each sheet to help with layouts.

#include <memory>
#include <optional>

#include "platform/graphics.h"

class RectangularGrid {
 public:
  virtual ~RectangularGrid() = default;
  virtual void Draw(KFX_DrawingSurface& surface) const;

  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;  // negative: downward
  std::optional<KFX_Pen> majorPen;
  std::optional<KFX_Pen> minorPen;
  int rowSpacing = 100;
  int columnSpacing = 100;
  int columnsPerMajor = 5;
  int rowsPerMajor = 5;
  KFX_PlatformFont* labelFont = nullptr;
  KFX_Color labelColor = 0;
  int labelOffset = 50;
  int xLabelBase = 0;
  int yLabelBase = 0;
  int xLabelStep = 100;
  int yLabelStep = 100;
};

// The report view's grid over the report rectangle of a sheet, (750, 500)
// to (7750, 10500): lines every tenth of an inch, labels every half inch.
// `labelFont` must outlive the grid.
RectangularGrid MakeLayoutGrid(KFX_PlatformFont* labelFont);
