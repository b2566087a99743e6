#include "window/qt/widgets.h"

#include <qdrawutil.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "settings/settings.h"
#include "window/layout.h"

namespace tarvik::window {
namespace {

// Whether `press` comes within the platform's double-click interval and distance of a press
// at `time` and `place`.
bool WithinDoubleClick(const QMouseEvent& press, quint64 time, QPointF place) {
  const QStyleHints* hints = QGuiApplication::styleHints();
  QPointF moved = press.globalPosition() - place;
  return press.timestamp() - time < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
         std::max(std::abs(moved.x()), std::abs(moved.y())) <= hints->mouseDoubleClickDistance();
}

}  // namespace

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

  // A pressed button shows its face one pixel down and to the right.
  QPoint shift = isDown() ? QPoint(1, 1) : QPoint(0, 0);
  if (!picture_.isNull()) {
    QRect place(QPoint(0, 0), picture_.size());
    place.moveCenter(rect().center() + shift);
    painter.drawImage(place.topLeft(), picture_);
  } else {
    QRect text_area = rect().adjusted(3, 2, -3, -2).translated(shift);
    style()->drawItemText(&painter, text_area, Qt::AlignCenter | Qt::TextWordWrap, palette(),
                          isEnabled(), text(), QPalette::ButtonText);
  }
  // Drawn over the face, so that a picture that fills the button does not hide it; a small
  // button has it just inside its edge.
  if (hasFocus()) {
    int inset = std::min(width(), height()) < 24 ? 2 : 4;
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
  }
}

void ColourButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // One press of the key is one command: a key held down does not repeat it.
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// The second press of a double click whose first click ran the command, whether it comes
// as a press or as a double click, is dropped, and so is the release that follows it.
bool ColourButton::EndsDoubleClickOfCommand(const QMouseEvent& press) const {
  return one_command_per_double_click_ && clicked_ && press.button() == Qt::LeftButton &&
         WithinDoubleClick(press, click_press_time_, click_press_place_);
}

void ColourButton::mousePressEvent(QMouseEvent* event) {
  if (EndsDoubleClickOfCommand(*event)) {
    event->accept();
    return;
  }
  clicked_ = false;
  if (event->button() == Qt::LeftButton) {
    press_time_ = event->timestamp();
    press_place_ = event->globalPosition();
  }
  QPushButton::mousePressEvent(event);
}

void ColourButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release on the pressed button is its click, which runs the command right away.
  if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint())) {
    clicked_ = true;
    click_press_time_ = press_time_;
    click_press_place_ = press_place_;
  }
  QPushButton::mouseReleaseEvent(event);
}

void ColourButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (EndsDoubleClickOfCommand(*event)) {
    event->accept();
    return;
  }
  QPushButton::mouseDoubleClickEvent(event);
}

CheckState CheckBoxControl::State() const {
  switch (checkState()) {
    case Qt::Checked:
      return CheckState::kChecked;
    case Qt::PartiallyChecked:
      return CheckState::kDimmed;
    case Qt::Unchecked:
      break;
  }
  return CheckState::kUnchecked;
}

void CheckBoxControl::SetState(CheckState state) {
  switch (state) {
    case CheckState::kChecked:
      setCheckState(Qt::Checked);
      return;
    case CheckState::kDimmed:
      setCheckState(Qt::PartiallyChecked);
      return;
    case CheckState::kUnchecked:
      break;
  }
  setCheckState(Qt::Unchecked);
}

void CheckBoxControl::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool ClickableLabel::EndsDoubleClickOnLabel(const QMouseEvent& press) const {
  if (!pressed_ || press.button() != Qt::LeftButton) return false;
  return WithinDoubleClick(press, press_time_, press_place_);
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
