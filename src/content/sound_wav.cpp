/*
 * Turns MPEG audio records into WAV bytes, and WAV bytes back into frames of the record's form. On
 * the way back the WAV is read and the record scanned first, then the two are compared as samples,
 * and only a WAV that differs goes to the encoder. Problems travel as text in the result, behind
 * the tree file's name, and leave its bytes empty.
 */
#include "content/sound_wav.h"

#include <string>

#include "content/sound.h"
#include "content/sound_codec.h"
#include "content/wav.h"

namespace tarvik {
namespace {

constexpr int kLargestEncodedChannels = 2;

std::string ChannelsText(int channels) {
  return channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
}

// Any mode but mono counts as two channels, since joint stereo and dual channel frames carry two
// as well.
int ChannelsOf(const FrameHeader& header) {
  return header.channel_mode == ChannelMode::kMono ? 1 : 2;
}

// "44100 Hz stereo": what a WAV holds, or what its record's form wants.
std::string PcmFormText(int sampling_rate, int channels) {
  return std::to_string(sampling_rate) + " Hz " + ChannelsText(channels);
}

FormConversion Refused(std::string_view name, const std::string& why) {
  return {{}, {}, std::string(name) + ": " + why};
}

}  // namespace

std::vector<std::uint8_t> SoundAsWav(std::span<const std::uint8_t> record) {
  DecodedSound sound = DecodeMpeg(record);
  if (!sound.ok) return {};
  return WriteWav(sound.pcm);
}

bool WavShowsSound(std::span<const std::uint8_t> wav, std::span<const std::uint8_t> record) {
  ReadWavResult read = ReadWav(wav);
  if (read.fault != WavFault::kNone) return false;
  DecodedSound sound = DecodeMpeg(record);
  return sound.ok && sound.pcm == read.pcm;
}

FormConversion SoundFromWav(std::string_view name, std::span<const std::uint8_t> wav,
                            std::span<const std::uint8_t> record) {
  // Asked first, so that a build without the codec gives that as the reason even where the WAV is
  // faulty too.
  if (!HasSoundCodec()) return Refused(name, std::string(kNoSoundCodec));
  ReadWavResult read = ReadWav(wav);
  if (read.fault != WavFault::kNone) return Refused(name, WavFaultText(read));
  ScannedSound scanned = ScanSound(record);
  if (scanned.fault != SoundFault::kNone) {
    return Refused(name, "its record in the master data file is no sound of MPEG audio frames");
  }
  DecodedSound decoded = DecodeMpeg(record);
  // Must come before the encoding: MPEG audio is lossy, so unchanged samples encoded again would
  // not give the record's bytes. A record that fails to decode is not refused here, as the encoder
  // needs only its first header.
  if (decoded.ok && decoded.pcm == read.pcm) return {{record.begin(), record.end()}, {}, {}};
  const FrameHeader& form = *scanned.first;
  const Pcm& pcm = read.pcm;
  if (pcm.samples.empty()) {
    return Refused(name, "no samples in the WAV file; a sound needs at least one frame");
  }
  std::string wanted = PcmFormText(form.sampling_rate, ChannelsOf(form));
  if (pcm.channels > kLargestEncodedChannels) {
    return Refused(name, PcmFormText(pcm.sampling_rate, pcm.channels) +
                             "; mix it down to the original's " + wanted);
  }
  EncodedSound encoded = EncodeMpeg(pcm, form);
  if (!encoded.ok) return Refused(name, encoded.problem);
  // The encoder's output is scanned like a record before it is accepted; the fault is tested first
  // because `first` is read only from a scan without one.
  ScannedSound written = ScanSound(encoded.frames);
  if (written.fault != SoundFault::kNone || !SameForm(*written.first, form)) {
    return Refused(name, "the MPEG audio encoder wrote frames of another form than the original's");
  }
  FormConversion conversion{std::move(encoded.frames), {}, {}};
  if (pcm.sampling_rate != form.sampling_rate || pcm.channels != ChannelsOf(form)) {
    conversion.findings.push_back(std::string(name) + ": " +
                                  PcmFormText(pcm.sampling_rate, pcm.channels) +
                                  ", made the original's " + wanted);
  }
  return conversion;
}

}  // namespace tarvik
