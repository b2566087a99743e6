/*
 * Checks how one tree file is appended to an output file and what the per-file progress bar shows
 * meanwhile. The first suite tests the arithmetic alone: a step derived from the length, and the
 * number of its multiples reached. The fixture then runs real insertions in a temporary folder,
 * with a recording user interface whose events are compared with a sequence recomputed here. The
 * last tests cover a bar that only gets its length, no bar at all, and a length that disagrees
 * with the table.
 */
#include "rebuild/insertion.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

#include "format/master_file.h"
#include "io/copier.h"
#include "io/file.h"
#include "io/path_text.h"
#include "rebuild/tree_fixture.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteBytes;

using Strings = std::vector<std::string>;

// The per-file bar of a file of `length` bytes: its step, and the advances it receives over
// the length + 1 read attempts of the copy.
struct StepCase {
  const char* name;
  std::uint64_t length;
  std::uint64_t step;
  std::uint64_t advances;
  // googletest calls this to print the parameter; without it the struct would be shown as raw
  // bytes.
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class PerFileProgressCount : public ::testing::TestWithParam<StepCase> {};

TEST_P(PerFileProgressCount, CountsOneAdvanceForEveryMultipleOfTheStep) {
  const StepCase& c = GetParam();
  // The length goes in as single precision, which can move it: 123456789 becomes 123456792, so the
  // step is 1234568 and not 1234567 or less precise still by chance of the cast.
  std::uint64_t step = PerFileProgressStep(static_cast<float>(c.length));
  EXPECT_EQ(step, c.step);
  EXPECT_EQ(ProgressAdvancesUpTo(c.length + 1, step), c.advances);
  // Counted block by block, the advances come out the same.
  std::uint64_t by_blocks = 0;
  // The bound is length + 1, so even an empty file takes one pass. Differences of the running
  // count add up to the total, whatever the block size.
  for (std::uint64_t done = 0; done < c.length + 1;) {
    std::uint64_t next = std::min<std::uint64_t>(done + kCopyBlockSize, c.length + 1);
    by_blocks += ProgressAdvancesUpTo(next, step) - ProgressAdvancesUpTo(done, step);
    done = next;
  }
  EXPECT_EQ(by_blocks, c.advances);
}

// The step is a hundredth of the length, rounded with ties to even: 150 gives 1.5 and so 2, and
// 151 / 2 leaves 75 advances; 250 gives 2.5 and also 2, hence 251 / 2 = 125. Up to length 50 the
// step is 0, which must count as no advances.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PerFileProgressCount,
    ::testing::Values(StepCase{"Empty", 0, 0, 0}, StepCase{"OneByte", 1, 0, 0},
                      StepCase{"Length50RoundsDownToNothing", 50, 0, 0},
                      StepCase{"Length51", 51, 1, 52}, StepCase{"Length100", 100, 1, 101},
                      StepCase{"Length149", 149, 1, 150},
                      StepCase{"Length150TieGoesToEven2", 150, 2, 75},
                      StepCase{"Length250TieGoesToEven2", 250, 2, 125},
                      StepCase{"Length350TieGoesToEven4", 350, 4, 87},
                      StepCase{"ThreeBlocks", 3276800, 32768, 100},
                      StepCase{"MaxRoundedToSinglePrecision", 123456789, 1234568, 99},
                      StepCase{"Largest", 2147483647, 21474836, 100}),
    [](const auto& info) { return info.param.name; });

// The values the per-file bar shows while a file is appended with progress.
class InsertionTest : public ::testing::Test {
 protected:
  // Appends a tree file holding `data`, with the per-file progress given or without any; the
  // table gives it `table_size`, by default its length.
  Status Insert(const std::string& name, const Bytes& data, std::optional<FileProgress> progress,
                std::optional<std::uint64_t> table_size = {}) {
    fs::path path = testing::TreePathOf(work / "tree", name);
    fs::create_directories(path.parent_path());
    WriteBytes(path, data);
    state.file_name = name;
    state.file_type = FiletypeOf(name).value();
    // A table size other than the data's length stages a file that no longer matches its record.
    state.size = static_cast<double>(table_size.value_or(data.size()));
    auto output = File::Create(work / "out");
    if (!output) return output.error();
    Copier copier;
    TreeIndex::Place tree_file{TextOfPath(path)};
    InsertionTarget target{tree_file, *output, copier};
    return progress ? InsertFileWithProgress(ui, state, target, *progress)
                    : InsertFile(ui, state, target);
  }

  TempDir work;
  RecordingUi ui;
  TableState state;
};

// A bar value as the recording fake writes it.
std::string Shown(float value) {
  std::ostringstream text;
  // Seven digits keep a Max such as 3276800 whole; the stream's default of six would turn it into
  // 3.2768e+06.
  text << std::setprecision(7) << value;
  return text.str();
}

Bytes Pattern(std::size_t length) {
  Bytes bytes(length);
  // The product alone repeats every 256 bytes; the slowly growing second term makes data shifted
  // by such a distance differ.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 997);
  return bytes;
}

struct ShownCase {
  const char* name;
  std::size_t length;
  std::size_t advances;  // as counted above
  friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

// The parameter comes through the interface class because InsertionTest already derives from Test,
// and a second Test base would be ambiguous.
class PerFileProgressShown : public InsertionTest,
                             public ::testing::WithParamInterface<ShownCase> {};

// The bar takes every advance of Max / 100 (summed in single precision) that does not pass
// Max, and returns to Min at the end.
TEST_P(PerFileProgressShown, ShowsEveryAdvanceUpToMaxThenMin) {
  const ShownCase& c = GetParam();
  Bytes data = Pattern(c.length);
  ASSERT_TRUE(Insert("FILE.DAT", data, FileProgress::kAdvancing));
  EXPECT_EQ(ReadBytes(work / "out"), data);

  float max = static_cast<float>(c.length);
  Strings expected = {"Max " + Shown(max)};
  float value = 0;
  for (std::size_t k = 0; k < c.advances; ++k) {
    float next = value + max / 100.0f;
    // At length 100 the 101st advance would make 101, so it is dropped. At length 51 the 52
    // advances of 0.51 end near 26.5, far below Max.
    if (next > max) continue;
    value = next;
    expected.push_back("Value " + Shown(value));
  }
  if (c.length > 0) expected.push_back("Value 0.0001");  // a Max of 0 refuses Min
  EXPECT_EQ(ui.EventsStartingWith("ProgressCurrent."), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PerFileProgressShown,
    ::testing::Values(ShownCase{"Empty", 0, 0}, ShownCase{"OneByte", 1, 0},
                      ShownCase{"Length50", 50, 0}, ShownCase{"Length51", 51, 52},
                      ShownCase{"Length100", 100, 101}, ShownCase{"Length149", 149, 150},
                      ShownCase{"Length150", 150, 75}, ShownCase{"Length250", 250, 125},
                      ShownCase{"ThreeBlocks", 3276800, 100},
                      ShownCase{"BlocksAndARest", 2 * 1048576 + 50, 100}),
    [](const auto& info) { return info.param.name; });

// With advances on, 9000 bytes would give a step of 90 and 100 advances, so their absence here
// comes from the mode and not from the length.
TEST_F(InsertionTest, ADimmedBoxSetsMaxButNeverAdvances) {
  ASSERT_TRUE(Insert("FILE.DAT", Pattern(9000), FileProgress::kLengthOnly));
  EXPECT_EQ(ui.EventsStartingWith("ProgressCurrent."), (Strings{"Max 9000", "Value 0.0001"}));
}

TEST_F(InsertionTest, WithoutProgressTheBarIsNotTouched) {
  // Five bytes more than a block, so the copy has to go on past the first block.
  Bytes data = Pattern(kCopyBlockSize + 5);
  ASSERT_TRUE(Insert("FILE.DAT", data, std::nullopt));
  EXPECT_EQ(ReadBytes(work / "out"), data);
  EXPECT_TRUE(ui.EventsStartingWith("ProgressCurrent.").empty());
}

TEST_F(InsertionTest, AFileWhoseLengthIsNotTheTablesFails) {
  // Both ways of inserting must refuse the 10-byte file the table calls 11 bytes long, name the
  // tree file in the error and leave the output empty.
  for (std::optional<FileProgress> progress :
       {std::optional<FileProgress>(), std::optional(FileProgress::kAdvancing)}) {
    Status outcome = Insert("FILE.DAT", Pattern(10), progress, 11);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().path, (work / "tree" / "DAT" / "FILE.DAT").string());
    EXPECT_NE(outcome.error().reason.find("changed"), std::string::npos);
    EXPECT_EQ(fs::file_size(work / "out"), 0u);
  }
}

}  // namespace
}  // namespace tarvik
