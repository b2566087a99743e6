// window_rounds: extracts and creates one master data file through the window (per-file
// progress off and on, started by a click on its button: offscreen with Qt, on the desktop with
// the Windows window) and through the command line, alternating in the same run, and prints the
// median times and their ratios.
//
//   window_rounds MASTER WORK_DIR [ROUNDS]
//
// Both work on the same tree, WORK_DIR/tree; the command line runs in this process too, so
// that only the work is timed, not the start of a program.

#ifdef _WIN32
#include "window/win32/win32_window.h"
#else
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "window/qt/main_window.h"
#endif
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/memory_settings_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double SecondsOf(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Expect(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "window_rounds: %s\n", what.c_str());
  std::exit(1);
}

// A window over its own settings in memory, shown, its file-name box filled as typed.
struct WindowRun {
  WindowRun(const std::string& master, const fs::path& tree, bool show_progress) {
    store.values = {{"Show progress per file", show_progress ? "1" : "0"},
                    {"Update existing master data file", "0"}};
    window = std::make_unique<Window>(store, tree);
    window->ShowCentred();
#ifdef _WIN32
    ::SetWindowTextW(window->Control("file_name_box"), fs::path(master).wstring().c_str());
#else
    while (!window->windowHandle() || !window->windowHandle()->isExposed()) {
      QCoreApplication::processEvents();
    }
    window->controls().file_name_box->setText(QString::fromStdString(master));
#endif
  }
  // Clicks the named button; its command runs to its end within the click.
  void Press(const char* button, const char* expected_status) {
#ifdef _WIN32
    ::SendMessageW(window->Control(button), BM_CLICK, 0, 0);
#else
    window->findChild<QPushButton*>(button)->click();
#endif
    const std::string& status = window->logic().Status();
    Expect(status == expected_status, "the window said " + status);
  }
#ifdef _WIN32
  using Window = tarvik::window::Win32Window;
#else
  using Window = tarvik::window::MainWindow;
#endif
  tarvik::MemorySettingsStore store;
  std::unique_ptr<Window> window;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_rounds MASTER WORK_DIR [ROUNDS]\n");
    return 2;
  }
#ifndef _WIN32
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
#endif
  const std::string master = argv[1];
  const fs::path tree = fs::path(argv[2]) / "tree";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  const std::string new_file = master + ".NEW";

  WindowRun progress_off(master, tree, false);
  WindowRun progress_on(master, tree, true);
  std::ostringstream out;
  std::ostringstream err;
  tarvik::CommandLineContext context{out, err, tree, false};
  auto command_line = [&](std::vector<std::string> args) {
    Expect(tarvik::RunCommandLine(args, context) == tarvik::kExitSuccess, err.str());
  };

  // The three ways of running a command: its command-line name, or its button and the status
  // the button ends with.
  using Run = std::pair<std::string, std::function<void()>>;
  auto runs = [&](const std::string& command, const char* button, const char* status) {
    return std::vector<Run>{
        {"command line",
         [&, command] {
           command_line({command, master, "--tree", tree.string()});
         }},
        {"window, per-file progress off",
         [&, button, status] { progress_off.Press(button, status); }},
        {"window, per-file progress on",
         [&, button, status] { progress_on.Press(button, status); }},
    };
  };
  const std::vector<Run> extracts = runs("extract", "extract_button", "Data files are extracted");
  const std::vector<Run> creates =
      runs("create", "create_button", "The new master data file is created");

  std::map<std::string, std::vector<double>> extract_times;
  std::map<std::string, std::vector<double>> create_times;
  for (int round = 0; round < rounds; ++round) {
    // Each round starts with another of the three, so that none always runs first.
    for (std::size_t k = 0; k < extracts.size(); ++k) {
      const Run& run = extracts[(k + round) % extracts.size()];
      fs::remove_all(tree);
      fs::create_directories(tree);  // the program directory is always there
      extract_times[run.first].push_back(SecondsOf(run.second));
      std::fprintf(stderr, "extract %s %.3f\n", run.first.c_str(), extract_times[run.first].back());
    }
    for (std::size_t k = 0; k < creates.size(); ++k) {
      const Run& run = creates[(k + round) % creates.size()];
      fs::remove(new_file);
      create_times[run.first].push_back(SecondsOf(run.second));
      std::fprintf(stderr, "create %s %.3f\n", run.first.c_str(), create_times[run.first].back());
    }
  }
  fs::remove(new_file);

  auto report = [](const char* command, std::map<std::string, std::vector<double>>& times) {
    double reference = Median(times["command line"]);
    std::printf("%s (median of %zu)\n", command, times["command line"].size());
    for (auto& [name, values] : times) {
      std::printf("  %-32s %7.3f s  %5.2fx the command line\n", name.c_str(), Median(values),
                  Median(values) / reference);
    }
  };
  report("extract", extract_times);
  report("create", create_times);
  return 0;
}
