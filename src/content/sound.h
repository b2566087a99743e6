#pragma once
// The game's sounds: bare MPEG audio frames, one behind the other, no tag. Each frame begins
// with a four-byte header: 11 bits of sync, the version (MPEG-1, MPEG-2, or MPEG-2.5 of the
// low sampling rates), the layer, a CRC bit, the bit rate's index, the sampling rate's index,
// the padding bit, a private bit, the channel mode, two bits of the joint stereo's mode, the
// copyright and original flags and two bits of emphasis. The frame's length follows from
// layer, bit rate, sampling rate and padding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik {

inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::uint8_t kFrameFirstByte = 0xFF;  // the first eight bits of the sync

enum class MpegVersion { kMpeg1, kMpeg2, kMpeg25 };
enum class ChannelMode { kStereo, kJointStereo, kDualChannel, kMono };

struct FrameHeader {
  MpegVersion version = MpegVersion::kMpeg1;
  int layer = 0;          // 1, 2 or 3
  bool crc = false;       // a 16-bit CRC follows the header
  int bit_rate = 0;       // kbit/s
  int sampling_rate = 0;  // Hz
  bool padding = false;   // one slot more
  ChannelMode channel_mode = ChannelMode::kStereo;
  std::size_t length = 0;  // bytes, the header included
  bool copyright = false;  // two flags a player shows and an encoder copies
  bool original = false;
};

// The header of a frame at the start of `bytes`; none when no valid one stands there (no sync,
// a reserved version, layer, bit rate or sampling rate, or the free bit rate, whose frames have
// no length of their own).
std::optional<FrameHeader> ParseFrameHeader(std::span<const std::uint8_t> bytes);

// Whether two frames are of one form: version, layer, sampling rate and channel mode (the bit
// rate, CRC and padding may differ from frame to frame).
bool SameForm(const FrameHeader& a, const FrameHeader& b);

// What a sound file holds besides bare frames, or where its frames break, the first found.
enum class SoundFault {
  kNone,
  kId3v2Tag,     // an ID3v2 tag ("ID3" and its header) at the start
  kId3v1Tag,     // an ID3v1 tag ("TAG", 128 bytes) at the end
  kApeTag,       // an APE tag ("APETAGEX") at the start or the end
  kInfoFrame,    // a first frame that holds a Xing, Info (LAME's within) or VBRI header, not audio
  kNoFrame,      // bytes where a frame header must stand
  kCutFrame,     // a last frame longer than the bytes left
  kMixedFrames,  // frames of another version, layer, sampling rate or channel mode than the first
};

struct ScannedSound {
  SoundFault fault = SoundFault::kNone;
  std::size_t fault_offset = 0;      // kNoFrame, kCutFrame, kMixedFrames: where the frame stands
  std::optional<FrameHeader> first;  // the first frame's header
  std::size_t frames = 0;            // the frames read before a fault
};

// Reads `bytes` as the game's sounds are: frames from the first byte to the last, all of the
// first frame's version, layer, sampling rate and channel mode, and nothing else.
ScannedSound ScanSound(std::span<const std::uint8_t> bytes);

}  // namespace tarvik
