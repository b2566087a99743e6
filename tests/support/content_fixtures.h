#pragma once
// Small pictures and sounds built in code: PCX files in the game's form and in the forms
// ordinary tools write, and MPEG audio frames with and without tags.

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace tarvik::testing {

// A PCX picture; every field as the header has it, the pixels a pattern of the width and
// height, run-length encoded line by line (each line padded to `bytes_per_line`).
struct PcxFixture {
  std::uint16_t width = 5;
  std::uint16_t height = 3;
  std::uint16_t bytes_per_line = 6;  // PCX lines hold an even number of bytes
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;
  std::uint8_t bits_per_pixel = 8;
  std::uint8_t planes = 1;
  bool palette = true;             // the 0x0C marker and 768 bytes behind the pixels
  std::uint8_t palette_shift = 0;  // added to every palette byte: another palette
  std::uint8_t pixel_seed = 0;     // added to every pixel: other pixels of one form
  Bytes Build() const;
};

// MPEG audio frames of one header, each its computed length (the audio bytes zero). The default
// is the game's form: MPEG-2.5 Layer III, 16 kbit/s, 11,025 Hz, mono, 104 bytes a frame.
struct MpegFixture {
  std::uint8_t version_bits = 0;    // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
  std::uint8_t layer_bits = 1;      // 1 Layer III, 2 Layer II, 3 Layer I
  std::uint8_t bit_rate_index = 2;  // 16 kbit/s in MPEG-2 and 2.5 Layer III
  std::uint8_t sampling_index = 0;  // 11,025 Hz in MPEG-2.5
  std::uint8_t channel_bits = 3;    // 3 mono, 0 stereo
  int frames = 4;
  Bytes Build() const;
  // One frame's four header bytes.
  Bytes Header() const;
};

// A WAV file: a "fmt " chunk of every field as given and a "data" chunk, in the order and with
// the chunks an editor may add. The default is the game's sounds decoded: 16-bit PCM, 11,025 Hz,
// mono. `samples` go into the data chunk as 16-bit values, little-endian, whatever the format
// says (a test of other formats looks at the header alone).
struct WavFixture {
  std::uint16_t format_tag = 1;  // 1 PCM, 3 floating point, 0xFFFE extensible
  std::uint16_t channels = 1;
  std::uint32_t sampling_rate = 11025;
  std::uint16_t bits_per_sample = 16;
  bool float_sub_format = false;  // extensible: floating point instead of PCM
  bool list_chunk_first = false;  // an odd-sized "LIST" chunk in front of "fmt ", as editors add
  bool data_before_format = false;
  bool no_format = false;
  bool no_data = false;
  std::size_t cut = 0;        // bytes cut off the end of the file
  std::size_t odd_bytes = 0;  // bytes added behind the samples inside the data chunk
  std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768, 7};
  Bytes Build() const;
};

// Bytes behind one another.
Bytes Joined(const Bytes& first, const Bytes& second);

// A frame whose side information is followed by the header an encoder writes for players
// ("Xing" or "Info"), in the form of `fixture`.
Bytes InfoFrame(const MpegFixture& fixture, const std::string& tag);

// The ten bytes of an ID3v2 header of an empty tag, and a 128-byte ID3v1 tag.
Bytes Id3v2Header();
Bytes Id3v1Tag();
// A 32-byte APE tag footer.
Bytes ApeFooter();

std::string AsText(const Bytes& bytes);

}  // namespace tarvik::testing
