#pragma once
// Extraction: every file packed in the master data file is written into the extracted
// tree, <tree>/<file_type>/<file_name>, with the status line and progress bars following.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/ui.h"
#include "format/table_state.h"
#include "io/copier.h"
#include "io/error.h"
#include "io/file.h"
#include "io/kept_files.h"
#include "io/sequential_reader.h"
#include "tree/tree_forms.h"
#include "tree/tree_index.h"
#include "tree/tree_writer.h"

namespace tarvik {

// With per-file progress the bar advances after every this many bytes of an entry.
inline constexpr std::uint64_t kExtractionProgressStep = 4000;

// What the extraction does when tree files hold other bytes than the entries it would write
// there (files the user edited).
enum class ChangedTreeFiles {
  kAsk,        // asks Yes/No; No ends the command silently, as a Cancel of the support check
  kKeep,       // writes nothing and fails, naming them
  kOverwrite,  // writes over them
};

// The options of an extraction, made once at the start of the command: by the window from its
// controls, by the command line from its arguments.
struct ExtractOptions {
  // The master data file's path as the user gave it (the file-name box's text, the command
  // line's operand).
  std::string master_path;
  // The root of the extracted tree.
  std::filesystem::path tree;
  FileProgress file_progress = FileProgress::kNone;
  // Shell-style patterns choosing the records to extract; every record when there is none.
  std::vector<std::string> patterns;
  ChangedTreeFiles changed_files = ChangedTreeFiles::kAsk;
  // How many threads write the tree files at once; the status line still names each record in
  // turn, in table order.
  int jobs = 1;
  // The forms the records they hold are written in (pictures as PNG), instead of their bytes.
  std::vector<const TreeFormRow*> forms;
};

// What an extraction is to do beyond writing every record: which records it writes, and
// which tree files it leaves alone because they already hold their entry's bytes.
struct ExtractionPlan {
  // By record, from 0: whether it is extracted. Every record when empty.
  std::vector<bool> selected;
  // By record: the tree file found to hold exactly the entry's bytes, or empty text. Only a
  // record that shares its tree file with no other record has one.
  std::vector<std::string> unchanged_tree_files;
  // The master data file the plan was made from, still open, or none. The extraction reads
  // this very file, so that the plan fits what is written even when another program has
  // replaced the file at its path meanwhile.
  File* master_file = nullptr;
  // The tree as the plan's comparison held and listed it, or none: the extraction goes on with
  // its folders and listings instead of listing the tree again.
  TreeIndex* tree = nullptr;
  // By record: the form its tree file is written in, and its name there; none (or no entry) for
  // its bytes under its own name.
  std::vector<HeldForm> forms;
  // What the tree's note of forms becomes once every record is written; none leaves it.
  std::optional<TreeFormsNote> forms_note;
  // The files of the records in their other forms, TYPE and NAME: removed once the note is
  // written.
  std::vector<std::pair<std::string, std::string>> left_over;

  std::size_t SelectedCount(std::size_t record_count) const;
  bool Selects(std::size_t record) const;
  std::string_view UnchangedTreeFile(std::size_t record) const;
  // The form the record is written in, or none.
  const HeldForm* FormOf(std::size_t record) const;
};

// Opens the master data file that `master_path` names, decodes its header and extracts the
// records the plan chooses into the tree of `options`, with the per-file progress of `options`.
// Records that the plan does not select are read past: no message, no progress, nothing
// written, and none of their fields is checked. The overall bar counts the selected records. The
// status line's end and the busy state are left to the caller.
Status ExtractEveryRecord(Ui& ui, TableState& state, const std::string& master_path,
                          const ExtractOptions& options, const ExtractionPlan& plan);

// What the copy of one entry works with: the master data file read at explicit positions,
// its length, and the extracted tree. No tree file may be the master data file itself.
struct ExtractionSource {
  File& data;
  std::uint64_t data_length;
  TreeIndex& tree;
  TreeWriter& writer;
  KeptFiles kept = {};
  // The tree file known to hold the current entry's bytes already, or empty text; the
  // entry's copy leaves that file as it is. A view of the plan's text.
  std::string_view unchanged_tree_file{};
  // Whether `tree` is the index whose listings the plan's comparison found that file with: the
  // record's place then names that very file, and is not looked for again.
  bool tree_of_plan = false;
  // The form the current entry's tree file is written in, or none for its bytes.
  const HeldForm* form = nullptr;
  // Shared by every entry of the command. The entries are many small pieces of one file.
  Copier copier = Copier(Copier::SmallBlocks::kFromOneRead);
};

// Where the current record's file goes in the tree.
struct PlacedFile {
  // Its place; none (empty text) for a file left as it is in the tree that the plan's comparison
  // listed, which needs no look.
  TreeIndex::Place place;
  // The tree file holds the entry's bytes already and is left as it is, time stamp and all.
  bool unchanged = false;
};

// Checks the current record, read by ReadTableRecord, against the master data file of `source`
// (CheckNameAndDataRange; a failure of its data names that file) and places its file in the tree
// (under its name in `source`'s form, where it has one), left as it is where it is `source`'s
// unchanged tree file still.
Result<PlacedFile> CheckAndPlace(const TableState& state, ExtractionSource& source);

// The tree file of the `size` bytes at `offset` of `data` in `form`.
Result<std::vector<std::uint8_t>> EntryInForm(File& data, std::uint64_t offset, std::uint64_t size,
                                              const HeldForm& form);

// Writes the plan's note of forms and removes the files it left over, once every record is
// written.
Status FinishForms(TreeIndex& tree, TreeWriter& writer, const ExtractionPlan& plan);

// Writes the current record's data into the tree and advances the overall bar by one.
Status ExtractFile(Ui& ui, const TableState& state, ExtractionSource& source);
// The same, and shows the progress within the entry on the per-file bar.
Status ExtractFileWithProgress(Ui& ui, const TableState& state, ExtractionSource& source);

}  // namespace tarvik
