#include "format/master_path.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::TempDir;
using testing::WriteBytes;

struct CheckCase {
  std::string name;
  PathCheck expected;
};

TEST(CheckMasterPath, SkipsPathsWithoutANamePartItCanJudge) {
  std::vector<std::string> paths = {"", "C:", "/a", "games/", "/", "queen.1c"};
#ifdef _WIN32
  paths.insert(paths.end(), {"C:\\", "\\a", "games\\", "C:\\GAMES\\"});
#endif
  for (const std::string& path : paths) {
    EXPECT_EQ(CheckMasterPath(path), PathCheck::kSkipped) << path;
  }
}

// A file the platform hides: on Windows by its hidden or system attribute, on Linux by a name
// that begins with ".". Answers the name it has.
std::string MakeHiddenFile(const TempDir& dir, const std::string& name, bool system) {
#ifdef _WIN32
  WriteBytes(dir / name, {1});
  DWORD attribute = system ? FILE_ATTRIBUTE_SYSTEM : FILE_ATTRIBUTE_HIDDEN;
  EXPECT_TRUE(::SetFileAttributesW((dir / name).c_str(), attribute));
  return name;
#else
  (void)system;
  WriteBytes(dir / ("." + name), {1});
  return "." + name;
#endif
}

TEST(CheckMasterPath, FindsOnlyOrdinaryFilesAsTheFileSystemStoresThem) {
  TempDir dir;
  WriteBytes(dir / "QUEEN.1C", {1});
  fs::create_directory(dir / "GAMES");
  std::vector<CheckCase> cases = {{"QUEEN.1C", PathCheck::kFound},
                                  {"OTHER.1C", PathCheck::kMissing},
                                  {"GAMES", PathCheck::kMissing},
                                  {"*.1C", PathCheck::kMissing},
                                  {MakeHiddenFile(dir, "HIDDEN.1C", false), PathCheck::kMissing},
                                  {MakeHiddenFile(dir, "SYSTEM.1C", true), PathCheck::kMissing},
                                  {"NOWHERE/QUEEN.1C", PathCheck::kMissing}};
#ifdef _WIN32
  // The listing gives the stored name; it is compared without regard to case. A trailing
  // dot, which the system drops when it opens a file, is not in the stored name.
  cases.insert(cases.end(), {{"queen.1c", PathCheck::kFound},
                             {"QUEEN.1C.", PathCheck::kMissing},
                             {"QUEEN.1?", PathCheck::kMissing}});
  EXPECT_EQ(CheckMasterPath(dir.path().string() + "/QUEEN.1C"), PathCheck::kFound);
#else
  fs::create_symlink(dir / "QUEEN.1C", dir / "link.1c");
  cases.insert(cases.end(), {{"link.1c", PathCheck::kFound},
                             {"queen.1c", PathCheck::kMissing}});  // case tells apart here
#endif
  for (const CheckCase& c : cases) {
    EXPECT_EQ(CheckMasterPath((dir / c.name).string()), c.expected) << c.name;
  }
}

TEST(DeleteIfEmpty, DeletesOnlyAnEmptyOrdinaryFile) {
  TempDir dir;
  WriteBytes(dir / "empty", {});
  WriteBytes(dir / "full", {1});
  std::string hidden = MakeHiddenFile(dir, "hidden", false);
  fs::resize_file(dir / hidden, 0);
#ifndef _WIN32
  fs::create_symlink(dir / "empty", dir / "link");
  DeleteIfEmpty((dir / "link").string());
#endif
  DeleteIfEmpty((dir / "full").string());
  DeleteIfEmpty((dir / hidden).string());
  EXPECT_TRUE(fs::exists(dir / "empty"));
  EXPECT_TRUE(fs::exists(dir / "full"));
  EXPECT_TRUE(fs::exists(dir / hidden));
  DeleteIfEmpty((dir / "empty").string());
  EXPECT_FALSE(fs::exists(dir / "empty"));
}

}  // namespace
}  // namespace tarvik
