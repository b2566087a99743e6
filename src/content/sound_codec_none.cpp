// The sound codec of the builds without libmpg123 and libmp3lame: every conversion says so.

#include "content/sound_codec.h"

namespace tarvik {

bool HasSoundCodec() { return false; }

DecodedSound DecodeMpeg(std::span<const std::uint8_t>) {
  return {false, std::string(kNoSoundCodec), {}};
}

EncodedSound EncodeMpeg(const Pcm&, const FrameHeader&) {
  return {false, std::string(kNoSoundCodec), {}};
}

}  // namespace tarvik
