#pragma once
// A report drawing surface over a QPainter: screen widgets, QImage, QPrinter
// and QPdfWriter. Logical units are thousandths of an inch with y growing
// upward; the logical point set by SetOrigin maps to the device's top-left
// corner, so that device pixel (px, py) shows logical point
// (originX + px * 1000 / dpiX, originY - py * 1000 / dpiY). The resolution is
// the device's own until SetResolution changes it (to zoom a view).
//
// Lines, rectangles and ellipses are drawn without antialiasing (crisp
// edges); text is antialiased and always upright. Pens are geometric: the
// width is in logical units (at least one device pixel), with square caps and
// mitred joins; the dotted pen is one device pixel wide. Drawing that lies
// wholly outside the visible area (the clip rectangle if one is set, else the
// device) is skipped, so that drawing a whole strip of sheets on each printed
// sheet costs only what the sheet shows.
//
// Text is 8-bit Windows-1252, drawn in the selected font as realized at this
// surface's resolution. The reference point of a line lies at the bottom of
// its character cell (alignment 8: left end, 10: right end, 14: middle); the
// alignment codes 0 (top) and 24 (baseline) are understood as well.
//
// A surface made from a device owns its painter; one made from a painter
// changes that painter's state and never ends it. Selected fonts and bitmaps
// must outlive their use.

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <optional>

#include "platform/graphics.h"
#include "platform/sheet.h"

class KFX_QtPageSurface : public KFX_DrawingSurface {
 public:
  // Begins painting on `device`; Active() tells whether that worked.
  explicit KFX_QtPageSurface(QPaintDevice* device);
  // Draws with a painter that is already active.
  explicit KFX_QtPageSurface(QPainter& painter);
  ~KFX_QtPageSurface() override;
  KFX_QtPageSurface(const KFX_QtPageSurface&) = delete;
  KFX_QtPageSurface& operator=(const KFX_QtPageSurface&) = delete;

  bool Active() const { return painter_ && painter_->isActive(); }
  // Ends an own painter (the device's output is complete); nothing is drawn
  // afterwards.
  void End();

  // ---- mapping ----------------------------------------------------------
  void SetOrigin(int logicalX, int logicalY);
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }
  void SetResolution(double dpiX, double dpiY);
  double DpiX() const { return dpiX_; }
  double DpiY() const { return dpiY_; }
  // Clips to the rectangle spanned by two logical corners (in any order).
  void SetClip(int x1, int y1, int x2, int y2);
  void ClearClip();
  QPointF ToDevice(double x, double y) const;
  // Print previews draw on printer devices; anything else may be declared
  // one here.
  void SetPrinter(bool printer) { printer_ = printer; }

  // ---- sheets -----------------------------------------------------------
  // The strip of sheets this surface shows, sheet k (0 for the first) taking
  // logical x 0 to the sheet's width and y -k * height down to
  // -(k + 1) * height. The sheet is a KFX_Sheet until SetSheetSize makes it
  // a printer's paper.
  void SetSheetSize(int width, int height);
  int SheetWidth() const { return sheetWidth_; }
  int SheetHeight() const { return sheetHeight_; }
  // Clips to sheet `sheet` (within the clip of a painter handed in);
  // nothing changes when the surface is clipped to it already.
  void ClipToSheet(int sheet);
  // Puts the top-left corner of sheet `sheet` at the device's and clips to
  // the sheet: the device shows that sheet and nothing else.
  void ShowSheet(int sheet);

  // ---- drawing ----------------------------------------------------------
  KFX_Pen SelectPen(const KFX_Pen& pen) override;
  KFX_Brush SelectBrush(const KFX_Brush& brush) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void FillRect(int left, int top, int right, int bottom, const KFX_Brush& brush) override;
  // One source pixel covers one logical unit; the image runs down from (x, y).
  void DrawTransparent(const KFX_Image& source, int x, int y, KFX_Color transparent) override;

  KFX_PlatformFont* SelectFont(KFX_PlatformFont* font) override;
  void SetTextColor(KFX_Color color) override;
  void SetTextAlign(int align) override;
  int MeasureText(const char* text, int length) override;
  void DrawText(int x, int y, const char* text, int length) override;
  void Rectangle(int left, int top, int right, int bottom) override;
  // Source row 0 goes to the corner's y and the rows follow toward
  // y + height; a negative width mirrors the columns. Bitmaps that are not
  // Qt images are read pixel by pixel if they are KFX_Image, else skipped.
  void StretchBitmap(KFX_Bitmap& bitmap, int x, int y, int width, int height) override;
  bool IsPrinter() const override { return printer_; }

  // The font text is drawn in now, as realized on this device.
  const QFont& CurrentFont() const { return font_; }

 private:
  void Init();
  void ApplyPen();
  void ApplyBrush();
  void RealizeFont();
  double PenReach() const;
  QRectF Visible() const;
  QRectF DeviceRect(int x1, int y1, int x2, int y2) const;

  QPainter ownPainter_;
  QPainter* painter_ = nullptr;
  bool printer_ = false;
  int originX_ = 0, originY_ = 0;
  int sheetWidth_ = KFX_Sheet::kWidth, sheetHeight_ = KFX_Sheet::kHeight;
  double dpiX_ = 96, dpiY_ = 96;
  std::optional<QRectF> clip_;  // device coordinates
  std::optional<QRegion> baseClip_;  // the clip of a painter handed in
  KFX_Pen pen_;
  KFX_Brush brush_;
  int x_ = 0, y_ = 0;
  KFX_PlatformFont* selectedFont_ = nullptr;
  QFont font_;
  KFX_Color textColor_ = 0;
  int align_ = 8;
};
