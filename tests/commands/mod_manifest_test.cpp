// The manifest that `diff --extract` writes beside a mod's files: its text line by line, and
// what a text must be to be read back.

#include "commands/mod_manifest.h"

#include <gtest/gtest.h>

#include "commands/master_diff.h"
#include "core/sha256.h"
#include "core/version.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::MasterFixture;
using testing::ReadText;
using testing::RecordingUi;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;

// Both overloads hash raw bytes, so an expected digest can be worked out from a record's literal
// text or from a whole built master.
std::string ShaOf(const std::string& text) { return Sha256Hex(ToBytes(text)); }
std::string ShaOf(const Bytes& bytes) { return Sha256Hex(bytes); }

TEST(ModManifest, HoldsBothFilesAndEveryRecordThatDiffers) {
  MasterFixture old_master;
  // Five attribute characters and four zero bytes. The new master replaces just the first five,
  // which gives the manifest its "attributes" line with the new value, CXM10.
  old_master.header_bytes = ToBytes(std::string("CEM10") + std::string(4, '\0'));
  old_master.records = {{"QUEEN.JAS", "jas data"},
                        {"EMPTY.SB", ""},
                        {"BAT.SAM", "bat"},
                        {"TWICE.SB", "one"},
                        {"TWICE.SB", "two"}};
  // The copy keeps the record order, so the indexes below mean the same records in both masters
  // until the erase.
  MasterFixture new_master = old_master;
  std::copy_n("CXM10", 5, new_master.header_bytes.begin());
  new_master.records[0].data = "jas data, translated";
  // Records of one name share a tree file, so they change alike.
  new_master.records[3].data = "both, translated";
  new_master.records[4].data = "both, translated";
  // This has to follow the edits by index. Without BAT.SAM the two TWICE.SB records move from 3
  // and 4 to 2 and 3, and records[4] would be past the end.
  new_master.records.erase(new_master.records.begin() + 2);
  new_master.records.push_back({"NEW.SB", "new"});
  TempDir work;
  WriteBytes(work / "OLD.1C", old_master.Build());
  WriteBytes(work / "NEW.1C", new_master.Build());
  RecordingUi ui;
  auto diff = DiffCommand(ui, {work / "OLD.1C", work / "NEW.1C", work / "mod"});
  ASSERT_TRUE(diff) << diff.error().Describe();

  // The lines follow the old master's record order, with the added record last. EMPTY.SB is the
  // same in both masters and gets no line. An added record is a "changed" line with the word
  // "added" where the old digest would stand, and only the repeated name carries a record number.
  EXPECT_EQ(ReadText(work / "mod" / std::string(kModManifestName)),
            "format\ttarvik-mod 1\n"
            "tool\ttarvik " +
                std::string(kProgramVersion) + "\n" + "old-size\t" +
                std::to_string(old_master.Build().size()) + "\n" + "old-sha256\t" +
                ShaOf(old_master.Build()) + "\n" + "new-size\t" +
                std::to_string(new_master.Build().size()) + "\n" + "new-sha256\t" +
                ShaOf(new_master.Build()) + "\n" +
                "attributes\tCXM10\n"
                "changed\tJAS/QUEEN.JAS\t" +
                ShaOf("jas data") + "\t" + ShaOf("jas data, translated") + "\n" +
                "removed\tSAM/BAT.SAM\t" + ShaOf("bat") + "\n" + "changed\tSB/TWICE.SB\t" +
                ShaOf("one") + "\t" + ShaOf("both, translated") + "\trecord 1 of that name\n" +
                "changed\tSB/TWICE.SB\t" + ShaOf("two") + "\t" + ShaOf("both, translated") +
                "\trecord 2 of that name\n" + "changed\tSB/NEW.SB\tadded\t" + ShaOf("new") + "\n");
}

TEST(ModManifest, ReadsBackWhatItWrites) {
  ModManifest manifest;
  manifest.tool = "tarvik 9.9";
  manifest.old_size = 1234;
  manifest.old_sha256 = ShaOf("old");
  manifest.new_size = 4321;
  manifest.new_sha256 = ShaOf("new");
  manifest.attributes = "CXM10";
  // The side a record lacks has an empty digest: the old one when added, the new one when removed.
  // The number before the digests is of_its_name. It is 2 in one row so that the round trip covers
  // the "record 2 of that name" ending as well as lines without it.
  manifest.records = {
      {ModRecord::Kind::kChanged, "JAS/QUEEN.JAS", 0, ShaOf("a"), ShaOf("b")},
      {ModRecord::Kind::kAdded, "SB/NEW.SB", 2, "", ShaOf("c")},
      {ModRecord::Kind::kRemoved, "SAM/BAT.SAM", 0, ShaOf("d"), ""},
  };
  TempDir work;
  ASSERT_TRUE(WriteManifest(work / "mod", manifest));
  auto read = ReadManifest(work / "mod");
  ASSERT_TRUE(read) << read.error().Describe();
  // The result has two layers: the outer one says whether reading failed, the inner one whether
  // there was a manifest at all.
  ASSERT_TRUE(*read);
  EXPECT_EQ(ManifestText(**read), ManifestText(manifest));
  // Comparing texts alone would miss a field that ManifestText leaves out, since both sides would
  // lack it. These checks look at the parsed values themselves.
  EXPECT_EQ((*read)->records.size(), 3u);
  EXPECT_EQ((*read)->records[1].kind, ModRecord::Kind::kAdded);
  EXPECT_EQ((*read)->records[1].of_its_name, 2u);
  EXPECT_EQ((*read)->old_size, 1234u);
  // Nothing but the manifest may remain in the folder, so a leftover temporary file would fail
  // here.
  EXPECT_EQ(testing::FilesBelow(work / "mod"),
            std::vector<std::string>{std::string(kModManifestName)});

  // The manifest lies one folder down, in "mod", so this folder has none. That is a success
  // holding nothing, not an error.
  auto none = ReadManifest(work.path());
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// Its name can be no record's tree file (at most 12 bytes, in a type folder) and none of the
// extraction's work files (".tarvik-...").
TEST(ModManifest, HasANameNoRecordAndNoWorkFileCanHave) {
  EXPECT_GT(kModManifestName.size(), 12u);
  EXPECT_FALSE(kModManifestName.starts_with(".tarvik-"));
  EXPECT_EQ(kModManifestName.find('/'), std::string_view::npos);
}

TEST(ModManifest, RefusesATextThatIsNotAsWritten) {
  // A correct first line, so that parsing gets as far as the faulty line and the error names that
  // one.
  const std::string head = "format\ttarvik-mod 1\n";
  const std::string sha = ShaOf("x");
  struct Case {
    std::string name;
    std::string text;
    std::string cause;
  };
  const Case cases[] = {
      {"Empty", "", "mod.txt: the mod manifest is empty"},
      {"AnotherFormat", "format\ttarvik-mod 2\n",
       "mod.txt: not a mod manifest of this version: its first line is not \"format\ttarvik-mod "
       "1\""},
      {"UnknownKey", head + "colour\tblue\n",
       "mod.txt: line 2 of the mod manifest is not as written"},
      {"ShortDigest", head + "changed\tJAS/A.JAS\t" + sha + "\tabc\n",
       "mod.txt: line 2 of the mod manifest is not as written"},
      {"UpperCaseDigest", head + "removed\tJAS/A.JAS\t" + std::string(64, 'A') + "\n",
       "mod.txt: line 2 of the mod manifest is not as written"},
      {"SizeNotANumber", head + "\nold-size\t12x\n",
       "mod.txt: line 3 of the mod manifest is not as written"},
      {"RecordZeroOfItsName",
       head + "changed\tJAS/A.JAS\tadded\t" + sha + "\trecord 0 of that name\n",
       "mod.txt: line 2 of the mod manifest is not as written"},
      {"NoPath", head + "changed\t\t" + sha + "\t" + sha + "\n",
       "mod.txt: line 2 of the mod manifest is not as written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is only the name that errors begin with; the text comes from the row,
    // and no file is needed.
    auto parsed = ParseManifest(c.text, "mod.txt");
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().Describe(), c.cause);
    EXPECT_EQ(parsed.error().kind, ErrorKind::kFormat);
  }
}

}  // namespace
}  // namespace tarvik
