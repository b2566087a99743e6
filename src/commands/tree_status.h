#pragma once
// What changed in the extracted tree since the extraction: every record's tree file held
// against the entry's bytes in the master data file, and the files in the type folders that
// no record names.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "io/error.h"

namespace tarvik {

struct TreeDifference {
  // kEmpty: a tree file of 0 bytes whose entry holds bytes, what a crash or a power cut during an
  // extraction leaves of a file being written, told apart from the user's edits.
  enum class Kind { kChanged, kMissing, kExtra, kEmpty };
  Kind kind;
  // Relative to the tree: TYPE/NAME with the name as the table has it (for an extra file,
  // as the folder has it), control bytes escaped.
  std::string path;
  std::uint64_t entry_size = 0;   // changed, empty: the entry's length in the master data file
  std::uint64_t tree_length = 0;  // changed: the tree file's length
  bool not_a_file = false;        // changed: something other than a file stands there
  // When several records share the tree file: their numbers, from 1, in table order; the
  // last one wins.
  std::vector<std::size_t> sharing_records = {};
};

struct TreeStatus {
  // Changed, empty and missing in table order, then extra.
  std::vector<TreeDifference> differences;
  std::size_t changed = 0;  // the empty files are counted apart
  std::size_t empty = 0;
  std::size_t missing = 0;
  std::size_t extra = 0;
  std::size_t unchanged = 0;  // tree files that hold their entry's bytes
  // A partial tree: a tree file that is missing is no difference but counted as kept (its
  // records keep their bytes in a partial rebuild).
  bool partial = false;
  std::size_t kept = 0;
  // The changed tree files that lost the form of their records' contents (a picture, a sound),
  // one finding a line, in table order.
  std::vector<std::string> form_findings;
};

// Compares the tree at `tree` with the master data file at `master`. Tree files are found
// as a rebuild finds them (names without regard to case, an exact match first); records that
// share one tree file count once, against the last of them. The extra files are the regular
// files of the records' type folders that no record's tree file is; the root of the tree is
// not looked through (it holds the program). Fails when a file cannot be read, and when the
// master data file has a record that cannot be extracted. With `partial` the tree is a
// partial one: the missing tree files are counted as kept instead.
Result<TreeStatus> CompareTreeWithMaster(const std::filesystem::path& master,
                                         const std::filesystem::path& tree, bool partial = false);

// One line for a difference: the kind, a tab, the path, and for a changed file a tab and
// "OLD -> NEW bytes", for an empty one a tab and "its record holds 7,001 bytes; likely lost in a
// crash or power cut, not an edit"; a tab and the records that share the file, when several do.
std::string DescribeDifference(const TreeDifference& difference);

// "2 changed, 1 missing, 1 extra, 7668 unchanged"; of a partial tree
// "2 changed, 7668 kept, 1 extra, 1 unchanged". Empty files are counted behind the changed ones
// when there are any: "2 changed, 3 empty, 1 missing, 1 extra, 7665 unchanged".
std::string DescribeTreeStatus(const TreeStatus& status);

// "form", a tab and the finding: a finding of the content checks as status and verify list it.
std::string FormLine(const std::string& finding);

// "7,001": the digits in groups of three, for people.
std::string NumberWithThousands(std::uint64_t number);

// The lines the status command prints: one for every difference, one for every finding of the
// content checks ("form", a tab, the finding), then the counts.
std::vector<std::string> StatusLines(const TreeStatus& status);

}  // namespace tarvik
