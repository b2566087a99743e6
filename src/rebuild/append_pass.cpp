#include "rebuild/append_pass.h"

#include <algorithm>
#include <optional>
#include <span>

#include "rebuild/insertion.h"

namespace tarvik {
namespace {

// The appended bytes that the disk has been told to start writing: every kWriteBackStep bytes,
// so that the flush before the new file takes its name finds little left to write.
class WriteBackSchedule {
 public:
  explicit WriteBackSchedule(std::uint64_t data_offset)
      : written_back_(data_offset), appended_(data_offset) {}

  // How many bytes may be appended before the disk is to be told (always some: it is told as
  // soon as it is due).
  std::uint64_t BytesUntilDue() const { return written_back_ + kWriteBackStep - appended_; }

  // `bytes` more have been appended; the disk is told once it is due, after the bytes that the
  // copier gathered are written.
  Status Appended(std::uint64_t bytes, Copier& copier, File& new_file) {
    appended_ += bytes;
    if (appended_ - written_back_ < kWriteBackStep) return {};
    TARVIK_TRY(copier.Flush());
    TARVIK_TRY(new_file.StartWriteBack(written_back_, appended_ - written_back_));
    written_back_ = appended_;
    return {};
  }

 private:
  std::uint64_t written_back_;
  std::uint64_t appended_;
};

// What the rebuild tells of each record it appends, before and after.
class InsertionNews {
 public:
  InsertionNews(Ui& ui, RebuildState& state) : ui_(ui), state_(state) {}

  // `record` becomes the current record, named in the status line.
  void Begin(const RecordToAppend& record) {
    state_.Filename = record.filename;
    state_.Filetype = record.filetype;
    state_.Size = record.size;
    ui_.ShowStatus(status_.assign("Inserting ").append(state_.Filename).append("..."));
  }
  // The current record is appended.
  void End() {
    ui_.Progress(Bar::kAll).Advance(1);
    ui_.EntryDone(state_.Filetype, state_.Filename);
  }

 private:
  Ui& ui_;
  RebuildState& state_;
  std::string status_;  // one text for every record's status line
};

// Tells the records of a run as the copy of the run reaches and passes them, so that the
// status line and ProgressAll follow it as they follow one file after another.
class RunNews {
 public:
  RunNews(InsertionNews& news, std::span<RecordToAppend> run) : news_(news), run_(run) {}

  // The copy of the run has moved `copied` bytes.
  void Reached(std::uint64_t copied) {
    for (; next_ < run_.size(); ++next_) {
      if (!begun_) {
        news_.Begin(run_[next_]);
        end_of_next_ += run_[next_].size;
        begun_ = true;
      }
      if (end_of_next_ > copied) return;
      news_.End();
      begun_ = false;
    }
  }

 private:
  InsertionNews& news_;
  std::span<RecordToAppend> run_;
  std::size_t next_ = 0;
  bool begun_ = false;
  std::uint64_t end_of_next_ = 0;
};

// What the copies of the pass share. The tree files go through a copier that gathers the small
// ones; the master data file's bytes through a copier of their own, so that the kernel's copy
// serves them whenever it serves the master data file and the new one, whatever file system the
// tree lies on. The gathered bytes are written before any bytes of the master data file.
struct AppendCopy {
  const AppendFiles& files;
  Copier& tree_copier;
  Copier& master_copier;
  WriteBackSchedule& write_back;

  Status Appended(std::uint64_t bytes) {
    return write_back.Appended(bytes, tree_copier, files.new_datafile);
  }
};

// Appends a run of records that keep their bytes by one copy from the master data file, cut
// only where the disk is to be told to write.
Status AppendKeptRun(InsertionNews& news, std::span<RecordToAppend> run, AppendCopy& copy) {
  std::uint64_t length = 0;
  std::optional<std::uint64_t> from;
  for (const RecordToAppend& record : run) {
    length += record.size;
    if (!from && record.size > 0) from = record.kept_at;
  }
  RunNews run_news(news, run);
  run_news.Reached(0);
  TARVIK_TRY(copy.tree_copier.Flush());
  for (std::uint64_t done = 0; done < length;) {
    std::uint64_t piece = std::min(length - done, copy.write_back.BytesUntilDue());
    TARVIK_TRY(copy.master_copier.Copy(
        copy.files.master, *from + done, copy.files.new_datafile, piece,
        [&run_news, done](std::uint64_t copied) { run_news.Reached(done + copied); }));
    done += piece;
    TARVIK_TRY(copy.Appended(piece));
  }
  run_news.Reached(length);
  return {};
}

// Appends one record: its tree file, or its own bytes of the master data file.
Status AppendRecord(Ui& ui, RebuildState& state, RecordToAppend& record, AppendCopy& copy,
                    FileProgress file_progress) {
  if (record.kept_at) {
    TARVIK_TRY(copy.tree_copier.Flush());
    return AppendWithProgress(ui, state, {copy.files.master, *record.kept_at},
                              copy.files.new_datafile, copy.master_copier, file_progress);
  }
  InsertionTarget target{record.tree_file, copy.files.new_datafile, copy.tree_copier};
  return file_progress != FileProgress::kNone
             ? InsertFileWithProgress(ui, state, target, file_progress)
             : InsertFile(ui, state, target);
}

// The records at the front of `records` that keep their bytes in the master data file and lie
// there end to end, each right behind the one before (an empty one anywhere among them): the
// run that one copy appends. Empty when the first record takes its tree file.
std::span<RecordToAppend> KeptRunAtFront(std::span<RecordToAppend> records) {
  std::size_t length = 0;
  std::optional<std::uint64_t> end;  // where the bytes of the run end in the master data file
  for (const RecordToAppend& record : records) {
    if (!record.kept_at) break;
    if (record.size > 0) {
      if (end && *record.kept_at != *end) break;
      end = *record.kept_at + record.size;
    }
    ++length;
  }
  return records.first(length);
}

// Appends every record through `copy`, in the order of the table just written. Records that
// keep their bytes go by runs; with per-file progress each record goes by itself, so that its
// bar follows its own bytes.
Status AppendEveryRecord(Ui& ui, RebuildState& state, std::vector<RecordToAppend>& to_append,
                         AppendCopy& copy, FileProgress file_progress) {
  InsertionNews news(ui, state);
  std::span<RecordToAppend> rest(to_append);
  while (!rest.empty()) {
    std::span<RecordToAppend> run = KeptRunAtFront(rest);
    if (file_progress == FileProgress::kNone && !run.empty()) {
      TARVIK_TRY(AppendKeptRun(news, run, copy));
      rest = rest.subspan(run.size());
      continue;
    }
    RecordToAppend& record = rest.front();
    news.Begin(record);
    TARVIK_TRY(AppendRecord(ui, state, record, copy, file_progress));
    TARVIK_TRY(copy.Appended(record.size));
    news.End();
    rest = rest.subspan(1);
  }
  return {};
}

}  // namespace

Status AppendTreeFiles(Ui& ui, RebuildState& state, std::uint64_t data_offset,
                       std::vector<RecordToAppend>& to_append, const AppendFiles& files,
                       const RebuildOptions& options) {
  Copier tree_copier(Copier::SmallBlocks::kGathered);
  Copier master_copier;
  WriteBackSchedule write_back(data_offset);
  AppendCopy copy{files, tree_copier, master_copier, write_back};
  Status appended = AppendEveryRecord(ui, state, to_append, copy, options.file_progress);
  Status flushed = tree_copier.Flush();
  TARVIK_TRY(appended);
  return flushed;
}

}  // namespace tarvik
