#pragma once
// Sounds to listen to: RIFF WAVE files of 16-bit PCM. A WAV file is the chunk "RIFF" (its size,
// then "WAVE") holding chunks of a four-character id and a little-endian 32-bit size, each
// padded to an even length: "fmt " says the sample format, channels and sampling rate, "data"
// holds the samples, little-endian and interleaved; players and editors add others ("LIST",
// "fact", ...), which say nothing of the sound.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// Samples of one or more channels at one sampling rate, interleaved (left, right, left, ...).
struct Pcm {
  int sampling_rate = 0;  // Hz
  int channels = 0;
  std::vector<std::int16_t> samples;

  friend bool operator==(const Pcm&, const Pcm&) = default;
};

inline constexpr std::size_t kWavHeaderSize = 44;  // RIFF, a 16-byte "fmt " chunk, "data"
inline constexpr std::uint16_t kWavFormatPcm = 1;
inline constexpr std::uint16_t kWavFormatExtensible = 0xFFFE;  // the format's GUID in the chunk
inline constexpr int kWavBitsPerSample = 16;

// The WAV file of `pcm`: the 44-byte header and the samples.
std::vector<std::uint8_t> WriteWav(const Pcm& pcm);

// Why bytes are no WAV of 16-bit PCM, the first way found.
enum class WavFault {
  kNone,
  kNotWav,         // no "RIFF" with "WAVE" at the start
  kNoFormat,       // no "fmt " chunk, or one too short for its fields
  kNotPcm,         // samples compressed or of floating point (format tag)
  kNot16Bit,       // PCM of other than 16 bits a sample
  kNoChannels,     // a format of no channels or a sampling rate of 0
  kNoData,         // no "data" chunk
  kCutChunk,       // a chunk longer than the bytes left
  kPartialSample,  // data that ends within a sample of the last channel
};

// A WAV file read: where it holds 16-bit PCM (fault kNone) its samples; else what the format
// chunk says, as far as it was read, for the message.
struct ReadWavResult {
  WavFault fault = WavFault::kNone;
  std::uint16_t format_tag = 0;
  int bits_per_sample = 0;
  Pcm pcm;
};

ReadWavResult ReadWav(std::span<const std::uint8_t> bytes);

// What is wrong with a WAV of `fault`, in the words of someone who edits sounds: "8-bit samples;
// a sound's WAV must hold 16-bit PCM".
std::string WavFaultText(const ReadWavResult& wav);

}  // namespace tarvik
