// The game's sounds as WAV files and back: decoded by libmpg123, encoded by libmp3lame into the
// original's form, and an unchanged WAV giving the original's bytes back.

#include "content/sound_wav.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>

#include "content/content_check.h"
#include "content/sound.h"
#include "content/sound_codec.h"
#include "content/wav.h"
#include "support/content_fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::WavFixture;
using Strings = std::vector<std::string>;

constexpr std::size_t kSamplesPerFrame = 576;  // MPEG-2 and 2.5 Layer III

// A tone that rises and falls, `seconds` long, the same in every channel but for a shift of
// its pitch: something for the encoder to work on.
Pcm Tone(int sampling_rate, int channels, double seconds, double pitch = 440) {
  Pcm pcm{sampling_rate, channels, {}};
  auto frames = static_cast<int>(seconds * sampling_rate);
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sampling_rate;
    double loudness = 9000 * std::sin(3.14159 * i / frames);
    for (int channel = 0; channel < channels; ++channel) {
      double hz = pitch * (1 + 0.25 * channel) * (1 + t);
      pcm.samples.push_back(static_cast<std::int16_t>(loudness * std::sin(6.28318 * hz * t)));
    }
  }
  return pcm;
}

// Frames made by libmp3lame itself, with settings of its own (another quality than the
// codec's), as the game's tools once made them: no tag, no header frame.
Bytes LameFrames(const Pcm& pcm, int sampling_rate, MPEG_mode mode, int bit_rate) {
  lame_global_flags* flags = lame_init();
  lame_set_num_channels(flags, pcm.channels);
  lame_set_in_samplerate(flags, pcm.sampling_rate);
  lame_set_out_samplerate(flags, sampling_rate);
  lame_set_mode(flags, mode);
  lame_set_brate(flags, bit_rate);
  lame_set_quality(flags, 7);
  lame_set_bWriteVbrTag(flags, 0);
  lame_set_write_id3tag_automatic(flags, 0);
  lame_set_original(flags, 0);
  EXPECT_GE(lame_init_params(flags), 0);
  std::vector<short> copy(pcm.samples.begin(), pcm.samples.end());
  Bytes out(copy.size() * 2 + 7200);
  auto frames = static_cast<int>(copy.size()) / pcm.channels;
  int written = pcm.channels == 2
                    ? lame_encode_buffer_interleaved(flags, copy.data(), frames, out.data(),
                                                     static_cast<int>(out.size()))
                    : lame_encode_buffer(flags, copy.data(), nullptr, frames, out.data(),
                                         static_cast<int>(out.size()));
  EXPECT_GE(written, 0);
  int flushed =
      lame_encode_flush(flags, out.data() + written, static_cast<int>(out.size()) - written);
  lame_close(flags);
  out.resize(static_cast<std::size_t>(written + flushed));
  return out;
}

// The game's form: MPEG-2.5 Layer III, 11,025 Hz, mono, 16 kbit/s; a second and a half.
const Bytes kGameSound = LameFrames(Tone(11025, 1, 1.5), 11025, MONO, 16);
// A form of another version, rate, channel mode and bit rate.
const Bytes kStereoSound = LameFrames(Tone(44100, 2, 0.5), 44100, STEREO, 128);

Bytes WavOf(const Bytes& record) { return SoundAsWav(record).wav; }

TEST(SoundAsWavTest, DecodesEveryFrameToSamplesOfTheFramesRateAndChannels) {
  ScannedSound game = ScanSound(kGameSound);
  ASSERT_EQ(game.fault, SoundFault::kNone);
  ASSERT_EQ(game.first->version, MpegVersion::kMpeg25);
  WavFromSound wav = SoundAsWav(kGameSound);
  ASSERT_TRUE(wav.ok) << wav.problem;
  ReadWavResult read = ReadWav(wav.wav);
  ASSERT_EQ(read.fault, WavFault::kNone);
  EXPECT_EQ(read.pcm.sampling_rate, 11025);
  EXPECT_EQ(read.pcm.channels, 1);
  EXPECT_EQ(read.pcm.samples.size(), game.frames * kSamplesPerFrame);

  ReadWavResult stereo = ReadWav(WavOf(kStereoSound));
  EXPECT_EQ(stereo.pcm.sampling_rate, 44100);
  EXPECT_EQ(stereo.pcm.channels, 2);
}

TEST(SoundAsWavTest, DecodesASoundOfOneFrame) {
  Bytes one(kGameSound.begin(),
            kGameSound.begin() + static_cast<std::ptrdiff_t>(ScanSound(kGameSound).first->length));
  ReadWavResult read = ReadWav(WavOf(one));
  EXPECT_EQ(read.fault, WavFault::kNone);
  EXPECT_EQ(read.pcm.samples.size(), kSamplesPerFrame);
}

TEST(SoundAsWavTest, SaysWhyBytesThatAreNoFramesGiveNoWav) {
  for (const Bytes& bytes : {Bytes{}, Bytes(300, 0x55)}) {
    WavFromSound wav = SoundAsWav(bytes);
    EXPECT_FALSE(wav.ok);
    EXPECT_EQ(wav.problem, "no MPEG audio frame to decode");
  }
}

TEST(UnchangedWavTest, GivesTheOriginalsBytesWhereAChangedOneIsEncoded) {
  for (const Bytes& original : {kGameSound, kStereoSound}) {
    Bytes wav = WavOf(original);
    EXPECT_TRUE(WavHoldsSound(original, wav));
    SoundFromWav unchanged = WavAsSound("SB/X.WAV", original, wav);
    EXPECT_TRUE(unchanged.ok);
    EXPECT_EQ(unchanged.record, original);
    EXPECT_TRUE(unchanged.findings.empty());

    Pcm pcm = ReadWav(wav).pcm;
    pcm.samples[pcm.samples.size() / 2] ^= 0x100;  // one sample, a little louder or softer
    Bytes edited = WriteWav(pcm);
    EXPECT_FALSE(WavHoldsSound(original, edited));
    SoundFromWav changed = WavAsSound("SB/X.WAV", original, edited);
    EXPECT_TRUE(changed.ok);
    EXPECT_NE(changed.record, original);
  }
}

// A WAV given for the record `original`, and what comes of it.
struct WavCase {
  std::string name;
  Bytes original;
  Bytes wav;
  bool ok;
  Strings findings;
  double seconds = 0;  // of sound in the WAV, where ok
  friend void PrintTo(const WavCase& row, std::ostream* out) { *out << row.name; }
};

class WavAsSoundTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavAsSoundTest, EncodesTheWavInTheOriginalsFormOrRefusesIt) {
  const WavCase& row = GetParam();
  SoundFromWav sound = WavAsSound("SB/020001P2.WAV", row.original, row.wav);
  EXPECT_EQ(sound.ok, row.ok);
  EXPECT_EQ(sound.findings, row.findings);
  if (!row.ok) return;
  // The content check of the record finds nothing, every frame is of the original's form and
  // bit rate, flags included; the frames hold the WAV's length of sound, and the encoder's
  // and decoder's delay and the last frame's padding (about 0.1 s at 11,025 Hz).
  EXPECT_EQ(CheckContent("SB/020001P2.SB", row.original, sound.record), Strings{});
  FrameHeader form = *ScanSound(row.original).first;
  std::span<const std::uint8_t> rest(sound.record);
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
                true,
                {},
                2.0},
        WavCase{"StereoAt44100ResampledAndMixed",
                kGameSound,
                WriteWav(Tone(44100, 2, 1.0)),
                true,
                {kPrefix + "44100 Hz stereo, made the original's 11025 Hz mono"},
                1.0},
        WavCase{"MonoAt8000Resampled",
                kGameSound,
                WriteWav(Tone(8000, 1, 1.0)),
                true,
                {kPrefix + "8000 Hz mono, made the original's 11025 Hz mono"},
                1.0},
        WavCase{"MonoGivenToBothChannelsOfAStereoOriginal",
                kStereoSound,
                WriteWav(Tone(44100, 1, 0.5)),
                true,
                {kPrefix + "44100 Hz mono, made the original's 44100 Hz stereo"},
                0.5},
        WavCase{"EightBitRefused",
                kGameSound,
                WavFixture{.bits_per_sample = 8}.Build(),
                false,
                {kPrefix + "8-bit samples; a sound's WAV must hold 16-bit PCM"}},
        WavCase{"NoWavRefused",
                kGameSound,
                kGameSound,
                false,
                {kPrefix + "not a WAV file (no RIFF WAVE header); a sound's WAV must hold 16-bit "
                           "PCM"}},
        WavCase{"ThreeChannelsRefused",
                kGameSound,
                WriteWav(Tone(11025, 3, 0.2)),
                false,
                {kPrefix + "11025 Hz 3 channels; mix it down to the original's 11025 Hz mono"}},
        WavCase{"NoSamplesRefused",
                kGameSound,
                WavFixture{.samples = {}}.Build(),
                false,
                {kPrefix + "no samples in the WAV file; a sound needs at least one frame"}},
        WavCase{
            "ARecordOfNoFramesRefused",
            testing::PcxFixture{}.Build(),
            WriteWav(Tone(11025, 1, 0.2)),
            false,
            {kPrefix + "its record in the master data file is no sound of MPEG audio frames"}}));

TEST(SoundCodecTest, TheBuildHasTheCodec) { EXPECT_TRUE(HasSoundCodec()); }

}  // namespace
}  // namespace tarvik
