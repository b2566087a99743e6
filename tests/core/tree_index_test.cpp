/*
 * Checks how names are matched to the entries of a real folder tree whatever their letter case. A
 * test looks up or makes a type folder and hands the path it got to the entry lookup. An entry
 * that stands comes back in its spelling on disk, a missing one in the spelling asked for.
 */
#include "core/tree_index.h"

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(TreeIndex, FindsEntriesIgnoringCaseWithTheExactNameFirst) {
  TempDir tree;
  fs::create_directory(tree / "jas");
  WriteBytes(tree / "jas" / "queen.jas", {});
  WriteBytes(tree / "jas" / "Other.JAS", {});
  WriteBytes(tree / "jas" / "OTHER.JAS", {});
  TreeIndex index(tree.path());

  auto directory = index.FindTypeDirectory("JAS");
  ASSERT_TRUE(directory.ok());
  EXPECT_EQ(*directory, tree / "jas");
  EXPECT_EQ(*index.FindEntry(*directory, "QUEEN.JAS"), tree / "jas" / "queen.jas");
  // Other.JAS matches too once case is ignored, so the exact spelling has to win over it.
  EXPECT_EQ(*index.FindEntry(*directory, "OTHER.JAS"), tree / "jas" / "OTHER.JAS");
  EXPECT_EQ(*index.FindEntry(*directory, "NEW.JAS"), tree / "jas" / "NEW.JAS");
}

TEST(TreeIndex, AnEmptyFiletypeMeansTheRoot) {
  TempDir tree;
  TreeIndex index(tree.path());
  EXPECT_EQ(*index.FindTypeDirectory(""), tree.path());
  EXPECT_EQ(*index.MakeTypeDirectory(""), tree.path());
}

TEST(TreeIndex, MakesATypeDirectoryOnlyWhenNoEntryOfItsNameStands) {
  TempDir tree;
  WriteBytes(tree / "sb", {});  // a plain file named like the type is used as it is
  TreeIndex index(tree.path());

  auto made = index.MakeTypeDirectory("JAS");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(fs::is_directory(tree / "JAS"));
  // The folder made just above is found again, so no second one arises.
  EXPECT_EQ(*index.MakeTypeDirectory("jas"), tree / "JAS");
  EXPECT_EQ(*index.MakeTypeDirectory("SB"), tree / "sb");
  EXPECT_TRUE(fs::is_regular_file(tree / "sb"));
}

TEST(TreeIndex, RemembersFilesTheCallerCreated) {
  TempDir tree;
  TreeIndex index(tree.path());
  auto directory = *index.MakeTypeDirectory("JAS");
  // Asked before the file exists, so that NoteCreated has to replace an answer already given.
  ASSERT_EQ(*index.FindEntry(directory, "QUEEN.JAS"), directory / "QUEEN.JAS");
  WriteBytes(directory / "QUEEN.JAS", {});
  index.NoteCreated(directory, "QUEEN.JAS");
  EXPECT_EQ(*index.FindEntry(directory, "queen.jas"), directory / "QUEEN.JAS");
}

}  // namespace
}  // namespace tarvik
