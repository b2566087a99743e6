#include "window/qt/run_window.h"

#include <QApplication>
#include <QClipboard>
#include <cstdio>
#include <cstdlib>

#include "core/exit_status.h"
#include "window/qt/main_window.h"
#include "window/qt/qt_settings_store.h"

namespace tarvik::window {
namespace {

constexpr char kNoDisplay[] =
    "tarvik: no display to open the window on; the command line works without one "
    "(tarvik --help)\n";

void SayNoDisplay() {
  std::fputs(kNoDisplay, stderr);
  std::fflush(stderr);
}

// Whether the environment names a display or a platform to show the window on.
bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// While the application connects to the display, Qt's messages are held back; a connection
// that fails ends the program with the one line above instead of an abort.
void OnStartMessage(QtMsgType type, const QMessageLogContext&, const QString&) {
  if (type != QtFatalMsg) return;
  SayNoDisplay();
  std::_Exit(kExitFailure);
}

// Text selected with the mouse or the keys (X11's primary selection) goes away with the program
// that holds it. Yet as the application ends, Qt asks the desktop's clipboard manager to take
// it over and waits up to five seconds for the answer, which a busy manager (or one waiting on
// the program that holds the clipboard) gives late and which never keeps it: a manager keeps
// what was copied to the clipboard. Given up first, the selection holds up nothing; text
// copied to the clipboard is still handed over.
void GiveUpSelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection() && clipboard->ownsSelection()) {
    clipboard->clear(QClipboard::Selection);
  }
}

}  // namespace

int RunWindow(int argc, char** argv, const std::filesystem::path& program_directory) {
  if (!DisplayNamed()) {
    SayNoDisplay();
    return kExitFailure;
  }
  QtMessageHandler previous = qInstallMessageHandler(OnStartMessage);
  QApplication application(argc, argv);
  qInstallMessageHandler(previous);

  QtSettingsStore store;
  MainWindow window(store, program_directory);
  window.ShowCentred();
  int status = QApplication::exec();
  GiveUpSelection();
  return status;
}

}  // namespace tarvik::window
