// Every file-layer call of a command made to fail, once and from then on. The command either
// reports its one failure message with the cause, the master data file keeping its bytes, no
// .BAK other than the old master data file and no .NEW but a whole one, nothing outside the
// tree, or (where a failure may be passed over) succeeds with the right result. Either way the
// next run succeeds.

#include <gtest/gtest.h>

#include <stdexcept>

#include "fuzz/seed_corpus.h"
#include "io/fault_injection.h"
#include "io/file_io.h"
#include "reliability/sweep_support.h"

namespace tarvik::testing {
namespace {

// An entry of several copy blocks, so that a failure can come in the middle of its file.
constexpr const char* kSeveralBlocks = "several-blocks";

struct ExtractionRow {
  std::string name;
  std::string master;  // one of ValidMasters, or kSeveralBlocks
  bool show_progress;
  bool over_edited_tree = false;  // the tree holds an earlier extraction, every file edited
  friend void PrintTo(const ExtractionRow& row, std::ostream* out) { *out << row.name; }
};

const ExtractionRow kExtractionRows[] = {
    {"OneEntry", "one-entry", false},
    {"EveryKindOfName", "every-kind-of-name", false},
    {"NamesAlikeButForCase", "names-alike-but-for-case", false},
    {"PerFileProgress", "per-file-progress", true},
    {"EveryKindOfNameOverAnEditedTree", "every-kind-of-name", false, true},
    {"NamesAlikeOverAnEditedTree", "names-alike-but-for-case", false, true},
    {"PerFileProgressOverAnEditedTree", "per-file-progress", true, true},
    {"SeveralBlocksOverAnEditedTree", kSeveralBlocks, false, true},
};

Bytes RowMaster(const ExtractionRow& row) {
  if (row.master != kSeveralBlocks) return ValidMaster(row.master);
  MasterFixture fixture;
  std::string big(2 * kCopyBlockSize + 100, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4093);
  fixture.records = {{"BIG.DAT", big}, {"S.DAT", "s"}};
  return fixture.Build();
}

// Extracts the site's master data file and gives every tree file other bytes: more, fewer or
// as many, in turn. Answers the tree as it then stands.
TreeFiles ExtractAndEditEveryFile(const MasterSite& site) {
  RecordingUi ui;
  if (!site.Extract(ui)) throw std::runtime_error("the site's master data file does not extract");
  std::size_t index = 0;
  for (const std::string& file : FilesBelow(site.tree())) {
    Bytes bytes = ReadBytes(site.tree() / file);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(~byte);
    switch (index++ % 3) {
      case 0:
        bytes.insert(bytes.end(), 5000, '+');
        break;
      case 1:
        bytes = ToBytes("~");
        break;
      default:  // the same length
        break;
    }
    WriteBytes(site.tree() / file, bytes);
  }
  return ReadTreeFiles(site.tree());
}

// FailAtCall that also notes whether it failed the cutting of a file.
class FailAtCallNotingCuts : public FaultPlan {
 public:
  explicit FailAtCallNotingCuts(const FaultPoint& point) : plan_(point.call, point.sticky) {}
  bool ShouldFail(FileOp op) override {
    bool fails = plan_.ShouldFail(op);
    cut_failed_ = cut_failed_ || (fails && op == FileOp::kTruncate);
    return fails;
  }
  bool cut_failed() const { return cut_failed_; }

 private:
  FailAtCall plan_;
  bool cut_failed_ = false;
};

class ExtractionFaults : public ::testing::TestWithParam<ExtractionRow> {};

TEST_P(ExtractionFaults, EveryFailingCallEndsCleanlyAndTheNextRunSucceeds) {
  const ExtractionRow& row = GetParam();
  Bytes master = RowMaster(row);
  ExpectedExtraction expected = PredictExtraction(master);
  ASSERT_TRUE(expected.succeeds);

  MasterSite counted(master);
  if (row.over_edited_tree) ExtractAndEditEveryFile(counted);
  RecordingUi counted_ui;
  std::uint64_t path_check_calls = PathCheckCalls(counted);
  std::uint64_t calls =
      CountCalls([&] { ASSERT_TRUE(counted.Extract(counted_ui, row.show_progress)); });
  ASSERT_GT(calls, path_check_calls);

  auto problems = Sweep(calls, [&](const FaultPoint& point) {
    MasterSite site(master);
    TreeFiles before = row.over_edited_tree ? ExtractAndEditEveryFile(site) : TreeFiles{};
    RecordingUi ui;
    FailAtCallNotingCuts plan(point);
    Status outcome;
    {
      ScopedFaultPlan installed(plan);
      outcome = site.Extract(ui, row.show_progress);
    }
    if (outcome) return std::string("the extraction succeeded");
    std::string problem = FirstProblem(
        {CheckFailureShown(outcome, ui, point.call <= path_check_calls), site.CheckMasterKept(),
         site.CheckTree(expected, true, before, plan.cut_failed())});
    if (!problem.empty()) return problem;
    // The file being written when the fault came holds part of its entry: the rerun asks
    // before it overwrites it, and is told yes.
    RecordingUi rerun_ui;
    rerun_ui.answers = {kAnswerYes};
    Status rerun = site.Extract(rerun_ui, row.show_progress);
    if (!rerun) return "the next run failed: " + rerun.error().Describe();
    return site.CheckTree(expected);
  });
  EXPECT_EQ(problems, std::vector<std::string>{}) << calls << " calls swept";
  RecordProperty("calls_swept", static_cast<int>(calls));
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionFaults, ::testing::ValuesIn(kExtractionRows),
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
