#include "content/sound.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvik {
namespace {

// The bit fields of the header, as shifts of its 32 bits read big-endian and their masks.
constexpr std::uint32_t kSyncMask = 0xFFE00000;
constexpr int kVersionShift = 19;
constexpr int kLayerShift = 17;
constexpr int kNoCrcShift = 16;
constexpr int kBitRateShift = 12;
constexpr int kSamplingRateShift = 10;
constexpr int kPaddingShift = 9;
constexpr int kChannelModeShift = 6;
constexpr int kCopyrightShift = 3;
constexpr int kOriginalShift = 2;

constexpr std::uint32_t kVersionMpeg25 = 0, kVersionReserved = 1, kVersionMpeg2 = 2;
constexpr std::uint32_t kLayerReserved = 0;
constexpr std::uint32_t kBitRateFree = 0, kBitRateBad = 15;
constexpr std::uint32_t kSamplingRateReserved = 3;

// kbit/s by bit-rate index 1 to 14: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I, II and III.
constexpr std::array<std::array<int, 14>, 5> kBitRates = {{
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
}};

// Hz by sampling-rate index 0 to 2, for MPEG-1, MPEG-2, MPEG-2.5.
constexpr std::array<std::array<int, 3>, 3> kSamplingRates = {{
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
}};

int BitRateOf(MpegVersion version, int layer, std::uint32_t index) {
  std::size_t row = version == MpegVersion::kMpeg1 ? static_cast<std::size_t>(layer - 1)
                                                   : static_cast<std::size_t>(layer == 1 ? 3 : 4);
  return kBitRates[row][index - 1];
}

// Bytes of a frame: a layer I frame is 384 samples in four-byte slots, a layer II or III frame
// 1152 samples (576 in layer III of MPEG-2 and 2.5) in bytes.
std::size_t FrameLength(const FrameHeader& header) {
  std::size_t bits = static_cast<std::size_t>(header.bit_rate) * 1000;
  std::size_t rate = static_cast<std::size_t>(header.sampling_rate);
  std::size_t padding = header.padding ? 1 : 0;
  if (header.layer == 1) return (12 * bits / rate + padding) * 4;
  bool half_frames = header.layer == 3 && header.version != MpegVersion::kMpeg1;
  return (half_frames ? 72 : 144) * bits / rate + padding;
}

// The side information that follows the header (and its CRC) in a layer III frame, by version
// and whether the sound is mono; a Xing or Info header stands right behind it.
std::size_t SideInfoSize(const FrameHeader& header) {
  bool mono = header.channel_mode == ChannelMode::kMono;
  if (header.version == MpegVersion::kMpeg1) return mono ? 17 : 32;
  return mono ? 9 : 17;
}

bool HoldsAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view text) {
  return offset <= bytes.size() && bytes.size() - offset >= text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

constexpr std::size_t kId3v1Size = 128;
constexpr std::size_t kApeFooterSize = 32;
// Where encoders put a VBRI header: 32 bytes behind the frame header, whatever the side info.
constexpr std::size_t kVbriOffset = kFrameHeaderSize + 32;
constexpr std::size_t kCrcSize = 2;

// A tag at the start or end of `bytes`, as players' tools write them.
SoundFault TagFault(std::span<const std::uint8_t> bytes) {
  if (HoldsAt(bytes, 0, "ID3")) return SoundFault::kId3v2Tag;
  if (HoldsAt(bytes, 0, "APETAGEX")) return SoundFault::kApeTag;
  std::size_t end = bytes.size();
  if (end >= kId3v1Size && HoldsAt(bytes, end - kId3v1Size, "TAG")) return SoundFault::kId3v1Tag;
  if (end >= kApeFooterSize && HoldsAt(bytes, end - kApeFooterSize, "APETAGEX")) {
    return SoundFault::kApeTag;
  }
  return SoundFault::kNone;
}

// Whether the frame of `header` at the start of `frame` holds an encoder's header instead of
// audio: Xing or Info (LAME's header follows them), or VBRI. "LAME" right behind the side
// information is no header: it is what LAME writes into the unused bits of every frame of
// silence ("LAME3.100UUU..."), and a sound that begins in silence begins so.
bool IsInfoFrame(std::span<const std::uint8_t> frame, const FrameHeader& header) {
  std::size_t behind_side_info =
      kFrameHeaderSize + (header.crc ? kCrcSize : 0) + SideInfoSize(header);
  return HoldsAt(frame, behind_side_info, "Xing") || HoldsAt(frame, behind_side_info, "Info") ||
         HoldsAt(frame, kVbriOffset, "VBRI");
}

}  // namespace

bool SameForm(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.sampling_rate == b.sampling_rate &&
         a.channel_mode == b.channel_mode;
}

std::optional<FrameHeader> ParseFrameHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFrameHeaderSize) return std::nullopt;
  std::uint32_t word = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                       std::uint32_t{bytes[2]} << 8 | bytes[3];
  if ((word & kSyncMask) != kSyncMask) return std::nullopt;
  std::uint32_t version = word >> kVersionShift & 3;
  std::uint32_t layer = word >> kLayerShift & 3;
  std::uint32_t bit_rate = word >> kBitRateShift & 15;
  std::uint32_t sampling_rate = word >> kSamplingRateShift & 3;
  if (version == kVersionReserved || layer == kLayerReserved || bit_rate == kBitRateFree ||
      bit_rate == kBitRateBad || sampling_rate == kSamplingRateReserved) {
    return std::nullopt;
  }
  FrameHeader header;
  header.version = version == kVersionMpeg25  ? MpegVersion::kMpeg25
                   : version == kVersionMpeg2 ? MpegVersion::kMpeg2
                                              : MpegVersion::kMpeg1;
  header.layer = 4 - static_cast<int>(layer);
  header.crc = (word >> kNoCrcShift & 1) == 0;
  header.bit_rate = BitRateOf(header.version, header.layer, bit_rate);
  header.sampling_rate = kSamplingRates[static_cast<std::size_t>(header.version)][sampling_rate];
  header.padding = (word >> kPaddingShift & 1) != 0;
  header.channel_mode = static_cast<ChannelMode>(word >> kChannelModeShift & 3);
  header.length = FrameLength(header);
  header.copyright = (word >> kCopyrightShift & 1) != 0;
  header.original = (word >> kOriginalShift & 1) != 0;
  return header;
}

ScannedSound ScanSound(std::span<const std::uint8_t> bytes) {
  ScannedSound sound;
  sound.fault = TagFault(bytes);
  if (sound.fault != SoundFault::kNone) return sound;
  std::size_t at = 0;
  while (at < bytes.size() || sound.frames == 0) {
    std::span<const std::uint8_t> rest = bytes.subspan(at);
    std::optional<FrameHeader> header = ParseFrameHeader(rest);
    SoundFault fault = SoundFault::kNone;
    if (!header) {
      fault = SoundFault::kNoFrame;
    } else if (header->length > rest.size()) {
      fault = SoundFault::kCutFrame;
    } else if (sound.first && !SameForm(*sound.first, *header)) {
      fault = SoundFault::kMixedFrames;
    } else if (!sound.first && IsInfoFrame(rest.first(header->length), *header)) {
      fault = SoundFault::kInfoFrame;
    }
    if (header && !sound.first) sound.first = header;
    if (fault != SoundFault::kNone) {
      sound.fault = fault;
      sound.fault_offset = at;
      return sound;
    }
    ++sound.frames;
    at += header->length;
  }
  return sound;
}

}  // namespace tarvik
