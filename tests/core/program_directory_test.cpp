#include "core/program_directory.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include "io/file_io.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

// The user's data folder of an installed copy is the rule on Linux; on Windows the tree lies
// beside the executable, and the Windows build leaves these cases out.
#ifndef _WIN32
struct ChoiceCase {
  std::string name;
  bool writable;
  std::string xdg_data_home;
  std::string home;
  std::string chosen;
  friend void PrintTo(const ChoiceCase& row, std::ostream* out) { *out << row.name; }
};

class ProgramDirectoryTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ProgramDirectoryTest, IsTheExecutablesFolderWhileTheUserMayWriteThere) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(ChooseProgramDirectory("/opt/game/bin", c.writable, c.xdg_data_home, c.home),
            std::filesystem::path(c.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ProgramDirectoryTest,
    ::testing::Values(ChoiceCase{"own_copy", true, "/data", "/home/me", "/opt/game/bin"},
                      ChoiceCase{"installed_copy", false, "/data", "/home/me", "/data/Tarvik"},
                      ChoiceCase{"installed_without_data_home", false, "", "/home/me",
                                 "/home/me/.local/share/Tarvik"},
                      ChoiceCase{"relative_data_home_is_ignored", false, "data", "/home/me",
                                 "/home/me/.local/share/Tarvik"},
                      ChoiceCase{"no_home_at_all", false, "", "", "/opt/game/bin"},
                      ChoiceCase{"relative_home_is_ignored", false, "", "me", "/opt/game/bin"}),
    [](const auto& info) { return info.param.name; });
#endif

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
