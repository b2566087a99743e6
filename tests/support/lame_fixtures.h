#pragma once
// Sounds made in code for the builds that have the sounds' codec: a tone, and MPEG audio frames
// made of it by libmp3lame itself, with settings of their own, as the game's tools once did.

#include <lame/lame.h>

#include "content/wav.h"
#include "support/fixtures.h"

namespace tarvik::testing {

// A tone that rises and falls, `seconds` long, the same in every channel but for a shift of its
// pitch: something for the encoder to work on.
Pcm Tone(int sampling_rate, int channels, double seconds, double pitch = 440);

// Bare frames of `pcm` at `sampling_rate`, `mode` and `bit_rate` (kbit/s, CBR), encoded by
// libmp3lame at another quality than the codec's: no tag, no header frame, no original flag.
Bytes LameFrames(const Pcm& pcm, int sampling_rate, MPEG_mode mode, int bit_rate);

// The game's form: MPEG-2.5 Layer III, 11,025 Hz, mono, 16 kbit/s, of a tone `seconds` long.
Bytes GameSound(double seconds, double pitch = 440);

}  // namespace tarvik::testing
