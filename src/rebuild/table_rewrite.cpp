#include "rebuild/table_rewrite.h"

#include <charconv>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "core/printable_text.h"
#include "format/master_file.h"
#include "format/table_reader.h"

namespace tarvik {
namespace {

constexpr std::size_t kLongestHexNumber = 8;
constexpr std::uint32_t kLargest16BitPattern = 0xFFFF;

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The length of a record's file; a file that is not there is how a missing extracted file
// is found, before any data is written.
Result<std::uint64_t> ExtractedFileLength(const TreeIndex::Found& found) {
  if (found.info.kind == EntryKind::kMissing) {
    return Error{found.path, "the extracted file is missing", ErrorKind::kNotFound};
  }
  if (found.info.kind != EntryKind::kRegularFile) {
    return Error{found.path, "not a regular file", ErrorKind::kNotARegularFile};
  }
  return found.info.length;
}

// The record's file in the tree, found as a rebuild finds it. A partial tree lacks most files:
// where the file system tells case apart, the listing of the type's folder, read once, tells so
// without a look at each.
Result<TreeIndex::Found> FindTreeFile(TableRewrite& rewrite, const RebuildState& state) {
  if (rewrite.partial_master_length && kNamesTellCaseApart) {
    TARVIK_ASSIGN(listed, rewrite.tree.FindListed(state.file_type, state.file_name));
    if (listed.stored_name == nullptr) {
      return TreeIndex::Found{listed.folder.PathOf(state.file_name), EntryInfo{}, &listed.folder};
    }
  }
  return rewrite.tree.FindExisting(state.file_type, state.file_name);
}

// Where a record's bytes come from: its tree file, or in a partial rebuild whose tree lacks
// that file, the record's own bytes in the master data file.
struct RecordSource {
  std::uint64_t length = 0;
  std::optional<std::uint64_t> kept_at;
};

Result<RecordSource> SourceOfRecord(TableRewrite& rewrite, const TreeIndex::Found& found,
                                    const TableRecord& old_record, const RebuildState& state) {
  if (found.info.kind == EntryKind::kMissing && rewrite.partial_master_length) {
    // The bytes are taken only where an extraction would take them.
    TARVIK_TRY(CheckExtractable(old_record, *rewrite.partial_master_length));
    return RecordSource{old_record.size, old_record.offset};
  }
  TARVIK_ASSIGN(length, ExtractedFileLength(found));
  if (rewrite.read_files) {
    rewrite.read_files->Add(found.info.identity, "the tree file of ", state.file_name);
  }
  return RecordSource{length, std::nullopt};
}

// The record's bytes made from its tree file in the form the note holds it in; none where the
// note holds it as its bytes or its file in the form is not there. A file the form cannot turn
// back into the record fails the rebuild.
Result<std::shared_ptr<const std::vector<std::uint8_t>>> BytesFromForm(TableRewrite& rewrite,
                                                                       const TableRecord& old,
                                                                       const RebuildState& state) {
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  if (rewrite.master == nullptr) return Bytes();
  if (!rewrite.forms) {
    TARVIK_ASSIGN(note, ReadTreeFormsNote(rewrite.tree));
    rewrite.forms = std::move(note);
  }
  const HeldForm* held = rewrite.forms->Find(TreePathOf(old));
  if (held == nullptr) return Bytes();
  TARVIK_ASSIGN(found, rewrite.tree.FindExisting(state.file_type, held->name));
  if (found.info.kind == EntryKind::kMissing) return Bytes();
  TARVIK_ASSIGN(length, ExtractedFileLength(found));
  TARVIK_TRY(CheckExtractable(old, rewrite.master_length));
  TARVIK_ASSIGN(file, File::OpenForReadingText(found.path, found.folder));
  if (rewrite.read_files) rewrite.read_files->Add(file.identity(), "the tree file of ", old.name);
  std::vector<std::uint8_t> tree_bytes(static_cast<std::size_t>(length));
  TARVIK_TRY(file.ReadExactAt(0, tree_bytes));
  std::vector<std::uint8_t> record_bytes(old.size);
  TARVIK_TRY(rewrite.master->ReadExactAt(old.offset, record_bytes));
  FormConversion conversion = held->form->from_tree(PrintableText(TreePathInForm(old, held->name)),
                                                    tree_bytes, record_bytes);
  if (!conversion.refusal.empty()) {
    return Error{"", conversion.refusal, ErrorKind::kFormat};
  }
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(conversion.bytes));
}

Result<std::array<std::uint8_t, 4>> EncodeRecordValue(std::uint64_t value, const char* what,
                                                      const RebuildState& state) {
  auto bytes = EncodeTableValue(value);
  if (!bytes) {
    return Error{
        "", "the new " + std::string(what) + " of " + state.file_name + ": " + bytes.error().reason,
        bytes.error().kind};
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
  return Error{"", Quoted(hex_value) + " is not a hexadecimal number", ErrorKind::kFormat};
}

}  // namespace

Result<std::int16_t> HexToDec(std::string_view hex_value, bool to_integer) {
  if (hex_value.empty() || hex_value.size() > kLongestHexNumber) {
    return NotAHexadecimalNumber(hex_value);
  }
  // Digits of either case and nothing else: no sign, no prefix. Eight digits fit 32 bits.
  std::uint32_t bits = 0;
  const char* end = hex_value.data() + hex_value.size();
  auto [stop, error] = std::from_chars(hex_value.data(), end, bits, 16);
  if (error != std::errc() || stop != end) return NotAHexadecimalNumber(hex_value);
  std::int32_t value = to_integer && bits <= kLargest16BitPattern ? static_cast<std::int16_t>(bits)
                                                                  : static_cast<std::int32_t>(bits);
  if (value < std::numeric_limits<std::int16_t>::min() ||
      value > std::numeric_limits<std::int16_t>::max()) {
    return Error{
        "",
        "the value " + std::to_string(value) + " of " + Quoted(hex_value) + " does not fit 16 bits",
        ErrorKind::kFormat};
  }
  return static_cast<std::int16_t>(value);
}

Result<std::array<std::uint8_t, 4>> EncodeTableValue(std::uint64_t value) {
  if (value > kLastDataPosition) {
    return Error{
        "", std::to_string(value) + " is more than 2147483647, the largest value the table holds",
        ErrorKind::kFormat};
  }
  std::array<std::uint8_t, 4> bytes{};
  WriteBigEndian32(static_cast<std::uint32_t>(value), bytes);
  return bytes;
}

Status RewriteTableRecord(TableRewrite& rewrite, RebuildState& state) {
  std::array<std::uint8_t, kRecordSize> old_record{};
  TARVIK_ASSIGN(old, TakeUpRecord(rewrite.old_table, state, old_record));
  std::span<const std::uint8_t, kRecordSize> record(old_record);

  // The name field and the bundle byte are copied as they stand, zero bytes included.
  Append(rewrite.new_table, record.first<kNameSize>());
  TARVIK_TRY(TakeUpFiletype(state));
  rewrite.new_table.push_back(record[kBundleByteOffset]);

  // The data lies right behind the table, each file's bytes behind the one before; the old
  // offsets and sizes are not used.
  if (state.current_file == 1) {
    state.previous_offset = DataAreaOffset(state.number_of_files);
  }
  state.offset = state.previous_offset + state.previous_size;
  TARVIK_ASSIGN(offset, EncodeRecordValue(state.offset, "offset", state));
  Append(rewrite.new_table, offset);
  state.previous_offset = state.offset;

  TARVIK_TRY(CheckTreeName(state.file_name));
  TARVIK_ASSIGN(in_form, BytesFromForm(rewrite, old, state));
  if (in_form) {
    state.size = in_form->size();
    rewrite.to_append.push_back(
        {state.file_name, state.file_type, {}, state.size, std::nullopt, std::move(in_form)});
    TARVIK_ASSIGN(size, EncodeRecordValue(state.size, "size", state));
    Append(rewrite.new_table, size);
    state.previous_size = state.size;
    return {};
  }
  TARVIK_ASSIGN(found, FindTreeFile(rewrite, state));
  TARVIK_ASSIGN(source, SourceOfRecord(rewrite, found, old, state));
  if (rewrite.empty_tree_files && !source.kept_at && source.length == 0) {
    rewrite.empty_tree_files->push_back({found.path, PrintableText(TreePathOf(old)), old.size});
  }
  rewrite.to_append.push_back({state.file_name,
                               state.file_type,
                               {std::move(found.path), found.folder},
                               source.length,
                               source.kept_at});
  state.size = source.length;
  TARVIK_ASSIGN(size, EncodeRecordValue(state.size, "size", state));
  Append(rewrite.new_table, size);
  state.previous_size = state.size;
  return {};
}

}  // namespace tarvik
