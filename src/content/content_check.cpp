/*
 * Compares an edited file with the record it came from and words each departure from the record's
 * form as a finding for a modder. CheckContent takes the form from the original bytes alone: it
 * tries them as a picture, then as a sound, and gives no findings when neither decodes without
 * fault. The matching check then decodes the edited bytes. A decoding fault is reported by itself,
 * since only a sound decode can be compared with the original. Changed pixels or audio are not
 * findings; only the form around them counts.
 */
#include "content/content_check.h"

#include <algorithm>
#include <array>

#include "content/picture.h"
#include "content/sound.h"

namespace tarvik {
namespace {

constexpr std::string_view kGamePictures =
    "the game's pictures are PCX version 3.0, 8-bit with a 256-colour palette";
constexpr std::string_view kGameSounds = "the game's sounds are bare MPEG audio frames, no tag";

std::string Dimensions(const PcxHeader& header) {
  return std::to_string(header.width) + " × " + std::to_string(header.height) + " pixels";
}

// The colour depth a modder's tool speaks of: bits per pixel times planes, but an 8-bit fourth
// plane holds transparency, not colour (RGBA).
unsigned ColourBits(const PcxHeader& header) {
  unsigned planes = header.planes;
  // An RGBA picture of 8 bits in 4 planes gives 8 × 3 = 24, while 1 bit in 4 planes stays 4, since
  // there the fourth plane is part of the colour index.
  if (header.bits_per_pixel == 8 && planes == 4) planes = 3;
  return header.bits_per_pixel * planes;
}

// What is wrong with a picture of `fault`, behind its name.
std::string PictureFaultText(const DecodedPicture& picture) {
  // Holds no values from the file when the fault is kNotPcx, so that case must not quote it.
  const PcxHeader& header = picture.header;
  switch (picture.fault) {
    case PictureFault::kNone:
      break;
    case PictureFault::kNotPcx:
      return "not a PCX picture any more; " + std::string(kGamePictures);
    case PictureFault::kOtherVersion:
      return "PCX version byte " + std::to_string(header.version) +
             "; the game's pictures are PCX version 3.0 (version byte 5)";
    case PictureFault::kNotRunLength:
      return "pixels not run-length encoded (encoding byte " + std::to_string(header.encoding) +
             "); the game's pictures are RLE-encoded";
    // Version and encoding are tested before this, so a picture with several faults shows them one
    // at a time, each after the last is mended.
    case PictureFault::kNotIndexed: {
      std::string planes =
          std::to_string(header.planes) + (header.planes == 1 ? " plane" : " planes");
      return std::to_string(ColourBits(header)) + "-bit picture with " + planes +
             "; the game's pictures are 8-bit with a 256-colour palette";
    }
    case PictureFault::kShortLines:
      return "lines of " + std::to_string(header.bytes_per_line) + " bytes for a width of " +
             std::to_string(header.width) + " pixels; each line must hold the whole width";
    // Also given before any run is followed when the data could never suffice: 100 lines of 100
    // bytes need 10000, but 100 bytes of data yield at most 63 × 100 = 6300.
    case PictureFault::kPixelsCutShort:
      return "the run-length data ends before its " + Dimensions(header) + " are whole";
    // Covers both a run that goes past the last line and bytes left over between the last line and
    // the palette.
    case PictureFault::kPixelsOverrun:
      return "the run-length data does not end with its " + Dimensions(header) + " at the palette";
    // The palette is looked for before the pixels are decoded, so a file that lost its end usually
    // lands here and not at kPixelsCutShort.
    case PictureFault::kNoPalette:
      return "no 256-colour palette at its end (the 0x0C marker and 768 bytes); " +
             std::string(kGamePictures);
  }
  return {};
}

std::vector<std::string> CheckPicture(std::string_view name, const DecodedPicture& original,
                                      std::span<const std::uint8_t> edited) {
  DecodedPicture picture = DecodePcx(edited);
  std::string prefix = std::string(name) + ": ";
  if (picture.fault != PictureFault::kNone) return {prefix + PictureFaultText(picture)};
  std::vector<std::string> findings;
  if (picture.header.width != original.header.width ||
      picture.header.height != original.header.height) {
    findings.push_back(prefix + Dimensions(picture.header) + ", the original has " +
                       Dimensions(original.header));
  }
  // Compared byte by byte, so the same colours in another order count as a change: the pixels are
  // indices into this table. A picture can get this finding and the one on size together.
  if (picture.palette != original.palette) {
    findings.push_back(
        prefix +
        "its palette differs from the original's: other colours, or the same ones reordered");
  }
  return findings;
}

std::string VersionName(MpegVersion version) {
  // Indexed by the enumerator's value, so the names must keep the order of MpegVersion.
  static constexpr std::array<std::string_view, 3> kNames = {"MPEG-1", "MPEG-2", "MPEG-2.5"};
  return std::string(kNames[static_cast<std::size_t>(version)]);
}

std::string ChannelModeName(ChannelMode mode) {
  static constexpr std::array<std::string_view, 4> kNames = {"stereo", "joint stereo",
                                                             "dual channel", "mono"};
  return std::string(kNames[static_cast<std::size_t>(mode)]);
}

// "MPEG-2.5 Layer III, 11025 Hz, mono": what must stay as the original has it.
std::string SoundFormText(const FrameHeader& header) {
  static constexpr std::array<std::string_view, 3> kLayers = {"I", "II", "III"};
  // Layers count from 1, so layer 3 takes "III" at index 2; a layer outside 1 to 3 must not get
  // here.
  return VersionName(header.version) + " Layer " +
         std::string(kLayers[static_cast<std::size_t>(header.layer - 1)]) + ", " +
         std::to_string(header.sampling_rate) + " Hz, " + ChannelModeName(header.channel_mode);
}

std::string SoundFaultText(const ScannedSound& sound) {
  std::string at = std::to_string(sound.fault_offset);
  switch (sound.fault) {
    case SoundFault::kNone:
      break;
    case SoundFault::kId3v2Tag:
      return "an ID3v2 tag in front of the frames; " + std::string(kGameSounds);
    case SoundFault::kId3v1Tag:
      return "an ID3v1 tag at the end; " + std::string(kGameSounds);
    case SoundFault::kApeTag:
      return "an APE tag; " + std::string(kGameSounds);
    case SoundFault::kInfoFrame:
      return "a Xing/Info/LAME header frame in front of the audio (encoders write one for "
             "players); the game's sounds have none";
    case SoundFault::kNoFrame:
      return "no MPEG audio frame at byte " + at + "; " + std::string(kGameSounds);
    case SoundFault::kCutFrame:
      return "the frame at byte " + at + " is cut short by the end of the file";
    // Needs the first frame's header, which the scan must have set before it can report this
    // fault.
    case SoundFault::kMixedFrames:
      return "the frame at byte " + at + " is of another form than the first (" +
             SoundFormText(*sound.first) + ")";
  }
  return {};
}

std::vector<std::string> CheckSound(std::string_view name, const FrameHeader& original,
                                    std::span<const std::uint8_t> edited) {
  ScannedSound sound = ScanSound(edited);
  std::string prefix = std::string(name) + ": ";
  if (sound.fault != SoundFault::kNone) return {prefix + SoundFaultText(sound)};
  // One frame is enough to compare: a file whose later frames differ from its first has already
  // returned with kMixedFrames.
  if (!SameForm(*sound.first, original)) {
    return {prefix + SoundFormText(*sound.first) + "; the original is " + SoundFormText(original)};
  }
  return {};
}

}  // namespace

// A cheap test that rules records out but proves nothing: a byte that passes still needs the full
// decode in CheckContent.
bool MayBeCheckedForm(std::uint8_t first_byte) {
  return first_byte == kPcxManufacturer || first_byte == kFrameFirstByte;
}

std::vector<std::string> CheckContent(std::string_view name, std::span<const std::uint8_t> original,
                                      std::span<const std::uint8_t> edited) {
  // The empty test must come first, as front() needs at least one byte. An empty edited file is
  // allowed: for a picture it is reported as no longer PCX.
  if (original.empty() || !MayBeCheckedForm(original.front())) return {};
  if (DecodedPicture picture = DecodePcx(original); picture.fault == PictureFault::kNone) {
    return CheckPicture(name, picture, edited);
  }
  if (ScannedSound sound = ScanSound(original); sound.fault == SoundFault::kNone) {
    return CheckSound(name, *sound.first, edited);
  }
  return {};
}

}  // namespace tarvik
