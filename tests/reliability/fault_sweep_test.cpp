// Every file-layer call of a command made to fail, once and from then on. The command either
// reports its one failure message with the cause, the master data file keeping its bytes, no
// .BAK other than the old master data file and no .NEW but a whole one, nothing outside the
// tree, or (where a failure may be passed over) succeeds with the right result. Either way the
// next run succeeds.

#include <gtest/gtest.h>

#include "fuzz/seed_corpus.h"
#include "io/fault_injection.h"
#include "io/path_text.h"
#include "reliability/sweep_support.h"

namespace tarvik::testing {
namespace {

class ExtractionFaults : public ::testing::TestWithParam<ExtractionRow> {};

TEST_P(ExtractionFaults, EveryFailingCallEndsCleanlyAndTheNextRunSucceeds) {
  const ExtractionRow& row = GetParam();
  Bytes master = ExtractionMaster(row);
  ExpectedExtraction expected = PredictExtraction(master);
  ASSERT_TRUE(expected.succeeds);

  MasterSite counted(master);
  if (row.over_edited_tree) ExtractAndEditEveryFile(counted);
  RecordingUi counted_ui;
  std::uint64_t path_check_calls = PathCheckCalls(counted);
  std::uint64_t calls = CountCalls([&] { ASSERT_TRUE(ExtractRow(counted, row, counted_ui)); });
  ASSERT_GT(calls, path_check_calls);

  auto problems = Sweep(calls, [&](const FaultPoint& point) {
    MasterSite site(master);
    TreeFiles before = row.over_edited_tree ? ExtractAndEditEveryFile(site) : TreeFiles{};
    RecordingUi ui;
    FailAtCall plan(point.call, point.sticky);
    Status outcome;
    {
      ScopedFaultPlan installed(plan);
      outcome = ExtractRow(site, row, ui);
    }
    if (outcome) return std::string("the extraction succeeded");
    std::string problem =
        FirstProblem({CheckFailureShown(outcome, ui, point.call <= path_check_calls),
                      site.CheckMasterKept(), site.CheckTree(expected, true, before)});
    if (!problem.empty()) return problem;
    // A tree file that the run before left as it was over an edited tree, or with the whole
    // bytes of an earlier record of its name, differs from its entry: the rerun asks before it
    // overwrites it, and is told yes. It removes the work files that run could not remove.
    RecordingUi rerun_ui;
    rerun_ui.answers = {Answer::kYes};
    Status rerun = site.Extract(rerun_ui, row.show_progress);
    if (!rerun) return "the next run failed: " + rerun.error().Describe();
    return site.CheckTree(expected);
  });
  EXPECT_EQ(problems, std::vector<std::string>{}) << calls << " calls swept";
  RecordProperty("calls_swept", static_cast<int>(calls));
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionFaults, ::testing::ValuesIn(ExtractionRows()),
                         [](const auto& info) { return info.param.name; });

class RebuildFaults : public RebuildSweep {};

TEST_P(RebuildFaults, EveryFailingCallKeepsTheMasterDataFileAndTheNextRunSucceeds) {
  const RebuildRow& row = this->row();
  std::uint64_t path_check_calls = PathCheckCalls(MasterSite(master_));
  ASSERT_GT(calls_, path_check_calls);

  int passed_over = 0;
  auto problems = Sweep(calls_, [&](const FaultPoint& point) {
    MasterSite site(master_);
    Prepare(site);
    TreeFiles tree = ReadTreeFiles(site.tree());
    RecordingUi ui;
    FailAtCall plan(point.call, point.sticky);
    Status outcome = RunRebuild(row, site, ui, &plan);
    std::string problem;
    if (outcome) {
      ++passed_over;
      problem = CheckRebuilt(site, row.mode, rebuilt_, master_, row.earlier_original);
    } else {
      // Only a failing flush of the folder, the very last call, comes after the new master
      // data file has its name; the cause then says so.
      bool after_the_replacement =
          row.mode.update && point.call == calls_ && plan.failed_op() == FileOp::kFlush;
      bool empty_new_file =
          !point.sticky && fs::exists(site.new_path()) && fs::file_size(site.new_path()) == 0;
      problem = FirstProblem({CheckFailureShown(outcome, ui, point.call <= path_check_calls),
                              CheckOldKept(site, rebuilt_, after_the_replacement,
                                           row.earlier_original, row.earlier_new),
                              empty_new_file ? "an empty .NEW was left" : ""});
    }
    problem = FirstProblem({problem, site.CheckNothingElseWritten(),
                            ReadTreeFiles(site.tree()) == tree ? "" : "the tree changed"});
    if (!problem.empty()) return problem;
    return CheckRerunFinishes(site);
  });
  EXPECT_EQ(problems, std::vector<std::string>{}) << calls_ << " calls swept";
  RecordProperty("calls_swept", static_cast<int>(calls_));
  RecordProperty("failures_passed_over", passed_over);
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildFaults, ::testing::ValuesIn(RebuildRows()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik::testing
