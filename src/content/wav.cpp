/*
 * Converts between 16-bit PCM samples and the bytes of a RIFF WAVE file. Reading checks the
 * header, then finds and reads the format chunk, then the data chunk, and stops at the first
 * fault; the format must come first because the channel count decides whether the data ends on a
 * whole sample. The values read so far stay in the result, where WavFaultText takes them for its
 * message. Writing puts out a fixed header and the samples behind it.
 */
#include "content/wav.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tarvik {
namespace {

constexpr std::size_t kChunkHeaderSize = 8;  // the id and the little-endian 32-bit size
constexpr std::size_t kRiffFormOffset = 8;   // "WAVE" behind "RIFF" and its size
constexpr std::size_t kFirstChunkOffset = 12;

// The fields of a "fmt " chunk, from the chunk's data.
constexpr std::size_t kFormatTagOffset = 0;
constexpr std::size_t kChannelsOffset = 2;
constexpr std::size_t kSamplingRateOffset = 4;
// The fields at 8 and 12, byte rate and block alignment, are not read: both follow from the
// others.
constexpr std::size_t kBitsPerSampleOffset = 14;
constexpr std::size_t kFormatSize = 16;
// WAVE_FORMAT_EXTENSIBLE: the sample format is a GUID further on, PCM's the one below.
constexpr std::size_t kSubFormatOffset = 24;
constexpr std::array<std::uint8_t, 16> kPcmSubFormat = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr std::size_t kBytesPerSample = kWavBitsPerSample / 8;

// Does not check the range: the caller makes sure that offset + 1 lies within the bytes, and
// offset + 3 for Little32.
std::uint16_t Little16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t Little32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
         std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

void PutLittle16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first; PutLittle16 drops the bits above 16. 44100 (0xAC44) becomes 44 AC 00 00.
void PutLittle32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutLittle16(out, value);
  PutLittle16(out, value >> 16);
}

void PutId(std::vector<std::uint8_t>& out, std::string_view id) {
  out.insert(out.end(), id.begin(), id.end());
}

// False where the bytes end before the id would, so ReadWav can ask it of a file of any length,
// even an empty one.
bool HoldsId(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view id) {
  return bytes.size() >= offset + id.size() &&
         std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// `data` is a view into the caller's bytes, not a copy, and is left empty when the chunk is cut.
struct Chunk {
  std::span<const std::uint8_t> data;
  bool cut = false;  // the size says more than the bytes left
};

// The chunk `id` among those from `offset` on; none when no chunk of that id is there.
std::optional<Chunk> FindChunk(std::span<const std::uint8_t> bytes, std::size_t offset,
                               std::string_view id) {
  // `offset` must not be past the end here, or the unsigned subtraction would wrap. The first pass
  // holds this because ReadWav has found "WAVE" in bytes 8 to 11; the break below holds it for
  // later ones.
  while (bytes.size() - offset >= kChunkHeaderSize) {
    std::size_t size = Little32(bytes, offset + 4);
    std::size_t data = offset + kChunkHeaderSize;
    // Compared with the bytes left rather than by adding the size to the offset, so a huge size
    // cannot overflow.
    bool cut = size > bytes.size() - data;
    if (HoldsId(bytes, offset, id)) return Chunk{bytes.subspan(data, cut ? 0 : size), cut};
    // A cut chunk ahead of the wanted one ends the search, since nothing can follow it: the caller
    // then reports a cut file, not a missing chunk.
    if (cut) return Chunk{{}, true};
    // Chunks start at even distances, so an odd size has a pad byte behind it that the size does
    // not count. A chunk at 12 of size 5 has its data at 20 and the next chunk at 26. Where the
    // file leaves out the last pad byte, this lands one past the end.
    offset = data + size + size % 2;
    if (offset > bytes.size()) break;
  }
  return std::nullopt;
}

// Reads the "fmt " chunk into `wav`: its format tag, bits, channels and rate.
WavFault ReadFormat(std::span<const std::uint8_t> format, ReadWavResult& wav) {
  if (format.size() < kFormatSize) return WavFault::kNoFormat;
  // The fields are stored before any of them is judged, so that the fault's text can quote them.
  wav.format_tag = Little16(format, kFormatTagOffset);
  wav.bits_per_sample = Little16(format, kBitsPerSampleOffset);
  wav.pcm.channels = Little16(format, kChannelsOffset);
  // The cap keeps a rate above the range of int from turning negative in the cast.
  wav.pcm.sampling_rate =
      static_cast<int>(std::min<std::uint32_t>(Little32(format, kSamplingRateOffset), 1u << 30));
  bool pcm = wav.format_tag == kWavFormatPcm;
  // Needs 40 bytes of format data, 24 before the GUID and 16 of it; a shorter extensible chunk is
  // reported as not PCM.
  if (wav.format_tag == kWavFormatExtensible && format.size() >= kSubFormatOffset + 16) {
    pcm = std::equal(kPcmSubFormat.begin(), kPcmSubFormat.end(),
                     format.begin() + static_cast<std::ptrdiff_t>(kSubFormatOffset));
  }
  if (!pcm) return WavFault::kNotPcm;
  if (wav.bits_per_sample != kWavBitsPerSample) return WavFault::kNot16Bit;
  if (wav.pcm.channels == 0 || wav.pcm.sampling_rate == 0) return WavFault::kNoChannels;
  return WavFault::kNone;
}

WavFault ReadSamples(std::span<const std::uint8_t> data, Pcm& pcm) {
  // ReadFormat has already refused zero channels, which would make this a division by zero. Stereo
  // takes 4 bytes for each moment of sound, so 10 bytes of data are a fault and 8 are not. Data of
  // no bytes passes and gives no samples.
  if (data.size() % (kBytesPerSample * static_cast<std::size_t>(pcm.channels)) != 0) {
    return WavFault::kPartialSample;
  }
  // Counts the samples of all channels together, interleaved as in the file: 8 bytes of stereo
  // give 4, two for each channel.
  pcm.samples.resize(data.size() / kBytesPerSample);
  for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
    pcm.samples[i] = static_cast<std::int16_t>(Little16(data, i * kBytesPerSample));
  }
  return WavFault::kNone;
}

std::string ChannelsText(int channels) {
  return channels == 1 ? "1 channel" : std::to_string(channels) + " channels";
}

}  // namespace

std::vector<std::uint8_t> WriteWav(const Pcm& pcm) {
  auto channels = static_cast<std::uint32_t>(pcm.channels);
  auto rate = static_cast<std::uint32_t>(pcm.sampling_rate);
  auto data_size = static_cast<std::uint32_t>(pcm.samples.size() * kBytesPerSample);
  auto block_align = static_cast<std::uint32_t>(channels * kBytesPerSample);
  std::vector<std::uint8_t> out;
  out.reserve(kWavHeaderSize + data_size);
  PutId(out, "RIFF");
  // The RIFF size leaves out the id and the size field itself, hence the 8 bytes taken off.
  PutLittle32(out, static_cast<std::uint32_t>(kWavHeaderSize - kChunkHeaderSize) + data_size);
  PutId(out, "WAVE");
  PutId(out, "fmt ");
  PutLittle32(out, kFormatSize);
  PutLittle16(out, kWavFormatPcm);
  PutLittle16(out, channels);
  PutLittle32(out, rate);
  // Bytes per second, then bytes for one sample of each channel: 44100 Hz stereo gives 176400 and
  // 4.
  PutLittle32(out, rate * block_align);
  PutLittle16(out, block_align);
  PutLittle16(out, kWavBitsPerSample);
  PutId(out, "data");
  PutLittle32(out, data_size);
  // Two bytes a sample keep the data even, so no pad byte is due at the end.
  for (std::int16_t sample : pcm.samples) PutLittle16(out, static_cast<std::uint16_t>(sample));
  return out;
}

ReadWavResult ReadWav(std::span<const std::uint8_t> bytes) {
  ReadWavResult wav;
  if (!HoldsId(bytes, 0, "RIFF") || !HoldsId(bytes, kRiffFormOffset, "WAVE")) {
    wav.fault = WavFault::kNotWav;
    return wav;
  }
  std::optional<Chunk> format = FindChunk(bytes, kFirstChunkOffset, "fmt ");
  if (!format || format->cut) {
    wav.fault = format ? WavFault::kCutChunk : WavFault::kNoFormat;
    return wav;
  }
  wav.fault = ReadFormat(format->data, wav);
  if (wav.fault != WavFault::kNone) return wav;
  // Searches from the first chunk again, so the data chunk is found even where it stands ahead of
  // the format chunk.
  std::optional<Chunk> data = FindChunk(bytes, kFirstChunkOffset, "data");
  if (!data || data->cut) {
    wav.fault = data ? WavFault::kCutChunk : WavFault::kNoData;
    return wav;
  }
  wav.fault = ReadSamples(data->data, wav.pcm);
  return wav;
}

// Gives empty text for kNone. The values quoted are those ReadWav stored before it stopped, so
// each case names only fields already read by then.
std::string WavFaultText(const ReadWavResult& wav) {
  constexpr std::string_view kWanted = "; a sound's WAV must hold 16-bit PCM";
  switch (wav.fault) {
    case WavFault::kNone:
      break;
    case WavFault::kNotWav:
      return "not a WAV file (no RIFF WAVE header)" + std::string(kWanted);
    case WavFault::kNoFormat:
      return "no format chunk (\"fmt \") in the WAV file";
    case WavFault::kNotPcm:
      return "samples of format " + std::to_string(wav.format_tag) + ", not PCM (format 1)" +
             std::string(kWanted);
    case WavFault::kNot16Bit:
      return std::to_string(wav.bits_per_sample) + "-bit samples" + std::string(kWanted);
    case WavFault::kNoChannels:
      return ChannelsText(wav.pcm.channels) + " at " + std::to_string(wav.pcm.sampling_rate) +
             " Hz in the format chunk: no sound to play";
    case WavFault::kNoData:
      return "no data chunk (\"data\") in the WAV file";
    case WavFault::kCutChunk:
      return "a chunk of the WAV file is cut short by the end of the file";
    case WavFault::kPartialSample:
      return "the samples end within a sample of " + ChannelsText(wav.pcm.channels) +
             ": the WAV file is cut short";
  }
  return {};
}

}  // namespace tarvik
