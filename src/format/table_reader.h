#pragma once
// Reads a master data file's header and table in sequence, record after record.

#include <filesystem>
#include <vector>

#include "core/file_io.h"
#include "format/master_file.h"

namespace tarvik {

// Reads the header; the identifier is checked before anything else is read.
Result<MasterHeader> ReadHeader(SequentialReader& reader);
// The same, and appends every byte it read to `bytes_read` (also when it then refuses them),
// so that a caller can copy the header as it was read.
Result<MasterHeader> ReadHeader(SequentialReader& reader, std::vector<std::uint8_t>& bytes_read);
Result<TableRecord> ReadRecord(SequentialReader& reader);

struct MasterTable {
  MasterHeader header;
  std::vector<TableRecord> records;
};

// Reads the header and the whole table of the file at `path` (not its data).
Result<MasterTable> ReadMasterTable(const std::filesystem::path& path);

}  // namespace tarvik
