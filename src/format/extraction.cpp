#include "format/extraction.h"

#include "format/master_file.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "format/table_reader.h"

namespace tarvik {
namespace {

// An entry's data must lie inside the master data file and end at a position that a signed
// 32-bit value holds. Checked before the entry's file is created.
Status CheckDataRange(const OperationState& state, std::uint64_t data_length,
                      const std::string& master_path) {
  if (state.Size == 0) return {};
  auto end = static_cast<std::uint64_t>(state.Offset) + static_cast<std::uint64_t>(state.Size);
  if (end > kLastDataPosition) {
    return Error{master_path, "the data of " + state.Filename + " ends behind position 2147483647"};
  }
  if (end > data_length) {
    return Error{master_path, "the data of " + state.Filename + " runs past the end of the file"};
  }
  return {};
}

// Adds `step` to the bar's value once for every multiple of `step` that the count of copied
// bytes passed since `before`; a value the bar refuses is not shown.
void AdvanceByMultiples(ProgressBar& bar, std::uint64_t before, std::uint64_t after,
                        std::uint64_t step) {
  for (std::uint64_t k = before / step; k < after / step; ++k) {
    bar.Advance(static_cast<float>(step));
  }
}

// Copies the current record's data into `output`, with the per-file bar following when told.
Status CopyEntry(Ui& ui, const OperationState& state, ExtractionSource& source, File& output,
                 bool show_progress) {
  ProgressBar& current = ui.Progress(Bar::kCurrent);
  CopyObserver observer;
  if (show_progress) {
    if (!current.SetMax(static_cast<float>(state.Size))) {
      return Error{output.path(), "the progress bar refused the entry's size"};
    }
    // The observer keeps its own count: it runs after this block has ended.
    observer = [&current, shown = std::uint64_t{0}](std::uint64_t copied) mutable {
      AdvanceByMultiples(current, shown, copied, kExtractionProgressStep);
      shown = copied;
    };
  }
  TARVIK_TRY(source.copier.Copy(source.data, static_cast<std::uint64_t>(state.Offset), output,
                                static_cast<std::uint64_t>(state.Size), observer));
  if (show_progress) current.SetValue(current.Min());
  return {};
}

Status ExtractEntry(Ui& ui, const OperationState& state, ExtractionSource& source,
                    bool show_progress) {
  TARVIK_TRY(CheckTreeName(state.Filename));
  TARVIK_TRY(CheckDataRange(state, source.data_length, source.data.path()));
  TARVIK_ASSIGN(output_path, source.tree.PlaceFile(state.Filetype, state.Filename));
  // An existing file is written over and then cut where the entry's bytes end, never emptied
  // first: giving its blocks back only to take new ones costs the file system far more than
  // the copy. On a failure, too, the file holds only the bytes written so far.
  TARVIK_ASSIGN(output, File::OpenForOverwrite(std::move(output_path)));
  Status copied = CopyEntry(ui, state, source, output, show_progress);
  Status cut = output.CutBehindPosition();
  TARVIK_TRY(copied);
  TARVIK_TRY(cut);
  TARVIK_TRY(output.Close());

  ProgressBar& all = ui.Progress(Bar::kAll);
  all.Advance(1);
  return {};
}

// Steps 3 to 6 of the extraction: opens the file twice, decodes the header and extracts
// every record. The files close when this returns.
Status ExtractEveryRecord(Ui& ui, OperationState& state, const std::string& master_path) {
  TARVIK_ASSIGN(table_file, File::OpenForReading(master_path));
  TARVIK_ASSIGN(data_file, File::OpenForReading(master_path));
  SequentialReader table(table_file);

  auto header = ReadHeader(table);
  if (!header) return WithPath(header.error(), master_path);
  state.HeaderID = header->identifier;
  state.Header = header->header_bytes;
  state.NumberOfFiles = header->file_count;

  if (!ui.Progress(Bar::kAll).SetMax(static_cast<float>(state.NumberOfFiles))) {
    return Error{master_path, "the progress bar refused the record count"};
  }
  TARVIK_ASSIGN(data_length, data_file.Length());
  TreeIndex tree(ui.ProgramDirectory());
  Copier copier(/*small_blocks_through_buffer=*/true);
  ExtractionSource source{data_file, data_length, tree, copier};

  bool show_progress = ui.CheckValue(CheckBox::kShowProgressCurrent) == kChecked;
  for (int record = 1; record <= state.NumberOfFiles; ++record) {
    auto read = ReadTableRecord(table, state);
    if (!read) return WithPath(read.error(), master_path);
    ui.ShowStatus("Extracting " + state.Filename + "...");
    TARVIK_TRY(show_progress ? ExtractFileWithProgress(ui, state, source)
                             : ExtractFile(ui, state, source));
  }
  return {};
}

void RunFailurePath(Ui& ui, const std::string& master_path, const Error& cause) {
  ui.ShowStatus(std::string(kMessageFileCantBeRead), cause.Describe());
  ProgressBar& all = ui.Progress(Bar::kAll);
  all.SetValue(all.Min());
  DeleteIfEmpty(master_path);
}

}  // namespace

Status ReadTableRecord(SequentialReader& table, OperationState& state) {
  state.Filename.clear();
  state.Filetype.clear();
  state.Offset = 0;
  state.Size = 0;
  TARVIK_ASSIGN(record, ReadRecord(table));
  state.Filename = std::move(record.name);
  auto filetype = FiletypeOf(state.Filename);
  if (!filetype) return Error{"", "the name \"" + state.Filename + "\" has no file type"};
  state.Filetype = std::move(*filetype);
  if (record.bundle_byte != kBundleByte) {
    return Error{"", "the record " + state.Filename + " has the bundle byte " +
                         std::to_string(record.bundle_byte) + " instead of 1"};
  }
  state.Offset = record.offset;
  state.Size = record.size;
  return {};
}

Status ExtractFile(Ui& ui, const OperationState& state, ExtractionSource& source) {
  return ExtractEntry(ui, state, source, false);
}

Status ExtractFileWithProgress(Ui& ui, const OperationState& state, ExtractionSource& source) {
  return ExtractEntry(ui, state, source, true);
}

Status ExtractAll(Ui& ui, OperationState& state) {
  ui.ShowStatus(std::string(kMessageCheckingStructure));
  state.HeaderID.clear();
  state.NumberOfFiles = 0;
  std::string master_path = ui.MasterPath();

  Status outcome = ExtractEveryRecord(ui, state, master_path);
  if (outcome) {
    ui.ShowStatus(std::string(kMessageDataFilesExtracted));
    ProgressBar& all = ui.Progress(Bar::kAll);
    all.SetValue(all.Min());
  } else {
    RunFailurePath(ui, master_path, outcome.error());
  }
  EndBusy(ui);
  return outcome;
}

}  // namespace tarvik
