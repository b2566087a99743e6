#include "window/widgets.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "core/ui.h"

namespace tarvik::window {

void ColourButton::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void ColourButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  option.icon = QIcon();
  painter.drawControl(QStyle::CE_PushButton, option);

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
