/*
 * Synthesizes a tone as 16-bit samples and has libmp3lame encode it into bare MPEG frames. Tone
 * makes the samples, LameFrames takes them through one encoder from set-up to flush, and GameSound
 * joins the two with fixed settings. An encoder lives for one call only, so no state passes
 * between sounds.
 */
#include "support/lame_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarvik::testing {

Pcm Tone(int sampling_rate, int channels, double seconds, double pitch) {
  Pcm pcm{sampling_rate, channels, {}};
  auto frames = static_cast<int>(seconds * sampling_rate);
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sampling_rate;
    // Half a sine wave over the whole length: silent at the start, 9000 in the middle, falling
    // towards silence again, well within 16 bits.
    double loudness = 9000 * std::sin(std::numbers::pi * i / frames);
    for (int channel = 0; channel < channels; ++channel) {
      // The second channel lies a quarter higher, 550 Hz beside 440 at the start, and the pitch
      // climbs with time. Samples are interleaved, one per channel for each frame.
      double hz = pitch * (1 + 0.25 * channel) * (1 + t);
      pcm.samples.push_back(
          static_cast<std::int16_t>(loudness * std::sin(2 * std::numbers::pi * hz * t)));
    }
  }
  return pcm;
}

Bytes LameFrames(const Pcm& pcm, int sampling_rate, MPEG_mode mode, int bit_rate) {
  lame_global_flags* flags = lame_init();
  lame_set_num_channels(flags, pcm.channels);
  lame_set_in_samplerate(flags, pcm.sampling_rate);
  lame_set_out_samplerate(flags, sampling_rate);
  lame_set_mode(flags, mode);
  lame_set_brate(flags, bit_rate);
  lame_set_quality(flags, 7);
  // Otherwise LAME would put an information frame in front of the sound.
  lame_set_bWriteVbrTag(flags, 0);
  lame_set_write_id3tag_automatic(flags, 0);
  lame_set_original(flags, 0);
  // Settings take effect here, so they all have to come before it.
  EXPECT_GE(lame_init_params(flags), 0);
  std::vector<short> copy(pcm.samples.begin(), pcm.samples.end());
  // Roomier than LAME's worst-case estimate of 1.25 times the samples per channel plus 7200 bytes.
  Bytes out(copy.size() * 2 + 7200);
  // Counts samples per channel: 22050 interleaved stereo values are 11025 frames.
  auto frames = static_cast<int>(copy.size()) / pcm.channels;
  int written = pcm.channels == 2
                    ? lame_encode_buffer_interleaved(flags, copy.data(), frames, out.data(),
                                                     static_cast<int>(out.size()))
                    : lame_encode_buffer(flags, copy.data(), nullptr, frames, out.data(),
                                         static_cast<int>(out.size()));
  EXPECT_GE(written, 0);
  int flushed =
      lame_encode_flush(flags, out.data() + written, static_cast<int>(out.size()) - written);
  lame_close(flags);
  out.resize(static_cast<std::size_t>(written + flushed));
  return out;
}

Bytes GameSound(double seconds, double pitch) {
  return LameFrames(Tone(11025, 1, seconds, pitch), 11025, MONO, 16);
}

}  // namespace tarvik::testing
