#include "tree/extraction.h"

#include <algorithm>
#include <optional>

#include "format/master_file.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "format/table_reader.h"
#include "tree/parallel_extraction.h"

namespace tarvik {
namespace {

// Adds `step` to the bar's value once for every multiple of `step` that the count of copied
// bytes passed since `before`; a value the bar refuses is not shown.
void AdvanceByMultiples(ProgressBar& bar, std::uint64_t before, std::uint64_t after,
                        std::uint64_t step) {
  for (std::uint64_t k = before / step; k < after / step; ++k) {
    bar.Advance(static_cast<float>(step));
  }
}

// Copies the entry's bytes into `output`, advancing the per-file bar as they go.
Status CopyEntry(const TableState& state, ExtractionSource& source, File& output,
                 ProgressBar* current) {
  CopyObserver observer;
  if (current != nullptr) {
    // The observer keeps its own count: it runs after this block has ended.
    observer = [current, shown = std::uint64_t{0}](std::uint64_t copied) mutable {
      AdvanceByMultiples(*current, shown, copied, kExtractionProgressStep);
      shown = copied;
    };
  }
  return source.copier.Copy(source.data, state.offset, output, state.size, observer);
}

// The entry's bytes into `output`, or for a tree file left as it is (none) only the per-file
// bar's advances.
Status WriteEntry(Ui& ui, const TableState& state, ExtractionSource& source, File* output,
                  bool show_progress) {
  ProgressBar& current = ui.Progress(Bar::kCurrent);
  if (show_progress && !current.SetMax(static_cast<float>(state.size))) {
    return Error{
        output != nullptr ? TextOfPath(output->path()) : std::string(source.unchanged_tree_file),
        "the progress bar refused the entry's size"};
  }
  if (output == nullptr) {
    if (show_progress) {
      AdvanceByMultiples(current, 0, state.size, kExtractionProgressStep);
    }
  } else {
    TARVIK_TRY(CopyEntry(state, source, *output, show_progress ? &current : nullptr));
  }
  if (show_progress) current.SetValue(current.Min());
  return {};
}

Status ExtractEntry(Ui& ui, const TableState& state, ExtractionSource& source, bool show_progress) {
  TARVIK_ASSIGN(placed, CheckAndPlace(state, source));
  if (placed.unchanged) {
    TARVIK_TRY(WriteEntry(ui, state, source, nullptr, show_progress));
  } else if (source.form != nullptr) {
    TARVIK_ASSIGN(bytes, EntryInForm(source.data, state.offset, state.size, *source.form));
    TARVIK_ASSIGN(file, source.writer.Begin(placed.place, source.kept, bytes.size()));
    TARVIK_TRY(source.writer.End(file->WriteAll(bytes)));
  } else {
    // The writer gives the tree file its name only once it is whole.
    TARVIK_ASSIGN(file, source.writer.Begin(placed.place, source.kept, state.size));
    TARVIK_TRY(source.writer.End(WriteEntry(ui, state, source, file, show_progress)));
  }

  ProgressBar& all = ui.Progress(Bar::kAll);
  all.Advance(1);
  // Only a file written is told: one left as it was is no news.
  if (!placed.unchanged) {
    ui.EntryDone(state.file_type, source.form != nullptr ? source.form->name : state.file_name);
  }
  return {};
}

// Whether `unchanged_tree_file`, a tree file that the plan found to hold its record's bytes, is
// still the one at `place` in a tree listed anew since (the user answered a question meanwhile):
// the same path, where an entry stood when its folder was listed. One moved away or removed is
// written again.
bool StillUnchanged(std::string_view unchanged_tree_file, const TreeIndex::Place& place) {
  return !unchanged_tree_file.empty() && !place.new_name && unchanged_tree_file == place.path;
}

}  // namespace

// The table is read in sequence and the data at explicit positions, both through the one open
// file, so that both come from the same file even when another program replaces it meanwhile.
// The file closes when this returns.
Status ExtractEveryRecord(Ui& ui, TableState& state, const std::string& master_path,
                          const ExtractOptions& options, const ExtractionPlan& plan) {
  std::optional<File> opened;
  if (plan.master_file == nullptr) {
    TARVIK_ASSIGN(file, File::OpenForReading(PathFromText(master_path)));
    opened.emplace(std::move(file));
  }
  File& data_file = plan.master_file != nullptr ? *plan.master_file : *opened;
  SequentialReader table(data_file);

  auto header = ReadHeader(table);
  if (!header) return WithPath(header.error(), master_path);
  state.header_id = header->identifier;
  state.header = header->header_bytes;
  state.number_of_files = header->file_count;

  if (!ui.Progress(Bar::kAll).SetMax(
          static_cast<float>(plan.SelectedCount(state.number_of_files)))) {
    return Error{master_path, "the progress bar refused the record count"};
  }
  TARVIK_ASSIGN(data_length, data_file.Length());
  std::optional<TreeIndex> own_tree;
  TreeIndex& tree = plan.tree != nullptr ? *plan.tree : own_tree.emplace(options.tree);
  // The writer takes every work file in the tree that is not its own for a left-over, which
  // holds while no other run writes the tree.
  TARVIK_TRY(tree.LockForWriting());
  TreeWriter writer(tree);
  ExtractionSource source{data_file, data_length, tree, writer};
  source.tree_of_plan = plan.tree != nullptr;
  source.kept.Add(data_file.identity(), "the master data file");

  // Only a ticked box shows the progress within each entry.
  bool show_progress = options.file_progress == FileProgress::kAdvancing;
  // Threads write the files where no bar follows the bytes of each.
  if (options.jobs > 1 && !show_progress) {
    Status extracted = ExtractInParallel(ui, state, table, master_path, plan, source, options.jobs);
    if (extracted) extracted = FinishForms(tree, writer, plan);
    Status finished = writer.Finish();
    TARVIK_TRY(extracted);
    return finished;
  }
  std::string status;  // one text for every file's status line
  for (int record = 1; record <= state.number_of_files; ++record) {
    auto index = static_cast<std::size_t>(record - 1);
    if (!plan.Selects(index)) {
      auto skipped = ReadRecord(table);
      if (!skipped) return WithPath(skipped.error(), master_path);
      continue;
    }
    auto read = ReadTableRecord(table, state);
    if (!read) return WithPath(read.error(), master_path);
    source.unchanged_tree_file = plan.UnchangedTreeFile(index);
    source.form = plan.FormOf(index);
    ui.ShowStatus(status.assign("Extracting ").append(state.file_name).append("..."));
    TARVIK_TRY(show_progress ? ExtractFileWithProgress(ui, state, source)
                             : ExtractFile(ui, state, source));
  }
  // On a failure the writer finishes as it goes.
  Status forms = FinishForms(tree, writer, plan);
  Status finished = writer.Finish();
  TARVIK_TRY(forms);
  return finished;
}

Result<std::vector<std::uint8_t>> EntryInForm(File& data, std::uint64_t offset, std::uint64_t size,
                                              const HeldForm& form) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  TARVIK_TRY(data.ReadExactAt(offset, bytes));
  return form.form->to_tree(bytes);
}

Status FinishForms(TreeIndex& tree, TreeWriter& writer, const ExtractionPlan& plan) {
  if (plan.forms_note) TARVIK_TRY(WriteTreeFormsNote(tree, writer, *plan.forms_note));
  for (const auto& [filetype, name] : plan.left_over) {
    TARVIK_ASSIGN(listed, tree.FindListed(filetype, name));
    if (listed.stored_name != nullptr) TARVIK_TRY(RemoveWithin(listed.folder, *listed.stored_name));
  }
  return {};
}

Result<PlacedFile> CheckAndPlace(const TableState& state, ExtractionSource& source) {
  auto fits = CheckNameAndDataRange(state.file_name, state.offset, state.size, source.data_length);
  if (!fits) return WithPath(fits.error(), source.data.path().string());
  // Where the tree is the one the comparison listed, the file it found to hold the record's
  // bytes is the one the record's place would name: no place is needed for a file left alone.
  if (!source.unchanged_tree_file.empty() && source.tree_of_plan) {
    return PlacedFile{{}, true};
  }
  TARVIK_ASSIGN(
      place, source.tree.PlaceFile(state.file_type,
                                   source.form != nullptr ? source.form->name : state.file_name));
  bool unchanged = StillUnchanged(source.unchanged_tree_file, place);
  return PlacedFile{std::move(place), unchanged};
}

Status ExtractFile(Ui& ui, const TableState& state, ExtractionSource& source) {
  return ExtractEntry(ui, state, source, false);
}

Status ExtractFileWithProgress(Ui& ui, const TableState& state, ExtractionSource& source) {
  return ExtractEntry(ui, state, source, true);
}

std::size_t ExtractionPlan::SelectedCount(std::size_t record_count) const {
  if (selected.empty()) return record_count;
  return static_cast<std::size_t>(std::count(selected.begin(), selected.end(), true));
}

bool ExtractionPlan::Selects(std::size_t record) const {
  return selected.empty() || (record < selected.size() && selected[record]);
}

std::string_view ExtractionPlan::UnchangedTreeFile(std::size_t record) const {
  return record < unchanged_tree_files.size() ? std::string_view(unchanged_tree_files[record])
                                              : std::string_view();
}

const HeldForm* ExtractionPlan::FormOf(std::size_t record) const {
  return record < forms.size() && forms[record].form != nullptr ? &forms[record] : nullptr;
}

}  // namespace tarvik
