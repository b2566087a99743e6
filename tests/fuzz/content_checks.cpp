/*
 * Feeds one input to the picture, PNG, sound or WAV decoder and tests what must hold between its
 * results, with no stored answers to compare with. A faulty input must give empty results or a
 * fault that is properly described, while an accepted one is measured, converted back and
 * compared. The picture and sound checks also pass the two halves of the input to CheckContent as
 * original and edit, which brings it unrelated and cut-off data.
 */
#include "fuzz/content_checks.h"

#include <algorithm>

#include "content/content_check.h"
#include "content/picture.h"
#include "content/png_picture.h"
#include "content/sound.h"
#include "content/sound_codec.h"
#include "content/sound_wav.h"
#include "content/tree_form.h"
#include "content/wav.h"
#include "support/content_fixtures.h"

namespace tarvik::testing {
namespace {

constexpr std::string_view kName = "TYPE/NAME";

// The findings of each half of `bytes` as the edit of the other must each name the file.
std::string CheckHalvesAgainstEachOther(std::span<const std::uint8_t> bytes) {
  // An odd byte goes to the second half: 7 bytes split into 3 and 4. Empty input gives two empty
  // halves.
  std::span<const std::uint8_t> first = bytes.first(bytes.size() / 2);
  std::span<const std::uint8_t> second = bytes.subspan(bytes.size() / 2);
  for (auto [original, edited] : {std::pair{first, second}, std::pair{second, first}}) {
    // Whether there are findings at all is left open, only their prefix "TYPE/NAME: " is required.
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
  // The size is tested first, because the index in the second condition would wrap around on a
  // shorter input.
  if (bytes.size() < kPcxHeaderSize + kPaletteTrailerSize ||
      bytes[bytes.size() - kPaletteTrailerSize] != kPaletteMarker ||
      !std::equal(picture.palette.begin(), picture.palette.end(), bytes.end() - kPaletteSize)) {
    return "a palette other than the file's last 768 bytes behind the marker";
  }
  if (!CheckContent(kName, bytes, bytes).empty()) return "findings of a picture against itself";
  // Pixels are compared and not bytes, since run-length coding can write the same pixels in more
  // than one way.
  if (DecodePcx(EncodePcx(picture, bytes)).pixels != picture.pixels) {
    return "a PCX written back that decodes to other pixels";
  }
  const TreeFormRow& png = *FindTreeForm("pictures", "png");
  std::vector<std::uint8_t> as_png = png.to_tree(bytes);
  // The way back from PNG also gets the original bytes, and here the result must match them byte
  // for byte.
  FormConversion back = png.from_tree(kName, as_png, bytes);
  if (!png.shows(as_png, bytes) ||
      !std::equal(back.bytes.begin(), back.bytes.end(), bytes.begin(), bytes.end())) {
    return "a picture whose PNG does not give back its bytes";
  }
  return CheckHalvesAgainstEachOther(bytes);
}

std::string CheckPngReading(std::span<const std::uint8_t> bytes) {
  PngColours colours = DecodePng(bytes);
  if (!colours.fault.empty()) return colours.rgb.empty() ? "" : "colours of a PNG that is not read";
  // Each pixel takes three bytes, so 2 × 3 pixels need 18.
  if (colours.rgb.size() != std::size_t{colours.width} * colours.height * 3) {
    return "colours other than width × height";
  }
  // As the edit of a small picture of the game's form: a picture of the PNG's size, or none.
  // One pixel in lines of two bytes, one run of index 5, a palette of one grey.
  std::vector<std::uint8_t> original(kPcxHeaderSize + 2 + kPaletteTrailerSize, 0x33);
  // Clears the 0x33 filling from the header before its fields are set. The corner coordinates stay
  // 0, and as PCX counts both corners in, 0 to 0 is one pixel.
  std::fill_n(original.begin(), kPcxHeaderSize, 0);
  original[0] = kPcxManufacturer;
  original[kPcxVersionOffset] = kPcxVersion30;
  original[kPcxEncodingOffset] = kPcxRunLength;
  original[kPcxBitsPerPixelOffset] = 8;
  original[kPcxPlanesOffset] = 1;
  original[kPcxBytesPerLineOffset] = 2;
  // The two top bits mark a run and the low six give its length: 0xC2 means 2 times the next byte,
  // which fills the line of two bytes with index 5.
  original[kPcxHeaderSize] = 0xC2;
  original[kPcxHeaderSize + 1] = 0x05;
  original[kPcxHeaderSize + 2] = kPaletteMarker;
  // The one-pixel picture stands in as the original, and the result must have the PNG's size and
  // not 1 × 1.
  FormConversion back = FindTreeForm("pictures", "png")->from_tree(kName, bytes, original);
  DecodedPicture picture = DecodePcx(back.bytes);
  if (picture.fault != PictureFault::kNone || picture.header.width != colours.width ||
      picture.header.height != colours.height) {
    return "a PNG that gives no picture of its size";
  }
  return {};
}

std::string CheckSoundScan(std::span<const std::uint8_t> bytes) {
  ScannedSound sound = ScanSound(bytes);
  if (sound.fault != SoundFault::kNone) {
    // An offset equal to the size is accepted, so a fault may lie right at the end of the input.
    if (sound.fault_offset > bytes.size()) return "a fault beyond the end";
    return CheckHalvesAgainstEachOther(bytes);
  }
  std::size_t at = 0;
  std::size_t frames = 0;
  while (at < bytes.size()) {
    std::optional<FrameHeader> header = ParseFrameHeader(bytes.subspan(at));
    // The lower bound keeps the loop moving forward and the upper one keeps `at` within the input.
    // Two frames of 100 bytes in 200 take `at` from 0 to 100 to 200, where the loop ends.
    if (!header || header->length < kFrameHeaderSize || header->length > bytes.size() - at) {
      return "bare frames that do not parse one by one";
    }
    at += header->length;
    ++frames;
  }
  // Empty input never enters the loop, so a scan that accepts it is reported here.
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
  // Must come before the remainder below, which would otherwise divide by zero.
  if (pcm.channels <= 0 || pcm.sampling_rate <= 0) return "a WAV of no channels read";
  if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) return "partial samples";
  // Each 16-bit sample takes two bytes, so 10 samples need at least 20.
  if (pcm.samples.size() * 2 > bytes.size()) return "more samples than the bytes hold";
  ReadWavResult again = ReadWav(WriteWav(pcm));
  if (again.fault != WavFault::kNone || again.pcm != pcm) return "a WAV that does not read back";
  // A few frames' worth: the encoder's work on every input would slow the fuzzing down.
  constexpr std::size_t kEncodedSamples = 4096;
  // The limit counts the samples of all channels together: 4096 are 2048 for each of two channels.
  if (!HasSoundCodec() || pcm.samples.size() > kEncodedSamples) return {};
  Bytes game_sound = MpegFixture{}.Build();
  FormConversion sound = SoundFromWav(kName, bytes, game_sound);
  std::string prefix = std::string(kName) + ": ";
  for (const std::string& finding : sound.findings) {
    if (!finding.starts_with(prefix)) return "a finding without the name";
  }
  // Exactly one of the two must be filled, so both empty and both filled are wrong.
  if (sound.refusal.empty() == sound.bytes.empty()) return "neither bytes nor a refusal";
  if (!sound.refusal.empty() && !sound.refusal.starts_with(prefix))
    return "a refusal without the name";
  if (!sound.bytes.empty() && !CheckContent(kName, game_sound, sound.bytes).empty()) {
    return "a sound encoded out of the game's form";
  }
  return {};
}

}  // namespace tarvik::testing
