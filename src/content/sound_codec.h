#pragma once
// The game's sounds decoded to samples and encoded back: Debian's libmpg123 decodes the MPEG
// audio frames, libmp3lame encodes samples into frames of a given form. A build without the
// two libraries (Windows: MinGW has neither) has the same functions, which say so.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/sound.h"
#include "content/wav.h"

namespace tarvik {

// Whether this build decodes and encodes sounds.
bool HasSoundCodec();

// The one line a build without the libraries answers a conversion of sounds with.
inline constexpr std::string_view kNoSoundCodec =
    "this build cannot convert sounds: it has no MPEG audio decoder and encoder (libmpg123 and "
    "libmp3lame, which the Linux build uses)";

// Samples decoded, or why none could be (the frames' bytes broke the decoder, no codec).
struct DecodedSound {
  bool ok = false;
  std::string problem;
  Pcm pcm;
};

// Decodes bare MPEG audio frames, every one of them, to 16-bit samples of their own sampling
// rate and channels (the encoder's and decoder's delay included: nothing is cut off).
DecodedSound DecodeMpeg(std::span<const std::uint8_t> frames);

struct EncodedSound {
  bool ok = false;
  std::string problem;
  std::vector<std::uint8_t> frames;
};

// Encodes `pcm` into bare Layer III frames of the form of the frame header `form` (version and
// sampling rate, channel mode, CRC, the copyright and original flags), at its bit rate
// throughout: no tag, no Xing/Info/LAME header frame. Samples of another sampling rate are
// resampled to the form's; two channels are mixed into one, or one is given to both, as the form
// has them; more than two are refused.
EncodedSound EncodeMpeg(const Pcm& pcm, const FrameHeader& form);

}  // namespace tarvik
