#include "format/table_reader.h"

namespace tarvik {

Result<MasterHeader> ReadHeader(SequentialReader& reader) {
  std::vector<std::uint8_t> bytes_read;
  return ReadHeader(reader, bytes_read);
}

Result<MasterHeader> ReadHeader(SequentialReader& reader, std::vector<std::uint8_t>& bytes_read) {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  auto identifier = std::span(bytes).first<kIdentifierSize>();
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

Result<MasterTable> ReadMasterTable(const std::filesystem::path& path) {
  TARVIK_ASSIGN(file, File::OpenForReading(path));
  SequentialReader reader(file);
  MasterTable table;
  auto header = ReadHeader(reader);
  if (!header) return Error{path.string(), header.error().reason};
  table.header = std::move(*header);
  table.records.reserve(static_cast<std::size_t>(table.header.file_count));
  for (int i = 0; i < table.header.file_count; ++i) {
    TARVIK_ASSIGN(record, ReadRecord(reader));
    table.records.push_back(std::move(record));
  }
  return table;
}

}  // namespace tarvik
