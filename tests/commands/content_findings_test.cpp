// The content checks as status, verify --tree and create run them: on a master data file of
// pictures, sounds and other records, and a tree extracted from it and edited.

#include "commands/content_findings.h"

#include <gtest/gtest.h>

#include <functional>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "commands/tree_status.h"
#include "commands/verify.h"
#include "support/content_fixtures.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik {
namespace {

using testing::AsText;
using testing::Bytes;
using testing::MpegFixture;
using testing::PcxFixture;
using testing::RecordingUi;
using testing::TempDir;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// Pictures and sounds as the game has them, a picture under another type's name, a text and a
// sound of raw PCM, which no check knows.
testing::MasterFixture GameRecords() {
  // The list's order matters: findings are expected in it, B1.PCX first and 020002P2.SB last,
  // whatever order a row writes its files in.
  testing::MasterFixture fixture;
  fixture.records = {{"B1.PCX", AsText(PcxFixture{}.Build())},
                     {"QUEEN.JAS", "jas data"},
                     {"020001P2.SB", AsText(MpegFixture{}.Build())},
                     {"PANEL.ACT", AsText(PcxFixture{.pixel_seed = 3}.Build())},
                     {"RAW.SB", "\x80\x81\x82\x7F\x7E"},
                     {"020002P2.SB", AsText(MpegFixture{.frames = 2}.Build())}};
  return fixture;
}

// Keeps the master, the tree and a rebuilt master in one temporary folder, so the edits of one
// test cannot reach another. The constructor extracts the tree, after which a test edits it and
// then asks for findings through the three methods.
class ContentSite {
 public:
  ContentSite() {
    fs::create_directory(tree());
    WriteBytes(master(), GameRecords().Build());
    RecordingUi ui;
    ExtractOptions options;
    options.master_path = master().string();
    options.tree = tree();
    // GoogleTest's ASSERT_ macros cannot be used in a constructor, so a failed extraction throws,
    // which ends the test before it compares findings on a tree that was never filled.
    if (!ExtractCommand(ui, options)) throw std::runtime_error("the fixture does not extract");
  }
  fs::path master() const { return work / "QUEEN.1C"; }
  fs::path tree() const { return work / "tree"; }
  fs::path new_master() const { return work / "QUEEN.1C.NEW"; }

  // The findings as status lists them: its lines that begin with "form".
  Strings StatusFindings() const {
    auto status = CompareTreeWithMaster(master(), tree());
    // A failed command comes back as a one-entry list, so it can never equal an expected empty
    // list, and the mismatch prints the error's description.
    if (!status) return {"failed: " + status.error().Describe()};
    return FormLinesOf(StatusLines(*status));
  }
  Strings VerifyFindings() const {
    auto report = VerifyMaster(master(), tree());
    if (!report) return {"failed: " + report.error().Describe()};
    return FormLinesOf(report->lines);
  }
  // Runs the rebuild with the caller's choice of refusing or warning, and hands the findings out
  // through the reference, so they can be read even when the returned status is a failure.
  Status Create(FormFindings form_findings, Strings& findings, RecordingUi& ui) const {
    RebuildState state;
    RebuildOptions options;
    options.master_path = master().string();
    options.tree = tree();
    return RebuildCommand(ui, state, options, form_findings, &findings);
  }

  TempDir work;

 private:
  static Strings FormLinesOf(const Strings& lines) {
    Strings form;
    for (const std::string& line : lines) {
      // The prefix is five characters, four letters and a tab, so "form\tPCX/B1.PCX: ..." becomes
      // "PCX/B1.PCX: ...", which has the same shape as the list the rebuild fills. Other lines are
      // dropped and the order is kept.
      if (line.starts_with("form\t")) form.push_back(line.substr(5));
    }
    return form;
  }
};

// One row: edit changes the freshly extracted tree, and findings is the exact list, in order, that
// each command must give. An empty list also means that the strict rebuild has to succeed.
struct FindingsCase {
  std::string name;
  std::function<void(const fs::path& tree)> edit;
  Strings findings;
  friend void PrintTo(const FindingsCase& row, std::ostream* out) { *out << row.name; }
};

class ContentFindingsTest : public ::testing::TestWithParam<FindingsCase> {};

// Compares one expected list with four results: status, verify, a rebuild that refuses and a
// rebuild that warns. The refusing one runs before the warning one, since the latter leaves a new
// master that would upset the file count below.
TEST_P(ContentFindingsTest, StatusAndVerifyNameThemAndCreateWarnsOrRefuses) {
  ContentSite site;
  GetParam().edit(site.tree());
  const Strings& expected = GetParam().findings;
  EXPECT_EQ(site.StatusFindings(), expected);
  EXPECT_EQ(site.VerifyFindings(), expected);

  RecordingUi strict_ui;
  Strings refused;
  Status strict = site.Create(FormFindings::kRefuse, refused, strict_ui);
  EXPECT_EQ(refused, expected);
  if (expected.empty()) {
    EXPECT_TRUE(strict) << strict.error().Describe();
    // With no findings the strict rebuild has written its output. It is removed so that the
    // existence check at the end can only be met by the second rebuild.
    fs::remove(site.new_master());
  } else {
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind, ErrorKind::kTreeFilesOutOfForm);
    EXPECT_EQ(strict_ui.status, kMessageTreeFilesOutOfForm);
    // Only the first finding has to appear in the cause; the complete list was compared through
    // refused above.
    EXPECT_NE(strict_ui.cause.find(expected.front()), std::string::npos) << strict_ui.cause;
    // The one extra file is the master itself: with six files in the tree, the whole folder must
    // hold seven, so a refused rebuild may leave no new master or temporary file.
    EXPECT_EQ(testing::FilesBelow(site.work.path()).size(),
              testing::FilesBelow(site.tree()).size() + 1)
        << "nothing beside the master and the tree";
  }

  RecordingUi ui;
  Strings warned;
  // The same findings do not stop this rebuild: it must succeed, report them and write the new
  // master.
  Status created = site.Create(FormFindings::kWarn, warned, ui);
  EXPECT_TRUE(created) << created.error().Describe();
  EXPECT_EQ(warned, expected);
  EXPECT_TRUE(fs::exists(site.new_master()));
}

void Put(const fs::path& file, const Bytes& bytes) { WriteBytes(file, bytes); }

const std::string kRgba =
    "PCX/B1.PCX: 24-bit picture with 4 planes; the game's pictures are 8-bit with a 256-colour "
    "palette";
const std::string kTagged =
    "SB/020001P2.SB: an ID3v2 tag in front of the frames; the game's sounds are bare MPEG audio "
    "frames, no tag";

// No name generator is given, so the tests are numbered from 0, and the row's name shows through
// PrintTo as the parameter's value.
INSTANTIATE_TEST_SUITE_P(
    Trees, ContentFindingsTest,
    ::testing::Values(
        FindingsCase{"Unchanged", [](const fs::path&) {}, {}},
        FindingsCase{"PictureAsAnImageEditorWritesIt",
                     [](const fs::path& tree) {
                       Put(tree / "PCX" / "B1.PCX", PcxFixture{.planes = 4}.Build());
                     },
                     {kRgba}},
        FindingsCase{"PictureRedrawnInItsForm",
                     [](const fs::path& tree) {
                       // Only the pixel seed differs from the original, so the redrawn picture
                       // must give no finding.
                       Put(tree / "PCX" / "B1.PCX", PcxFixture{.pixel_seed = 40}.Build());
                     },
                     {}},
        FindingsCase{"PictureUnderAnotherTypesName",
                     [](const fs::path& tree) {
                       // The record's type is ACT, yet its palette is compared, so what selects
                       // the check is the original's content and not its extension.
                       Put(tree / "ACT" / "PANEL.ACT", PcxFixture{.palette_shift = 2}.Build());
                     },
                     {"ACT/PANEL.ACT: its palette differs from the original's: other colours, or "
                      "the same ones reordered"}},
        FindingsCase{"SoundAsAnEncoderWritesIt",
                     [](const fs::path& tree) {
                       Put(tree / "SB" / "020001P2.SB",
                           testing::Joined(testing::Id3v2Header(), MpegFixture{}.Build()));
                     },
                     {kTagged}},
        FindingsCase{"SoundOfTheSameFormAndLength",
                     [](const fs::path& tree) {
                       // Other audio bytes in frames of the same length: read, not just sized.
                       Bytes sound = MpegFixture{}.Build();
                       // Offset 50 lies past the first frame's four-byte header, so the fields
                       // that describe the sound stay as they were.
                       sound[50] = 0x11;
                       Put(tree / "SB" / "020001P2.SB", sound);
                     },
                     {}},
        FindingsCase{"TextAndRawSoundOfNoCheckedForm",
                     [](const fs::path& tree) {
                       // The same four-plane picture gives a finding in place of B1.PCX, but none
                       // here, because the original is text. Likewise a tagged sound passes in
                       // place of RAW.SB, whose original is no MPEG audio.
                       Put(tree / "JAS" / "QUEEN.JAS", PcxFixture{.planes = 4}.Build());
                       Put(tree / "SB" / "RAW.SB",
                           testing::Joined(testing::Id3v2Header(), MpegFixture{}.Build()));
                     },
                     {}},
        FindingsCase{"PictureAndSoundInTableOrder",
                     [](const fs::path& tree) {
                       // The sound is written before the picture, yet the picture's finding is
                       // expected first, so neither the order of writing nor file times may decide
                       // the order of the list.
                       Put(tree / "SB" / "020001P2.SB",
                           testing::Joined(testing::Id3v2Header(), MpegFixture{}.Build()));
                       Put(tree / "PCX" / "B1.PCX", PcxFixture{.planes = 4}.Build());
                       // One changed header field alters two parts of the finding: the same sample
                       // rate index means 22050 Hz in MPEG-2 and 11025 Hz in MPEG-2.5. The frame
                       // count also differs from the original's two, without being named.
                       Put(tree / "SB" / "020002P2.SB", MpegFixture{.version_bits = 2}.Build());
                     },
                     {kRgba, kTagged,
                      "SB/020002P2.SB: MPEG-2 Layer III, 22050 Hz, mono; the original is "
                      "MPEG-2.5 Layer III, 11025 Hz, mono"}}));

}  // namespace
}  // namespace tarvik
