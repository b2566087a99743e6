#pragma once
// What the window's Qt Test suites share: a window over a store in memory and a fresh
// program directory, found controls by their names, and answers to the window's dialogs.

#include <QApplication>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "support/fixtures.h"
#include "support/memory_settings_store.h"
#include "window/qt/main_window.h"

namespace tarvik::window::testing {

using tarvik::testing::TempDir;
using StoredValues = std::map<std::string, std::string, std::less<>>;

// One window as a user meets it: built over `store` (started with the values given), shown
// centred and active, its extracted tree in a fresh directory.
class WindowUnderTest {
 public:
  explicit WindowUnderTest(StoredValues stored = {});
  WindowUnderTest(const WindowUnderTest&) = delete;
  WindowUnderTest& operator=(const WindowUnderTest&) = delete;
  ~WindowUnderTest();

  MainWindow& window() { return *window_; }
  MemorySettingsStore& store() { return store_; }
  const TempDir& tree() const { return tree_; }

  template <class Control>
  Control* Find(const char* name) {
    auto* control = window_->findChild<Control*>(name);
    if (!control) qFatal("no control %s", name);
    return control;
  }

  // The log of the store since the window was built, the start-up included.
  const std::vector<std::string>& log() const { return store_.log; }

 private:
  MemorySettingsStore store_;
  TempDir tree_;
  std::unique_ptr<MainWindow> window_;
};

// Runs `answer` on the next modal dialog as soon as it is open (the test's hand on it).
void AnswerNextDialog(std::function<void(QWidget&)> answer);

// A left click in the middle of a control, as the user's mouse gives it.
void Click(QWidget& control);

// Clicks the attributes string, which opens its editor, replaces the editor's text with
// `text` key by key, and then presses Enter unless told not to.
void TypeAttributes(WindowUnderTest& ui, const QString& text, bool press_enter = true);

}  // namespace tarvik::window::testing

// A Qt Test main that runs on the offscreen platform with the configuration folder (where Qt
// keeps the file dialog's history) in a temporary place, never the user's own.
#define TARVIK_WINDOW_TEST_MAIN(TestClass)             \
  int main(int argc, char** argv) {                    \
    tarvik::window::testing::PrepareTestEnvironment(); \
    QApplication application(argc, argv);              \
    TestClass test;                                    \
    return QTest::qExec(&test, argc, argv);            \
  }

namespace tarvik::window::testing {
void PrepareTestEnvironment();
}
