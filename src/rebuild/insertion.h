#pragma once
// Appending one file of the extracted tree to the new master data file, without and with
// the per-file progress bar.

#include <cstdint>
#include <string>

#include "core/ui.h"
#include "format/table_state.h"
#include "io/copier.h"
#include "io/error.h"
#include "io/file.h"
#include "tree/tree_index.h"

namespace tarvik {

// What an append works with: the record's file in the extracted tree, as the table pass
// found it (its path goes to the opened file), the new master data file, written at its end,
// and the copier that every append of the command shares.
struct InsertionTarget {
  TreeIndex::Place& tree_file;
  File& new_datafile;
  Copier& copier;
};

// Appends the whole tree file to the new master data file. Its length must still be Size,
// the length the table gave it: a file that changed or went since the table was written is
// a failure, so that the table and the data always agree.
Status InsertFile(Ui& ui, const TableState& state, InsertionTarget& target);

// The same for a record of `size` bytes, written at `at` of the new master data file rather
// than at its end; it tells nothing, so that a worker thread, which never reaches the Ui, may
// copy records into their places while others copy theirs.
Status InsertFileAt(InsertionTarget& target, std::uint64_t size, std::uint64_t at);

// The same, showing the file's progress on the per-file bar: Max becomes the file's length,
// then, with kAdvancing progress (the box "Show progress per file" ticked), the bar advances
// by Max / 100 each time the count of read attempts (one per byte and one more that finds the
// end) reaches a multiple of PerFileProgressStep(Max). At the end the bar is put back to Min.
Status InsertFileWithProgress(Ui& ui, const TableState& state, InsertionTarget& target,
                              FileProgress progress);

// Where the bytes of a record lie: in its tree file from the start, or, for a record that keeps
// its bytes in a partial rebuild, in the master data file at the record's old offset.
struct RecordBytes {
  File& file;
  std::uint64_t offset = 0;
};

// Appends Size bytes from `bytes` to the new master data file, showing them on the per-file bar
// as InsertFileWithProgress does.
Status AppendWithProgress(Ui& ui, const TableState& state, const RecordBytes& bytes,
                          File& new_datafile, Copier& copier, FileProgress progress);

// Max / 100 rounded to the nearest whole number, ties to even: 150 bytes give 2, 250 give 2,
// 50 give 0 (no progress for that file).
std::uint64_t PerFileProgressStep(float max);

// How many of the read-attempt counts 1 to `attempts` are multiples of `step`: the advances
// the bar has received once that many attempts were made. None for a step of 0.
std::uint64_t ProgressAdvancesUpTo(std::uint64_t attempts, std::uint64_t step);

}  // namespace tarvik
