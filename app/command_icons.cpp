/*
 * Draws small pictures for a fixed set of commands with QPainter and chooses between them and the
 * desktop theme's icons. Draw picks the shapes by command id on a transparent square, and an id it
 * does not know comes back as a null pixmap, which becomes a null icon. The shape helpers share
 * one painter, and each sets the pen and brush it needs, so none depends on what was drawn before
 * it. Within a picture the order matters, because later shapes cover earlier ones.
 */
#include "app/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/command_ids.h"

namespace {

// The coordinates in this file are written for a square of this size. Changing it alone would crop
// the pictures or leave them in a corner.
constexpr int kSize = 32;  // drawn at 32 pixels, scaled down for 16 and 24

QColor Ink() { return QColor(0x30, 0x30, 0x30); }

// Outlines a sheet with its top right corner cut off by 6 pixels. For QRectF(7, 3, 18, 26) the cut
// runs from (19, 3) to (25, 9).
void Page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 6, r.top());
  path.lineTo(r.right(), r.top() + 6);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(Qt::white);
  p.setPen(QPen(Ink(), 2));
  p.drawPath(path);
}

void Folder(QPainter& p) {
  p.setPen(QPen(QColor(0x8a, 0x5a, 0x10), 2));
  p.setBrush(QColor(0xf5, 0xc2, 0x4c));
  QPainterPath back;
  back.moveTo(3, 8);
  back.lineTo(12, 8);
  back.lineTo(15, 11);
  back.lineTo(28, 11);
  back.lineTo(28, 27);
  back.lineTo(3, 27);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(0xfa, 0xd8, 0x7a));
  QPolygonF front({{3, 27}, {8, 15}, {31, 15}, {28, 27}});
  // The front flap goes on last and hides the lower part of the back, which gives the look of an
  // open folder.
  p.drawPolygon(front);
}

void Printer(QPainter& p) {
  p.setPen(QPen(Ink(), 2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 3, 14, 10));
  p.setBrush(QColor(0x9a, 0xa4, 0xb0));
  // The body covers the foot of the upper sheet, and the lower sheet is then drawn over the body,
  // so paper seems to go in and come out.
  p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9, 19, 14, 10));
  p.setPen(QPen(QColor(0x40, 0xa0, 0x40), 2));
  p.drawPoint(QPointF(25, 15));
}

void Magnifier(QPainter& p, QPointF centre, double radius) {
  p.setPen(QPen(Ink(), 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(QColor(0xd8, 0xe8, 0xf8, 200));
  p.drawEllipse(centre, radius, radius);
  // Three quarters of the radius both across and down is about 1.06 radii from the centre, so the
  // handle starts just outside the rim. With centre (13, 13) and radius 9 it runs from 19.75 to
  // 26.95 on both axes, still inside the picture.
  const QPointF handle = centre + QPointF(radius * 0.75, radius * 0.75);
  p.drawLine(handle, handle + QPointF(radius * 0.8, radius * 0.8));
}

void Swatch(QPainter& p, QRectF r, QColor c) {
  p.setPen(QPen(Ink(), 1.5));
  p.setBrush(c);
  p.drawRect(r);
}

void HandShape(QPainter& p) {
  p.setPen(QPen(Ink(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0xfc, 0xe4, 0xc8));
  // One closed outline: up the thumb side, then four fingers, each 4 pixels wide and rounded by a
  // curve, and back down to the wrist. Neighbouring fingers share an edge, at x = 14, 18 and 22.
  QPainterPath path;
  path.moveTo(9, 29);
  path.lineTo(5, 19);
  path.quadTo(4, 15, 8, 17);
  path.lineTo(10, 20);
  path.lineTo(10, 7);
  path.quadTo(12, 4, 14, 7);
  path.lineTo(14, 15);
  path.lineTo(14, 4);
  path.quadTo(16, 1, 18, 4);
  path.lineTo(18, 15);
  path.lineTo(18, 6);
  path.quadTo(20, 3, 22, 6);
  path.lineTo(22, 16);
  path.lineTo(22, 10);
  path.quadTo(24, 7, 26, 10);
  path.lineTo(26, 21);
  path.quadTo(25, 27, 22, 29);
  path.closeSubpath();
  p.drawPath(path);
}

void Letter(QPainter& p, QRectF r, const QString& text, QColor background) {
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawEllipse(r);
  QFont font;
  font.setBold(true);
  // The letter takes 70 percent of the disc's height, cut to whole pixels: 18 for a disc of 26 and
  // 9 for one of 14.
  font.setPixelSize(static_cast<int>(r.height() * 0.7));
  p.setFont(font);
  // Text is drawn with the pen, which was switched off for the disc, so it must be set again here.
  p.setPen(Qt::white);
  p.drawText(r, Qt::AlignCenter, text);
}

QPixmap Draw(int id) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (id) {
    case cmd::kFileNew:
      Page(p, QRectF(7, 3, 18, 26));
      break;
    case cmd::kFileOpen:
      Folder(p);
      break;
    case cmd::kFilePrint:
      Printer(p);
      break;
    case cmd::kFilePrintPreview:
      Page(p, QRectF(4, 2, 18, 24));
      Magnifier(p, QPointF(19, 19), 6.5);
      break;
    case cmd::kSingleColor:
      Swatch(p, QRectF(5, 5, 22, 22), QColor(0x20, 0xb0, 0x20));
      break;
    case cmd::kMultiColor:
      Swatch(p, QRectF(4, 4, 8, 24), QColor(0xe0, 0x20, 0x20));
      Swatch(p, QRectF(12, 4, 8, 24), QColor(0x20, 0xb0, 0x20));
      Swatch(p, QRectF(20, 4, 8, 24), QColor(0x20, 0x40, 0xe0));
      break;
    case cmd::kCoverageColors:
      p.setPen(QPen(Ink(), 2));
      p.setBrush(QColor(0xf0, 0xe0, 0xc0));
      p.drawEllipse(QRectF(3, 5, 26, 22));
      for (auto [x, y, c] : {std::tuple{10.0, 12.0, QColor(0xe0, 0x20, 0x20)},
                             std::tuple{17.0, 10.0, QColor(0x20, 0xb0, 0x20)},
                             std::tuple{23.0, 15.0, QColor(0x20, 0x40, 0xe0)}}) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), 3, 3);
      }
      p.setBrush(Qt::white);
      // The loop left the pen off for the colour dots; the white hole needs its outline back.
      p.setPen(QPen(Ink(), 1.5));
      p.drawEllipse(QPointF(12, 21), 3, 3);
      break;
    case cmd::kHand:
      HandShape(p);
      break;
    case cmd::kZoomIn:
    case cmd::kZoomOut:
      Magnifier(p, QPointF(13, 13), 9);
      p.setPen(QPen(Ink(), 2.5));
      p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
      // Both zoom commands share the lens and the horizontal bar; the second bar turns the minus
      // into a plus.
      if (id == cmd::kZoomIn) p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
      break;
    case cmd::kHelpTopics:
      Letter(p, QRectF(3, 3, 26, 26), QStringLiteral("?"), QColor(0x30, 0x70, 0xc0));
      break;
    case cmd::kContextHelp: {
      p.setPen(QPen(Ink(), 1.5));
      p.setBrush(Qt::white);
      QPolygonF arrow({{3, 2}, {3, 22}, {8, 17}, {12, 26}, {15, 25}, {11, 16}, {18, 16}});
      p.drawPolygon(arrow);
      Letter(p, QRectF(17, 15, 14, 14), QStringLiteral("?"), QColor(0x30, 0x70, 0xc0));
      break;
    }
    case cmd::kAppAbout:
      Letter(p, QRectF(3, 3, 26, 26), QStringLiteral("i"), QColor(0x30, 0x70, 0xc0));
      break;
    default:
      return {};
  }
  return pixmap;
}

}  // namespace

QIcon DrawnCommandIcon(int id) {
  const QPixmap pixmap = Draw(id);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QIcon CommandIcon(int id, const char* themeName) {
  // The null test comes first, since the name is converted to a string right after it. A theme
  // without this icon falls through to the drawn one.
  if (themeName && QIcon::hasThemeIcon(QString::fromLatin1(themeName)))
    return QIcon::fromTheme(QString::fromLatin1(themeName));
  return DrawnCommandIcon(id);
}
