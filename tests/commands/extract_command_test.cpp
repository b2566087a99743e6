/*
 * Runs the extraction against a recording user interface and checks which events it raises, in
 * what order, and what it leaves behind. Each row sets up the master, the attributes caption, the
 * queued answers and an earlier answer kept in the state. The test then compares the start of the
 * event log, the files in the tree, the kept answer, the status text and the outcome. The state
 * outlives the command, which is how a row can tell whether an earlier answer was replaced,
 * cleared or left alone.
 */
#include "commands/extract_command.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::MasterFixture;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// The test compares the option only with kOptionNewAttributes, so this value serves to select a
// run without the attributes check.
constexpr int kOptionDependOnOperation = 2;

// The defaults describe a run that extracts with an unknown caption, so a row names only its
// differences. Both supported fields are optional because having no answer is a state of its own:
// the known caption must turn an earlier kCancel into none.
struct ExtractCase {
  std::string name;
  bool master_exists = true;
  int option = kOptionNewAttributes;
  std::string caption = "aEM10";  // not a known combination
  std::deque<Answer> answers{};
  std::optional<Answer> supported_before{};
  // The events up to the start of the extraction (or all, after an early end), each cut at
  // its first line break.
  Strings first_events{};
  bool extracts = true;
  std::optional<Answer> supported_after{};
  std::string status = "Data files are extracted";
  friend void PrintTo(const ExtractCase& row, std::ostream* out) { *out << row.name; }
};

class ExtractCommandTest : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractCommandTest, RunsTheChecksInOrder) {
  const ExtractCase& c = GetParam();
  TempDir work;
  fs::create_directory(work / "tree");
  RecordingUi ui;
  ExtractOptions options;
  options.master_path = (work / "QUEEN.1C").string();
  options.tree = work / "tree";
  if (c.master_exists) {
    MasterFixture fixture;
    fixture.records = {{.name = "QUEEN.JAS", .data = "jas"}};
    WriteBytes(options.master_path, fixture.Build());
  }
  ui.lists = {ListSelection{0, "Amiga"}, ListSelection{1, "English"},
              ListSelection{1, "Full game"}};
  ui.attributes_caption = c.caption;
  ui.answers = c.answers;
  // Set beforehand so that a cancelled warning can be shown to leave the status text as it was.
  ui.status = "Earlier message";
  AttributesState state;
  state.supported_by_scummvm = c.supported_before;

  // Stays empty for other options, and the command then asks nothing, even if the state holds an
  // earlier kCancel. The check is built on the state declared above, where its effect is read
  // after the run.
  std::optional<NewAttributesCheck> check;
  if (c.option == kOptionNewAttributes) check.emplace(ui, state);
  Status outcome = ExtractCommand(ui, options, check).status();

  Strings first;
  // Takes only as many events as the row lists, and cuts each at its line break, so a warning
  // logged with its full text compares as "ask Warning". An event without a break is kept whole,
  // and a log that is too short fails the comparison.
  for (const std::string& event : ui.events) {
    if (first.size() == c.first_events.size()) break;
    first.push_back(event.substr(0, event.find('\n')));
  }
  EXPECT_EQ(first, c.first_events);
  // Holds for each way out, including the missing file and the cancel: the busy state must be
  // closed last.
  EXPECT_EQ(ui.events.back(), "busy end");
  EXPECT_FALSE(ui.busy);
  // For a run that ends early the row lists the complete log, so the count must match too. A run
  // that extracts goes on to log more than the row names.
  if (!c.extracts) {
    EXPECT_EQ(ui.events.size(), c.first_events.size());
  }
  EXPECT_EQ(FilesBelow(work / "tree"), c.extracts ? Strings{"JAS/QUEEN.JAS"} : Strings{});
  EXPECT_EQ(state.supported_by_scummvm, c.supported_after);
  EXPECT_EQ(ui.status, c.status);
  // Cancelling is not a failure: the cancelled row extracts nothing and still ends ok. Only the
  // missing master gives an error.
  EXPECT_EQ(outcome.ok(), c.master_exists);
}

// The last row queues a kCancel that must not be used: with the other option no warning appears,
// the extraction runs and the earlier answer stays. In the row with "CEM10" no answer is queued,
// because a known caption must raise no question.
INSTANTIATE_TEST_SUITE_P(
    Ways, ExtractCommandTest,
    ::testing::Values(ExtractCase{.name = "PathMissing",
                                  .master_exists = false,
                                  .answers = {Answer::kOk},
                                  .first_events = {"busy begin", "status The file doesn't exist.",
                                                   "busy end"},
                                  .extracts = false,
                                  .status = "The file doesn't exist."},
                      ExtractCase{.name = "CancelInTheWarning",
                                  .answers = {Answer::kCancel},
                                  .first_events = {"busy begin", "ask Warning", "busy end"},
                                  .extracts = false,
                                  .supported_after = Answer::kCancel,
                                  .status = "Earlier message"},
                      ExtractCase{.name = "OkInTheWarning",
                                  .answers = {Answer::kOk},
                                  .first_events = {"busy begin", "ask Warning", "work begins",
                                                   "status Checking file structure..."},
                                  .supported_after = Answer::kOk},
                      ExtractCase{.name = "KnownStringAfterAnEarlierCancel",
                                  .caption = "CEM10",
                                  .supported_before = Answer::kCancel,
                                  .first_events = {"busy begin", "work begins",
                                                   "status Checking file structure..."}},
                      ExtractCase{.name = "OtherOptionAfterAnEarlierCancel",
                                  .option = kOptionDependOnOperation,
                                  .answers = {Answer::kCancel},
                                  .supported_before = Answer::kCancel,
                                  .first_events = {"busy begin", "work begins",
                                                   "status Checking file structure..."},
                                  .supported_after = Answer::kCancel}),
    [](const ::testing::TestParamInfo<ExtractCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
