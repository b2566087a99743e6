// How the extraction writes the tree: which left-over work names it removes, what it puts in
// place after a failed write, and how a file takes its name when the old one went meanwhile or
// the file system cannot swap two names.

#include "format/tree_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "format/extraction.h"
#include "io/fault_injection.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

#ifndef _WIN32
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

#include "support/child_process.h"
#endif

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::MasterFixture;
using testing::ReadText;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteBytes;

// Records of the type JAS, whose folder the tree holds, and of DAT, whose folder it may not.
MasterFixture Records() {
  MasterFixture master;
  master.records = {{"QUEEN.JAS", "queen bytes"},
                    {"KING.JAS", "king bytes"},
                    {"ROOM.DAT", "room bytes"},
                    {"HALL.DAT", "hall bytes"}};
  return master;
}

class TreeWriterTest : public ::testing::Test {
 protected:
  TreeWriterTest() {
    options.tree = Tree();
    options.master_path = (work / "QUEEN.1C").string();
    WriteBytes(options.master_path, Records().Build());
    fs::create_directories(Tree() / "JAS");
    WriteText(Tree() / "JAS" / "QUEEN.JAS", "the user's queen");
    WriteText(Tree() / "JAS" / "KING.JAS", "the user's king");
  }

  static void WriteText(const fs::path& file, const std::string& text) {
    WriteBytes(file, testing::ToBytes(text));
  }
  fs::path Tree() const { return work / "tree"; }
  Status Extract() {
    BeginBusy(ui);
    TableState state;
    return ExtractAll(ui, state, options);
  }
  // The tree's files as TYPE/NAME and their texts, every work name included.
  std::map<std::string, std::string> TreeFiles() const {
    std::map<std::string, std::string> files;
    for (const std::string& file : FilesBelow(Tree())) files[file] = ReadText(Tree() / file);
    return files;
  }
  // Every record's file with its bytes, and nothing else.
  static std::map<std::string, std::string> WholeTree() {
    return {{"JAS/QUEEN.JAS", "queen bytes"},
            {"JAS/KING.JAS", "king bytes"},
            {"DAT/ROOM.DAT", "room bytes"},
            {"DAT/HALL.DAT", "hall bytes"}};
  }

  TempDir work;
  RecordingUi ui;
  ExtractOptions options;
};

// Runs `action` right before the first file-layer call of kind `op` whose path ends in `ending`,
// or fails that call with `fail`.
class AtPath : public FaultPlan {
 public:
  AtPath(FileOp op, std::string ending, std::function<void()> action, bool fail = false)
      : op_(op), ending_(std::move(ending)), action_(std::move(action)), fail_(fail) {}
  bool ShouldFail(FileOp) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    std::lock_guard lock(mutex_);
    if (done_ || op != op_ || !path.ends_with(ending_)) return false;
    done_ = true;
    if (action_) action_();
    return fail_;
  }

 private:
  FileOp op_;
  std::string ending_;
  std::function<void()> action_;
  bool fail_;
  std::mutex mutex_;
  bool done_ = false;
};

// A name that an earlier run may have left in the tree, and whether the next extraction
// removes it: only names of the exact work form go, whatever else begins the same way stays.
struct LeftName {
  std::string name;
  bool folder;  // made as a folder in the root, else as a file in JAS
  bool removed;
};

class LeftOverNames : public TreeWriterTest, public ::testing::WithParamInterface<LeftName> {};

TEST_P(LeftOverNames, AreRemovedOnlyInTheWorkForm) {
  const LeftName& left = GetParam();
  fs::path at = left.folder ? Tree() / left.name : Tree() / "JAS" / left.name;
  if (left.folder) {
    fs::create_directories(at / "DAT");
    WriteText(at / "DAT" / "OLD.DAT", "from a killed run");
  } else {
    WriteText(at, "left");
  }
  ASSERT_TRUE(Extract());
  EXPECT_EQ(fs::exists(at), !left.removed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LeftOverNames,
    ::testing::Values(
        LeftName{".tarvik-123-0123456789abcdef-4.tmp", false, true},
        LeftName{".tarvik-123-4.tmp", false, true}, LeftName{".tarvik-1-00ff-1.new", true, true},
        LeftName{".tarvik-123-4.new", true, true}, LeftName{".tarvik-123-4.txt", false, false},
        LeftName{".tarvik-123-4.tmp.bak", false, false}, LeftName{".tarvik-123.tmp", false, false},
        LeftName{".tarvik-abc-4.tmp", false, false}, LeftName{".tarvik-12-XYZ-3.tmp", false, false},
        LeftName{".tarvik-1-2-3-4.tmp", false, false}, LeftName{".tarvik--4.tmp", false, false},
        LeftName{".tarvik-123-4-.new", true, false}),
    [](const ::testing::TestParamInfo<LeftName>& info) {
      std::string name;
      for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A write fails in the folder DAT, new to the tree: the file written there before it is put
// in place all the same, the failing one is not there, and no work name is left.
TEST_F(TreeWriterTest, AFailedWriteInANewFolderPutsTheFilesBeforeItInPlace) {
  AtPath plan(FileOp::kWrite, "HALL.DAT", {}, true);
  Status outcome;
  {
    ScopedFaultPlan installed(plan);
    outcome = Extract();
  }
  ASSERT_FALSE(outcome);
  std::map<std::string, std::string> expected = WholeTree();
  expected.erase("DAT/HALL.DAT");
  EXPECT_EQ(TreeFiles(), expected);
}

// Another program removes QUEEN.JAS right before the new file swaps names with it: the new file
// takes the free name.
TEST_F(TreeWriterTest, AnOldFileRemovedBeforeTheSwapLeavesItsNameToTheNewFile) {
  AtPath plan(FileOp::kRename, ".tmp", [this] { fs::remove(Tree() / "JAS" / "QUEEN.JAS"); });
  Status outcome;
  {
    ScopedFaultPlan installed(plan);
    outcome = Extract();
  }
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(TreeFiles(), WholeTree());
}

#ifndef _WIN32
// Makes every swap of two names fail as a file system without it answers (EINVAL), for the
// rest of the process: a filter on the system call that the swap takes.
bool RefuseNameSwaps() {
  constexpr std::uint32_t kRenameExchange = 1U << 1;  // RENAME_EXCHANGE
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kRenameExchange, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where no two names can be swapped, each new file takes its name by a rename over the old
// one, and no work name is left.
TEST_F(TreeWriterTest, WithoutNameSwapsEveryFileTakesItsName) {
  std::string problem = testing::RunInChild([this]() -> std::string {
    if (!RefuseNameSwaps()) return "skip";
    Status outcome = Extract();
    if (!outcome) return outcome.error().Describe();
    return TreeFiles() == WholeTree() ? "" : "the tree is not every record's file alone";
  });
  if (problem == "skip") GTEST_SKIP() << "no system call filter can be set here";
  EXPECT_EQ(problem, "");
}
#endif

}  // namespace
}  // namespace tarvik
