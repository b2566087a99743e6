#pragma once
// The checks of the fuzz harnesses of the picture and sound decoders, on one input each. Every
// check answers what went wrong, as text, or empty text when all is well.

#include <cstdint>
#include <span>
#include <string>

namespace tarvik::testing {

// Decodes `bytes` as a PCX picture: one that has the game's form must give width × height
// pixels and the palette of its last 768 bytes behind the marker, and finds nothing against
// itself, is written back as PCX to the same pixels and as PNG to its own bytes; any other must
// give no pixels. Then checks the input's second half as an edit of its
// first, and the other way round: every finding must name the file.
std::string CheckPictureDecoding(std::span<const std::uint8_t> bytes);

// Reads `bytes` as a PNG file: one that is read gives width × height colours, and turned back
// onto a picture's palette a PCX of the game's form and of its size; any other gives none.
std::string CheckPngReading(std::span<const std::uint8_t> bytes);

// Scans `bytes` as a sound: bare frames must fill it exactly, frame by frame as the header
// parser reads them, and find nothing against themselves; a fault must lie within the bytes.
// Then the halves against each other, as for pictures.
std::string CheckSoundScan(std::span<const std::uint8_t> bytes);

// Reads `bytes` as a WAV file: one of 16-bit PCM must give whole samples of every channel, no
// more than its bytes hold, which write and read back the same; any other must say why in a
// line. Where the build has the sounds' codec, a short one is encoded as the game's sound and
// must come out in its form.
std::string CheckWavReading(std::span<const std::uint8_t> bytes);

}  // namespace tarvik::testing
