#include "commands/extract_command.h"

#include <memory>
#include <optional>

#include "attributes/support_check.h"
#include "commands/command_end.h"
#include "content/content_check.h"
#include "core/printable_text.h"
#include "core/program_directory.h"
#include "core/workers.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "format/selection.h"
#include "format/table_reader.h"
#include "io/file_io.h"
#include "tree/extraction.h"
#include "tree/tree_comparison.h"
#include "tree/tree_forms.h"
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
void NoteChanged(const TableRecord& record, const TreeFileOfRecords& file,
                 TreeFilesInTheWay& in_the_way) {
  const EntryComparison& comparison = file.comparison;
  in_the_way.changed.push_back(file.form != nullptr
                                   ? PrintableText(TreePathInForm(record, file.form_name))
                                   : TreeName(record));
  if (comparison.tree_length != 0) return;
  in_the_way.empty.push_back(in_the_way.changed.back());
  in_the_way.empty_patterns.push_back(LiteralPattern(TreePathOf(record)));
}

// The form of `forms` that holds the record at `index` (its bytes decide), or none.
Result<const TreeFormRow*> FormHolding(File& master, const TableRecord& record,
                                       const std::vector<const TreeFormRow*>& forms,
                                       std::vector<std::uint8_t>& bytes) {
  bytes.resize(1);
  TARVIK_TRY(master.ReadExactAt(record.offset, bytes));
  for (const TreeFormRow* form : forms) {
    if (!form->may_hold(bytes[0])) continue;
    if (bytes.size() != record.size) {
      bytes.resize(record.size);
      TARVIK_TRY(master.ReadExactAt(record.offset, bytes));
    }
    if (form->holds(bytes)) return form;
  }
  return nullptr;
}

// By record: the form each chosen record is written in, where one of `forms` holds it (its
// bytes decide, looked at by `jobs` threads), and as `note` holds it for every other record.
Result<std::vector<HeldForm>> FormsToWrite(File& master, std::uint64_t master_length,
                                           const std::vector<TableRecord>& records,
                                           const ExtractionPlan& plan,
                                           const std::vector<const TreeFormRow*>& forms,
                                           const TreeFormsNote& note, int jobs) {
  std::vector<HeldForm> to_write = HeldFormsOf(records, note);
  std::vector<std::size_t> candidates;
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (!plan.Selects(index)) continue;
    to_write[index] = {};
    const TableRecord& record = records[index];
    if (!forms.empty() && record.size > 0 && record.size <= kLargestCheckedRecord &&
        CheckExtractable(record, master_length)) {
      candidates.push_back(index);
    }
  }
  if (candidates.empty()) return to_write;
  std::vector<const TreeFormRow*> holding(candidates.size(), nullptr);
  std::vector<Status> outcomes(candidates.size());
  RunOnWorkers(jobs, [&](int worker, int workers) {
    std::vector<std::uint8_t> bytes;
    for (auto at = static_cast<std::size_t>(worker); at < candidates.size();
         at += static_cast<std::size_t>(workers)) {
      auto form = FormHolding(master, records[candidates[at]], forms, bytes);
      if (form) holding[at] = *form;
      outcomes[at] = form.status();
    }
  });
  for (const Status& outcome : outcomes) TARVIK_TRY(outcome);
  for (const TreeFormRow* form : forms) {
    std::vector<std::string> names = NamesInForm(records, *form);
    for (std::size_t at = 0; at < candidates.size(); ++at) {
      std::size_t index = candidates[at];
      if (holding[at] == form && !names[index].empty()) {
        to_write[index] = {form, std::move(names[index])};
      }
    }
  }
  return to_write;
}

// The note of forms once the chosen records are written in `to_write`; none where it stays.
std::optional<TreeFormsNote> NoteAfter(const std::vector<TableRecord>& records,
                                       const ExtractionPlan& plan,
                                       const std::vector<HeldForm>& to_write, TreeFormsNote note) {
  std::string before = note.empty() ? std::string() : note.Text();
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (!plan.Selects(index)) continue;
    std::string path = TreePathOf(records[index]);
    if (to_write[index].form != nullptr) {
      note.Set(path, to_write[index]);
    } else {
      note.Erase(path);
    }
  }
  std::string after = note.empty() ? std::string() : note.Text();
  if (after == before) return std::nullopt;
  return note;
}

// By record: the chosen record's file in the form it is not written in now, where the tree may
// hold one: under its own name when it is written in a form, as the note holds it when it is
// written as its bytes. `in_place` where that is the very name written.
struct OtherForms {
  std::vector<HeldForm> forms;
  std::vector<bool> chosen;
  std::vector<bool> in_place;
};

OtherForms OtherFormsOf(const std::vector<TableRecord>& records, const ExtractionPlan& plan,
                        const std::vector<HeldForm>& noted) {
  OtherForms other{std::vector<HeldForm>(records.size()), std::vector<bool>(records.size()),
                   std::vector<bool>(records.size())};
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (!plan.Selects(index)) continue;
    const HeldForm* now = plan.FormOf(index);
    const std::string& written_name = now != nullptr ? now->name : records[index].name;
    if (now == nullptr && noted[index].form == nullptr) continue;
    if (now == nullptr) other.forms[index] = noted[index];
    const std::string& other_name = now != nullptr ? records[index].name : other.forms[index].name;
    other.chosen[index] = true;
    other.in_place[index] = EqualIgnoringCase(written_name, other_name);
  }
  return other;
}

// The chosen records' files in the forms they are not written in now: each that stands beside
// the file written is removed once the extraction is done, and is in the way where it does not
// show its record. By record: whether the very file written shows the record in its other form,
// and so is no edit to keep.
Result<std::vector<bool>> NoteOtherForms(File& master, std::uint64_t master_length,
                                         const std::vector<TableRecord>& records,
                                         const std::vector<HeldForm>& noted, TreeIndex& tree,
                                         int jobs, Preparation& preparation) {
  OtherForms other = OtherFormsOf(records, preparation.plan, noted);
  std::vector<bool> shown_in_place(records.size(), false);
  if (std::find(other.chosen.begin(), other.chosen.end(), true) == other.chosen.end()) {
    return shown_in_place;
  }
  TARVIK_ASSIGN(comparison, CompareTree(master, master_length, records, other.chosen, tree, jobs,
                                        &other.forms));
  for (const TreeFileOfRecords& file : comparison.files) {
    std::size_t index = file.winner();
    const TableRecord& record = records[index];
    if (other.in_place[index]) {
      shown_in_place[index] = file.comparison.state == TreeFileState::kEqual;
      continue;
    }
    switch (file.comparison.state) {
      case TreeFileState::kChanged:
        NoteChanged(record, file, preparation.in_the_way);
        [[fallthrough]];
      case TreeFileState::kEqual:
        preparation.plan.left_over.emplace_back(
            FiletypeOf(record.name).value_or(""),
            file.form != nullptr ? file.form_name : record.name);
        break;
      case TreeFileState::kMissing:
      case TreeFileState::kNotAFile:
        break;
    }
  }
  return shown_in_place;
}

// Reads the table and holds the tree against it. A file that is no master data file, or
// whose table ends early, is not judged here: the extraction finds it, in its place, and
// says why. Only a failure to read a file is a failure here. `jobs` threads compare the tree's
// files.
Result<Preparation> Prepare(File& master, const std::string& master_path, const fs::path& tree_root,
                            const RecordChoice& choice, int jobs,
                            const std::vector<const TreeFormRow*>& forms) {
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
  TreeFormsNote note;
  std::unique_ptr<TreeIndex> held_tree;
  if (root.kind != EntryKind::kMissing) {
    held_tree = std::make_unique<TreeIndex>(tree_root);
    // The tree is the extraction's alone from the comparison on, so that what it found stays so.
    TARVIK_TRY(held_tree->LockForWriting());
    TARVIK_ASSIGN(read_note, ReadTreeFormsNote(*held_tree));
    note = std::move(read_note);
  }
  std::vector<HeldForm> noted = HeldFormsOf(records, note);
  TARVIK_ASSIGN(to_write, FormsToWrite(master, available.file_length, records, preparation.plan,
                                       forms, note, jobs));
  preparation.plan.forms_note = NoteAfter(records, preparation.plan, to_write, std::move(note));
  preparation.plan.forms = to_write;
  if (!held_tree) return preparation;
  TreeIndex& tree = *(preparation.tree = std::move(held_tree));
  bool any_form = preparation.plan.forms_note ||
                  std::any_of(to_write.begin(), to_write.end(),
                              [](const HeldForm& held) { return held.form != nullptr; });
  if (!any_form) {
    TARVIK_ASSIGN(any_found, ListingsFindAnyRecordFile(records, preparation.plan.selected, tree));
    if (!any_found) return preparation;
  }
  TARVIK_ASSIGN(shown_in_place, NoteOtherForms(master, available.file_length, records, noted, tree,
                                               jobs, preparation));
  TARVIK_ASSIGN(comparison, CompareTree(master, available.file_length, records,
                                        preparation.plan.selected, tree, jobs, &to_write));
  preparation.plan.unchanged_tree_files.resize(records.size());
  for (TreeFileOfRecords& file : comparison.files) {
    switch (file.comparison.state) {
      case TreeFileState::kEqual:
        if (file.records.size() == 1) {
          preparation.plan.unchanged_tree_files[file.winner()] = std::move(file.path);
        }
        break;
      case TreeFileState::kChanged:
        if (!shown_in_place[file.winner()]) {
          NoteChanged(records[file.winner()], file, preparation.in_the_way);
        }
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
  auto prepared =
      Prepare(master, options.master_path, options.tree, choice, options.jobs, options.forms);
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
