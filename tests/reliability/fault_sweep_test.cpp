// Every file-layer call of a command made to fail, once and from then on: the command reports
// its one failure message with the cause, the master data file keeps its bytes, nothing lands
// outside the tree, and the next run without faults succeeds.

#include <gtest/gtest.h>

#include <functional>

#include "core/fault_injection.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "fuzz/checks.h"
#include "fuzz/seed_corpus.h"

namespace tarvik::testing {
namespace {

// The number of file-layer calls that `run` makes when nothing fails.
std::uint64_t CountCalls(const std::function<void()>& run) {
  FailAtCall counter(0);
  ScopedFaultPlan installed(counter);
  run();
  return counter.calls();
}

// Runs `check` for every call number from 1 to `calls`, once and sticky, and gathers what it
// answers, each with the fault that caused it.
std::vector<std::string> Sweep(std::uint64_t calls,
                               const std::function<std::string(FailAtCall&)>& check) {
  std::vector<std::string> problems;
  for (std::uint64_t call = 1; call <= calls; ++call) {
    for (bool sticky : {false, true}) {
      FailAtCall plan(call, sticky);
      std::string problem = check(plan);
      if (!problem.empty()) {
        problems.push_back("call " + std::to_string(call) + (sticky ? " on" : "") + ": " + problem);
      }
    }
  }
  return problems;
}

std::string FirstProblem(std::initializer_list<std::string> problems) {
  for (const std::string& problem : problems) {
    if (!problem.empty()) return problem;
  }
  return {};
}

struct ExtractionRow {
  std::string name;
  std::string master;  // one of ValidMasters
  bool show_progress;
};

const ExtractionRow kExtractionRows[] = {
    {"OneEntry", "one-entry", false},
    {"EveryKindOfName", "every-kind-of-name", false},
    {"NamesAlikeButForCase", "names-alike-but-for-case", false},
    {"PerFileProgress", "per-file-progress", true},
};

class ExtractionFaults : public ::testing::TestWithParam<ExtractionRow> {};

TEST_P(ExtractionFaults, EveryFailingCallEndsCleanlyAndTheNextRunSucceeds) {
  const ExtractionRow& row = GetParam();
  Bytes master = ValidMaster(row.master);
  ExpectedExtraction expected = PredictExtraction(master);
  ASSERT_TRUE(expected.succeeds);

  std::uint64_t calls = 0;
  std::uint64_t path_check_calls = 0;
  {
    ExtractionSite site(master);
    RecordingUi ui;
    path_check_calls = CountCalls([&] { CheckMasterPath(site.master_path().string()); });
    calls = CountCalls([&] { ASSERT_TRUE(site.Extract(ui, row.show_progress)); });
  }
  ASSERT_GT(calls, path_check_calls);

  auto problems = Sweep(calls, [&](FailAtCall& plan) {
    ExtractionSite site(master);
    RecordingUi ui;
    Status outcome;
    {
      ScopedFaultPlan installed(plan);
      outcome = site.Extract(ui, row.show_progress);
    }
    if (outcome) return std::string("the extraction succeeded");
    // A failing look at the master data file path makes the check answer that it is missing.
    bool in_path_check = plan.calls() <= path_check_calls;
    std::string_view message = in_path_check ? kMessageFileDoesntExist : kMessageFileCantBeRead;
    if (ui.status != message) return "status \"" + ui.status + "\"";
    if (ui.cause != outcome.error().Describe()) return std::string("the cause is not shown");
    if (ui.busy) return std::string("the busy state was not left");

    std::string problem =
        FirstProblem({site.CheckMasterKept(false), site.CheckTree(expected, true)});
    if (!problem.empty()) return problem;
    RecordingUi rerun_ui;
    Status rerun = site.Extract(rerun_ui, row.show_progress);
    if (!rerun) return "the next run failed: " + rerun.error().Describe();
    return site.CheckTree(expected);
  });
  EXPECT_EQ(problems, std::vector<std::string>{}) << calls << " calls swept";
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionFaults, ::testing::ValuesIn(kExtractionRows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik::testing
