#pragma once
// Keeps the user's input away from a window while it is busy: every mouse and key event
// meant for it, and a request to close it, is dropped, so none of them acts once the
// command has ended. Everything else (paints, the window system's exposes, other windows
// such as a question box) goes on as usual.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tarvik::window {

class InputGate : public QObject {
 public:
  explicit InputGate(QWidget& window) : window_(&window) {}

  // While shut, the gate watches every event of the application.
  void Shut();
  void Open();
  bool IsShut() const { return shut_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsForTheWindow(QObject* watched) const;

  QPointer<QWidget> window_;
  bool shut_ = false;
};

}  // namespace tarvik::window
