// The window as a module of its own, which the program loads only when it opens the window,
// so that the command line starts without loading Qt.

#include "window/qt/run_window.h"

// `program_directory` is the root of the extracted tree, chosen by the executable.
extern "C" __attribute__((visibility("default"))) int TarvikRunWindow(
    int argc, char** argv, const char* program_directory) {
  return tarvik::window::RunWindow(argc, argv, program_directory);
}
