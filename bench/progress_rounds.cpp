// progress_rounds extract|create MASTER TREE WORKDIR ROUNDS
//
// Times the core's extraction (ExtractAll) or rebuild (RebuildCommand, create mode) with the
// check box "Show progress per file" ticked and not ticked, alternating within each round
// (the order swaps every round). Works through a quiet seam: the status line and the bars
// are kept in memory, and a listener counts the per-file bar's advances to show that the
// progress really ran. Every extraction writes into a new folder of its own (a tree deleted
// just before would have the file system step over the inodes it just freed); before every
// rebuild its old output is removed. The disk is synced before every timed run, outside the
// timing.
//
// Prints one line per run: "run <extract|create> <on|off> <seconds> <processor seconds>
// <per-file bar advances>", the processor time being user and system time of this process.
// The last run of each kind leaves its output behind for checking: WORKDIR/extract-on and
// WORKDIR/extract-off (trees), WORKDIR/create-on.NEW and WORKDIR/create-off.NEW. The trees of
// the earlier extractions stay in WORKDIR too.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "commands/extract_command.h"
#include "core/ui.h"
#include "tree/extraction.h"
#if __has_include("commands/rebuild_command.h")
#include "commands/rebuild_command.h"
#define TARVIK_BENCH_HAS_REBUILD 1
#endif

namespace {

namespace fs = std::filesystem;
using tarvik::Bar;

class QuietUi : public tarvik::Ui {
 public:
  QuietUi() {
    // Counts the advances; the return to Min after every file is left out.
    current_.SetListener(
        [this](const tarvik::ProgressBar& bar, tarvik::ProgressBar::Change change) {
          if (change == tarvik::ProgressBar::Change::kValue && bar.Value() != bar.Min()) {
            ++current_advances_;
          }
        });
  }

  long current_advances() const { return current_advances_; }
  const std::string& status() const { return status_; }

  void ShowStatus(const std::string& message, const std::string&) override { status_ = message; }
  tarvik::ProgressBar& Progress(Bar bar) override { return bar == Bar::kAll ? all_ : current_; }
  void SetBusy(bool) override {}
  tarvik::Answer AskOkCancel(const std::string&, const std::string&) override {
    return tarvik::Answer::kOk;
  }
  tarvik::Answer AskYesNo(const std::string&, const std::string&) override {
    return tarvik::Answer::kYes;
  }

 private:
  std::string status_;
  tarvik::ProgressBar all_;
  tarvik::ProgressBar current_;
  long current_advances_ = 0;
};

// The per-file progress of a round: on (the box ticked) or off.
tarvik::FileProgress FileProgressOf(bool show_progress) {
  return show_progress ? tarvik::FileProgress::kAdvancing : tarvik::FileProgress::kNone;
}

struct Setup {
  std::string kind;
  std::string master;
  fs::path tree;
  fs::path workdir;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "progress_rounds: %s\n", what.c_str());
  std::exit(1);
}

// What one timed run took: wall time, processor time, and the per-file bar's advances.
struct Timing {
  double seconds = 0;
  double processor_seconds = 0;
  long advances = 0;
};

// User and system time of this process so far.
double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor time from its making to Stop.
class Stopwatch {
 public:
  Timing Stop(long advances) const {
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return {seconds, ProcessorSeconds() - processor_start_, advances};
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double processor_start_ = ProcessorSeconds();
};

fs::path ExtractedTree(const Setup& setup, bool show_progress) {
  return setup.workdir / (show_progress ? "extract-on" : "extract-off");
}

// The new folder of the extraction in round `round`.
fs::path RoundTree(const Setup& setup, bool show_progress, int round) {
  fs::path tree = ExtractedTree(setup, show_progress);
  tree += "." + std::to_string(round);
  return tree;
}

// One timed extraction into the new folder of its round.
Timing ExtractOnce(const Setup& setup, bool show_progress, int round) {
  fs::path tree = RoundTree(setup, show_progress, round);
  fs::create_directories(tree);
  ::sync();
  QuietUi ui;
  tarvik::TableState state;
  tarvik::ExtractOptions options;
  options.master_path = setup.master;
  options.tree = tree;
  options.file_progress = FileProgressOf(show_progress);
  Stopwatch stopwatch;
  tarvik::BeginBusy(ui);
  tarvik::Status outcome = tarvik::ExtractAll(ui, state, options);
  Timing timing = stopwatch.Stop(ui.current_advances());
  if (!outcome) Fail("extraction failed: " + outcome.error().Describe());
  return timing;
}

#ifdef TARVIK_BENCH_HAS_REBUILD
// One timed rebuild in create mode; its ".NEW" is then kept under the work folder.
Timing CreateOnce(const Setup& setup, bool show_progress) {
  fs::path made = setup.master + ".NEW";
  fs::path kept = setup.workdir / (show_progress ? "create-on.NEW" : "create-off.NEW");
  fs::remove(made);
  fs::remove(kept);
  ::sync();
  QuietUi ui;
  tarvik::RebuildState state;
  tarvik::RebuildOptions options;
  options.master_path = setup.master;
  options.tree = setup.tree;
  options.file_progress = FileProgressOf(show_progress);
  Stopwatch stopwatch;
  tarvik::Status outcome = tarvik::RebuildCommand(ui, state, options);
  Timing timing = stopwatch.Stop(ui.current_advances());
  if (!outcome) Fail("rebuild failed: " + outcome.error().Describe());
  fs::rename(made, kept);
  return timing;
}
#endif

Timing RunOnce(const Setup& setup, bool show_progress, int round) {
  if (setup.kind == "extract") return ExtractOnce(setup, show_progress, round);
#ifdef TARVIK_BENCH_HAS_REBUILD
  return CreateOnce(setup, show_progress);
#else
  Fail("this build has no rebuild (commands/rebuild_command.h is missing)");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: progress_rounds extract|create MASTER TREE WORKDIR ROUNDS\n");
    return 2;
  }
  Setup setup{argv[1], argv[2], argv[3], argv[4]};
  if (setup.kind != "extract" && setup.kind != "create") Fail("unknown kind " + setup.kind);
  int rounds = std::stoi(argv[5]);
  fs::create_directories(setup.workdir);
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      bool show_progress = (round + i) % 2 == 0;
      Timing timing = RunOnce(setup, show_progress, round);
      std::printf("run %s %s %.6f %.6f %ld\n", setup.kind.c_str(), show_progress ? "on" : "off",
                  timing.seconds, timing.processor_seconds, timing.advances);
      std::fflush(stdout);
    }
  }
  if (setup.kind == "extract" && rounds > 0) {
    for (bool show_progress : {true, false}) {
      fs::rename(RoundTree(setup, show_progress, rounds - 1), ExtractedTree(setup, show_progress));
    }
  }
  return 0;
}
