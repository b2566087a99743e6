// Pictures held as PNG in the tree: extract --pictures=png writes them and notes them, create
// turns them back, status compares them by their pixels, and extracting again in either form
// over a tree that holds the other keeps what the user changed.

#include "tree/tree_forms.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/forms_site.h"
#include "content/picture.h"
#include "content/png_picture.h"
#include "content/tree_form.h"
#include "support/content_fixtures.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::AsText;
using testing::Bytes;
using testing::FormsSite;
using testing::MpegFixture;
using testing::PcxFixture;
using testing::ReadBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// Pictures of the game's form under their own type and another, two pictures whose names in
// PNG form would be one (A.PNG in folder DEFG), one of type PNG already, a picture of another
// form, which stays as it is, and records of other forms.
testing::MasterFixture PictureRecords() {
  testing::MasterFixture fixture;
  fixture.records = {{"B1.PCX", AsText(PcxFixture{}.Build())},
                     {"QUEEN.JAS", "jas data"},
                     {"PANEL.ACT", AsText(PcxFixture{.pixel_seed = 3}.Build())},
                     {"A.BCDEFG", AsText(PcxFixture{.pixel_seed = 5}.Build())},
                     {"A.XYDEFG", AsText(PcxFixture{.pixel_seed = 7}.Build())},
                     {"E.PNG", AsText(PcxFixture{.pixel_seed = 9}.Build())},
                     {"RGB.PCX", AsText(PcxFixture{.planes = 3}.Build())},
                     {"020001P2.SB", AsText(MpegFixture{}.Build())}};
  return fixture;
}

const TreeFormRow* Png() { return FindTreeForm("pictures", "png"); }

const std::string kFullNote =
    "format\ttarvik-forms 1\n"
    "png\tACT/PANEL.ACT\tPANEL.PNG\n"
    "png\tDEFG/A.BCDEFG\tA.BCDEFG\n"
    "png\tDEFG/A.XYDEFG\tA.XYDEFG\n"
    "png\tPCX/B1.PCX\tB1.PNG\n"
    "png\tPNG/E.PNG\tE.PNG\n";

bool IsPng(const fs::path& file) {
  Bytes bytes = ReadBytes(file);
  return bytes.size() > 8 && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

class TreeFormsTest : public ::testing::TestWithParam<int> {};

TEST_P(TreeFormsTest, PicturesGoOutAsPngAndComeBackByteForByte) {
  FormsSite site(PictureRecords());
  ASSERT_TRUE(site.Extract({Png()}, GetParam()));
  EXPECT_EQ(site.Note(), kFullNote);
  EXPECT_TRUE(IsPng(site.tree() / "PCX" / "B1.PNG"));
  EXPECT_TRUE(IsPng(site.tree() / "ACT" / "PANEL.PNG"));
  // Names in PNG form that two pictures would share, or that is the picture's own: its own.
  EXPECT_TRUE(IsPng(site.tree() / "DEFG" / "A.BCDEFG"));
  EXPECT_TRUE(IsPng(site.tree() / "DEFG" / "A.XYDEFG"));
  EXPECT_TRUE(IsPng(site.tree() / "PNG" / "E.PNG"));
  EXPECT_FALSE(fs::exists(site.tree() / "PCX" / "B1.PCX"));
  // A picture of another form is no picture of the game's: as it is.
  EXPECT_FALSE(IsPng(site.tree() / "PCX" / "RGB.PCX"));
  EXPECT_EQ(site.StatusLinesNow(), Strings{"0 changed, 0 missing, 0 extra, 8 unchanged"});

  ASSERT_TRUE(site.Create(GetParam()));
  EXPECT_EQ(ReadBytes(site.new_master()), ReadBytes(site.master()));
  EXPECT_TRUE(site.findings.empty());

  // Again in the same form: every file holds its record already.
  ASSERT_TRUE(site.Extract({Png()}, GetParam()));
  EXPECT_EQ(site.Note(), kFullNote);
}

TEST_P(TreeFormsTest, AnEditedPngGoesBackOntoThePalette) {
  FormsSite site(PictureRecords());
  ASSERT_TRUE(site.Extract({Png()}, GetParam()));
  fs::path png = site.tree() / "PCX" / "B1.PNG";
  DecodedPicture picture = DecodePcx(PcxFixture{}.Build());
  picture.pixels[4] = 200;
  WriteBytes(png, EncodePng(picture));
  Strings lines = site.StatusLinesNow();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("changed\tPCX/B1.PNG\t")) << lines[0];

  ASSERT_TRUE(site.Create(GetParam()));
  EXPECT_TRUE(site.findings.empty());
  testing::MasterFixture expected = PictureRecords();
  expected.records[0].data = AsText(EncodePcx(picture, PcxFixture{}.Build()));
  EXPECT_EQ(ReadBytes(site.new_master()), expected.Build());
}

TEST_P(TreeFormsTest, EitherFormReplacesTheOtherUnlessTheUserChangedIt) {
  FormsSite site(PictureRecords());
  ASSERT_TRUE(site.Extract({}, GetParam()));
  Bytes edited = PcxFixture{.pixel_seed = 40}.Build();
  WriteBytes(site.tree() / "PCX" / "B1.PCX", edited);

  // The changed PCX is in the way of its PNG: nothing is written.
  auto kept = site.Extract({Png()}, GetParam());
  ASSERT_FALSE(kept);
  EXPECT_EQ(site.in_the_way.changed, Strings{"PCX/B1.PCX"});
  EXPECT_EQ(ReadBytes(site.tree() / "PCX" / "B1.PCX"), edited);
  EXPECT_FALSE(fs::exists(site.tree() / "PCX" / "B1.PNG"));
  EXPECT_EQ(site.Note(), "");

  // Overwritten, every picture is in PNG form, and no PCX of the game's form is left.
  ASSERT_TRUE(site.Extract({Png()}, GetParam(), ChangedTreeFiles::kOverwrite));
  EXPECT_EQ(site.Note(), kFullNote);
  EXPECT_FALSE(fs::exists(site.tree() / "PCX" / "B1.PCX"));
  EXPECT_FALSE(fs::exists(site.tree() / "ACT" / "PANEL.ACT"));

  // Back to the records' bytes: a changed PNG is in the way, unchanged ones would go.
  DecodedPicture picture = DecodePcx(PcxFixture{.pixel_seed = 3}.Build());
  picture.pixels[0] = 77;
  Bytes edited_png = EncodePng(picture);
  WriteBytes(site.tree() / "ACT" / "PANEL.PNG", edited_png);
  ASSERT_FALSE(site.Extract({}, GetParam()));
  EXPECT_EQ(site.in_the_way.changed, Strings{"ACT/PANEL.PNG"});
  EXPECT_EQ(ReadBytes(site.tree() / "ACT" / "PANEL.PNG"), edited_png);
  EXPECT_EQ(site.Note(), kFullNote);

  ASSERT_TRUE(site.Extract({}, GetParam(), ChangedTreeFiles::kOverwrite));
  EXPECT_EQ(site.Note(), "");
  EXPECT_FALSE(fs::exists(site.tree() / "ACT" / "PANEL.PNG"));
  EXPECT_FALSE(fs::exists(site.tree() / "PCX" / "B1.PNG"));
  EXPECT_FALSE(IsPng(site.tree() / "PNG" / "E.PNG"));
  EXPECT_EQ(site.StatusLinesNow(), Strings{"0 changed, 0 missing, 0 extra, 8 unchanged"});
}

TEST_P(TreeFormsTest, APartialTreeOfOnePngRebuildsWithTheRestKept) {
  FormsSite site(PictureRecords());
  ASSERT_TRUE(site.Extract({Png()}, GetParam(), ChangedTreeFiles::kKeep, {"PCX/B1.PCX"}));
  EXPECT_EQ(site.Note(), "format\ttarvik-forms 1\npng\tPCX/B1.PCX\tB1.PNG\n");
  EXPECT_EQ(testing::FilesBelow(site.tree()).size(), 2u);
  ASSERT_TRUE(site.Create(GetParam(), true));
  EXPECT_EQ(ReadBytes(site.new_master()), ReadBytes(site.master()));

  // The rest in their bytes, B1 as it is.
  ASSERT_TRUE(site.Extract({}, GetParam(), ChangedTreeFiles::kKeep, {"[!B]*"}));
  EXPECT_EQ(site.Note(), "format\ttarvik-forms 1\npng\tPCX/B1.PCX\tB1.PNG\n");
  EXPECT_EQ(site.StatusLinesNow(), Strings{"0 changed, 0 missing, 0 extra, 8 unchanged"});
}

INSTANTIATE_TEST_SUITE_P(Jobs, TreeFormsTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

TEST(TreeFormsNoteTest, ANoteOfAnotherFormatOrFormOrAFileOutsideItsFolderIsRefusedNamingTheLine) {
  for (std::string_view text :
       {"png\tPCX/B1.PCX\tB1.PNG\n", "format\ttarvik-forms 1\ngif\tPCX/B1.PCX\tB1.GIF\n",
        "format\ttarvik-forms 1\npng\tPCX/B1.PCX\tPCX/B1.PNG\n",
        "format\ttarvik-forms 1\npng\tPCX/B1.PCX\t..\n",
        "format\ttarvik-forms 1\npng\tPCX/B1.PCX\t..\\..\\B1.PNG\n"}) {
    auto note = TreeFormsNote::Parse(text, "tree/tarvik-forms.txt");
    ASSERT_FALSE(note) << text;
    EXPECT_EQ(note.error().path, "tree/tarvik-forms.txt");
    EXPECT_TRUE(note.error().reason.starts_with("line ")) << note.error().reason;
  }
  auto crlf = TreeFormsNote::Parse("format\ttarvik-forms 1\r\npng\tPCX/B1.PCX\tB1.PNG\r\n", "n");
  ASSERT_TRUE(crlf);
  ASSERT_NE(crlf->Find("PCX/B1.PCX"), nullptr);
  EXPECT_EQ(crlf->Find("PCX/B1.PCX")->name, "B1.PNG");
}

}  // namespace
}  // namespace tarvik
