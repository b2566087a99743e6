/*
 * Paints the window's pictures with QPainter into in-memory images. The title picture is built
 * back to front, sky, sea, island and seaplane, each helper covering part of what the ones before
 * it left. The painter carries its pen and brush from one helper to the next, so a helper sets
 * what it needs before drawing. Coordinates are pixels of the picture, except in the icon, which
 * scales a fixed grid.
 */
#include "window/qt/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tarvik::window {
namespace {

void DrawSky(QPainter& painter) {
  QLinearGradient sky(0, 0, 0, 62);
  sky.setColorAt(0.0, QColor(0x30, 0x30, 0x90));
  sky.setColorAt(0.55, QColor(0x90, 0x70, 0xD0));
  sky.setColorAt(1.0, QColor(0xFF, 0xB0, 0x70));
  painter.fillRect(QRect(0, 0, kTitlePictureWidth, 62), sky);
  painter.setBrush(QColor(0xFF, 0xE0, 0x80));
  painter.setPen(Qt::NoPen);
  // The sun spans y 46 to 74; DrawSea, which has to run afterwards, covers it from y 60 down and
  // leaves a half disc on the horizon.
  painter.drawEllipse(QPointF(84, 60), 14, 14);
}

void DrawSea(QPainter& painter) {
  QLinearGradient sea(0, 60, 0, kTitlePictureHeight);
  sea.setColorAt(0.0, QColor(0x40, 0x50, 0xB0));
  sea.setColorAt(1.0, QColor(0x10, 0x18, 0x50));
  painter.fillRect(QRect(0, 60, kTitlePictureWidth, kTitlePictureHeight - 60), sea);
  painter.setPen(QPen(QColor(0xFF, 0xD0, 0x90), 1));
  for (int row = 0; row < 5; ++row) {
    int y = 64 + row * 7;
    // The lines narrow towards the viewer: x 72 to 96 at y 64, down to 80 to 88 at y 92.
    int half = 12 - row * 2;
    painter.drawLine(84 - half, y, 84 + half, y);  // the sun's path on the water
  }
}

void DrawIsland(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x20, 0x30, 0x20));
  QPainterPath hill;
  hill.moveTo(4, 62);
  // The control points pull the curve up only to about (28, 47), just under the foot of the trunk
  // at (30, 46).
  hill.cubicTo(14, 44, 40, 40, 58, 62);
  hill.closeSubpath();
  painter.drawPath(hill);

  QPen trunk(QColor(0x20, 0x30, 0x20), 2.5);
  painter.setPen(trunk);
  QPainterPath stem;
  stem.moveTo(30, 46);
  stem.quadTo(32, 34, 38, 26);
  // Without this the hill's brush would also fill the area between the curved stem and its chord.
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(stem);
  painter.setPen(QPen(QColor(0x20, 0x30, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
  const QPointF crown(38, 26);
  const QPointF leaves[] = {{26, 24}, {30, 18}, {40, 17}, {49, 21}, {50, 29}, {27, 31}};
  for (const QPointF& tip : leaves) {
    QPainterPath leaf;
    leaf.moveTo(crown);
    // The control point lies 3 pixels above the middle, so the leaf arches: for the tip (26, 24)
    // it is (32, 22).
    leaf.quadTo((crown + tip) / 2 - QPointF(0, 3), tip);
    painter.drawPath(leaf);
  }
}

void DrawSeaplane(QPainter& painter) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x18, 0x18, 0x40));
  painter.drawRoundedRect(QRectF(66, 22, 26, 5), 2.5, 2.5);  // fuselage
  painter.drawRect(QRectF(74, 18, 12, 2));                   // upper wing
  painter.drawRect(QRectF(72, 25, 14, 2));                   // lower wing
  painter.drawRect(QRectF(89, 17, 2, 6));                    // tail fin
  painter.drawRect(QRectF(71, 30, 12, 2));                   // float
  painter.setPen(QPen(QColor(0x18, 0x18, 0x40), 1));
  painter.drawLine(QPointF(74, 27), QPointF(73, 30));  // struts to the float
  painter.drawLine(QPointF(81, 27), QPointF(82, 30));
  painter.drawLine(QPointF(64, 20), QPointF(64, 29));  // propeller
}

}  // namespace

// A stack of three lilac sheets, the top one carrying a navy "T", drawn on a
// 32-unit grid and scaled to the image's size.
QImage IconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, and the sheets leave the corners uncovered.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 32.0, size / 32.0);
  const QColor navy(0x00, 0x00, 0x80);
  // Back to front: the sheets start at 8, 5 and 2, so sheet 0 is drawn last and lies on top.
  for (int sheet = 2; sheet >= 0; --sheet) {
    QRectF rect(2 + 3 * sheet, 2 + 3 * sheet, 22, 22);
    painter.setPen(QPen(navy, 1.5));
    painter.setBrush(sheet == 0 ? QColor(0xC0, 0xC0, 0xFF) : QColor(0x80, 0x80, 0xFF));
    painter.drawRoundedRect(rect.translated(0, 0), 3, 3);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(navy);
  painter.drawRect(QRectF(6, 6, 14, 4));   // the bar of the T
  painter.drawRect(QRectF(11, 6, 4, 15));  // its stem
  return image;
}

QIcon WindowIcon() {
  QIcon icon;
  // Each size is drawn for itself instead of being shrunk from the other. QPixmap needs the
  // application object to exist first.
  icon.addPixmap(QPixmap::fromImage(IconImage(32)));
  icon.addPixmap(QPixmap::fromImage(IconImage(16)));
  return icon;
}

QImage TitlePicture() {
  // Needs no fill: the sky covers rows 0 to 61 and the sea rows 60 to 99, over the full width.
  QImage image(kTitlePictureWidth, kTitlePictureHeight, QImage::Format_RGB888);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawSky(painter);
  DrawSea(painter);
  DrawIsland(painter);
  DrawSeaplane(painter);
  return image;
}

QImage BrowsePicture(const QColor& face) {
  QImage image(kBrowseWidth, kBrowseHeight, QImage::Format_RGB888);
  // The format has no alpha channel, so the button's colour has to be painted in around the
  // folder.
  image.fill(face);
  QPainter painter(&image);
  const QColor outline(0x60, 0x48, 0x00);
  painter.setPen(outline);
  painter.setBrush(QColor(0xE0, 0xB0, 0x30));
  painter.drawPolygon(QPolygon({{1, 2}, {5, 2}, {6, 3}, {12, 3}, {12, 12}, {1, 12}}));  // back
  painter.setBrush(QColor(0xFF, 0xE0, 0x70));
  painter.drawPolygon(QPolygon({{3, 6}, {15, 6}, {12, 12}, {1, 12}}));  // the open flap
  return image;
}

}  // namespace tarvik::window
