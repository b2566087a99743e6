// The command meets a hostile environment: a full disk, folders and files it may not write or
// read. Each case ends in the one failure message with the operating system's reason as its
// cause; nothing is lost, and once the obstacle is gone the next run succeeds.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "format/messages.h"
#include "fuzz/checks.h"
#include "fuzz/seed_corpus.h"
#include "reliability/child_process.h"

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
void OpenToOthers(const ExtractionSite& site) {
  MakeWritable(site.work().parent_path());
  MakeWritable(site.work());
  MakeWritable(site.tree());
  fs::permissions(site.master_path(), fs::perms(0644));
}

struct EnvironmentRow {
  std::string name;
  // Sets up the obstacle, in the test program; `remove` takes it away again.
  std::function<void(const ExtractionSite&)> place;
  std::function<void(const ExtractionSite&)> remove;
  // Runs in the child before the command; false when it cannot.
  std::function<bool()> restrict_child;
  std::string reason;  // what the cause must say
};

const EnvironmentRow kExtractionRows[] = {
    {"FullDisk", [](const ExtractionSite&) {}, [](const ExtractionSite&) {}, LimitFileSize,
     "File too large"},
    {"TreeFolderCannotBeWritten",
     [](const ExtractionSite& site) {
       OpenToOthers(site);
       MakeReadOnly(site.tree());
     },
     [](const ExtractionSite& site) { MakeWritable(site.tree()); }, DropSuperuserRights,
     "Permission denied"},
    {"TypeFolderCannotBeWritten",
     [](const ExtractionSite& site) {
       OpenToOthers(site);
       fs::create_directory(site.tree() / "DAT");
       MakeReadOnly(site.tree() / "DAT");
     },
     [](const ExtractionSite& site) { MakeWritable(site.tree() / "DAT"); }, DropSuperuserRights,
     "Permission denied"},
    {"MasterCannotBeRead",
     [](const ExtractionSite& site) {
       OpenToOthers(site);
       fs::permissions(site.master_path(), fs::perms::none);
     },
     [](const ExtractionSite& site) { fs::permissions(site.master_path(), fs::perms(0644)); },
     DropSuperuserRights, "Permission denied"},
};

class ExtractionEnvironment : public ::testing::TestWithParam<EnvironmentRow> {};

TEST_P(ExtractionEnvironment, FailsWithTheReasonAndLosesNothing) {
  const EnvironmentRow& row = GetParam();
  Bytes master = ValidMaster("per-file-progress");
  ExpectedExtraction expected = PredictExtraction(master);
  ExtractionSite site(master);
  row.place(site);

  std::string shown = RunInChild([&]() -> std::string {
    if (!row.restrict_child()) return kCannotRestrict;
    RecordingUi ui;
    Status outcome = site.Extract(ui);
    return ui.status + "\n" + ui.cause;
  });
  row.remove(site);
  if (shown == kCannotRestrict) GTEST_SKIP() << "the child cannot take the restriction";

  EXPECT_EQ(shown.substr(0, shown.find('\n')), kMessageFileCantBeRead);
  EXPECT_NE(shown.find(row.reason), std::string::npos) << shown;
  EXPECT_EQ(site.CheckMasterKept(false), "");
  EXPECT_EQ(site.CheckTree(expected, true), "");

  RecordingUi ui;
  EXPECT_TRUE(site.Extract(ui));
  EXPECT_EQ(site.CheckTree(expected), "");
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionEnvironment, ::testing::ValuesIn(kExtractionRows),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik::testing
