#pragma once
// Holding the extracted tree against the master data file: which records extract into
// which tree file, and whether each tree file still holds its entry's bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/data_window.h"
#include "format/master_file.h"
#include "io/error.h"
#include "io/file_io.h"
#include "tree/tree_forms.h"
#include "tree/tree_index.h"

namespace tarvik {

enum class TreeFileState {
  kEqual,     // the tree file holds exactly the entry's bytes
  kChanged,   // a tree file of other bytes (or another length)
  kMissing,   // no tree file
  kNotAFile,  // something else stands in its place, such as a folder
};

struct EntryComparison {
  TreeFileState state = TreeFileState::kMissing;
  std::uint64_t tree_length = 0;
};

// Compares tree files with entries of one master data file, content and length, through
// buffers of its own that serve every comparison.
class EntryComparer {
 public:
  explicit EntryComparer(File& master) : master_(master) {}

  // The tree file as TreeIndex::FindExisting found it, against the `size` bytes at `offset`
  // of the master data file. A tree file of another length is changed without being read.
  Result<EntryComparison> Compare(const TreeIndex::Found& tree_file, std::uint64_t offset,
                                  std::uint64_t size);
  // The same for a tree file opened already.
  Result<EntryComparison> CompareOpened(File& tree_file, std::uint64_t offset, std::uint64_t size);

 private:
  // The master data file's entries, read through a window: they follow each other in the file,
  // so one read serves many small entries.
  DataWindow master_;
  std::vector<std::uint8_t> tree_bytes_;
};

// One tree file and the records that extract into it, in table order. When several do, the
// last one wins: its bytes are what an extraction leaves there.
struct TreeFileOfRecords {
  std::string path;                  // as text; empty for a file the listings show missing
  EntryInfo info;                    // what stood there when it was found
  std::vector<std::size_t> records;  // indices into the table, from 0
  EntryComparison comparison;        // against the winning record's entry
  const Folder* folder = nullptr;    // the held folder the path lies right in
  // The form the file holds its record in (compared by what it shows), none for the bytes, and
  // its name in the record's type folder.
  const TreeFormRow* form = nullptr;
  std::string form_name = {};

  std::size_t winner() const { return records.back(); }
};

struct TreeComparison {
  // In the order of each file's first record.
  std::vector<TreeFileOfRecords> files;
  // For every record of the table, the index of its file in `files`; none for a record that
  // was not compared.
  std::vector<std::optional<std::size_t>> file_of_record;
  // The first chosen record that cannot be extracted, and why; the records from there on
  // were not compared.
  std::optional<std::size_t> stopped_at;
  Error stop_reason;
};

// Finds the tree file of every chosen record (every record when `chosen` is empty) as a
// rebuild finds it, groups the records that share one, and compares each tree file with its
// winning record's entry. Stops at the first chosen record that cannot be extracted
// (CheckExtractable). `master` is the master data file, `master_length` its length. The files
// are found on the calling thread and then compared by `jobs` threads at once; a failure to
// read one is the failure of the first such file in table order. A record that `forms` (by
// record) holds in a form is found under its name there and is equal where it shows the
// record's bytes; without `forms`, the records are held as the tree's note says.
Result<TreeComparison> CompareTree(File& master, std::uint64_t master_length,
                                   const std::vector<TableRecord>& records,
                                   const std::vector<bool>& chosen, TreeIndex& tree, int jobs = 1,
                                   const std::vector<HeldForm>* forms = nullptr);

}  // namespace tarvik
