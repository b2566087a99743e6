#include "window/qt/input_gate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <algorithm>
#include <array>

namespace tarvik::window {
namespace {

// What the mouse, the keyboard, a touch screen or a tablet sends.
constexpr std::array kInputEvents = {
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::NonClientAreaMouseButtonPress,
    QEvent::NonClientAreaMouseButtonRelease,
    QEvent::NonClientAreaMouseButtonDblClick,
    QEvent::NonClientAreaMouseMove,
    QEvent::Wheel,
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::ShortcutOverride,
    QEvent::Shortcut,
    QEvent::ContextMenu,
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TouchCancel,
    QEvent::TabletPress,
    QEvent::TabletMove,
    QEvent::TabletRelease,
};

bool IsInput(const QEvent& event) {
  return std::find(kInputEvents.begin(), kInputEvents.end(), event.type()) != kInputEvents.end();
}

}  // namespace

void InputGate::Shut() {
  if (shut_) return;
  shut_ = true;
  QCoreApplication::instance()->installEventFilter(this);
}

void InputGate::Open() {
  if (!shut_) return;
  shut_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
}

bool InputGate::IsForTheWindow(QObject* watched) const {
  if (!window_) return false;
  if (watched->isWidgetType()) return static_cast<QWidget*>(watched)->window() == window_;
  return watched->isWindowType() && watched == window_->windowHandle();
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  if (!shut_ || !IsForTheWindow(watched)) return false;
  if (event->type() == QEvent::Close) {
    event->ignore();
    return true;
  }
  return IsInput(*event);
}

}  // namespace tarvik::window
