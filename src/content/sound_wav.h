#pragma once
// The game's sounds in the tree as WAV files to listen to and edit: a record's frames decoded
// to 16-bit PCM, and a WAV encoded back into the frames of its record's form. A WAV that holds
// just what its record decodes to gives the record's own bytes back, so that an unchanged tree
// still rebuilds byte for byte.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "content/tree_form.h"

namespace tarvik {

// The WAV of a record of bare MPEG audio frames (ScanSound finds no fault in it); empty where
// the frames do not decode (or the build has no codec).
std::vector<std::uint8_t> SoundAsWav(std::span<const std::uint8_t> record);

// Whether `wav` holds the samples `record` decodes to, as the WAV of an extraction does.
bool WavShowsSound(std::span<const std::uint8_t> wav, std::span<const std::uint8_t> record);

// The record's bytes made from `wav`, the tree file `name`, for the record whose bytes in the
// master data file are `record` (bare MPEG audio frames): `record` itself when the WAV shows it,
// else the WAV's samples encoded in the form of the record's first frame (version, sampling rate,
// channel mode, bit rate), resampled and mixed to it where they differ, which is a finding
// ("SB/020001P2.WAV: 44100 Hz stereo, made the original's 11025 Hz mono"). A WAV of other than
// 16-bit PCM, of more than two channels or of no samples is refused.
FormConversion SoundFromWav(std::string_view name, std::span<const std::uint8_t> wav,
                            std::span<const std::uint8_t> record);

}  // namespace tarvik
