#pragma once
// Extraction: every file packed in the master data file is written into the extracted
// tree, <tree>/<Filetype>/<Filename>, with the status line and progress bars following.

#include <cstdint>

#include "core/error.h"
#include "core/file_io.h"
#include "core/operation_state.h"
#include "core/tree_index.h"
#include "core/ui.h"

namespace tarvik {

// With per-file progress the bar advances after every this many bytes of an entry.
inline constexpr std::uint64_t kExtractionProgressStep = 4000;

// Runs the whole extraction of the master data file named in the file-name box. Expects the
// busy state and leaves it on every way out. The status line ends with "Data files are
// extracted" or "The file can't be read"; the result keeps the cause of a failure.
Status ExtractAll(Ui& ui, OperationState& state);

// Decodes the next table record into Filename, Filetype, Offset and Size. A record without
// a file type, or whose bundle byte is not 1, is a failure.
Status ReadTableRecord(SequentialReader& table, OperationState& state);

// What the copy of one entry works with: the master data file read at explicit positions,
// its length, the extracted tree, and the copier that every entry of the command shares.
struct ExtractionSource {
  File& data;
  std::uint64_t data_length;
  TreeIndex& tree;
  Copier& copier;
};

// Writes the current record's data into the tree and advances ProgressAll by one.
Status ExtractFile(Ui& ui, const OperationState& state, ExtractionSource& source);
// The same, and shows the progress within the entry on ProgressCurrent.
Status ExtractFileWithProgress(Ui& ui, const OperationState& state, ExtractionSource& source);

}  // namespace tarvik
