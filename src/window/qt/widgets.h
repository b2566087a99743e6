#pragma once
// The few controls that behave a little differently from Qt's own.

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "settings/settings.h"

namespace tarvik::window {

// A button in the graphical style: its background colour shows, its caption wraps onto
// two lines where it needs to, or it shows a picture in place of a caption. Enter presses it
// as Space does.
class ColourButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;
  void SetPicture(const QImage& picture);
  // A command button: the second click of a double click on it is no second command, also
  // when the command that the first click started has ended before it.
  void SetOneCommandPerDoubleClick() { one_command_per_double_click_ = true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool EndsDoubleClickOfCommand(const QMouseEvent& press) const;

  QImage picture_;
  bool one_command_per_double_click_ = false;
  // The press that began the last click, and whether that click ran the button's command.
  quint64 press_time_ = 0;
  QPointF press_place_;
  bool clicked_ = false;
  quint64 click_press_time_ = 0;
  QPointF click_press_place_;
};

// A check box that takes each CheckState (the dimmed one too) from code, while a click only
// ever checks or unchecks it.
class CheckBoxControl : public QCheckBox {
  Q_OBJECT

 public:
  using QCheckBox::QCheckBox;

  // Setting another state runs stateChanged.
  CheckState State() const;
  void SetState(CheckState state);

 protected:
  void nextCheckState() override;
};

// A label that reports clicks and double clicks.
class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  // Whether a press (given to whatever control now lies under the mouse) is the second
  // click of a double click whose first click was on this label.
  bool EndsDoubleClickOnLabel(const QMouseEvent& press) const;

 signals:
  void Clicked();
  void DoubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
  quint64 press_time_ = 0;
  QPointF press_place_;
};

}  // namespace tarvik::window
