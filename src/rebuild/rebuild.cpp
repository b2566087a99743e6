#include "rebuild/rebuild.h"

#include <span>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/tree_index.h"
#include "format/master_file.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "format/table_reader.h"
#include "rebuild/insertion.h"
#include "rebuild/master_replacement.h"
#include "rebuild/table_rewrite.h"

namespace tarvik {
namespace {

void ResetRunningValues(OperationState& state) {
  state.HeaderID.clear();
  state.NumberOfFiles = 0;
  state.CurrentFile = 0;
  state.PreviousOffset = 0;
  state.PreviousSize = 0;
}

// The header copied as read, then the table pass: every record rewritten with the length of
// its tree file. `new_head` receives the bytes, also those laid down before a failure.
Status LayHeaderAndTable(Ui& ui, OperationState& state, SequentialReader& old_file,
                         std::vector<std::uint8_t>& new_head, TreeIndex& tree,
                         std::vector<std::string>& tree_files) {
  TARVIK_ASSIGN(header, ReadHeader(old_file, new_head));
  state.HeaderID = header.identifier;
  state.NumberOfFiles = header.file_count;
  if (!ui.Progress(Bar::kAll).SetMax(static_cast<float>(state.NumberOfFiles))) {
    return Error{"", "the progress bar refused the record count"};
  }
  new_head.reserve(DataAreaOffset(state.NumberOfFiles));
  tree_files.reserve(static_cast<std::size_t>(state.NumberOfFiles));
  TableRewrite rewrite{old_file, new_head, tree, tree_files};
  // Counted in an int: a 16-bit count would wrap after record 32767 and never end.
  for (int record = 1; record <= state.NumberOfFiles; ++record) {
    state.CurrentFile = static_cast<std::int16_t>(record);
    TARVIK_TRY(RewriteTableRecord(rewrite, state));
  }
  return {};
}

// The append pass: every record's tree file, in the order of the table just written, with
// the length that table gives it. With `write_back` the disk starts writing the appended
// bytes every kWriteBackStep bytes.
Status AppendTreeFiles(Ui& ui, OperationState& state, std::span<const std::uint8_t> new_head,
                       const std::vector<std::string>& tree_files, File& new_file,
                       bool write_back) {
  std::uint64_t written_back = new_head.size();
  bool with_progress = ui.CheckValue(CheckBox::kShowProgressCurrent) != kUnchecked;
  Copier copier;
  for (int index = 0; index < state.NumberOfFiles; ++index) {
    auto record_bytes = new_head.subspan(kHeaderSize + kRecordSize * index).first<kRecordSize>();
    TableRecord record = DecodeRecord(record_bytes);
    state.Filename = record.name;
    state.Filetype = FiletypeOf(record.name).value_or("");  // the table pass found one
    state.Size = record.size;
    ui.ShowStatus("Inserting " + state.Filename + "...");
    InsertionTarget target{tree_files[static_cast<std::size_t>(index)], new_file, copier};
    TARVIK_TRY(with_progress ? InsertFileWithProgress(ui, state, target)
                             : InsertFile(ui, state, target));
    std::uint64_t appended = std::uint64_t{record.offset} + record.size;
    if (write_back && appended - written_back >= kWriteBackStep) {
      TARVIK_TRY(new_file.StartWriteBack(written_back, appended - written_back));
      written_back = appended;
    }
    ui.Progress(Bar::kAll).Advance(1);
  }
  return {};
}

// Writes NewDatafile whole: header, table, data. In update mode it is flushed to the disk
// before it is closed. The files close when this returns.
Status WriteNewDatafile(Ui& ui, OperationState& state, const std::string& master, bool update) {
  TARVIK_ASSIGN(old_file, File::OpenForReading(master));
  (void)RemoveFile(state.NewDatafile);  // an older one; a failure here is not one of the command
  TARVIK_ASSIGN(new_file, File::Create(state.NewDatafile));

  // Header and table are laid down in memory and written in one piece, also when the table
  // pass fails, so that the new file holds what was copied up to the failure.
  SequentialReader old_reader(old_file);
  std::vector<std::uint8_t> new_head;
  TreeIndex tree(ui.ProgramDirectory());
  std::vector<std::string> tree_files;
  Status laid = LayHeaderAndTable(ui, state, old_reader, new_head, tree, tree_files);
  Status written = new_file.WriteAll(new_head);
  if (!laid) return WithPath(laid.error(), master);
  TARVIK_TRY(written);
  TARVIK_TRY(old_file.Close());

  TARVIK_TRY(AppendTreeFiles(ui, state, new_head, tree_files, new_file, update));
  if (update) TARVIK_TRY(new_file.Sync());
  return new_file.Close();
}

void RunFailurePath(Ui& ui, const std::string& master, const Error& cause) {
  ui.ShowStatus(std::string(kMessageFileCantBeRead), cause.Describe());
  ProgressBar& all = ui.Progress(Bar::kAll);
  all.SetValue(all.Min());
  if (master.empty()) return;
  DeleteIfEmpty(master);
  DeleteIfEmpty(master + std::string(kNewSuffix));
}

}  // namespace

Status RebuildCommand(Ui& ui, OperationState& state) {
  BeginBusy(ui);
  ui.ShowInfoPanel(InfoPanel::kLogo);
  std::string master = ui.MasterPath();
  TARVIK_TRY(EndIfMasterMissing(ui, master));
  ResetRunningValues(state);
  bool update = ui.CheckValue(CheckBox::kUpdateDataFile) == kChecked;
  state.NewDatafile = master + std::string(update ? kTempSuffix : kNewSuffix);

  Status outcome = WriteNewDatafile(ui, state, master, update);
  if (outcome && update) {
    outcome = ReplaceMasterFile(master, state.NewDatafile, master + std::string(kBackupSuffix),
                                ui.CheckValue(CheckBox::kBackup) == kChecked);
  }
  if (outcome) {
    ui.ShowStatus(std::string(update ? kMessageMasterUpdated : kMessageNewMasterCreated));
    ProgressBar& all = ui.Progress(Bar::kAll);
    all.SetValue(all.Min());
  } else {
    RunFailurePath(ui, master, outcome.error());
  }
  EndBusy(ui);
  return outcome;
}

}  // namespace tarvik
