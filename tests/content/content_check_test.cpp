// The check of an edited picture or sound against its original, in the words a modder reads.

#include "content/content_check.h"

#include <gtest/gtest.h>

#include "support/content_fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::Joined;
using testing::MpegFixture;
using testing::PcxFixture;
using Strings = std::vector<std::string>;

// One edit of one original, with the exact findings expected. An empty list means that the edit
// keeps the form or that the original is of no checked form.
struct EditCase {
  std::string name;
  // Decides which check runs. Where these bytes are text, empty, tagged, of three planes or
  // followed by other bytes, the rows expect no finding, even for an edit that would be faulted
  // against kPicture or kSound.
  Bytes original;
  Bytes edited;
  Strings findings;
  // The suites here have no name generator, so GoogleTest numbers their tests; this makes the
  // row's name show beside the number.
  friend void PrintTo(const EditCase& row, std::ostream* out) { *out << row.name; }
};

class ContentCheckTest : public ::testing::TestWithParam<EditCase> {};

// The file is named as the row's findings name it.
std::string FileOf(const EditCase& row) {
  // Rows without findings get a picture's name even when they hold sounds, which works because the
  // check goes by the bytes.
  if (row.findings.empty()) return "PCX/B1.PCX";
  // Takes the part before the first ": ", so a finding must start with the file's name and this
  // separator: "SB/020001P2.SB: an APE tag" gives "SB/020001P2.SB".
  return row.findings.front().substr(0, row.findings.front().find(": "));
}

// Compares whole lists, so an extra finding, a missing one or another order fails. A row with a
// broken form expects a single finding, while differences of size and palette add up, size first.
TEST_P(ContentCheckTest, NamesEveryWayTheEditLeftTheOriginalsForm) {
  EXPECT_EQ(CheckContent(FileOf(GetParam()), GetParam().original, GetParam().edited),
            GetParam().findings);
}

// Holds 5 × 3 pixels in lines of 6 bytes, then 769 bytes of palette: the 0x0C marker and 256 × 3
// colour bytes. Some rows cut or insert by counting back from the end.
const Bytes kPicture = PcxFixture{}.Build();
const std::string kNotGamePicture = "; the game's pictures are 8-bit with a 256-colour palette";

// One bit in each of 4 planes makes 1 × 4 = 4-bit, while three and four planes of 8 bits are both
// worded as 24-bit. end() - 769 is the palette marker, so RunsCutShort drops the two bytes just
// before it and DataLeftBeforeThePalette puts one byte too many there. OtherSize raises the line
// length to 8 along with the width of 7, because lines of 6 bytes would be too short for it and
// bring the finding of LinesTooShort instead.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ContentCheckTest,
    ::testing::Values(
        EditCase{"OtherPixelsInTheSameForm", kPicture, PcxFixture{.pixel_seed = 9}.Build(), {}},
        EditCase{"RgbaAsAnImageEditorWritesIt",
                 kPicture,
                 PcxFixture{.planes = 4}.Build(),
                 {"PCX/B1.PCX: 24-bit picture with 4 planes" + kNotGamePicture}},
        EditCase{"Rgb",
                 kPicture,
                 PcxFixture{.planes = 3}.Build(),
                 {"PCX/B1.PCX: 24-bit picture with 3 planes" + kNotGamePicture}},
        EditCase{"SixteenColours",
                 kPicture,
                 PcxFixture{.bits_per_pixel = 1, .planes = 4}.Build(),
                 {"PCX/B1.PCX: 4-bit picture with 4 planes" + kNotGamePicture}},
        EditCase{"Version28",
                 kPicture,
                 PcxFixture{.version = 3}.Build(),
                 {"PCX/B1.PCX: PCX version byte 3; the game's pictures are PCX version 3.0 "
                  "(version byte 5)"}},
        EditCase{"NotEncoded",
                 kPicture,
                 PcxFixture{.encoding = 0}.Build(),
                 {"PCX/B1.PCX: pixels not run-length encoded (encoding byte 0); the game's "
                  "pictures are RLE-encoded"}},
        EditCase{"LinesTooShort",
                 kPicture,
                 PcxFixture{.bytes_per_line = 4}.Build(),
                 {"PCX/B1.PCX: lines of 4 bytes for a width of 5 pixels; each line must hold "
                  "the whole width"}},
        EditCase{"RunsCutShort",
                 kPicture,
                 Joined(Bytes(kPicture.begin(), kPicture.end() - 771),
                        Bytes(kPicture.end() - 769, kPicture.end())),
                 {"PCX/B1.PCX: the run-length data ends before its 5 × 3 pixels are whole"}},
        EditCase{"DataLeftBeforeThePalette",
                 kPicture,
                 Joined(Joined(Bytes(kPicture.begin(), kPicture.end() - 769), {0x01}),
                        Bytes(kPicture.end() - 769, kPicture.end())),
                 {"PCX/B1.PCX: the run-length data does not end with its 5 × 3 pixels at the "
                  "palette"}},
        EditCase{"NoPalette",
                 kPicture,
                 PcxFixture{.palette = false}.Build(),
                 {"PCX/B1.PCX: no 256-colour palette at its end (the 0x0C marker and 768 bytes); "
                  "the game's pictures are PCX version 3.0, 8-bit with a 256-colour palette"}},
        EditCase{"NotAPictureAnyMore",
                 kPicture,
                 testing::ToBytes("GIF89a"),
                 {"PCX/B1.PCX: not a PCX picture any more; the game's pictures are PCX version "
                  "3.0, 8-bit with a 256-colour palette"}},
        EditCase{"OtherSize",
                 kPicture,
                 PcxFixture{.width = 7, .bytes_per_line = 8}.Build(),
                 {"PCX/B1.PCX: 7 × 3 pixels, the original has 5 × 3 pixels"}},
        EditCase{"OtherPalette",
                 kPicture,
                 PcxFixture{.palette_shift = 1}.Build(),
                 {"PCX/B1.PCX: its palette differs from the original's: other colours, or the same "
                  "ones reordered"}},
        EditCase{"OtherSizeAndPalette",
                 kPicture,
                 PcxFixture{.height = 4, .palette_shift = 1}.Build(),
                 {"PCX/B1.PCX: 5 × 4 pixels, the original has 5 × 3 pixels",
                  "PCX/B1.PCX: its palette differs from the original's: other colours, or the same "
                  "ones reordered"}}));

// The last frame begins at byte 312 and the sound ends at 416, so that frame is 104 bytes long.
// The offsets in the findings of CutShort and MixedFrames rest on these numbers and move if the
// fixture's defaults change.
const Bytes kSound = MpegFixture{}.Build();
// Closes the findings about tags and about data without a frame; those on header frames, cut
// frames and frames of another form have their own wording.
const std::string kNotGameSound = "; the game's sounds are bare MPEG audio frames, no tag";

// The compared form of a sound is its MPEG version, layer, sampling rate and channel mode; the
// number of frames and the bit rate may change, as the first two rows show. CdQuality and Mpeg2
// set no sampling index, yet their rate changes, because one index means 44100 Hz in MPEG-1, 22050
// Hz in MPEG-2 and 11025 Hz in MPEG-2.5. MixedFrames adds a frame with another sampling index
// behind the 416 bytes of the sound, so its finding names byte 416.
INSTANTIATE_TEST_SUITE_P(
    Sounds, ContentCheckTest,
    ::testing::Values(
        EditCase{"MoreFramesOfTheSameForm", kSound, MpegFixture{.frames = 9}.Build(), {}},
        EditCase{"AnotherBitRate", kSound, MpegFixture{.bit_rate_index = 4}.Build(), {}},
        EditCase{"Id3v2Tag",
                 kSound,
                 Joined(testing::Id3v2Header(), kSound),
                 {"SB/020001P2.SB: an ID3v2 tag in front of the frames" + kNotGameSound}},
        EditCase{"Id3v1Tag",
                 kSound,
                 Joined(kSound, testing::Id3v1Tag()),
                 {"SB/020001P2.SB: an ID3v1 tag at the end" + kNotGameSound}},
        EditCase{"ApeTag",
                 kSound,
                 Joined(kSound, testing::ApeFooter()),
                 {"SB/020001P2.SB: an APE tag" + kNotGameSound}},
        EditCase{"XingFrame",
                 kSound,
                 Joined(testing::InfoFrame(MpegFixture{}, "Xing"), kSound),
                 {"SB/020001P2.SB: a Xing/Info/LAME header frame in front of the audio (encoders "
                  "write one for players); the game's sounds have none"}},
        EditCase{"CdQuality",
                 kSound,
                 MpegFixture{.version_bits = 3, .bit_rate_index = 9, .channel_bits = 0}.Build(),
                 {"SB/020001P2.SB: MPEG-1 Layer III, 44100 Hz, stereo; the original is MPEG-2.5 "
                  "Layer III, 11025 Hz, mono"}},
        EditCase{"Mpeg2",
                 kSound,
                 MpegFixture{.version_bits = 2}.Build(),
                 {"SB/020001P2.SB: MPEG-2 Layer III, 22050 Hz, mono; the original is MPEG-2.5 "
                  "Layer III, 11025 Hz, mono"}},
        EditCase{"JointStereo",
                 kSound,
                 MpegFixture{.channel_bits = 1}.Build(),
                 {"SB/020001P2.SB: MPEG-2.5 Layer III, 11025 Hz, joint stereo; the original is "
                  "MPEG-2.5 Layer III, 11025 Hz, mono"}},
        EditCase{"CutShort",
                 kSound,
                 Bytes(kSound.begin(), kSound.end() - 1),
                 {"SB/020001P2.SB: the frame at byte 312 is cut short by the end of the file"}},
        EditCase{"NoFrame",
                 kSound,
                 testing::ToBytes("RIFF....WAVEfmt "),
                 {"SB/020001P2.SB: no MPEG audio frame at byte 0" + kNotGameSound}},
        EditCase{
            "MixedFrames",
            kSound,
            Joined(kSound, MpegFixture{.sampling_index = 2, .frames = 1}.Build()),
            {"SB/020001P2.SB: the frame at byte 416 is of another form than the first (MPEG-2.5 "
             "Layer III, 11025 Hz, mono)"}}));

// Whether a record is a picture or a sound is told by its original bytes, never by its name;
// an original of no checked form (or of one only in part) is not checked at all.
INSTANTIATE_TEST_SUITE_P(
    UnknownForms, ContentCheckTest,
    ::testing::Values(
        EditCase{"Text",
                 testing::ToBytes("\xFF text that is none"),
                 PcxFixture{.planes = 4}.Build(),
                 {}},
        EditCase{"APictureOfAnotherForm",
                 PcxFixture{.planes = 3}.Build(),
                 PcxFixture{.planes = 4}.Build(),
                 {}},
        EditCase{"ATaggedSound", Joined(testing::Id3v2Header(), kSound), testing::ToBytes("x"), {}},
        EditCase{"FramesThenOtherBytes",
                 Joined(kSound, testing::ToBytes("tail")),
                 Joined(testing::Id3v2Header(), kSound),
                 {}},
        EditCase{"Empty", {}, PcxFixture{.planes = 4}.Build(), {}}));

}  // namespace
}  // namespace tarvik
