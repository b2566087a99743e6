/*
 * Turns the raw bytes of the header and of table records into values, and judges whether a record
 * can be extracted. Decoding takes spans of fixed length, so the caller must hold the whole header
 * or record first; it refuses only a wrong identifier or too large a count. The checks judge the
 * rest and return the first failure, so their order decides which cause is reported.
 */
#include "format/master_file.h"

#include <algorithm>

#include "core/name_listing.h"

namespace tarvik {
namespace {

// Counted in bytes. A dot just before these four needs no look: the last four bytes are then
// already the text behind it.
constexpr std::size_t kMaxFiletypeLength = 4;

}  // namespace

std::uint32_t ReadBigEndian32(std::span<const std::uint8_t, 4> bytes) {
  std::uint32_t value = 0;
  // The first byte ends up highest: 00 00 01 0F gives 0, 0, 1, then 1 * 256 + 15 = 271.
  for (std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

void WriteBigEndian32(std::uint32_t value, std::span<std::uint8_t, 4> bytes) {
  // Fills from the last byte back, lowest eight bits first. The test lowers the unsigned index
  // before the body uses it, so the body sees 3, 2, 1, 0.
  for (std::size_t i = bytes.size(); i-- > 0; value >>= 8) {
    bytes[i] = static_cast<std::uint8_t>(value & 0xFF);
  }
}

Result<MasterHeader> DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  MasterHeader header;
  header.identifier.assign(bytes.begin(), bytes.begin() + kIdentifierSize);
  if (header.identifier != kIdentifier) {
    return Error{"", "not a master data file: it does not begin with \"QTBL\"", ErrorKind::kFormat};
  }
  std::copy_n(bytes.begin() + kHeaderBytesOffset, kHeaderBytesSize, header.header_bytes.begin());
  std::uint8_t high = bytes[kFileCountOffset];
  std::uint8_t low = bytes[kFileCountOffset + 1];
  // 7F FF gives 127 * 256 + 255 = 32767, the largest count the signed field holds; 80 00 would be
  // 32768, which the cast below would turn negative.
  if (high >= kFirstCountByteLimit) {
    return Error{"", "the record count " + std::to_string(high * 256 + low) + " is more than 32767",
                 ErrorKind::kFormat};
  }
  header.file_count = static_cast<std::int16_t>(high * 256 + low);
  return header;
}

std::string DecodeName(std::span<const std::uint8_t, kNameSize> bytes) {
  std::array<char, kNameSize> name{};
  std::size_t length = 0;
  for (std::uint8_t byte : bytes) {
    // A zero does not end the name: 'A', 0, 'B' gives "AB". A field of zeros gives an empty name,
    // for which FiletypePart finds no type.
    if (byte != 0) name[length++] = static_cast<char>(byte);
  }
  return std::string(name.data(), length);
}

TableRecord DecodeRecord(std::span<const std::uint8_t, kRecordSize> bytes) {
  TableRecord record;
  record.name = DecodeName(bytes.first<kNameSize>());
  record.bundle_byte = bytes[kBundleByteOffset];
  record.offset = ReadBigEndian32(bytes.subspan<kOffsetFieldOffset, 4>());
  record.size = ReadBigEndian32(bytes.subspan<kSizeFieldOffset, 4>());
  return record;
}

std::optional<std::string> FiletypeOf(std::string_view filename) {
  std::optional<std::string_view> filetype = FiletypePart(filename);
  if (!filetype) return std::nullopt;
  return std::string(*filetype);
}

// Walks back from the end: "A.JAS" stops at the dot and gives "JAS", "README" takes four and gives
// "ADME", "AB" runs out and gives none. "AB." gives an empty type, which is not none. The result
// points into the caller's text and must not outlive it.
std::optional<std::string_view> FiletypePart(std::string_view filename) {
  std::size_t taken = 0;
  while (taken < kMaxFiletypeLength) {
    if (taken == filename.size()) return std::nullopt;  // the walk passed the first character
    if (filename[filename.size() - 1 - taken] == '.') break;
    ++taken;
  }
  return filename.substr(filename.size() - taken);
}

std::string TreePathOf(const TableRecord& record) {
  std::string filetype = FiletypeOf(record.name).value_or("");
  return filetype.empty() ? record.name : filetype + "/" + record.name;
}

#ifdef _WIN32
namespace {

// Names that Windows opens as a device wherever they stand, also with an extension.
constexpr std::string_view kWindowsDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",   "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$"};

// Whether `text` is UTF-8, the form in which names reach the system's wide names: every
// character in its shortest form, no surrogate halves, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  // The smallest code that needs each length, indexed by length. It catches overlong forms: E0 80
  // 80 decodes to 0, below 0x800.
  constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    // 80 to BF only continue a character, C0 and C1 could only begin overlong forms, and F5
    // upwards would pass U+10FFFF; all get length 0.
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC2 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF5 ? 4
                                       : 0;
    if (length == 0 || at + length > text.size()) return false;
    // The mask drops the lead's length bits: C3 A9 keeps 3, then 3 * 64 + 0x29 gives 0xE9.
    std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

bool HasCharacterWindowsRefuses(std::string_view filename) {
  constexpr std::string_view kRefused = "<>\"|?*";
  return std::any_of(filename.begin(), filename.end(), [&](char c) {
    // Without the cast, a signed char would make bytes from 0x80 up, as in UTF-8 letters, negative
    // and so below 0x20.
    return static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos;
  });
}

// Whether Windows takes `filename` for a device: its part before the first dot, without
// trailing spaces, is a device name in any case.
bool IsWindowsDeviceName(std::string_view filename) {
  // Without a dot, find gives npos and the whole name is taken. "NUL .TXT" leaves "NUL" once the
  // space is gone.
  std::string_view base = filename.substr(0, filename.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return std::any_of(std::begin(kWindowsDeviceNames), std::end(kWindowsDeviceNames),
                     [&](std::string_view device) { return EqualIgnoringCase(device, base); });
}

// What Windows reads into a name besides the separators: a drive ("C:X") or a stream of
// another file ("A.JAS:more"), and a device.
Status CheckWindowsTreeName(std::string_view filename) {
  // The type is checked apart because it is cut by bytes: the cut can fall inside a character of a
  // name that is itself UTF-8.
  std::string filetype = FiletypeOf(filename).value_or("");
  if (!IsUtf8(filename) || !IsUtf8(filetype)) {
    return Error{std::string(filename), "a name that is not UTF-8 text has no name on Windows",
                 ErrorKind::kFormat};
  }
  if (!filetype.empty() && filetype.back() == ' ') {
    return Error{std::string(filename),
                 "the folder for a type that ends in a space has no name on Windows",
                 ErrorKind::kFormat};
  }
  if (filename.find(':') != std::string_view::npos) {
    return Error{std::string(filename), "a name with \":\" would name a drive or a stream",
                 ErrorKind::kFormat};
  }
  if (HasCharacterWindowsRefuses(filename)) {
    return Error{std::string(filename),
                 "a name with a control character or one of <>\"|?* has no name on Windows",
                 ErrorKind::kFormat};
  }
  if (IsWindowsDeviceName(filename)) {
    return Error{std::string(filename), "this name is a device on Windows", ErrorKind::kFormat};
  }
  return {};
}

}  // namespace
#endif

Status CheckTreeName(std::string_view filename) {
  if (filename == "." || filename == "..") {
    return Error{std::string(filename), "this name would leave the extracted tree",
                 ErrorKind::kFormat};
  }
  // The type is a dotless piece of the name, so refusing separators here also keeps the type's
  // folder a single step below the tree.
  if (filename.find('\\') != std::string_view::npos ||
      filename.find('/') != std::string_view::npos) {
    return Error{std::string(filename), "a name with \"\\\" or \"/\" would leave its folder",
                 ErrorKind::kFormat};
  }
#ifdef _WIN32
  return CheckWindowsTreeName(filename);
#else
  return {};
#endif
}

Status CheckDataRange(std::string_view name, std::uint64_t offset, std::uint64_t size,
                      std::uint64_t file_length) {
  if (size == 0) return {};
  // A record's offset and size are 32-bit values, so their 64-bit sum cannot wrap. From offset
  // 2147483000, size 647 ends at 2147483647 and passes this limit; 648 does not.
  std::uint64_t end = offset + size;
  if (end > kLastDataPosition) {
    return Error{"", "the data of " + std::string(name) + " ends behind position 2147483647",
                 ErrorKind::kFormat};
  }
  if (end > file_length) {
    return Error{"", "the data of " + std::string(name) + " runs past the end of the file",
                 ErrorKind::kFormat};
  }
  return {};
}

Error NoFiletype(std::string_view name) {
  return Error{"", "the name \"" + std::string(name) + "\" has no file type", ErrorKind::kFormat};
}

Status CheckFiletypeAndBundleByte(const TableRecord& record) {
  if (!FiletypePart(record.name)) return NoFiletype(record.name);
  if (record.bundle_byte != kBundleByte) {
    return Error{"",
                 "the record " + record.name + " has the bundle byte " +
                     std::to_string(record.bundle_byte) + " instead of 1",
                 ErrorKind::kFormat};
  }
  return {};
}

Status CheckNameAndDataRange(std::string_view name, std::uint64_t offset, std::uint64_t size,
                             std::uint64_t file_length) {
  TARVIK_TRY(CheckTreeName(name));
  return CheckDataRange(name, offset, size, file_length);
}

Status CheckExtractable(const TableRecord& record, std::uint64_t file_length) {
  // An empty name would pass CheckTreeName; it is stopped here, as it has no type.
  TARVIK_TRY(CheckFiletypeAndBundleByte(record));
  return CheckNameAndDataRange(record.name, record.offset, record.size, file_length);
}

}  // namespace tarvik
