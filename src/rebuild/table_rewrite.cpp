#include "rebuild/table_rewrite.h"

#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "format/master_file.h"

namespace tarvik {
namespace {

constexpr std::size_t kLongestHexNumber = 8;
constexpr std::uint32_t kLargest16BitPattern = 0xFFFF;

std::optional<std::uint32_t> HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return std::nullopt;
}

// The value as eight upper-case hexadecimal digits, leading zeros included.
void WriteHexDigits(std::uint32_t value, std::span<char, kLongestHexNumber> digits) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (std::size_t i = kLongestHexNumber; i-- > 0; value >>= 4) digits[i] = kDigits[value & 0xF];
}

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The length of a record's file; a file that is not there is how a missing extracted file
// is found, before any data is written.
Result<std::uint64_t> ExtractedFileLength(const TreeIndex::Found& found) {
  if (found.info.kind == EntryKind::kMissing) {
    return Error{found.path.string(), "the extracted file is missing"};
  }
  if (found.info.kind != EntryKind::kRegularFile) {
    return Error{found.path.string(), "not a regular file"};
  }
  return found.info.length;
}

Result<std::array<std::uint8_t, 4>> EncodeRecordValue(double value, const char* what,
                                                      const OperationState& state) {
  auto bytes = EncodeTableValue(value);
  if (!bytes) {
    return Error{
        "", "the new " + std::string(what) + " of " + state.Filename + ": " + bytes.error().reason};
  }
  return bytes;
}

// The text as it was given, in double quotes.
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

Error NotAHexadecimalNumber(std::string_view hex_value) {
  return Error{"", Quoted(hex_value) + " is not a hexadecimal number"};
}

}  // namespace

Result<std::int16_t> HexToDec(std::string_view hex_value, bool to_integer) {
  if (hex_value.empty() || hex_value.size() > kLongestHexNumber) {
    return NotAHexadecimalNumber(hex_value);
  }
  std::uint32_t bits = 0;
  for (char digit : hex_value) {
    auto value = HexDigitValue(digit);
    if (!value) return NotAHexadecimalNumber(hex_value);
    bits = bits << 4 | *value;
  }
  std::int32_t value = to_integer && bits <= kLargest16BitPattern ? static_cast<std::int16_t>(bits)
                                                                  : static_cast<std::int32_t>(bits);
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return Error{"", "the value " + std::to_string(value) + " of " + Quoted(hex_value) +
                         " does not fit 16 bits"};
  }
  return static_cast<std::int16_t>(value);
}

Result<std::array<std::uint8_t, 4>> EncodeTableValue(double value) {
  if (!(value >= 0 && value <= kLargestTableValue)) {
    return Error{"", Number(value) + " is more than 2147483647, the largest value the table holds"};
  }
  char digits[kLongestHexNumber];
  WriteHexDigits(static_cast<std::uint32_t>(value), digits);
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t pair = 0; pair < bytes.size(); ++pair) {
    TARVIK_ASSIGN(byte, HexToDec(std::string_view(digits + 2 * pair, 2), false));
    bytes[pair] = static_cast<std::uint8_t>(byte);
  }
  return bytes;
}

Status RewriteTableRecord(TableRewrite& rewrite, OperationState& state) {
  state.Filename.clear();
  state.Filetype.clear();
  state.Offset = 0;
  state.Size = 0;
  std::array<std::uint8_t, kRecordSize> old_record{};
  TARVIK_TRY(rewrite.old_table.ReadExact(old_record));
  std::span<const std::uint8_t, kRecordSize> record(old_record);

  // The name field and the bundle byte are copied as they stand, zero bytes included.
  Append(rewrite.new_table, record.first<kNameSize>());
  state.Filename = DecodeName(record.first<kNameSize>());
  auto filetype = FiletypeOf(state.Filename);
  if (!filetype) return Error{"", "the name \"" + state.Filename + "\" has no file type"};
  state.Filetype = *filetype;
  rewrite.new_table.push_back(record[kBundleByteOffset]);

  // The data lies right behind the table, each file's bytes behind the one before; the old
  // offsets and sizes are not used.
  if (state.CurrentFile == 1) {
    state.PreviousOffset = static_cast<double>(DataAreaOffset(state.NumberOfFiles));
  }
  state.Offset = state.PreviousOffset + state.PreviousSize;
  TARVIK_ASSIGN(offset, EncodeRecordValue(state.Offset, "offset", state));
  Append(rewrite.new_table, offset);
  state.PreviousOffset = state.Offset;

  TARVIK_TRY(CheckTreeName(state.Filename));
  TARVIK_ASSIGN(found, rewrite.tree.FindExisting(state.Filetype, state.Filename));
  TARVIK_ASSIGN(length, ExtractedFileLength(found));
  rewrite.tree_files.push_back(found.path.native());
  if (rewrite.read_files) {
    rewrite.read_files->Add(found.info.identity, "the tree file of " + state.Filename);
  }
  state.Size = static_cast<double>(length);
  TARVIK_ASSIGN(size, EncodeRecordValue(state.Size, "size", state));
  Append(rewrite.new_table, size);
  state.PreviousSize = state.Size;
  return {};
}

}  // namespace tarvik
