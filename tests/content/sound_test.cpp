// The MPEG audio frame header and the scan of a sound's frames.

#include "content/sound.h"

#include <gtest/gtest.h>

#include "support/content_fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::Joined;
using testing::MpegFixture;

struct HeaderCase {
  std::string name;
  Bytes bytes;
  std::optional<FrameHeader> header;  // none: no valid header
  // GoogleTest finds this friend by argument-dependent lookup and prints a failing row by its name
  // instead of dumping its bytes.
  friend void PrintTo(const HeaderCase& row, std::ostream* out) { *out << row.name; }
};

class FrameHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaderTest, ReadsEveryFieldAndTheFrameLength) {
  std::optional<FrameHeader> header = ParseFrameHeader(GetParam().bytes);
  // Stops the test where only one side has a header, so that both can be dereferenced below. A row
  // of invalid bytes ends at the next line.
  ASSERT_EQ(header.has_value(), GetParam().header.has_value());
  if (!header) return;
  const FrameHeader& expected = *GetParam().header;
  EXPECT_EQ(header->version, expected.version);
  EXPECT_EQ(header->layer, expected.layer);
  EXPECT_EQ(header->crc, expected.crc);
  EXPECT_EQ(header->bit_rate, expected.bit_rate);
  EXPECT_EQ(header->sampling_rate, expected.sampling_rate);
  EXPECT_EQ(header->padding, expected.padding);
  EXPECT_EQ(header->channel_mode, expected.channel_mode);
  // The whole frame in bytes, header and padding included, with the division rounded down. In the
  // padded row 144 × 128,000 / 44,100 = 417.96 gives 417, and the padding byte makes 418.
  EXPECT_EQ(header->length, expected.length);
}

using V = MpegVersion;
using C = ChannelMode;

// In the first row 0xE3 is 111 00 01 1: the end of the sync, version 2.5, Layer III, no CRC. 0x20
// is bit rate index 2, sampling rate index 0 and no padding, and the top bits of 0xC0 mean mono.
// The refused rows of four bytes each spoil one field of these bytes: 0xEB sets version 01, 0xE1
// layer 00, 0x00 and 0xF0 bit rate indexes 0 and 15, 0x2C sampling rate index 3.
INSTANTIATE_TEST_SUITE_P(
    Headers, FrameHeaderTest,
    ::testing::Values(
        // The game's sounds: 72 × 16,000 / 11,025 = 104.5, 104 bytes.
        HeaderCase{"Mpeg25Layer316k11025Mono",
                   {0xFF, 0xE3, 0x20, 0xC0},
                   FrameHeader{V::kMpeg25, 3, false, 16, 11025, false, C::kMono, 104}},
        HeaderCase{"Mpeg1Layer3128k44100JointStereoPadded",
                   {0xFF, 0xFB, 0x92, 0x40},
                   FrameHeader{V::kMpeg1, 3, false, 128, 44100, true, C::kJointStereo, 418}},
        HeaderCase{"Mpeg1Layer3WithCrc",
                   {0xFF, 0xFA, 0x90, 0x00},
                   FrameHeader{V::kMpeg1, 3, true, 128, 44100, false, C::kStereo, 417}},
        HeaderCase{"Mpeg2Layer364k22050DualChannel",
                   {0xFF, 0xF3, 0x80, 0x80},
                   FrameHeader{V::kMpeg2, 3, false, 64, 22050, false, C::kDualChannel, 208}},
        HeaderCase{"Mpeg1Layer2192k48000",
                   {0xFF, 0xFD, 0xA4, 0x00},
                   FrameHeader{V::kMpeg1, 2, false, 192, 48000, false, C::kStereo, 576}},
        // (12 × 32,000 / 32,000 + 1) × 4 = 52.
        HeaderCase{"Mpeg1Layer132k32000Padded",
                   {0xFF, 0xFF, 0x1A, 0x00},
                   FrameHeader{V::kMpeg1, 1, false, 32, 32000, true, C::kStereo, 52}},
        HeaderCase{"Mpeg2Layer1256k16000",
                   {0xFF, 0xF7, 0xE8, 0x00},
                   FrameHeader{V::kMpeg2, 1, false, 256, 16000, false, C::kStereo, 768}},
        HeaderCase{"NoSync", {0xFF, 0xC3, 0x20, 0xC0}, std::nullopt},
        HeaderCase{"ReservedVersion", {0xFF, 0xEB, 0x20, 0xC0}, std::nullopt},
        HeaderCase{"ReservedLayer", {0xFF, 0xE1, 0x20, 0xC0}, std::nullopt},
        HeaderCase{"FreeBitRate", {0xFF, 0xE3, 0x00, 0xC0}, std::nullopt},
        HeaderCase{"BadBitRate", {0xFF, 0xE3, 0xF0, 0xC0}, std::nullopt},
        HeaderCase{"ReservedSamplingRate", {0xFF, 0xE3, 0x2C, 0xC0}, std::nullopt},
        HeaderCase{"ThreeBytes", {0xFF, 0xE3, 0x20}, std::nullopt}));

struct ScanCase {
  std::string name;
  Bytes bytes;
  SoundFault fault;
  // Where the scan stopped, counted from the start of the bytes. Rows that leave this and the
  // frame count out still expect zeros: a tag behind four good frames is reported with no frames
  // counted.
  std::size_t fault_offset = 0;
  std::size_t frames = 0;
  friend void PrintTo(const ScanCase& row, std::ostream* out) { *out << row.name; }
};

class SoundScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SoundScanTest, ReadsFramesToTheEndOrNamesWhatStandsInTheWay) {
  ScannedSound sound = ScanSound(GetParam().bytes);
  EXPECT_EQ(sound.fault, GetParam().fault);
  EXPECT_EQ(sound.fault_offset, GetParam().fault_offset);
  EXPECT_EQ(sound.frames, GetParam().frames);
}

const Bytes kGameSound = MpegFixture{}.Build();  // 4 frames of 104 bytes
// A whole frame on its own, so the change of sampling rate is the only thing that can stop the
// scan.
const MpegFixture kOtherRate{.sampling_index = 1, .frames = 1};

// Frames in front of a bad spot stay counted. Cutting 10 of the 416 bytes leaves 3 × 104 = 312 and
// a rest of 94, so the fault stands at 312 after 3 frames. Empty input is a fault too, not a sound
// of no frames. The stereo rows matter because an Xing or Info tag follows the side information,
// whose size depends on the channel mode, so the tag stands further in than in a mono frame.
INSTANTIATE_TEST_SUITE_P(
    Sounds, SoundScanTest,
    ::testing::Values(
        ScanCase{"BareFrames", kGameSound, SoundFault::kNone, 0, 4},
        ScanCase{"Empty", {}, SoundFault::kNoFrame, 0, 0},
        ScanCase{"Id3v2InFront", Joined(testing::Id3v2Header(), kGameSound), SoundFault::kId3v2Tag},
        ScanCase{"Id3v1Behind", Joined(kGameSound, testing::Id3v1Tag()), SoundFault::kId3v1Tag},
        ScanCase{"ApeBehind", Joined(kGameSound, testing::ApeFooter()), SoundFault::kApeTag},
        ScanCase{"ApeInFront", Joined(testing::ApeFooter(), kGameSound), SoundFault::kApeTag},
        ScanCase{"XingFrameFirst", Joined(testing::InfoFrame(MpegFixture{}, "Xing"), kGameSound),
                 SoundFault::kInfoFrame},
        ScanCase{"InfoFrameFirst", Joined(testing::InfoFrame(MpegFixture{}, "Info"), kGameSound),
                 SoundFault::kInfoFrame},
        ScanCase{"InfoFrameFirstInStereo",
                 testing::InfoFrame(MpegFixture{.channel_bits = 0, .frames = 1}, "Info"),
                 SoundFault::kInfoFrame},
        // LAME fills the unused bits of a frame of silence with its name: audio, no header.
        ScanCase{"LamesNameInTheFirstFrameOfSilenceInStereo",
                 testing::InfoFrame(MpegFixture{.channel_bits = 0, .frames = 1}, "LAME"),
                 SoundFault::kNone, 0, 1},
        ScanCase{"LastFrameCutShort", Bytes(kGameSound.begin(), kGameSound.end() - 10),
                 SoundFault::kCutFrame, 312, 3},
        ScanCase{"AByteBetweenFrames",
                 Joined(Joined(MpegFixture{.frames = 1}.Build(), {0x00}), kGameSound),
                 SoundFault::kNoFrame, 104, 1},
        ScanCase{"AFrameOfAnotherSamplingRate", Joined(kGameSound, kOtherRate.Build()),
                 SoundFault::kMixedFrames, 416, 4}));

}  // namespace
}  // namespace tarvik
