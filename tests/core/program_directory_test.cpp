#include "core/program_directory.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include "io/entries.h"
#include "io/path_text.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

// The folders of the system and the user's data folder as Linux has them; the Windows build,
// whose program folders the system names, leaves these cases out.
#ifndef _WIN32
struct ChoiceCase {
  std::string name;
  std::string executable_folder;
  bool writable;
  std::string xdg_data_home;
  std::string home;
  std::string chosen;
  friend void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }
};

class ProgramDirectoryTest : public ::testing::TestWithParam<ChoiceCase> {};

// The bin folder the build was configured to install into, for the rows.
constexpr char kInstalledBin[] = "/srv/tarvik/bin";

TEST_P(ProgramDirectoryTest, IsTheExecutablesFolderOnlyForACopyOfOnesOwn) {
  const ChoiceCase& c = GetParam();
  bool system = IsSystemFolder(c.executable_folder, kInstalledBin);
  EXPECT_EQ(ChooseProgramDirectory(c.executable_folder, system, c.writable,
                                   UserDataFolder(c.xdg_data_home, c.home)),
            std::filesystem::path(c.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ProgramDirectoryTest,
    ::testing::Values(
        ChoiceCase{"own_copy", "/home/me/Tarvik", true, "/data", "/home/me", "/home/me/Tarvik"},
        ChoiceCase{"own_copy_not_writable", "/home/me/Tarvik", false, "/data", "/home/me",
                   "/data/Tarvik"},
        // Root may write /usr/bin; an installed copy never writes there all the same.
        ChoiceCase{"installed_in_usr_writable", "/usr/bin", true, "/root/data", "/root",
                   "/root/data/Tarvik"},
        ChoiceCase{"installed_below_usr", "/usr/local/games/bin", true, "", "/home/me",
                   "/home/me/.local/share/Tarvik"},
        ChoiceCase{"installed_in_opt", "/opt/game/bin", true, "/data", "/home/me", "/data/Tarvik"},
        ChoiceCase{"installed_into_the_prefix", "/srv/tarvik/bin", true, "/data", "/home/me",
                   "/data/Tarvik"},
        ChoiceCase{"a_folder_beside_usr_is_no_system_folder", "/usrlocal/bin", true, "/data",
                   "/home/me", "/usrlocal/bin"},
        ChoiceCase{"installed_without_data_home", "/usr/bin", false, "", "/home/me",
                   "/home/me/.local/share/Tarvik"},
        ChoiceCase{"relative_data_home_is_ignored", "/usr/bin", false, "data", "/home/me",
                   "/home/me/.local/share/Tarvik"},
        ChoiceCase{"own_copy_without_any_home", "/home/me/Tarvik", false, "", "",
                   "/home/me/Tarvik"},
        ChoiceCase{"installed_without_any_home_has_none", "/usr/bin", true, "", "", ""},
        ChoiceCase{"relative_home_is_ignored", "/usr/bin", false, "", "me", ""}),
    [](const auto& info) { return info.param.name; });
#endif

// Whether an executable's folder lies in a folder of installed programs: by whole names, after
// "." and ".." are resolved, in case or not as the platform's file names are.
struct WithinCase {
  std::string name;
  std::string folder;
  std::string root;
  bool within;
  friend void PrintTo(const WithinCase& row, std::ostream* out) { *out << row.name; }
};

class FolderWithinTest : public ::testing::TestWithParam<WithinCase> {};

TEST_P(FolderWithinTest, ComparesWholeNames) {
  const WithinCase& c = GetParam();
  EXPECT_EQ(IsFolderWithin(PathFromText(c.folder), PathFromText(c.root)), c.within);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderWithinTest,
    ::testing::Values(
        WithinCase{"the_root_itself", "/programs/", "/programs", true},
        WithinCase{"below", "/programs/Tarvik", "/programs", true},
        WithinCase{"root_with_closing_separator", "/programs/Tarvik", "/programs/", true},
        WithinCase{"a_name_that_only_begins_alike", "/programsx/Tarvik", "/programs", false},
        WithinCase{"out_again_by_dot_dot", "/programs/../Tarvik", "/programs", false},
        WithinCase{"above", "/", "/programs", false},
        WithinCase{"in_another_case", "/PROGRAMS/Tarvik", "/Programs", !kNamesTellCaseApart}),
    [](const auto& info) { return info.param.name; });

// A folder on a file system mounted read-only is not the user's to write, root or not.
TEST(MayWriteInto, AnswersForARealFolder) {
  testing::TempDir work;
  EXPECT_TRUE(MayWriteInto(work.path()));
  EXPECT_FALSE(MayWriteInto(work / "missing"));
#ifdef _WIN32
  GTEST_SKIP() << "a read-only folder needs a tmpfs mounted read-only, which Windows lacks";
#else
  fs::create_directory(work / "read-only");
  if (::mount("tarvik-test", (work / "read-only").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) {
    GTEST_SKIP() << "no permission to mount a tmpfs";
  }
  bool writable = MayWriteInto(work / "read-only");
  ::umount((work / "read-only").c_str());
  EXPECT_FALSE(writable);
#endif
}

}  // namespace
}  // namespace tarvik
