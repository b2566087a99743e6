/*
 * Keeps one constant table of function pointers, a row for pictures as PNG and a row for sounds as
 * WAV, and looks rows up in it. The picture functions here join the PCX and PNG code, while the
 * sound row mostly points into sound_wav. A row's cheap test of the first byte goes before its
 * full test of the record, and its conversions expect a record that passed the full one.
 */
#include "content/tree_form.h"

#include <array>

#include "content/content_check.h"
#include "content/picture.h"
#include "content/png_picture.h"
#include "content/sound.h"
#include "content/sound_codec.h"
#include "content/sound_wav.h"

namespace tarvik {
namespace {

bool MayBePicture(std::uint8_t first_byte) { return first_byte == kPcxManufacturer; }

// The test for an empty record comes first, as front() of an empty span is undefined.
bool IsPicture(std::span<const std::uint8_t> record) {
  return !record.empty() && record.front() == kPcxManufacturer &&
         PcxFault(record) == PictureFault::kNone;
}

std::vector<std::uint8_t> PictureAsPng(std::span<const std::uint8_t> record) {
  return EncodePng(DecodePcx(record));
}

bool PngShowsPicture(std::span<const std::uint8_t> tree_file,
                     std::span<const std::uint8_t> record) {
  return ShowsPicture(DecodePng(tree_file), DecodePcx(record));
}

std::string CountOf(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Compares first, then maps the pixels onto the original's palette and encodes them with the
// record as the model. Only a PNG that cannot be decoded is refused; colours that don't fit and
// what CheckContent reports become findings beside the bytes.
FormConversion PictureFromPng(std::string_view name, std::span<const std::uint8_t> tree_file,
                              std::span<const std::uint8_t> record) {
  FormConversion conversion;
  std::string prefix = std::string(name) + ": ";
  PngColours png = DecodePng(tree_file);
  if (!png.fault.empty()) {
    conversion.refusal = prefix + png.fault;
    return conversion;
  }
  DecodedPicture original = DecodePcx(record);
  // The same picture can be packed into PCX runs in more than one way, so an unchanged one keeps
  // the record's bytes instead of being encoded again.
  if (ShowsPicture(png, original)) {
    conversion.bytes.assign(record.begin(), record.end());
    return conversion;
  }
  MappedPicture mapped = MapOntoPalette(png, original);
  conversion.bytes = EncodePcx(mapped.picture, record);
  if (mapped.nearest > 0) {
    conversion.findings.push_back(
        prefix + CountOf(mapped.nearest, "pixel", "pixels") +
        " of colours the picture's palette does not hold, each given the nearest one");
  }
  for (std::string& finding : CheckContent(name, record, conversion.bytes)) {
    conversion.findings.push_back(std::move(finding));
  }
  return conversion;
}

bool MayBeSound(std::uint8_t first_byte) { return first_byte == kFrameFirstByte; }

bool IsSound(std::span<const std::uint8_t> record) {
  return ScanSound(record).fault == SoundFault::kNone;
}

std::string_view SoundCodecMissing() { return HasSoundCodec() ? "" : kNoSoundCodec; }

// The initialisers follow the order of TreeFormRow's fields. The picture row leaves out the last
// one, so its `unavailable` stays nullptr and the form counts as available in every build.
constexpr std::array<TreeFormRow, 2> kTreeForms = {{
    {"pictures", "png", ".PNG", MayBePicture, IsPicture, PictureAsPng, PngShowsPicture,
     PictureFromPng},
    {"sounds", "wav", ".WAV", MayBeSound, IsSound, SoundAsWav, WavShowsSound, SoundFromWav,
     SoundCodecMissing},
}};

}  // namespace

std::span<const TreeFormRow> TreeForms() { return kTreeForms; }

std::string FormUnavailable(const TreeFormRow& form) {
  std::string_view why = form.unavailable != nullptr ? form.unavailable() : std::string_view();
  if (why.empty()) return {};
  return "--" + std::string(form.kind) + "=" + std::string(form.name) + ": " + std::string(why);
}

// Both must match: "pictures" with "wav" finds nothing. The pointer leads into the constant table,
// so it stays valid and is not the caller's to free.
const TreeFormRow* FindTreeForm(std::string_view kind, std::string_view name) {
  for (const TreeFormRow& row : kTreeForms) {
    if (row.kind == kind && row.name == name) return &row;
  }
  return nullptr;
}

// Takes the first row of that name whatever its kind, so names must stay unique across the whole
// table.
const TreeFormRow* TreeFormNamed(std::string_view name) {
  for (const TreeFormRow& row : kTreeForms) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace tarvik
