// Laying the report out on sheets and drawing its items.
//
// The report is one tall strip of US Letter sheets, top to bottom. Report
// coordinates are thousandths of an inch with y downward; the surface has y
// upward, so report point (x, y) is drawn at surface point (x, -y).
//
// Every Draw accepts a null surface: the layout is then worked out (sheets
// counted, page number texts set, header copies taken) but nothing is drawn.
// TEMPLATE::LayOutSheets uses this to learn the page count before it draws.

#include <cstdint>
#include <cstring>

#include "core/string_table.h"
#include "platform/graphics.h"
#include "report/font.h"
#include "report/image.h"
#include "report/line.h"
#include "report/rectangle.h"
#include "core/string_ids.h"
#include "report/region.h"
#include "report/text.h"

namespace TALVO::REPORT {

namespace {

constexpr const char* kPageNumberName = "Title.PageNumber";
constexpr int kLineWidth = 10;  // a hundredth of an inch

// The closed path a -> (b.x, a.y) -> b -> (a.x, b.y) -> a, in report
// coordinates, with the surface's pen.
void DrawBox(KFX_DrawingSurface& surface, int ax, int ay, int bx, int by) {
  surface.MoveTo(ax, -ay);
  surface.LineTo(bx, -ay);
  surface.LineTo(bx, -by);
  surface.LineTo(ax, -by);
  surface.LineTo(ax, -ay);
}

}  // namespace

// Sections follow one another down the strip. A section that would pass the
// bottom edge of the current sheet moves, once, to the top of the next sheet
// (a section taller than a sheet then runs over its end), and every sheet
// after the first starts with a copy of the last page-header section drawn.
// Positions are unsigned: a valid layout never has negative ones, and a
// negative height in a bad layout simply reads as too tall for the sheet.
int PAGE::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext& context) {
  DrawContext headerContext;  // for the header copies; its own header is never used
  bool newSheet = true;

  const int left = atX + x;
  const uint32_t top = static_cast<uint32_t>(atY) + static_cast<uint32_t>(y);
  const uint32_t length = static_cast<uint32_t>(pageLength);
  uint32_t cy = top;
  uint32_t limit = length;

  for (int i = 0; i < items.GetLeafCount(); ++i) {
    ITEM* leaf = items.GetLeaf(i);
    if (!leaf || leaf->IsHidden()) continue;

    const uint32_t h = static_cast<uint32_t>(leaf->GetHeight());
    if (limit < cy + h) {
      ++context.currentPage;
      cy = top + context.currentPage * length;
      limit = (context.currentPage + 1u) * length;
      newSheet = true;
    }
    if (newSheet) {
      const std::string number = KFX_FormatStringId(IDS_PAGE_OF_PAGES, context.currentPage + 1, int{context.pageCount});
      items.SetText(kPageNumberName, number.c_str());
      context.header.items.SetText(kPageNumberName, number.c_str());
      headerContext.currentPage = context.currentPage;
      // On the first sheet no header has been drawn yet: the copy is empty
      // and takes no room.
      cy += static_cast<uint32_t>(context.header.Draw(surface, left, static_cast<int>(cy), headerContext));
      newSheet = false;
    }
    cy += static_cast<uint32_t>(leaf->Draw(surface, left, static_cast<int>(cy), context));
  }
  return static_cast<int>((context.currentPage + 1u) * length);
}

// A page-header section leaves a copy of itself in the context, so that the
// sheets after it start with it. A section advances the page by its height.
int SECTION::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext& context) {
  if (repeatAsPageHeader && &context.header != this) context.header = *this;
  return AREA::Draw(surface, atX, atY, context) + height;
}

// Lines are broken at a line feed, at the two characters backslash and n,
// and wherever the next character would pass the box's width (between any
// two characters, not only at blanks). Lines below the box are not drawn.
int TEXT::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext&) {
  if (!surface || !font) return 0;
  const int lineHeight = font->lineSpacing;
  // A font without line spacing holds no line in any box.
  if (lineHeight <= 0) return 0;

  KFX_PlatformFont* previous = surface->SelectFont(font->GetFont());
  surface->SetTextColor(font->color);
  surface->SetTextAlign(alignment);

  int px = atX + x;
  // The first line's reference point (the bottom of its cell) lies one line
  // below the top of the box.
  int py = -(atY + y + lineHeight);
  int linesLeft = height / lineHeight;
  if (alignment == ALIGN_CENTER) px += width / 2;

  const char* rest = GetText();
  while (rest && linesLeft > 0) {
    const char* line = rest;
    int length = static_cast<int>(std::strlen(line));
    if (const char* feed = std::strchr(line, '\n')) {
      length = static_cast<int>(feed - line);
      rest = feed + 1;
    } else if (const char* escaped = std::strstr(line, "\\n")) {
      length = static_cast<int>(escaped - line);
      rest = escaped + 2;
    } else {
      rest = nullptr;
    }
    // What does not fit, the line break included, goes to the next line. A
    // character wider than the box leaves the line empty and the same rest
    // is tried again until the lines are used up.
    while (length > 0 && surface->MeasureText(line, length) > width) {
      --length;
      rest = line + length;
    }
    if (length > 0) surface->DrawText(px, py, line, length);
    py -= lineHeight;
    --linesLeft;
  }

  surface->SelectFont(previous);
  return 0;
}

// The path through both points and the two other corners of the rectangle
// they span: a single stroke for a horizontal or vertical line, the outline
// of the rectangle otherwise.
int LINE::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext&) {
  if (!surface) return 0;
  const KFX_Pen previous = surface->SelectPen(KFX_Pen::Solid(kLineWidth, color));
  DrawBox(*surface, atX + x1, atY + y1, atX + x2, atY + y2);
  surface->SelectPen(previous);
  return 0;
}

// Filled in its fill colour unless that is white, then outlined in its line
// colour.
int RECTANGLE::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext&) {
  if (!surface) return 0;
  const int left = atX + x, top = atY + y;
  const int right = left + width, bottom = top + height;

  const KFX_Pen outline = KFX_Pen::Solid(lineWidth, lineColor);
  if (fillColor == NO_FILL) {
    const KFX_Pen previousPen = surface->SelectPen(outline);
    DrawBox(*surface, left, top, right, bottom);
    surface->SelectPen(previousPen);
    return 0;
  }
  const KFX_Pen previousPen = surface->SelectPen(KFX_Pen::Solid(lineWidth, fillColor));
  const KFX_Brush previousBrush = surface->SelectBrush(KFX_Brush::Solid(fillColor));
  surface->Rectangle(left, -top, right, -bottom);
  surface->SelectPen(outline);
  DrawBox(*surface, left, top, right, bottom);
  surface->SelectPen(previousPen);
  surface->SelectBrush(previousBrush);
  return 0;
}

// The bitmap stretched over the image's rectangle, downward from its top
// left corner. Printers get it the same way: preparing the bits for a
// printer is the surface's business.
int IMAGE::Draw(KFX_DrawingSurface* surface, int atX, int atY, DrawContext&) {
  if (!surface) return 0;
  KFX_Bitmap* bitmap = GetBitmap();
  if (!bitmap) return 0;
  surface->StretchBitmap(*bitmap, atX + x, -(atY + y), width, -height);
  return 0;
}

}  // namespace TALVO::REPORT
