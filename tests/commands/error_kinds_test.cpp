// The kind of each failure a user meets, made real: the code that acts on a failure (the
// command line's exit and hint, the window's tooltip) asks the kind, so each command must
// end with the right one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::MasterFixture;
using testing::RecordingUi;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;

// The rows rely on where these two land in the tree: QUEEN.JAS under JAS, and ROOMDATA, which has
// no extension, under DATA.
MasterFixture TwoRecords() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas data"}, {"ROOMDATA", std::string(5000, 'r')}};
  return fixture;
}

// A master data file and an empty tree beside it, for one row.
struct Site {
  // Has to stay the first member: members are initialised in order of declaration, and both paths
  // below are built from it.
  TempDir work;
  fs::path master = work / "QUEEN.1C";
  fs::path tree = work / "tree";
  Site() {
    fs::create_directory(tree);
    WriteBytes(master, TwoRecords().Build());
  }
};

// By default extracts the records without a pattern and keeps changed tree files, so a row names
// only what it varies. The value of the result is dropped, since the rows need just the status.
Status Extract(const Site& site, ChangedTreeFiles changed = ChangedTreeFiles::kKeep,
               std::vector<std::string> patterns = {}) {
  RecordingUi ui;
  ExtractOptions options;
  options.master_path = site.master.string();
  options.tree = site.tree;
  options.changed_files = changed;
  options.patterns = std::move(patterns);
  AttributesState state;
  return ExtractCommand(ui, options).status();
}

// Rebuilds with update set. The rows for a locked and for a read-only master go through here, as
// both obstacles are put on the master file itself.
Status Update(const Site& site) {
  RecordingUi ui;
  RebuildOptions options;
  options.master_path = site.master.string();
  options.tree = site.tree;
  options.update = true;
  RebuildState state;
  return RebuildCommand(ui, state, options);
}

// The site is passed by non-const reference because a row may redirect it, as the one with the
// looping link does with site.tree.
struct KindCase {
  const char* name;
  // Sets the row's situation up and runs the command; answers its outcome.
  std::function<Status(Site&)> run;
  ErrorKind kind;
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class FailureKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(FailureKind, IsTheKindOfWhatHappened) {
  Site site;
  Status outcome = GetParam().run(site);
  // Has to stop the test on success, as the next line reads an error that exists only after a
  // failure.
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, GetParam().kind) << outcome.error().Describe();
}

const KindCase kKinds[] = {
    {"MasterMissing",
     [](Site& site) {
       fs::remove(site.master);
       return Extract(site);
     },
     ErrorKind::kNotFound},
    {"TreeFileIsAFifo",
     [](Site& site) {
       // Preparatory steps inside the rows use EXPECT_TRUE, because an ASSERT_ macro returns
       // nothing and these lambdas must return a Status.
       EXPECT_TRUE(Extract(site));
       fs::path file = site.tree / "DATA" / "ROOMDATA";
       // The regular file has to go first, since mkfifo fails on a name that exists.
       fs::remove(file);
       ::mkfifo(file.c_str(), 0644);
       return Update(site);
     },
     ErrorKind::kNotARegularFile},
    {"NoMasterDataFile",
     [](Site& site) {
       WriteBytes(site.master, ToBytes("not a master data file at all"));
       return Extract(site);
     },
     ErrorKind::kFormat},
    {"PatternMatchesNothing", [](Site& site) { return Extract(site, {}, {"*.XYZ"}); },
     ErrorKind::kNoMatch},
    {"ChangedTreeFileKept",
     [](Site& site) {
       EXPECT_TRUE(Extract(site));
       // The content now differs from the record's "jas data", and the second extraction runs with
       // the default kKeep, so it has to report the file and not replace it.
       WriteBytes(site.tree / "JAS" / "QUEEN.JAS", ToBytes("edited"));
       return Extract(site);
     },
     ErrorKind::kTreeFilesChanged},
    {"EmptiedTreeFileRefused",
     [](Site& site) {
       EXPECT_TRUE(Extract(site));
       WriteBytes(site.tree / "DATA" / "ROOMDATA", {});
       return Update(site);
     },
     ErrorKind::kTreeFilesEmpty},
    {"TypeFolderIsALink",
     [](Site& site) {
       fs::create_directory(site.work / "elsewhere");
       // The link takes the place of the JAS folder before anything is extracted. Even kOverwrite
       // must not write through it into the other folder.
       fs::create_directory_symlink(site.work / "elsewhere", site.tree / "JAS");
       return Extract(site, ChangedTreeFiles::kOverwrite);
     },
     ErrorKind::kLinkInTheWay},
    {"TreeBehindALinkToItself",
     [](Site& site) {
       // The link's target is its own path, so resolving anything below it never ends at a real
       // folder.
       fs::create_directory_symlink(site.work / "loop", site.work / "loop");
       site.tree = site.work / "loop" / "tree";
       return Extract(site);
     },
     ErrorKind::kLinkInTheWay},
    {"TreeFileMissingForTheRebuild", [](Site& site) { return Update(site); }, ErrorKind::kNotFound},
    {"AnotherExtractionHoldsTheTree",
     [](Site& site) {
       // A flock lock belongs to the open file description, so the command's own open of the
       // folder conflicts with this one even within the same process.
       int held = ::open(site.tree.c_str(), O_RDONLY | O_DIRECTORY);
       ::flock(held, LOCK_EX);
       // The outcome is stored first because the lock must be held while the command runs; closing
       // the descriptor afterwards releases it.
       Status outcome = Extract(site);
       ::close(held);
       return outcome;
     },
     ErrorKind::kLocked},
    {"AnotherRebuildHoldsTheLock",
     [](Site& site) {
       EXPECT_TRUE(Extract(site));
       // The rebuild's lock is on the master, not on the tree folder. Opening for reading is
       // enough for an exclusive flock.
       int held = ::open(site.master.c_str(), O_RDONLY);
       ::flock(held, LOCK_EX);
       Status outcome = Update(site);
       ::close(held);
       return outcome;
     },
     ErrorKind::kLocked},
    {"MasterIsReadOnly",
     [](Site& site) {
       EXPECT_TRUE(Extract(site));
       // The call replaces the whole mode, leaving 0440, so the owner's write permission is gone.
       // It comes after the extraction, which supplies the tree that the rebuild needs.
       fs::permissions(site.master, fs::perms::owner_read | fs::perms::group_read);
       return Update(site);
     },
     ErrorKind::kReadOnly},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailureKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// A tree on a file system that is full: the extraction ends with "no space".
TEST(FailureKindOnAFullDisk, IsNoSpace) {
  Site site;
  fs::path full = site.work / "full";
  testing::OwnTmpfs tmpfs(full);
  if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  {
    // Fills the file system up to its last block.
    int filler = ::open((full / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    // Blocks of 1 MiB (1 << 20 bytes) fill most of the space quickly, until a write fails. The
    // single bytes after that use up whatever a last short write left.
    std::string block(1 << 20, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    std::string byte(1, 'f');
    while (::write(filler, byte.data(), 1) > 0) {
    }
    ::close(filler);
  }
  // Redirected only now, so the master stays on the other file system and can still be read; the
  // lack of space meets only the tree's files.
  site.tree = full;
  Status outcome = Extract(site);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ErrorKind::kNoSpace) << outcome.error().Describe();
}

}  // namespace
}  // namespace tarvik
