#pragma once
// The byte layout of the master data file: a 15-byte header, a table of 21-byte records,
// then the packed files' bytes. Numbers are unsigned and big-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "io/error.h"

namespace tarvik {

// Header.
inline constexpr std::string_view kIdentifier = "QTBL";
// The attributes string is the first five of the nine header bytes ("CEM10").
inline constexpr std::size_t kAttributesOffset = 4;
inline constexpr std::size_t kAttributesSize = 5;
inline constexpr std::size_t kIdentifierSize = 4;
inline constexpr std::size_t kHeaderBytesOffset = 4;
inline constexpr std::size_t kHeaderBytesSize = 9;
inline constexpr std::size_t kFileCountOffset = 13;
inline constexpr std::size_t kHeaderSize = 15;
// A first count byte of this value or more does not fit the signed 16-bit record count.
inline constexpr std::uint8_t kFirstCountByteLimit = 0x80;

// Table record.
inline constexpr std::size_t kRecordSize = 21;
inline constexpr std::size_t kNameSize = 12;
inline constexpr std::size_t kBundleByteOffset = 12;
inline constexpr std::size_t kOffsetFieldOffset = 13;
inline constexpr std::size_t kSizeFieldOffset = 17;
inline constexpr std::uint8_t kBundleByte = 1;

// Offsets and sizes in the table are signed 32-bit values: no entry's data may end behind
// this position, and the table holds no larger value.
inline constexpr std::uint64_t kLastDataPosition = 2147483647;

// Where the data area begins in a file of `record_count` records.
constexpr std::uint64_t DataAreaOffset(std::uint64_t record_count) {
  return kHeaderSize + kRecordSize * record_count;
}

std::uint32_t ReadBigEndian32(std::span<const std::uint8_t, 4> bytes);
void WriteBigEndian32(std::uint32_t value, std::span<std::uint8_t, 4> bytes);

struct MasterHeader {
  std::string identifier;
  std::array<std::uint8_t, kHeaderBytesSize> header_bytes{};
  std::int16_t file_count = 0;

  // The attributes string: the first kAttributesSize header bytes as they stand.
  std::string attributes() const {
    return std::string(header_bytes.begin(), header_bytes.begin() + kAttributesSize);
  }
};

// Decodes the 15 header bytes; fails for another identifier than "QTBL" (case counts) and
// for a first count byte of 128 or more.
Result<MasterHeader> DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);

struct TableRecord {
  std::string name;
  std::uint8_t bundle_byte = 0;
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// The name field read as a name: every zero byte is skipped, wherever it stands.
std::string DecodeName(std::span<const std::uint8_t, kNameSize> bytes);
TableRecord DecodeRecord(std::span<const std::uint8_t, kRecordSize> bytes);

// The file type of a name: the text behind the last dot when that dot is among the last
// five characters, else the last four characters. None for a name of fewer than four
// characters without a dot among them, or an empty name.
std::optional<std::string> FiletypeOf(std::string_view filename);
// The same as the part of `filename` that it is, for a look that needs no text of its own.
std::optional<std::string_view> FiletypePart(std::string_view filename);

// The place of a record's file in the tree as it is shown: TYPE/NAME, the name as the table
// has it, or the name alone for a name without a type behind its dot (and one without a type).
std::string TreePathOf(const TableRecord& record);

// A name that the tree can hold: not "." or "..", without "\" or "/"; on Windows also
// without ":" and not a device's name (NUL, CON.JAS). Fails otherwise.
Status CheckTreeName(std::string_view filename);

// Data of `size` bytes at `offset` of a file of `file_length` bytes must lie inside it and
// end at a position that a signed 32-bit value holds (an entry of 0 bytes always does).
Status CheckDataRange(std::string_view name, std::uint64_t offset, std::uint64_t size,
                      std::uint64_t file_length);

// Why the record cannot be extracted from a master data file of `file_length` bytes: a name
// without a file type, a bundle byte other than 1, a name that would leave its folder, or
// data outside the file (CheckDataRange); checked in this order. No error when it can.
// The extraction checks the two halves apart, as it reads the record and as it places its file:
// CheckFiletypeAndBundleByte, then CheckNameAndDataRange.
Status CheckExtractable(const TableRecord& record, std::uint64_t file_length);
// The first two failures of CheckExtractable: a name without a file type, a bundle byte
// other than 1.
Status CheckFiletypeAndBundleByte(const TableRecord& record);
// The last two: a name that the tree cannot hold (CheckTreeName, the name as the error's path),
// data outside the file (CheckDataRange, no path).
Status CheckNameAndDataRange(std::string_view name, std::uint64_t offset, std::uint64_t size,
                             std::uint64_t file_length);
// Why a name has no file type (FiletypePart).
Error NoFiletype(std::string_view name);

}  // namespace tarvik
