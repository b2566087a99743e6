// How the extraction writes the tree: which left-over work names it removes, what it puts in
// place after a failed write, and how a file takes its name when the old one went meanwhile or
// the file system cannot swap two names.

#include "tree/tree_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

#include "commands/extract_command.h"
#include "io/disk_changes.h"
#include "io/fault_injection.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"
#include "tree/extraction.h"

#ifndef _WIN32
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/stat.h>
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
// Records enough for every one of four threads to write many files: 48 of them, in JAS, which
// the tree holds, and in DAT, which it does not.
MasterFixture ManyRecords() {
  MasterFixture master;
  for (int i = 0; i < 48; ++i) {
    std::string type = i % 2 == 0 ? ".JAS" : ".DAT";
    master.records.push_back({"F" + std::to_string(i) + type, std::string(100 + i, 'a' + i % 26)});
  }
  return master;
}

// Every record's file of ManyRecords with its bytes, as TreeFiles gives them.
std::map<std::string, std::string> WholeTreeOf(const MasterFixture& master) {
  std::map<std::string, std::string> files;
  for (const auto& record : master.records) {
    std::string type = record.name.substr(record.name.rfind('.') + 1);
    files[type + "/" + record.name] = record.data;
  }
  return files;
}

// A file system that makes no file without a name, answering each try with `reason`; with a
// reason of 0 it makes them. Counts the tries.
class UnnamedFilesAnswered : public FaultPlan {
 public:
  explicit UnnamedFilesAnswered(int reason) : reason_(reason) {}
  bool ShouldFail(FileOp op) override {
    if (op != FileOp::kCreateUnnamed) return false;
    ++tries_;
    return reason_ != 0;
  }
  int ReasonOf(FileOp) override { return reason_; }
  int tries() const { return tries_; }

 private:
  int reason_;
  std::atomic<int> tries_ = 0;
};

struct UnnamedCase {
  std::string name;
  int reason;  // what the file system answers a file without a name; 0: it makes one
  friend void PrintTo(const UnnamedCase& c, std::ostream* out) { *out << c.name; }
};

class UnnamedFiles : public TreeWriterTest, public ::testing::WithParamInterface<UnnamedCase> {};

// Four threads extract into a tree that holds JAS (empty) and not DAT: where the file system
// makes files without a name, each new file is made so; where it refuses them, as one that does
// not offer them or a kernel older than them does, each thread tries at most once and the
// extraction makes them under names as one thread does, every file whole and no work name left.
TEST_P(UnnamedFiles, AreMadeWhereOfferedAndElseTheTreeIsWrittenAsBefore) {
  const UnnamedCase& c = GetParam();
  const MasterFixture master = ManyRecords();
  WriteBytes(options.master_path, master.Build());
  fs::remove_all(Tree());
  fs::create_directories(Tree() / "JAS");
  options.jobs = 4;
  UnnamedFilesAnswered file_system(c.reason);
  Status outcome;
  {
    ScopedFaultPlan installed(file_system);
    outcome = Extract();
  }
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(TreeFiles(), WholeTreeOf(master));
  if (c.reason == 0) {
    EXPECT_EQ(file_system.tries(), static_cast<int>(master.records.size()));
  } else {
    EXPECT_GE(file_system.tries(), 1);
    EXPECT_LE(file_system.tries(), options.jobs);
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, UnnamedFiles,
                         ::testing::Values(UnnamedCase{"Offered", 0},
                                           UnnamedCase{"NotOffered", EOPNOTSUPP},
                                           UnnamedCase{"UnknownToAnOlderKernel", EISDIR},
                                           UnnamedCase{"FlagsRefused", EINVAL}),
                         [](const auto& info) { return info.param.name; });

// Another program makes a file of its own at a new file's name right before the new file made
// without a name is named: the new file takes the name from it whole, and no work name is left.
TEST_F(TreeWriterTest, ANameTakenBeforeAFileWithoutANameIsNamedGoesToTheNewFile) {
  const MasterFixture master = ManyRecords();
  WriteBytes(options.master_path, master.Build());
  fs::remove_all(Tree());
  fs::create_directories(Tree() / "JAS");
  options.jobs = 4;
  AtPath plan(FileOp::kLink, "/F10.JAS",
              [this] { WriteText(Tree() / "JAS" / "F10.JAS", "another program's"); });
  Status outcome;
  {
    ScopedFaultPlan installed(plan);
    outcome = Extract();
  }
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(TreeFiles(), WholeTreeOf(master));
}

// Follows the lengths of the files in the tree through the extraction's changes of the disk and
// counts every cut that gives disk space back: one that leaves a file in fewer units of `unit`
// bytes than it held.
class CutsThatFreeSpace : public DiskChangeObserver {
 public:
  CutsThatFreeSpace(std::map<std::string, std::uint64_t> lengths, std::uint64_t unit)
      : lengths_(std::move(lengths)), unit_(unit) {}
  void Changed(const DiskChange& change) override {
    std::lock_guard lock(mutex_);
    std::string path(change.path);
    std::string other(change.new_name);
    switch (change.kind) {
      case DiskChangeKind::kCreate:
        lengths_.try_emplace(path, 0);
        break;
      case DiskChangeKind::kRemove:
        lengths_.erase(path);
        break;
      case DiskChangeKind::kWrite:
        lengths_[path] = std::max(lengths_[path], change.offset + change.bytes.size());
        break;
      case DiskChangeKind::kTruncate:
        if (Units(change.offset) < Units(lengths_[path])) ++freeing_;
        lengths_[path] = change.offset;
        break;
      case DiskChangeKind::kExchange:
        std::swap(lengths_[path], lengths_[other]);
        break;
      case DiskChangeKind::kRename:
        lengths_[other] = lengths_[path];
        lengths_.erase(path);
        break;
      default:
        break;
    }
  }
  int freeing() const { return freeing_; }

 private:
  std::uint64_t Units(std::uint64_t bytes) const { return (bytes + unit_ - 1) / unit_; }

  std::map<std::string, std::uint64_t> lengths_;
  std::uint64_t unit_;
  std::mutex mutex_;
  int freeing_ = 0;
};

// Over a tree whose files alternate between long and short, each a little longer than its
// record: each record takes a spare whose disk space it fills, so that no cut behind the new
// bytes gives a block back (a single spare, the file before's, is cut by blocks every time).
TEST_F(TreeWriterTest, OverwrittenFilesTakeSparesThatTheyFill) {
  MasterFixture master;
  std::map<std::string, std::uint64_t> lengths;
  struct stat info {};
  ASSERT_EQ(::stat(Tree().c_str(), &info), 0);
  auto unit = static_cast<std::uint64_t>(info.st_blksize);
  for (int i = 0; i < 12; ++i) {
    std::string name = "F" + std::to_string(i) + ".JAS";
    std::uint64_t length = i % 2 == 0 ? 3 * unit + 10 : 10;
    master.records.push_back({name, std::string(length, 'n')});
    fs::path old = Tree() / "JAS" / name;
    WriteBytes(old, testing::Bytes(length + 100, 'o'));
    lengths[old.string()] = length + 100;
  }
  fs::remove(Tree() / "JAS" / "QUEEN.JAS");
  fs::remove(Tree() / "JAS" / "KING.JAS");
  WriteBytes(options.master_path, master.Build());
  options.changed_files = ChangedTreeFiles::kOverwrite;
  CutsThatFreeSpace cuts(lengths, unit);
  Status outcome;
  {
    ScopedDiskChangeObserver observed(cuts);
    outcome = Extract();
  }
  ASSERT_TRUE(outcome) << outcome.error().Describe();
  EXPECT_EQ(TreeFiles(), WholeTreeOf(master));
  EXPECT_EQ(cuts.freeing(), 0);
}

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
