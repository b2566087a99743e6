/*
 * Copies the chosen records of a master data file to a stream in two passes over its table: the
 * first checks them against the file's length, the second reads and writes their bytes.
 */
#include "cli/packed_output.h"

#include "format/data_window.h"
#include "format/master_file.h"
#include "format/selection.h"
#include "format/table_reader.h"
#include "io/file.h"
#include "io/path_text.h"

namespace tarvik {

Status WritePackedFiles(const std::string& master, const std::vector<std::string>& patterns,
                        std::ostream& out) {
  TARVIK_ASSIGN(file, File::OpenForReading(PathFromText(master)));
  TARVIK_ASSIGN(available, ReadCompleteTable(file, master));
  const std::vector<TableRecord>& records = available.table->records;
  auto selected = SelectRecords(records, patterns);
  if (!selected) return WithPath(selected.error(), master);
  // Every chosen record is checked first, so that a bad one leaves the output empty.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!(*selected)[i]) continue;
    if (Status extractable = CheckExtractable(records[i], available.file_length); !extractable) {
      return RecordNotExtractable(master, i, records[i], extractable.error());
    }
  }
  DataWindow window(file);
  // A refused write ends the loop but still returns success, so the caller has to look at the
  // state of `out`.
  for (std::size_t i = 0; i < records.size() && out; ++i) {
    if (!(*selected)[i]) continue;
    // A read that fails here returns its error after earlier records were already written.
    TARVIK_ASSIGN(bytes, window.Bytes(records[i].offset, records[i].size));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  return {};
}

}  // namespace tarvik
