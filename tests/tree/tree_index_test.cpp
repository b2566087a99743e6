/*
 * Checks how an index over a folder tree turns a type and a file name, in whatever case, into the
 * path on disk. Each test fills a temporary tree, builds the index on its root, then compares the
 * returned paths with the spelling that really stands there. A type's folder is looked up or made
 * first, and its path is then passed to the entry lookup; FindExisting takes type and name
 * together and also reports kind and length.
 */
#include "tree/tree_index.h"

#include <gtest/gtest.h>

#include "io/entries.h"
#include "io/entry_info.h"
#include "io/fault_injection.h"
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
  // Where the file system tells case apart, the exact name comes before another case.
  bool case_apart = testing::TellsCaseApart(tree.path());
  if (case_apart) WriteBytes(tree / "jas" / "OTHER.JAS", {});
  TreeIndex index(tree.path());

  auto directory = index.FindTypeDirectory("JAS");
  ASSERT_TRUE(directory.ok());
  EXPECT_EQ(*directory, tree / "jas");
  EXPECT_EQ(*index.FindEntry(*directory, "QUEEN.JAS"), tree / "jas" / "queen.jas");
  EXPECT_EQ(*index.FindEntry(*directory, "OTHER.JAS"),
            tree / "jas" / (case_apart ? "OTHER.JAS" : "Other.JAS"));
  // A name that no entry holds is no error: the result is the path in the spelling asked for.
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
  WriteBytes(tree / "sb", {});  // a plain file named like the type is no folder to hold
  TreeIndex index(tree.path());

  auto made = index.MakeTypeDirectory("JAS");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(fs::is_directory(tree / "JAS"));
  EXPECT_EQ(*index.MakeTypeDirectory("jas"), tree / "JAS");
  auto file_in_the_way = index.MakeTypeDirectory("SB");
  ASSERT_FALSE(file_in_the_way.ok());
  // The error names the entry that stands, "sb", not the "SB" asked for, even where the file
  // system could hold both.
  EXPECT_EQ(file_in_the_way.error().Describe(), (tree / "sb").string() + ": not a folder");
  EXPECT_TRUE(fs::is_regular_file(tree / "sb"));
}

TEST(TreeIndex, RemembersFilesTheCallerCreated) {
  TempDir tree;
  TreeIndex index(tree.path());
  auto directory = *index.MakeTypeDirectory("JAS");
  // This lookup comes before the file exists, so whatever the index remembers of the folder then
  // lacks it; after NoteCreated, the lookup in another case must still give the created spelling.
  ASSERT_EQ(*index.FindEntry(directory, "QUEEN.JAS"), directory / "QUEEN.JAS");
  WriteBytes(directory / "QUEEN.JAS", {});
  index.NoteCreated(directory, "QUEEN.JAS");
  EXPECT_EQ(*index.FindEntry(directory, "queen.jas"), directory / "QUEEN.JAS");
}

// Fails every directory listing and nothing else.
class FailListings : public FaultPlan {
 public:
  bool ShouldFail(FileOp op) override { return op == FileOp::kList; }
};

TEST(TreeIndex, FindsExistingFilesByTheirExactNameWithoutAListing) {
  TempDir tree;
  fs::create_directory(tree / "JAS");
  WriteBytes(tree / "JAS" / "QUEEN.JAS", testing::Bytes(3));
  WriteBytes(tree / "ROOM.", testing::Bytes(1));
  fs::create_directory(tree / "sb");
  WriteBytes(tree / "sb" / "Speech.sb", testing::Bytes(5));
  TreeIndex index(tree.path());
  // Where names ignore case, opening SPEECH.SB directly could reach Speech.sb, so the expected
  // failure below holds only where case counts.
  if (kNamesTellCaseApart) {
    FailListings plan;
    ScopedFaultPlan installed(plan);
    auto exact = index.FindExisting("JAS", "QUEEN.JAS");
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact->path, tree / "JAS" / "QUEEN.JAS");
    EXPECT_EQ(exact->info.kind, EntryKind::kRegularFile);
    EXPECT_EQ(exact->info.length, 3u);
    EXPECT_EQ(index.FindExisting("", "ROOM.")->path, tree / "ROOM.");
    // Another case needs the listing.
    EXPECT_FALSE(index.FindExisting("SB", "SPEECH.SB").ok());
  }
  // The plan ended with its block, so listings work again; the same index must now succeed, not
  // hold on to the earlier failure.
  auto other_case = index.FindExisting("SB", "SPEECH.SB");
  ASSERT_TRUE(other_case.ok());
  EXPECT_EQ(other_case->path, tree / "sb" / "Speech.sb");
  EXPECT_EQ(other_case->info.length, 5u);
  auto missing = index.FindExisting("SB", "NONE.SB");
  ASSERT_TRUE(missing.ok());
  // The path joins the folder's spelling on disk, "sb", with the name as asked.
  EXPECT_EQ(missing->path, tree / "sb" / "NONE.SB");
  EXPECT_EQ(missing->info.kind, EntryKind::kMissing);
}

}  // namespace
}  // namespace tarvik
