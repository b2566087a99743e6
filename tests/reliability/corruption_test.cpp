// Damaged master data files: every truncation and a few hundred mutations of small valid
// ones. Each must end in "The file can't be read" or in a correct extraction and rebuild, with
// nothing written outside the tree, and the table reader must agree with the decoders.

#include <gtest/gtest.h>

#include <random>

#include "format/master_file.h"
#include "fuzz/checks.h"
#include "fuzz/seed_corpus.h"

namespace tarvik::testing {
namespace {

struct Corruption {
  std::string name;
  Bytes bytes;
};

std::vector<Corruption> Truncations(const Bytes& master) {
  std::vector<Corruption> cuts;
  for (std::size_t length = 0; length < master.size(); ++length) {
    cuts.push_back({"cut to " + std::to_string(length),
                    Bytes(master.begin(), master.begin() + static_cast<long>(length))});
  }
  return cuts;
}

// Each byte of the header and table set to 0 and to 255 and with its top bit turned, then
// random changes of two to four bytes anywhere in the file.
std::vector<Corruption> Mutations(const Bytes& master, std::size_t random_count) {
  std::vector<Corruption> mutations;
  std::size_t table_end =
      std::min<std::size_t>(master.size(), DataAreaOffset((master[13] << 8) | master[14]));
  for (std::size_t at = 0; at < table_end; ++at) {
    for (std::uint8_t value :
         {std::uint8_t{0}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(master[at] ^ 0x80)}) {
      Bytes changed = master;
      changed[at] = value;
      mutations.push_back({"byte " + std::to_string(at) + " = " + std::to_string(value), changed});
    }
  }
  std::mt19937 random(static_cast<unsigned>(master.size()));
  std::uniform_int_distribution<std::size_t> place(0, master.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> count(2, 4);
  for (std::size_t i = 0; i < random_count; ++i) {
    Bytes changed = master;
    std::string name = "bytes";
    for (int n = count(random); n > 0; --n) {
      std::size_t at = place(random);
      changed[at] = static_cast<std::uint8_t>(byte(random));
      name.append(" ").append(std::to_string(at)).append("=").append(std::to_string(changed[at]));
    }
    mutations.push_back({name, changed});
  }
  return mutations;
}

// Runs the checks of the three harnesses on every corruption, the extraction with per-file
// progress on every second one, and answers the corruptions that went wrong with what went
// wrong.
std::vector<std::string> ProblemsOf(const std::vector<Corruption>& corruptions,
                                    const fs::path& scratch) {
  std::vector<std::string> problems;
  bool show_progress = false;
  for (const Corruption& corruption : corruptions) {
    for (const std::string& problem :
         {CheckDecoding(corruption.bytes, scratch),
          CheckExtraction(corruption.bytes, show_progress), CheckRebuild(corruption.bytes)}) {
      if (!problem.empty()) problems.push_back(corruption.name + ": " + problem);
    }
    show_progress = !show_progress;
  }
  return problems;
}

// Every truncation is tried on the small ones; the long entry of a master data file made for
// per-file progress would only repeat the same cut thousands of times.
constexpr std::size_t kLongestTruncated = 1024;

std::vector<NamedMaster> SmallValidMasters() {
  std::vector<NamedMaster> masters = ValidMasters();
  std::erase_if(masters, [](const NamedMaster& m) { return m.bytes.size() > kLongestTruncated; });
  return masters;
}

std::string RowName(const ::testing::TestParamInfo<NamedMaster>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class CorruptedMaster : public ::testing::TestWithParam<NamedMaster> {
 protected:
  TempDir scratch_;
  fs::path scratch() const { return scratch_ / "scratch"; }
};

class TruncatedMaster : public CorruptedMaster {};

TEST_P(TruncatedMaster, EveryTruncationIsRefusedOrTakenCorrectly) {
  EXPECT_EQ(ProblemsOf(Truncations(GetParam().bytes), scratch()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(SmallValidMasters, TruncatedMaster,
                         ::testing::ValuesIn(SmallValidMasters()), RowName);

class MutatedMaster : public CorruptedMaster {};

TEST_P(MutatedMaster, EveryMutationIsRefusedOrTakenCorrectly) {
  EXPECT_EQ(ProblemsOf(Mutations(GetParam().bytes, 200), scratch()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(ValidMasters, MutatedMaster, ::testing::ValuesIn(ValidMasters()), RowName);

}  // namespace
}  // namespace tarvik::testing
