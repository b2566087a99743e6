#pragma once
// Two master data files held against each other, record by record: which packed files changed,
// which the new file has and the old one has not, and the other way round, and whether their
// headers differ. A record is known by its name (and so its type): the first record of a name in
// the old file is held against the first of that name in the new one, the second against the
// second. A record whose name changed is one removed and one added.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ui.h"
#include "io/error.h"

namespace tarvik {

// The options of a diff, made once at its start.
struct DiffOptions {
  std::filesystem::path old_master;
  std::filesystem::path new_master;
  // When not empty: the tree into which the new file's changed and added files are written,
  // with the manifest of the mod, a partial tree that `create --partial` puts into the old file.
  std::filesystem::path extract_into;
};

struct RecordChange {
  enum class Kind { kChanged, kAdded, kRemoved };
  Kind kind;
  // TYPE/NAME, the name as the table has it, control bytes escaped.
  std::string path;
  std::uint64_t old_size = 0;  // changed: its length in the old file
  std::uint64_t new_size = 0;  // changed: its length in the new file
  // Where several records of either file have this name: which of them it is, from 1, in table
  // order. 0 where the name is one record's alone.
  std::size_t of_its_name = 0;
  // The record's place in the old file's table (changed, removed) and in the new one's
  // (changed, added), from 0.
  std::size_t old_index = 0;
  std::size_t new_index = 0;
};

// A difference of the two values of the header, each shown as text.
struct HeaderChange {
  std::string old_value;
  std::string new_value;
};

struct MasterDiff {
  // The attributes strings (the first five of the nine header bytes), and the four header
  // bytes behind them as hexadecimal pairs, when they differ.
  std::optional<HeaderChange> attributes;
  std::optional<HeaderChange> other_header_bytes;
  // Changed and removed records in the old file's table order, then the added ones in the new
  // file's.
  std::vector<RecordChange> changes;
  // The records that both files have stand in another order in the new file's table.
  bool order_differs = false;
  std::size_t changed = 0;
  std::size_t added = 0;
  std::size_t removed = 0;
  std::size_t unchanged = 0;
  // By record of the new file, from 0: whether it is changed or added, the records that a
  // partial tree of the new file holds.
  std::vector<bool> new_records_to_extract;

  bool equal() const {
    return changes.empty() && !attributes && !other_header_bytes && !order_differs;
  }
};

// The lines the diff command prints: the header's differences ("attributes", "header"), one
// line for each record that differs ("changed\tTYPE/NAME\tOLD -> NEW bytes", "added\tTYPE/NAME",
// "removed\tTYPE/NAME"), "order" when the records stand in another order, then the counts:
// "1 changed, 1 added, 0 removed, 7668 unchanged".
std::vector<std::string> DiffLines(const MasterDiff& diff);

// Compares the two files: the header, then every pair of records of one name, their lengths
// first and, where they agree, their bytes, read through small windows of each file. With
// `options.extract_into` it then writes the new file's changed and added files into that tree,
// through `ui` (whose master data file is the new file) as the Extract command writes chosen
// files. Fails when a file cannot be read, is no master data file, has a table that ends early
// or a record that cannot be extracted, and with `extract_into` when records of the new file
// that share one tree file hold other bytes (a partial tree cannot give each its own), or when
// the extraction fails. Behind the extracted files it writes the mod's manifest into the tree
// (mod_manifest.h): both files' sizes and SHA-256, the new attributes string, and for each
// record that differs the SHA-256 of the bytes it replaces and of its new bytes.
Result<MasterDiff> DiffCommand(Ui& ui, const DiffOptions& options);

}  // namespace tarvik
