#include "format/table_reader.h"

#include <algorithm>

#include "core/printable_text.h"

namespace tarvik {

Result<MasterHeader> ReadHeader(SequentialReader& reader) {
  std::vector<std::uint8_t> bytes_read;
  return ReadHeader(reader, bytes_read);
}

// Appends to bytes_read only the parts that were read in full: 4 bytes when the identifier is
// wrong or the rest is cut short, otherwise 15. What the vector held before stays.
Result<MasterHeader> ReadHeader(SequentialReader& reader, std::vector<std::uint8_t>& bytes_read) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  auto identifier = std::span(bytes).first<kIdentifierSize>();
  // The identifier is read on its own so that a short file of another kind is refused for its
  // identifier and not for its length.
  TARVIK_TRY(reader.ReadExact(identifier));
  bytes_read.insert(bytes_read.end(), identifier.begin(), identifier.end());
  if (std::string_view(reinterpret_cast<const char*>(identifier.data()), identifier.size()) !=
      kIdentifier) {
    return DecodeHeader(bytes);  // refuses it, with the reason
  }
  auto rest = std::span(bytes).subspan<kIdentifierSize>();
  TARVIK_TRY(reader.ReadExact(rest));
  bytes_read.insert(bytes_read.end(), rest.begin(), rest.end());
  return DecodeHeader(bytes);
}

Result<TableRecord> ReadRecord(SequentialReader& reader) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  TARVIK_TRY(reader.ReadExact(bytes));
  return DecodeRecord(bytes);
}

Result<TableRecord> TakeUpRecord(SequentialReader& reader, TableState& state,
                                 std::span<std::uint8_t, kRecordSize> bytes) {
  state.file_name.clear();
  state.file_type.clear();
  state.offset = 0;
  state.size = 0;
  TARVIK_TRY(reader.ReadExact(bytes));
  TableRecord record = DecodeRecord(bytes);
  state.file_name = record.name;
  return record;
}

Status TakeUpFiletype(TableState& state) {
  auto filetype = FiletypePart(state.file_name);
  if (!filetype) return NoFiletype(state.file_name);
  state.file_type.assign(*filetype);
  return {};
}

Status ReadTableRecord(SequentialReader& table, TableState& state) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  TARVIK_ASSIGN(record, TakeUpRecord(table, state, bytes));
  TARVIK_TRY(TakeUpFiletype(state));
  TARVIK_TRY(CheckFiletypeAndBundleByte(record));
  state.offset = record.offset;
  state.size = record.size;
  return {};
}

Result<MasterTable> ReadMasterTable(const std::filesystem::path& path) {
  TARVIK_ASSIGN(file, File::OpenForReading(path));
  SequentialReader reader(file);
  MasterTable table;
  auto header = ReadHeader(reader);
  if (!header) return WithPath(header.error(), path.string());
  table.header = std::move(*header);
  // The cast is sound because DecodeHeader lets no negative count through.
  table.records.reserve(static_cast<std::size_t>(table.header.file_count));
  for (int i = 0; i < table.header.file_count; ++i) {
    // One record that cannot be read fails the whole table; the records before it are not handed
    // out.
    TARVIK_ASSIGN(record, ReadRecord(reader));
    table.records.push_back(std::move(record));
  }
  return table;
}

// A failed read is returned as an error, while a file whose content does not fit is a successful
// result with a refusal and no table.
Result<AvailableTable> ReadAvailableTable(File& file) {
  AvailableTable available;
  TARVIK_ASSIGN(length, file.Length());
  available.file_length = length;
  if (length < kHeaderSize) {
    available.refusal = Error{file.path().string(),
                              "the file is too short for a master data "
                              "file's header",
                              ErrorKind::kFormat};
    return available;
  }
  std::array<std::uint8_t, kHeaderSize> header_bytes{};
  TARVIK_TRY(file.ReadExactAt(0, header_bytes));
  auto header = DecodeHeader(header_bytes);
  if (!header) {
    available.refusal = WithPath(header.error(), file.path().string());
    return available;
  }
  // The smaller of the promised and the present records: a file of 100 bytes that claims 10 has
  // room for (100 - 15) / 21 = 4. The subtraction cannot wrap, as shorter files have returned
  // above. The header keeps the claimed count, so it may exceed the number of records.
  auto whole_records = std::min<std::uint64_t>(static_cast<std::uint64_t>(header->file_count),
                                               (length - kHeaderSize) / kRecordSize);
  std::vector<std::uint8_t> table_bytes(whole_records * kRecordSize);
  TARVIK_TRY(file.ReadExactAt(kHeaderSize, table_bytes));
  MasterTable& table = available.table.emplace();
  table.header = std::move(*header);
  table.records.reserve(whole_records);
  for (std::size_t i = 0; i < whole_records; ++i) {
    table.records.push_back(DecodeRecord(
        std::span<const std::uint8_t>(table_bytes).subspan(i * kRecordSize).first<kRecordSize>()));
  }
  return available;
}

Result<AvailableTable> ReadCompleteTable(File& file, const std::string& path) {
  TARVIK_ASSIGN(available, ReadAvailableTable(file));
  if (!available.table) return available.refusal;
  if (!available.complete()) {
    return Error{path,
                 "the table ends early: the file holds " +
                     std::to_string(available.table->records.size()) + " of its " +
                     std::to_string(available.table->header.file_count) + " records",
                 ErrorKind::kFormat};
  }
  return available;
}

Error RecordNotExtractable(const std::string& path, std::size_t index, const TableRecord& record,
                           const Error& reason) {
  return Error{path,
               "record " + std::to_string(index + 1) + " (" + PrintableText(record.name) +
                   ") cannot be extracted: " + reason.reason,
               reason.kind};
}

}  // namespace tarvik
