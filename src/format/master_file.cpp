#include "format/master_file.h"

#include <algorithm>

namespace tarvik {
namespace {

constexpr std::size_t kMaxFiletypeLength = 4;

}  // namespace

std::uint32_t ReadBigEndian32(std::span<const std::uint8_t, 4> bytes) {
  std::uint32_t value = 0;
  for (std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

Result<MasterHeader> DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes) {
  MasterHeader header;
  header.identifier.assign(bytes.begin(), bytes.begin() + kIdentifierSize);
  if (header.identifier != kIdentifier) {
    return Error{"", "not a master data file: it does not begin with \"QTBL\""};
  }
  std::copy_n(bytes.begin() + kHeaderBytesOffset, kHeaderBytesSize, header.header_bytes.begin());
  std::uint8_t high = bytes[kFileCountOffset];
  std::uint8_t low = bytes[kFileCountOffset + 1];
  if (high >= kFirstCountByteLimit) {
    return Error{"",
                 "the record count " + std::to_string(high * 256 + low) + " is more than 32767"};
  }
  header.file_count = static_cast<std::int16_t>(high * 256 + low);
  return header;
}

std::string DecodeName(std::span<const std::uint8_t, kNameSize> bytes) {
  std::array<char, kNameSize> name{};
  std::size_t length = 0;
  for (std::uint8_t byte : bytes) {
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
  std::size_t taken = 0;
  while (taken < kMaxFiletypeLength) {
    if (taken == filename.size()) return std::nullopt;  // the walk passed the first character
    if (filename[filename.size() - 1 - taken] == '.') break;
    ++taken;
  }
  return std::string(filename.substr(filename.size() - taken));
}

Status CheckTreeName(std::string_view filename) {
  if (filename == "." || filename == "..") {
    return Error{std::string(filename), "this name would leave the extracted tree"};
  }
  if (filename.find('\\') != std::string_view::npos ||
      filename.find('/') != std::string_view::npos) {
    return Error{std::string(filename), "a name with \"\\\" or \"/\" would leave its folder"};
  }
  return {};
}

Status CheckDataRange(std::string_view name, std::uint64_t offset, std::uint64_t size,
                      std::uint64_t file_length) {
  if (size == 0) return {};
  std::uint64_t end = offset + size;
  if (end > kLastDataPosition) {
    return Error{"", "the data of " + std::string(name) + " ends behind position 2147483647"};
  }
  if (end > file_length) {
    return Error{"", "the data of " + std::string(name) + " runs past the end of the file"};
  }
  return {};
}

Status CheckFiletypeAndBundleByte(const TableRecord& record) {
  if (!FiletypeOf(record.name)) {
    return Error{"", "the name \"" + record.name + "\" has no file type"};
  }
  if (record.bundle_byte != kBundleByte) {
    return Error{"", "the record " + record.name + " has the bundle byte " +
                         std::to_string(record.bundle_byte) + " instead of 1"};
  }
  return {};
}

Status CheckExtractable(const TableRecord& record, std::uint64_t file_length) {
  TARVIK_TRY(CheckFiletypeAndBundleByte(record));
  TARVIK_TRY(CheckTreeName(record.name));
  return CheckDataRange(record.name, record.offset, record.size, file_length);
}

}  // namespace tarvik
