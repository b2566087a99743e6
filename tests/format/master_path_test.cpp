/*
 * Runs the path check and the deletion of empty files against real files in a temporary folder.
 * The expected results rest on a file system that supports symbolic links and tells upper from
 * lower case.
 */
#include "format/master_path.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(CheckMasterPath, SkipsPathsWithoutANamePartItCanJudge) {
  // None of these depends on a file being there: a skipped path is a third result beside found and
  // missing.
  for (std::string path : {"", "C:", "/a", "games/", "/", "queen.1c"}) {
    EXPECT_EQ(CheckMasterPath(path), PathCheck::kSkipped) << path;
  }
}

TEST(CheckMasterPath, FindsOnlyOrdinaryFilesAsTheFileSystemStoresThem) {
  TempDir dir;
  WriteBytes(dir / "QUEEN.1C", {1});
  WriteBytes(dir / ".hidden.1c", {1});
  fs::create_directory(dir / "GAMES");
  fs::create_symlink(dir / "QUEEN.1C", dir / "link.1c");

  struct Case {
    std::string name;
    PathCheck expected;
  };
  // A link to a file counts as found, but a folder, a dot file and a pattern do not, even though
  // "*.1C" would fit QUEEN.1C.
  for (const Case& c :
       std::vector<Case>{{"QUEEN.1C", PathCheck::kFound},
                         {"link.1c", PathCheck::kFound},
                         {"queen.1c", PathCheck::kMissing},  // case tells apart here
                         {"OTHER.1C", PathCheck::kMissing},
                         {"GAMES", PathCheck::kMissing},
                         {"*.1C", PathCheck::kMissing},
                         {".hidden.1c", PathCheck::kMissing},
                         {"NOWHERE/QUEEN.1C", PathCheck::kMissing}}) {
    EXPECT_EQ(CheckMasterPath((dir / c.name).string()), c.expected) << c.name;
  }
}

TEST(DeleteIfEmpty, DeletesOnlyAnEmptyOrdinaryFile) {
  TempDir dir;
  WriteBytes(dir / "empty", {});
  WriteBytes(dir / "full", {1});
  WriteBytes(dir / ".hidden", {});
  fs::create_symlink(dir / "empty", dir / "link");
  // The link goes first, while its empty target still exists: neither may be deleted through it,
  // and the check on "empty" below would notice.
  DeleteIfEmpty((dir / "link").string());
  DeleteIfEmpty((dir / "full").string());
  DeleteIfEmpty((dir / ".hidden").string());
  EXPECT_TRUE(fs::exists(dir / "empty"));
  EXPECT_TRUE(fs::exists(dir / "full"));
  EXPECT_TRUE(fs::exists(dir / ".hidden"));
  // Only now may the file go, which shows that the calls above did not spare everything.
  DeleteIfEmpty((dir / "empty").string());
  EXPECT_FALSE(fs::exists(dir / "empty"));
}

}  // namespace
}  // namespace tarvik
