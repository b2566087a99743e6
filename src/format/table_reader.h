#pragma once
// Reads a master data file's header and table in sequence, record after record.

#include <filesystem>
#include <optional>
#include <vector>

#include "format/master_file.h"
#include "format/table_state.h"
#include "io/file_io.h"

namespace tarvik {

// Reads the header; the identifier is checked before anything else is read.
Result<MasterHeader> ReadHeader(SequentialReader& reader);
// The same, and appends every byte it read to `bytes_read` (also when it then refuses them),
// so that a caller can copy the header as it was read.
Result<MasterHeader> ReadHeader(SequentialReader& reader, std::vector<std::uint8_t>& bytes_read);
Result<TableRecord> ReadRecord(SequentialReader& reader);

// The next record as the extraction and the rebuild take it up, in two steps. The first
// clears file_name, file_type, offset and size, reads the record's bytes into `bytes` as they
// stand and sets file_name from its name; the second sets file_type from file_name, and a name
// without a file type is its failure.
Result<TableRecord> TakeUpRecord(SequentialReader& reader, TableState& state,
                                 std::span<std::uint8_t, kRecordSize> bytes);
Status TakeUpFiletype(TableState& state);
// The next record as the extraction reads it: both steps above, then offset and size. A record
// without a file type, or whose bundle byte is not 1, is a failure (CheckFiletypeAndBundleByte).
Status ReadTableRecord(SequentialReader& table, TableState& state);

struct MasterTable {
  MasterHeader header;
  std::vector<TableRecord> records;
};

// Reads the header and the whole table of the file at `path` (not its data).
Result<MasterTable> ReadMasterTable(const std::filesystem::path& path);

// The header and table of an open master data file, as far as the file holds them.
struct AvailableTable {
  std::uint64_t file_length = 0;
  // None when the file is too short for a header or the header is refused; `refusal` says
  // why. Otherwise the header and every whole record the file holds, so that `records` is
  // shorter than the record count when the table ends early.
  std::optional<MasterTable> table;
  Error refusal;

  bool complete() const {
    return table && table->records.size() == static_cast<std::size_t>(table->header.file_count);
  }
};

// Reads `file` at explicit positions. Only a failure to read the file is an error; what the
// bytes hold is told in the answer.
Result<AvailableTable> ReadAvailableTable(File& file);

// The same for a command that needs the whole table: a file that is no master data file, and
// one whose table ends early, is a failure, named `path`.
Result<AvailableTable> ReadCompleteTable(File& file, const std::string& path);

// Why record `index` (from 0) of the master data file `path` cannot be extracted: "record 3
// (NAME) cannot be extracted: " and the reason, of its kind.
Error RecordNotExtractable(const std::string& path, std::size_t index, const TableRecord& record,
                           const Error& reason);

}  // namespace tarvik
