/*
 * Prepares the process, opens an active window and drives it with synthetic input. The environment
 * must be set before QApplication is constructed, since Qt picks its platform there.
 * AnswerNextDialog must be called before the step that opens a modal dialog, because that step may
 * block until the dialog closes.
 */
#include "window_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

namespace tarvik::window::testing {

void PrepareTestEnvironment() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static, so the directory outlives this call and stays while tests run.
  static TempDir config_home;
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_home.path().string()));
}

WindowUnderTest::WindowUnderTest(StoredValues stored) {
  store_.values = std::move(stored);
  window_ = std::make_unique<MainWindow>(store_, tree_.path());
  window_->ShowCentred();
  window_->activateWindow();
  if (!QTest::qWaitForWindowActive(window_.get())) qWarning("the window did not become active");
}

WindowUnderTest::~WindowUnderTest() = default;

void AnswerNextDialog(std::function<void(QWidget&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    // Stopped first, so that an event loop run by the answer cannot tick again and answer a second
    // dialog.
    timer->stop();
    timer->deleteLater();
    answer(*dialog);
  });
  timer->start();
}

void Click(QWidget& control) { QTest::mouseClick(&control, Qt::LeftButton); }

void TypeAttributes(WindowUnderTest& ui, const QString& text, bool press_enter) {
  Click(*ui.Find<QLabel>("attributes_string_label"));
  auto* editor = ui.Find<QLineEdit>("attributes_editor");
  // The first letter typed replaces the selection; with an empty text the old one stays.
  editor->selectAll();
  for (QChar letter : text) {
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(letter), Qt::NoModifier);
  }
  if (press_enter) QTest::keyClick(editor, Qt::Key_Return);
}

}  // namespace tarvik::window::testing
