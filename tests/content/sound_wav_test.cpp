// The game's sounds as WAV files and back: decoded by libmpg123, encoded by libmp3lame into the
// original's form, and an unchanged WAV giving the original's bytes back.

#include "content/sound_wav.h"

#include <gtest/gtest.h>

#include "content/content_check.h"
#include "content/sound.h"
#include "content/sound_codec.h"
#include "content/tree_form.h"
#include "content/wav.h"
#include "support/content_fixtures.h"
#include "support/lame_fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::LameFrames;
using testing::Tone;
using testing::WavFixture;
using Strings = std::vector<std::string>;

constexpr std::size_t kSamplesPerFrame = 576;  // MPEG-2 and 2.5 Layer III

// The game's form: MPEG-2.5 Layer III, 11,025 Hz, mono, 16 kbit/s; a second and a half.
const Bytes kGameSound = testing::GameSound(1.5);
// A form of another version, rate, channel mode and bit rate.
const Bytes kStereoSound = LameFrames(Tone(44100, 2, 0.5), 44100, STEREO, 128);

TEST(SoundAsWavTest, DecodesEveryFrameToSamplesOfTheFramesRateAndChannels) {
  ScannedSound game = ScanSound(kGameSound);
  ASSERT_EQ(game.fault, SoundFault::kNone);
  ASSERT_EQ(game.first->version, MpegVersion::kMpeg25);
  ReadWavResult read = ReadWav(SoundAsWav(kGameSound));
  ASSERT_EQ(read.fault, WavFault::kNone);
  EXPECT_EQ(read.pcm.sampling_rate, 11025);
  EXPECT_EQ(read.pcm.channels, 1);
  EXPECT_EQ(read.pcm.samples.size(), game.frames * kSamplesPerFrame);

  ReadWavResult stereo = ReadWav(SoundAsWav(kStereoSound));
  EXPECT_EQ(stereo.pcm.sampling_rate, 44100);
  EXPECT_EQ(stereo.pcm.channels, 2);
}

TEST(SoundAsWavTest, DecodesASoundOfOneFrame) {
  Bytes one(kGameSound.begin(),
            kGameSound.begin() + static_cast<std::ptrdiff_t>(ScanSound(kGameSound).first->length));
  ReadWavResult read = ReadWav(SoundAsWav(one));
  EXPECT_EQ(read.fault, WavFault::kNone);
  EXPECT_EQ(read.pcm.samples.size(), kSamplesPerFrame);
}

TEST(SoundAsWavTest, GivesNoWavOfBytesThatAreNoFrames) {
  EXPECT_TRUE(SoundAsWav({}).empty());
  EXPECT_TRUE(SoundAsWav(Bytes(300, 0x55)).empty());
  EXPECT_FALSE(DecodeMpeg(Bytes(300, 0x55)).ok);
}

TEST(UnchangedWavTest, GivesTheOriginalsBytesWhereAChangedOneIsEncoded) {
  for (const Bytes& original : {kGameSound, kStereoSound}) {
    Bytes wav = SoundAsWav(original);
    EXPECT_TRUE(WavShowsSound(wav, original));
    FormConversion unchanged = SoundFromWav("SB/X.WAV", wav, original);
    EXPECT_EQ(unchanged.refusal, "");
    EXPECT_EQ(unchanged.bytes, original);
    EXPECT_TRUE(unchanged.findings.empty());

    Pcm pcm = ReadWav(wav).pcm;
    pcm.samples[pcm.samples.size() / 2] ^= 0x100;  // one sample, a little louder or softer
    Bytes edited = WriteWav(pcm);
    EXPECT_FALSE(WavShowsSound(edited, original));
    FormConversion changed = SoundFromWav("SB/X.WAV", edited, original);
    EXPECT_EQ(changed.refusal, "");
    EXPECT_FALSE(changed.bytes.empty());
    EXPECT_NE(changed.bytes, original);
  }
}

// A WAV given for the record `original`, and what comes of it.
struct WavCase {
  std::string name;
  Bytes original;
  Bytes wav;
  std::string refusal;  // none: the WAV is encoded
  Strings findings;
  double seconds = 0;  // of sound in the WAV, where ok
  friend void PrintTo(const WavCase& row, std::ostream* out) { *out << row.name; }
};

class WavAsSoundTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavAsSoundTest, EncodesTheWavInTheOriginalsFormOrRefusesIt) {
  const WavCase& row = GetParam();
  FormConversion sound = SoundFromWav("SB/020001P2.WAV", row.wav, row.original);
  EXPECT_EQ(sound.refusal, row.refusal);
  EXPECT_EQ(sound.findings, row.findings);
  if (!row.refusal.empty()) {
    EXPECT_TRUE(sound.bytes.empty());
    return;
  }
  // The content check of the record finds nothing, every frame is of the original's form and
  // bit rate, flags included; the frames hold the WAV's length of sound, and the encoder's
  // and decoder's delay and the last frame's padding (about 0.1 s at 11,025 Hz).
  EXPECT_EQ(CheckContent("SB/020001P2.SB", row.original, sound.bytes), Strings{});
  FrameHeader form = *ScanSound(row.original).first;
  std::span<const std::uint8_t> rest(sound.bytes);
  std::size_t frames = 0;
  while (!rest.empty()) {
    std::optional<FrameHeader> header = ParseFrameHeader(rest);
    ASSERT_TRUE(header) << "frame " << frames;
    EXPECT_TRUE(SameForm(*header, form));
    EXPECT_EQ(header->bit_rate, form.bit_rate) << "frame " << frames;
    EXPECT_EQ(header->crc, form.crc);
    EXPECT_EQ(header->copyright, form.copyright);
    EXPECT_EQ(header->original, form.original);
    rest = rest.subspan(header->length);
    ++frames;
  }
  std::size_t samples_per_frame = form.version == MpegVersion::kMpeg1 ? 1152 : kSamplesPerFrame;
  double seconds = static_cast<double>(frames * samples_per_frame) / form.sampling_rate;
  EXPECT_GE(seconds, row.seconds);
  EXPECT_LE(seconds, row.seconds + 0.25);
}

const std::string kPrefix = "SB/020001P2.WAV: ";

INSTANTIATE_TEST_SUITE_P(
    Wavs, WavAsSoundTest,
    ::testing::Values(
        WavCase{"OtherSoundOfTheGamesForm",
                kGameSound,
                WriteWav(Tone(11025, 1, 2.0, 300)),
                "",
                {},
                2.0},
        // LAME's frames of silence carry its name where a header frame's tag would stand.
        WavCase{"BeginningInSilence",
                kGameSound,
                WriteWav([] {
                  Pcm pcm = Tone(11025, 1, 1.0);
                  pcm.samples.insert(pcm.samples.begin(), 11025, 0);
                  return pcm;
                }()),
                "",
                {},
                2.0},
        WavCase{"StereoAt44100ResampledAndMixed",
                kGameSound,
                WriteWav(Tone(44100, 2, 1.0)),
                "",
                {kPrefix + "44100 Hz stereo, made the original's 11025 Hz mono"},
                1.0},
        WavCase{"MonoAt8000Resampled",
                kGameSound,
                WriteWav(Tone(8000, 1, 1.0)),
                "",
                {kPrefix + "8000 Hz mono, made the original's 11025 Hz mono"},
                1.0},
        WavCase{"MonoGivenToBothChannelsOfAStereoOriginal",
                kStereoSound,
                WriteWav(Tone(44100, 1, 0.5)),
                "",
                {kPrefix + "44100 Hz mono, made the original's 44100 Hz stereo"},
                0.5},
        WavCase{"EightBitRefused",
                kGameSound,
                WavFixture{.bits_per_sample = 8}.Build(),
                kPrefix + "8-bit samples; a sound's WAV must hold 16-bit PCM",
                {}},
        WavCase{"NoWavRefused",
                kGameSound,
                kGameSound,
                kPrefix + "not a WAV file (no RIFF WAVE header); a sound's WAV must hold 16-bit "
                          "PCM",
                {}},
        WavCase{"ThreeChannelsRefused",
                kGameSound,
                WriteWav(Tone(11025, 3, 0.2)),
                kPrefix + "11025 Hz 3 channels; mix it down to the original's 11025 Hz mono",
                {}},
        WavCase{"NoSamplesRefused",
                kGameSound,
                WavFixture{.samples = {}}.Build(),
                kPrefix + "no samples in the WAV file; a sound needs at least one frame",
                {}},
        WavCase{"ARecordOfNoFramesRefused",
                testing::PcxFixture{}.Build(),
                WriteWav(Tone(11025, 1, 0.2)),
                kPrefix + "its record in the master data file is no sound of MPEG audio frames",
                {}}));

TEST(SoundCodecTest, TheBuildHasTheCodecAndTakesTheOption) {
  EXPECT_TRUE(HasSoundCodec());
  const TreeFormRow* wav = FindTreeForm("sounds", "wav");
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(FormUnavailable(*wav), "");
}

}  // namespace
}  // namespace tarvik
