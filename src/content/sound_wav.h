#pragma once
// The game's sounds in the tree as WAV files to listen to and edit: a record's frames decoded
// to 16-bit PCM, and a WAV encoded back into the frames of its record's form. A WAV that holds
// just what its record decodes to gives the record's own bytes back, so that an unchanged tree
// still rebuilds byte for byte.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

struct WavFromSound {
  bool ok = false;
  std::string problem;  // why no WAV could be made
  std::vector<std::uint8_t> wav;
};

// The WAV of a record of bare MPEG audio frames (ScanSound finds no fault in it).
WavFromSound SoundAsWav(std::span<const std::uint8_t> record);

struct SoundFromWav {
  bool ok = false;
  std::vector<std::uint8_t> record;  // the record's bytes, where ok
  // Where ok, what was changed to fit the record's form (a warning each; a strict rebuild takes
  // none); else the one reason no record could be made. Each line begins with the tree file's
  // name: "SB/020001P2.WAV: 8-bit samples; a sound's WAV must hold 16-bit PCM".
  std::vector<std::string> findings;
};

// The record made from `wav`, the tree file `name`, for the record whose bytes in the master data
// file are `original` (bare MPEG audio frames): `original` itself when the WAV holds its decode
// unchanged, else the WAV's samples encoded in the form of the original's first frame (version,
// sampling rate, channel mode, bit rate), resampled and mixed to it where they differ.
SoundFromWav WavAsSound(std::string_view name, std::span<const std::uint8_t> original,
                        std::span<const std::uint8_t> wav);

// Whether `wav` holds the samples `original` decodes to, as the WAV of an extraction does.
bool WavHoldsSound(std::span<const std::uint8_t> original, std::span<const std::uint8_t> wav);

}  // namespace tarvik
