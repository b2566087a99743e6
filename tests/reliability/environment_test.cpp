// The command meets a hostile environment: a full disk, folders and files it may not write or
// read. Each case ends in the one failure message with the operating system's reason as its
// cause; nothing is lost, and once the obstacle is gone the next run succeeds. (A tree file
// that changes or vanishes between the rebuild's two passes is a case of the rebuild's tests.)

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "format/messages.h"
#include "fuzz/checks.h"
#include "fuzz/seed_corpus.h"
#include "reliability/sweep_support.h"
#include "support/child_process.h"

namespace tarvik::testing {
namespace {

constexpr rlim_t kFileSizeLimit = 1024;
constexpr const char* kCannotRestrict = "cannot restrict";

// A full disk for this process: no file grows beyond kFileSizeLimit bytes, and a write that
// would is refused with "File too large" instead of ending the process.
bool LimitFileSize() {
  rlimit limit{kFileSizeLimit, kFileSizeLimit};
  return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void MakeReadOnly(const fs::path& path) { fs::permissions(path, fs::perms(0555)); }
void MakeWritable(const fs::path& path) { fs::permissions(path, fs::perms(0755)); }

// The folders of a site opened to other users, who may read the master data file.
void OpenToOthers(const MasterSite& site) {
  MakeWritable(site.work().parent_path());
  MakeWritable(site.work());
  MakeWritable(site.tree());
  fs::permissions(site.master_path(), fs::perms(0644));
}

void Nothing(const MasterSite&) {}

struct EnvironmentRow {
  std::string name;
  // Sets up the obstacle, in the test program; `remove` takes it away again.
  std::function<void(const MasterSite&)> place;
  std::function<void(const MasterSite&)> remove;
  // Runs in the child before the command; false when it cannot.
  std::function<bool()> restrict_child;
  std::string reason;  // what the cause must say
  friend void PrintTo(const EnvironmentRow& row, std::ostream* out) { *out << row.name; }
};

const EnvironmentRow kExtractionRows[] = {
    {"FullDisk", Nothing, Nothing, LimitFileSize, "File too large"},
    {"TreeFolderCannotBeWritten",
     [](const MasterSite& site) {
       OpenToOthers(site);
       MakeReadOnly(site.tree());
     },
     [](const MasterSite& site) { MakeWritable(site.tree()); }, DropSuperuserRights,
     "Permission denied"},
    {"TypeFolderCannotBeWritten",
     [](const MasterSite& site) {
       OpenToOthers(site);
       fs::create_directory(site.tree() / "DAT");
       MakeReadOnly(site.tree() / "DAT");
     },
     [](const MasterSite& site) { MakeWritable(site.tree() / "DAT"); }, DropSuperuserRights,
     "Permission denied"},
    {"MasterCannotBeRead",
     [](const MasterSite& site) {
       OpenToOthers(site);
       fs::permissions(site.master_path(), fs::perms::none);
     },
     [](const MasterSite& site) { fs::permissions(site.master_path(), fs::perms(0644)); },
     DropSuperuserRights, "Permission denied"},
};

class ExtractionEnvironment : public ::testing::TestWithParam<EnvironmentRow> {};

TEST_P(ExtractionEnvironment, FailsWithTheReasonAndLosesNothing) {
  const EnvironmentRow& row = GetParam();
  Bytes master = ValidMaster("per-file-progress");
  ExpectedExtraction expected = PredictExtraction(master);
  MasterSite site(master);
  row.place(site);

  std::string shown = RunInChild([&]() -> std::string {
    if (!row.restrict_child()) return kCannotRestrict;
    RecordingUi ui;
    (void)site.Extract(ui);
    return ui.status + "\n" + ui.cause;
  });
  row.remove(site);
  if (shown == kCannotRestrict) GTEST_SKIP() << "the child cannot take the restriction";

  EXPECT_EQ(shown.substr(0, shown.find('\n')), kMessageFileCantBeRead);
  EXPECT_NE(shown.find(row.reason), std::string::npos) << shown;
  EXPECT_EQ(site.CheckMasterKept(), "");
  EXPECT_EQ(site.CheckTree(expected, true), "");

  // No file the failure left differs from its entry, so the rerun asks nothing.
  RecordingUi ui;
  EXPECT_TRUE(site.Extract(ui));
  EXPECT_EQ(site.CheckTree(expected), "");
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionEnvironment, ::testing::ValuesIn(kExtractionRows),
                         [](const auto& info) { return info.param.name; });

constexpr const char* kBigTreeFile = "DAT/BIG.DAT";

struct RebuildEnvironmentRow {
  std::string name;
  RebuildMode mode;
  std::function<void(const MasterSite&)> place;
  std::function<void(const MasterSite&)> remove;
  std::function<bool()> restrict_child;
  std::string reason;
  friend void PrintTo(const RebuildEnvironmentRow& row, std::ostream* out) { *out << row.name; }
};

const RebuildMode kCreate{};
const RebuildMode kUpdate{.update = true, .backup = true};

const RebuildEnvironmentRow kRebuildRows[] = {
    {"CreateOnAFullDisk", kCreate, Nothing, Nothing, LimitFileSize, "File too large"},
    {"UpdateOnAFullDisk", kUpdate, Nothing, Nothing, LimitFileSize, "File too large"},
    {"PartialUpdateOnAFullDisk",
     {.update = true, .backup = true, .partial = true},
     Nothing,
     Nothing,
     LimitFileSize,
     "File too large"},
    {"MasterFolderCannotBeWritten", kCreate,
     [](const MasterSite& site) {
       OpenToOthers(site);
       MakeReadOnly(site.work());
     },
     [](const MasterSite& site) { MakeWritable(site.work()); }, DropSuperuserRights,
     "Permission denied"},
    {"MasterCannotBeRead", kUpdate,
     [](const MasterSite& site) {
       OpenToOthers(site);
       fs::permissions(site.master_path(), fs::perms::none);
     },
     [](const MasterSite& site) { fs::permissions(site.master_path(), fs::perms(0644)); },
     DropSuperuserRights, "Permission denied"},
    {"TreeFileCannotBeRead", kUpdate,
     [](const MasterSite& site) {
       OpenToOthers(site);
       fs::permissions(site.tree() / kBigTreeFile, fs::perms::none);
     },
     [](const MasterSite& site) { fs::permissions(site.tree() / kBigTreeFile, fs::perms(0644)); },
     DropSuperuserRights, "Permission denied"},
};

class RebuildEnvironment : public ::testing::TestWithParam<RebuildEnvironmentRow> {};

TEST_P(RebuildEnvironment, FailsWithTheReasonAndKeepsTheMasterDataFile) {
  const RebuildEnvironmentRow& row = GetParam();
  MasterSite site(ValidMaster("per-file-progress"));
  Bytes rebuilt = PrepareRebuild(site, {.partial = row.mode.partial});
  TreeFiles tree = ReadTreeFiles(site.tree());
  row.place(site);

  std::string shown = RunInChild([&]() -> std::string {
    if (!row.restrict_child()) return kCannotRestrict;
    RecordingUi ui;
    (void)site.Rebuild(ui, row.mode);
    return ui.status + "\n" + ui.cause;
  });
  row.remove(site);
  if (shown == kCannotRestrict) GTEST_SKIP() << "the child cannot take the restriction";

  EXPECT_EQ(shown.substr(0, shown.find('\n')), kMessageFileCantBeRead);
  EXPECT_NE(shown.find(row.reason), std::string::npos) << shown;
  EXPECT_EQ(CheckOldKept(site, rebuilt, false), "");
  EXPECT_FALSE(fs::exists(site.backup_path()));
  EXPECT_EQ(site.CheckNothingElseWritten(), "");
  EXPECT_EQ(ReadTreeFiles(site.tree()), tree);

  RecordingUi ui;
  EXPECT_TRUE(site.Rebuild(ui, row.mode));
  EXPECT_EQ(CheckRebuilt(site, row.mode, rebuilt, site.master()), "");
}

INSTANTIATE_TEST_SUITE_P(Rebuild, RebuildEnvironment, ::testing::ValuesIn(kRebuildRows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik::testing
