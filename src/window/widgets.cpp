#include "window/widgets.h"

#include <qdrawutil.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "core/ui.h"
#include "window/layout.h"

namespace tarvik::window {

void ColourButton::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

// A flat face in the button's colour inside a raised edge, sunken while pressed; a dotted
// frame inside the edge while it has the focus.
void ColourButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPalette edge = palette();
  edge.setColor(QPalette::Light, QColor::fromRgb(kEdgeLight));
  edge.setColor(QPalette::Dark, QColor::fromRgb(kEdgeShadow));
  edge.setColor(QPalette::Shadow, Qt::black);
  QBrush face = palette().brush(QPalette::Button);
  qDrawWinButton(&painter, rect(), edge, isDown(), &face);
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
  }

  // A pressed button shows its face one pixel down and to the right.
  QPoint shift = isDown() ? QPoint(1, 1) : QPoint(0, 0);
  if (!picture_.isNull()) {
    QRect place(QPoint(0, 0), picture_.size());
    place.moveCenter(rect().center() + shift);
    painter.drawImage(place.topLeft(), picture_);
    return;
  }
  QRect text_area = rect().adjusted(3, 2, -3, -2).translated(shift);
  style()->drawItemText(&painter, text_area, Qt::AlignCenter | Qt::TextWordWrap, palette(),
                        isEnabled(), text(), QPalette::ButtonText);
}

int CheckBoxControl::Value() const {
  switch (checkState()) {
    case Qt::Checked:
      return kChecked;
    case Qt::PartiallyChecked:
      return kDimmed;
    case Qt::Unchecked:
      break;
  }
  return kUnchecked;
}

void CheckBoxControl::SetValue(int value) {
  setCheckState(value == kChecked  ? Qt::Checked
                : value == kDimmed ? Qt::PartiallyChecked
                                   : Qt::Unchecked);
}

void CheckBoxControl::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool ClickableLabel::EndsDoubleClickOnLabel(const QMouseEvent& press) const {
  if (!pressed_ || press.button() != Qt::LeftButton) return false;
  const QStyleHints* hints = QGuiApplication::styleHints();
  QPointF moved = press.globalPosition() - press_place_;
  return press.timestamp() - press_time_ <
             static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
         std::max(std::abs(moved.x()), std::abs(moved.y())) <= hints->mouseDoubleClickDistance();
}

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  press_time_ = event->timestamp();
  press_place_ = event->globalPosition();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit Clicked();
  }
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

}  // namespace tarvik::window
