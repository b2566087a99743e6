#include "fuzz/content_checks.h"

#include <algorithm>

#include "content/content_check.h"
#include "content/picture.h"
#include "content/sound.h"
#include "content/sound_codec.h"
#include "content/sound_wav.h"
#include "content/wav.h"
#include "support/content_fixtures.h"

namespace tarvik::testing {
namespace {

constexpr std::string_view kName = "TYPE/NAME";

// The findings of each half of `bytes` as the edit of the other must each name the file.
std::string CheckHalvesAgainstEachOther(std::span<const std::uint8_t> bytes) {
  std::span<const std::uint8_t> first = bytes.first(bytes.size() / 2);
  std::span<const std::uint8_t> second = bytes.subspan(bytes.size() / 2);
  for (auto [original, edited] : {std::pair{first, second}, std::pair{second, first}}) {
    for (const std::string& finding : CheckContent(kName, original, edited)) {
      if (!finding.starts_with(std::string(kName) + ": ")) {
        return "a finding that does not name the file: " + finding;
      }
    }
  }
  return {};
}

}  // namespace

std::string CheckPictureDecoding(std::span<const std::uint8_t> bytes) {
  DecodedPicture picture = DecodePcx(bytes);
  if (picture.fault != PictureFault::kNone) {
    if (!picture.pixels.empty()) return "pixels of a picture that does not decode";
    return CheckHalvesAgainstEachOther(bytes);
  }
  const PcxHeader& header = picture.header;
  if (picture.pixels.size() != std::size_t{header.width} * header.height) {
    return "pixels other than width × height";
  }
  if (bytes.size() < kPcxHeaderSize + kPaletteTrailerSize ||
      bytes[bytes.size() - kPaletteTrailerSize] != kPaletteMarker ||
      !std::equal(picture.palette.begin(), picture.palette.end(), bytes.end() - kPaletteSize)) {
    return "a palette other than the file's last 768 bytes behind the marker";
  }
  if (!CheckContent(kName, bytes, bytes).empty()) return "findings of a picture against itself";
  return CheckHalvesAgainstEachOther(bytes);
}

std::string CheckSoundScan(std::span<const std::uint8_t> bytes) {
  ScannedSound sound = ScanSound(bytes);
  if (sound.fault != SoundFault::kNone) {
    if (sound.fault_offset > bytes.size()) return "a fault beyond the end";
    return CheckHalvesAgainstEachOther(bytes);
  }
  std::size_t at = 0;
  std::size_t frames = 0;
  while (at < bytes.size()) {
    std::optional<FrameHeader> header = ParseFrameHeader(bytes.subspan(at));
    if (!header || header->length < kFrameHeaderSize || header->length > bytes.size() - at) {
      return "bare frames that do not parse one by one";
    }
    at += header->length;
    ++frames;
  }
  if (frames == 0 || frames != sound.frames) return "another count of frames";
  if (!CheckContent(kName, bytes, bytes).empty()) return "findings of a sound against itself";
  return CheckHalvesAgainstEachOther(bytes);
}

std::string CheckWavReading(std::span<const std::uint8_t> bytes) {
  ReadWavResult wav = ReadWav(bytes);
  if (wav.fault != WavFault::kNone) {
    if (!wav.pcm.samples.empty()) return "samples of a WAV that does not read";
    if (WavFaultText(wav).empty()) return "a fault without a message";
    return {};
  }
  const Pcm& pcm = wav.pcm;
  if (pcm.channels <= 0 || pcm.sampling_rate <= 0) return "a WAV of no channels read";
  if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) return "partial samples";
  if (pcm.samples.size() * 2 > bytes.size()) return "more samples than the bytes hold";
  ReadWavResult again = ReadWav(WriteWav(pcm));
  if (again.fault != WavFault::kNone || again.pcm != pcm) return "a WAV that does not read back";
  // A few frames' worth: the encoder's work on every input would slow the fuzzing down.
  constexpr std::size_t kEncodedSamples = 4096;
  if (!HasSoundCodec() || pcm.samples.size() > kEncodedSamples) return {};
  Bytes game_sound = MpegFixture{}.Build();
  FormConversion sound = SoundFromWav(kName, bytes, game_sound);
  std::string prefix = std::string(kName) + ": ";
  for (const std::string& finding : sound.findings) {
    if (!finding.starts_with(prefix)) return "a finding without the name";
  }
  if (sound.refusal.empty() == sound.bytes.empty()) return "neither bytes nor a refusal";
  if (!sound.refusal.empty() && !sound.refusal.starts_with(prefix))
    return "a refusal without the name";
  if (!sound.bytes.empty() && !CheckContent(kName, game_sound, sound.bytes).empty()) {
    return "a sound encoded out of the game's form";
  }
  return {};
}

}  // namespace tarvik::testing
