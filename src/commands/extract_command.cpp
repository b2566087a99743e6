#include "commands/extract_command.h"

#include <memory>
#include <optional>

#include "attributes/support_check.h"
#include "commands/command_end.h"
#include "core/printable_text.h"
#include "core/program_directory.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "format/selection.h"
#include "format/table_reader.h"
#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_text.h"
#include "tree/extraction.h"
#include "tree/tree_comparison.h"
#include "tree/tree_index.h"

namespace tarvik {
namespace {

constexpr std::string_view kQuestionLineBreak = "\r\n";

// Runs the support check when the new attributes are to be used; true when the user
// answered its warning with Cancel in this very check.
bool CancelledBySupportCheck(Ui& ui, const std::optional<NewAttributesCheck>& check) {
  if (!check) return false;
  CheckAttributesSupported(check->panel, ui, check->state);
  return check->state.supported_by_scummvm == Answer::kCancel;
}

// The place of a record's file as the tree shows it to the user: TYPE/NAME, the name as the
// table has it.
std::string TreeName(const TableRecord& record) { return PrintableText(TreePathOf(record)); }

// The plan of the extraction, and the tree files that hold other bytes than the entry that
// the extraction would write there.
struct Preparation {
  ExtractionPlan plan;
  TreeFilesInTheWay in_the_way;
  // The tree as the comparison held and listed it; none for a tree that was not there.
  std::unique_ptr<TreeIndex> tree;
};

// Whether the listings find a tree file for any chosen record (every record when `chosen` is
// empty). Where none does, as in a fresh tree, every record's file is missing, and nothing is
// left to compare. Where the file system finds names in other forms than the stored ones,
// only a folder that lists nothing at all says so. A name that the tree cannot hold, or that
// has no type, is left to the comparison, which stops there.
Result<bool> ListingsFindAnyRecordFile(const std::vector<TableRecord>& records,
                                       const std::vector<bool>& chosen, TreeIndex& tree) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!chosen.empty() && !chosen[i]) continue;
    std::optional<std::string_view> filetype = FiletypePart(records[i].name);
    if (!filetype || !CheckTreeName(records[i].name)) return true;
    TARVIK_ASSIGN(entries, tree.CountListed(*filetype));
    if (entries == 0) continue;
    if (!kNamesTellCaseApart) return true;
    TARVIK_ASSIGN(listed, tree.FindListed(*filetype, records[i].name));
    if (listed.stored_name != nullptr) return true;
  }
  return false;
}

// Which records an extraction writes: those the patterns match (every record without one), or
// those chosen by number, from 0.
struct RecordChoice {
  const std::vector<std::string>& patterns;
  const std::vector<bool>& chosen;
};

// A tree file that differs from its record's entry; one of 0 bytes is noted apart, since an
// empty file differs only from an entry that holds bytes.
void NoteChanged(const TableRecord& record, const EntryComparison& comparison,
                 TreeFilesInTheWay& in_the_way) {
  in_the_way.changed.push_back(TreeName(record));
  if (comparison.tree_length != 0) return;
  in_the_way.empty.push_back(in_the_way.changed.back());
  in_the_way.empty_patterns.push_back(LiteralPattern(TreePathOf(record)));
}

// Reads the table and holds the tree against it. A file that is no master data file, or
// whose table ends early, is not judged here: the extraction finds it, in its place, and
// says why. Only a failure to read a file is a failure here. `jobs` threads compare the tree's
// files.
Result<Preparation> Prepare(File& master, const std::string& master_path, const fs::path& tree_root,
                            const RecordChoice& choice, int jobs) {
  Preparation preparation;
  TARVIK_ASSIGN(available, ReadAvailableTable(master));
  // A file without a master's header fails here, before the tree folder is made for it.
  if (!available.table) return available.refusal;
  const std::vector<TableRecord>& records = available.table->records;
  if (!choice.chosen.empty()) {
    preparation.plan.selected = choice.chosen;
  } else if (!choice.patterns.empty()) {
    auto selected = SelectRecords(records, choice.patterns);
    if (!selected) return WithPath(selected.error(), master_path);
    preparation.plan.selected = std::move(*selected);
  }

  // A tree that is not there yet holds nothing to compare.
  TARVIK_ASSIGN(root, StatEntry(tree_root));
  if (root.kind == EntryKind::kMissing) return preparation;
  TreeIndex& tree = *(preparation.tree = std::make_unique<TreeIndex>(tree_root));
  // The tree is the extraction's alone from the comparison on, so that what it found stays so.
  TARVIK_TRY(tree.LockForWriting());
  TARVIK_ASSIGN(any_found, ListingsFindAnyRecordFile(records, preparation.plan.selected, tree));
  if (!any_found) return preparation;
  TARVIK_ASSIGN(comparison, CompareTree(master, available.file_length, records,
                                        preparation.plan.selected, tree, jobs));
  preparation.plan.unchanged_tree_files.resize(records.size());
  for (TreeFileOfRecords& file : comparison.files) {
    switch (file.comparison.state) {
      case TreeFileState::kEqual:
        if (file.records.size() == 1) {
          preparation.plan.unchanged_tree_files[file.winner()] = std::move(file.path);
        }
        break;
      case TreeFileState::kChanged:
        NoteChanged(records[file.winner()], file.comparison, preparation.in_the_way);
        break;
      case TreeFileState::kMissing:
      case TreeFileState::kNotAFile:
        break;
    }
  }
  return preparation;
}

// Why the changed files of the tree were kept: how many differ, and their names.
Error ChangedFilesKept(const fs::path& tree, const std::vector<std::string>& changed) {
  return Error{tree.string(),
               std::to_string(changed.size()) +
                   (changed.size() == 1 ? " file differs" : " files differ") +
                   " from the master data file and would be overwritten:\n" +
                   ChangedFilesList(changed, "\n"),
               ErrorKind::kTreeFilesChanged};
}

std::string OverwriteQuestion(const std::vector<std::string>& changed) {
  std::string text = "These files of the tree differ from the master data file:";
  text.append(kQuestionLineBreak).append(kQuestionLineBreak);
  text += ChangedFilesList(changed, kQuestionLineBreak);
  text.append(kQuestionLineBreak).append(kQuestionLineBreak);
  text += "Overwrite them with the files of the master data file?";
  return text;
}

}  // namespace

std::string ChangedFilesList(const std::vector<std::string>& names, std::string_view line_break) {
  return ListOfNames(names, line_break, kChangedFilesNamed);
}

namespace {

// The command from the point where the master data file is open: the tree held against the
// records chosen, the changed tree files handled, the tree folder made and the records
// extracted from `master`.
Result<ExtractEnd> ExtractFromOpenMaster(Ui& ui, File& master, const ExtractOptions& options,
                                         const RecordChoice& choice,
                                         TreeFilesInTheWay* in_the_way) {
  auto prepared = Prepare(master, options.master_path, options.tree, choice, options.jobs);
  if (!prepared) {
    // A failed outcome ends failed.
    return EndCommand(ui, prepared.status(), kMessageDataFilesExtracted).error();
  }
  const std::vector<std::string>& changed = prepared->in_the_way.changed;
  auto tell_in_the_way = [&] {
    if (in_the_way) *in_the_way = prepared->in_the_way;
  };
  if (!changed.empty()) {
    switch (options.changed_files) {
      case ChangedTreeFiles::kAsk:
        if (ui.AskYesNo(std::string(kOverwriteQuestionTitle), OverwriteQuestion(changed)) !=
            Answer::kYes) {
          // The user's No is no failure, but the status line says why nothing was extracted.
          tell_in_the_way();
          EndCommandWith(ui, kMessageChangedFilesKept, ChangedFilesKept(options.tree, changed));
          return ExtractEnd::kCancelled;
        }
        // The tree may have changed while the question waited, down to its folder: the
        // extraction holds and lists it anew.
        prepared->tree.reset();
        break;
      case ChangedTreeFiles::kKeep:
        tell_in_the_way();
        return EndCommandWith(ui, kMessageChangedFilesKept,
                              ChangedFilesKept(options.tree, changed));
      case ChangedTreeFiles::kOverwrite:
        break;
    }
  }
  ui.WorkBegins();
  // The tree folder is made only now that the extraction writes into it.
  if (Status made = MakeTreeFolder(options.tree); !made) {
    return EndCommandWith(ui, kMessageFileCantBeRead, made.error());
  }
  prepared->plan.master_file = &master;
  prepared->plan.tree = prepared->tree.get();
  TableState table;
  TARVIK_TRY(ExtractAll(ui, table, options, prepared->plan));
  return ExtractEnd::kExtracted;
}

}  // namespace

Result<ExtractEnd> ExtractCommand(Ui& ui, const ExtractOptions& options,
                                  std::optional<NewAttributesCheck> check,
                                  TreeFilesInTheWay* in_the_way) {
  BeginBusy(ui);
  const std::string& master_path = options.master_path;
  TARVIK_TRY(EndIfMasterMissing(ui, master_path));
  if (options.tree.empty()) return EndCommandWith(ui, kMessageFileCantBeRead, NoTreeFolder());
  if (CancelledBySupportCheck(ui, check)) {
    EndBusy(ui);
    return ExtractEnd::kCancelled;
  }
  auto master = File::OpenForReading(PathFromText(master_path));
  if (!master) return EndCommand(ui, master.status(), kMessageDataFilesExtracted).error();
  return ExtractFromOpenMaster(ui, *master, options, {options.patterns, {}}, in_the_way);
}

Result<ExtractEnd> ExtractChosenRecords(Ui& ui, File& master, const std::vector<bool>& chosen,
                                        const ExtractOptions& options) {
  BeginBusy(ui);
  if (options.tree.empty()) return EndCommandWith(ui, kMessageFileCantBeRead, NoTreeFolder());
  return ExtractFromOpenMaster(ui, master, options, {{}, chosen}, nullptr);
}

Status ExtractAll(Ui& ui, TableState& state, const ExtractOptions& options,
                  const ExtractionPlan& plan) {
  ui.ShowStatus(std::string(kMessageCheckingStructure));
  state.header_id.clear();
  state.number_of_files = 0;
  const std::string& master_path = options.master_path;

  Status outcome =
      WithMemoryFailure([&] { return ExtractEveryRecord(ui, state, master_path, options, plan); });
  return EndCommand(ui, std::move(outcome), kMessageDataFilesExtracted);
}

}  // namespace tarvik
