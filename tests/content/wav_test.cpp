// WAV files of 16-bit PCM, written and read, and the message for each form that is none.

#include "content/wav.h"

#include <gtest/gtest.h>

#include "support/content_fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::WavFixture;

// What every readable row must give back. The stereo row reads the same list as left and right in
// turn, so the number of samples has to stay even.
const std::vector<std::int16_t> kSamples = WavFixture{}.samples;

struct WavCase {
  std::string name;
  Bytes bytes;
  WavFault fault;
  std::string text;  // the fault's message; for kNone the samples are kSamples
  // Rate and channels default to what the fixture writes unless told otherwise, so a row that
  // changes them in the fixture must repeat them here.
  int sampling_rate = 11025;
  int channels = 1;
  friend void PrintTo(const WavCase& row, std::ostream* out) { *out << row.name; }
};

class ReadWavTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(ReadWavTest, ReadsTheSamplesOrSaysWhatKeepsThemOut) {
  const WavCase& row = GetParam();
  ReadWavResult wav = ReadWav(row.bytes);
  EXPECT_EQ(wav.fault, row.fault);
  // Checked for readable files as well: their message must be empty.
  EXPECT_EQ(WavFaultText(wav), row.text);
  if (row.fault != WavFault::kNone) return;
  EXPECT_EQ(wav.pcm, (Pcm{row.sampling_rate, row.channels, kSamples}));
}

// Ends the messages for files of the wrong kind: no WAV, not PCM, not 16-bit. Messages about
// missing or cut chunks, absent channels or a partial sample go without it.
const std::string kWanted = "; a sound's WAV must hold 16-bit PCM";

// Tag 0xFFFE is the extensible format, whose sub-format tells what the samples are: with PCM there
// the file is read, with floating point it is refused, and the message quotes the outer tag as
// 65534. In the last row the 2 extra bytes are one 16-bit value, while a stereo sample takes 4.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadWavTest,
    ::testing::Values(
        WavCase{"Mono11025", WavFixture{}.Build(), WavFault::kNone, ""},
        WavCase{"Stereo44100", WavFixture{.channels = 2, .sampling_rate = 44100}.Build(),
                WavFault::kNone, "", 44100, 2},
        WavCase{"ExtensiblePcm", WavFixture{.format_tag = 0xFFFE}.Build(), WavFault::kNone, ""},
        // An editor's odd-sized chunk first: the reader steps over its padding byte.
        WavCase{"ListChunkInFront", WavFixture{.list_chunk_first = true}.Build(), WavFault::kNone,
                ""},
        WavCase{"DataInFrontOfTheFormat", WavFixture{.data_before_format = true}.Build(),
                WavFault::kNone, ""},
        WavCase{"Empty", {}, WavFault::kNotWav, "not a WAV file (no RIFF WAVE header)" + kWanted},
        WavCase{"AnotherRiffForm",
                [] {
                  Bytes bytes = WavFixture{}.Build();
                  // Bytes 8 to 11 hold the form type, behind "RIFF" and the size. Changing them
                  // alone shows that the reader does not stop at "RIFF".
                  std::copy_n("AVI ", 4, bytes.begin() + 8);
                  return bytes;
                }(),
                WavFault::kNotWav, "not a WAV file (no RIFF WAVE header)" + kWanted},
        WavCase{"NoFormatChunk", WavFixture{.no_format = true}.Build(), WavFault::kNoFormat,
                "no format chunk (\"fmt \") in the WAV file"},
        WavCase{"FloatingPoint", WavFixture{.format_tag = 3, .bits_per_sample = 32}.Build(),
                WavFault::kNotPcm, "samples of format 3, not PCM (format 1)" + kWanted},
        WavCase{"ExtensibleFloatingPoint",
                WavFixture{.format_tag = 0xFFFE, .bits_per_sample = 32, .float_sub_format = true}
                    .Build(),
                WavFault::kNotPcm, "samples of format 65534, not PCM (format 1)" + kWanted},
        WavCase{"EightBit", WavFixture{.bits_per_sample = 8}.Build(), WavFault::kNot16Bit,
                "8-bit samples" + kWanted},
        WavCase{"TwentyFourBit", WavFixture{.bits_per_sample = 24}.Build(), WavFault::kNot16Bit,
                "24-bit samples" + kWanted},
        WavCase{"NoChannels", WavFixture{.channels = 0}.Build(), WavFault::kNoChannels,
                "0 channels at 11025 Hz in the format chunk: no sound to play"},
        WavCase{"NoDataChunk", WavFixture{.no_data = true}.Build(), WavFault::kNoData,
                "no data chunk (\"data\") in the WAV file"},
        WavCase{"DataCutShort", WavFixture{.cut = 4}.Build(), WavFault::kCutChunk,
                "a chunk of the WAV file is cut short by the end of the file"},
        WavCase{"FormatCutShort",
                WavFixture{.cut = 26}.Build(),  // 30 bytes: 10 of the 16 of the format
                WavFault::kCutChunk, "a chunk of the WAV file is cut short by the end of the file"},
        WavCase{"HalfAStereoSample", WavFixture{.channels = 2, .odd_bytes = 2}.Build(),
                WavFault::kPartialSample,
                "the samples end within a sample of 2 channels: the WAV file is cut short"}));

TEST(WriteWavTest, WritesTheCanonicalHeaderThatReadsBackToTheSamples) {
  // Two stereo samples, interleaved: 4 values of 2 bytes are the 8 bytes expected behind the
  // header. The negative values show that the sign survives.
  Pcm pcm{22050, 2, {1, -2, 300, -400}};
  Bytes wav = WriteWav(pcm);
  ASSERT_EQ(wav.size(), kWavHeaderSize + 8);
  // Compared with the fixture's bytes as well as read back, since a mistake shared by WriteWav and
  // ReadWav would pass the round trip unnoticed.
  EXPECT_EQ(wav,
            (WavFixture{.channels = 2, .sampling_rate = 22050, .samples = pcm.samples}.Build()));
  ReadWavResult read = ReadWav(wav);
  EXPECT_EQ(read.fault, WavFault::kNone);
  EXPECT_EQ(read.pcm, pcm);
}

}  // namespace
}  // namespace tarvik
