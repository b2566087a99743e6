#include "rebuild/append_pass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>

#include "core/workers.h"
#include "io/copier.h"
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
    state_.file_name = record.filename;
    state_.file_type = record.filetype;
    state_.size = record.size;
    ui_.ShowStatus(status_.assign("Inserting ").append(state_.file_name).append("..."));
  }
  // The current record is appended.
  void End() {
    ui_.Progress(Bar::kAll).Advance(1);
    ui_.EntryDone(state_.file_type, state_.file_name);
  }

 private:
  Ui& ui_;
  RebuildState& state_;
  std::string status_;  // one text for every record's status line
};

// Tells the records of a run as the copy of the run reaches and passes them, so that the
// status line and the overall bar follow it as they follow one file after another.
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

// Appends one record: its tree file, its bytes made from its tree file in another form, or its
// own bytes of the master data file.
Status AppendRecord(Ui& ui, RebuildState& state, RecordToAppend& record, AppendCopy& copy,
                    FileProgress file_progress) {
  if (record.in_form) {
    TARVIK_TRY(copy.tree_copier.Flush());
    return copy.files.new_datafile.WriteAll(*record.in_form);
  }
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

// The append pass shared among worker threads. Each record's place in the new file is known
// from the table: right behind the record before it. The records are cut into chunks of
// neighbours, which the workers take in table order, one after another, and copy into their
// places, each with copiers of its own. The calling thread copies nothing: it tells the records
// in table order as their chunks are done, and lets the disk start writing the part of the new
// file that is complete.

// A chunk holds records of at most this many bytes together (a larger record makes one alone),
// and at most kMostChunkRecords of them; fewer when the records are few, so that each worker
// gets about kChunksPerWorker chunks.
constexpr std::uint64_t kChunkBytes = 4 << 20;
constexpr std::size_t kMostChunkRecords = 64;
constexpr std::size_t kChunksPerWorker = 4;

enum class ChunkState {
  kPending,  // not copied yet, or being copied
  kDone,     // every record in place, and nothing of it left in a copier's buffer
  kFailed,   // `failed_at` failed with `failure`; the records before it are in place
  kSkipped,  // left, or left off, as a failure earlier in table order makes it of no use
};

struct Chunk {
  std::size_t begin = 0;  // the index of its first record
  std::size_t end = 0;    // behind its last record
  std::uint64_t at = 0;   // where its first record goes in the new file
  ChunkState state = ChunkState::kPending;
  std::size_t failed_at = 0;
  Status failure;
};

// Cuts the records into chunks, each with the place of its first record, the first at
// `data_offset`.
std::vector<Chunk> PlanChunks(std::span<const RecordToAppend> records, std::uint64_t data_offset,
                              int workers) {
  std::size_t most_records = std::clamp<std::size_t>(
      records.size() / (static_cast<std::size_t>(workers) * kChunksPerWorker), 1,
      kMostChunkRecords);
  std::vector<Chunk> chunks;
  std::uint64_t at = data_offset;
  for (std::size_t begin = 0; begin < records.size();) {
    Chunk chunk;
    chunk.begin = begin;
    chunk.end = begin;
    chunk.at = at;
    std::uint64_t bytes = 0;
    while (chunk.end < records.size() && chunk.end - begin < most_records &&
           (chunk.end == begin || bytes + records[chunk.end].size <= kChunkBytes)) {
      bytes += records[chunk.end++].size;
    }
    chunks.push_back(std::move(chunk));
    begin = chunks.back().end;
    at += bytes;
  }
  return chunks;
}

// What the workers and the calling thread share: the chunks, the next one to take and the
// first record in table order known to have failed, which makes every record behind it useless.
class SharedAppend {
 public:
  SharedAppend(std::vector<RecordToAppend>& records, std::vector<Chunk> chunks,
               const AppendFiles& files)
      : records(records), chunks(std::move(chunks)), files(files) {}

  // The next chunk in table order that no worker has taken, or none.
  Chunk* TakeChunk() {
    std::size_t next = next_chunk_.fetch_add(1);
    return next < chunks.size() ? &chunks[next] : nullptr;
  }
  // Whether a record at or before `record` in table order has failed: `record` is of no use.
  bool Useless(std::size_t record) const {
    auto failed = first_failed_.item();
    return failed && *failed <= record;
  }
  // The record `record` failed, or the new file up to it could not be finished.
  void Failed(std::size_t record) { first_failed_.Note(record); }
  // The chunk is done, failed or skipped; the calling thread is told.
  void Finish(Chunk& chunk, ChunkState state, std::size_t failed_at = 0, Status failure = {}) {
    if (state == ChunkState::kFailed) Failed(failed_at);
    {
      std::lock_guard lock(mutex_);
      chunk.failed_at = failed_at;
      chunk.failure = std::move(failure);
      chunk.state = state;
    }
    finished_.notify_all();
  }
  // Waits until the chunk is no longer pending.
  ChunkState WaitFor(const Chunk& chunk) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&chunk] { return chunk.state != ChunkState::kPending; });
    return chunk.state;
  }

  std::vector<RecordToAppend>& records;
  std::vector<Chunk> chunks;
  const AppendFiles& files;

 private:
  std::atomic<std::size_t> next_chunk_ = 0;
  FirstFailure first_failed_;
  std::mutex mutex_;
  std::condition_variable finished_;
};

// The copiers of one worker: the tree files gathered, the master data file's bytes by the
// kernel's copy where it serves, as in the pass of one thread.
struct WorkerCopiers {
  Copier tree{Copier::SmallBlocks::kGathered};
  Copier master;
};

// Copies a run of records that keep their bytes end to end in the master data file to `at`.
Status CopyKeptRunTo(std::span<const RecordToAppend> run, std::uint64_t at,
                     const AppendFiles& files, Copier& copier) {
  std::uint64_t length = 0;
  std::optional<std::uint64_t> from;
  for (const RecordToAppend& record : run) {
    length += record.size;
    if (!from && record.size > 0) from = record.kept_at;
  }
  if (length == 0) return {};
  return copier.CopyTo(files.master, *from, files.new_datafile, at, length);
}

// Copies the records of the chunk into their places and tells how that went. A run of records
// that keep their bytes is copied at once, and fails as a whole at its first record; so do the
// tree files gathered when they cannot be written at the end.
void CopyChunk(SharedAppend& shared, Chunk& chunk, WorkerCopiers& copiers) {
  std::span<RecordToAppend> records(shared.records);
  std::uint64_t at = chunk.at;
  for (std::size_t index = chunk.begin; index < chunk.end;) {
    if (shared.Useless(index)) {
      (void)copiers.tree.Flush();
      return shared.Finish(chunk, ChunkState::kSkipped);
    }
    std::span<RecordToAppend> run = KeptRunAtFront(records.subspan(index, chunk.end - index));
    if (run.empty()) run = records.subspan(index, 1);
    RecordToAppend& first = run.front();
    InsertionTarget target{first.tree_file, shared.files.new_datafile, copiers.tree};
    Status copied = first.kept_at   ? CopyKeptRunTo(run, at, shared.files, copiers.master)
                    : first.in_form ? shared.files.new_datafile.WriteAllAt(at, *first.in_form)
                                    : InsertFileAt(target, first.size, at);
    if (!copied) {
      (void)copiers.tree.Flush();  // the records before it are whole in the new file
      return shared.Finish(chunk, ChunkState::kFailed, index, std::move(copied));
    }
    for (const RecordToAppend& record : run) at += record.size;
    index += run.size();
  }
  Status flushed = copiers.tree.Flush();
  if (!flushed) return shared.Finish(chunk, ChunkState::kFailed, chunk.begin, std::move(flushed));
  shared.Finish(chunk, ChunkState::kDone);
}

// A worker: takes chunk after chunk until none is left or the next is of no use. A chunk it
// leaves by an exception is skipped, and so is every later record, so that the calling thread
// waits for nothing more.
void CopyChunks(SharedAppend& shared) {
  WorkerCopiers copiers;
  while (Chunk* chunk = shared.TakeChunk()) {
    if (shared.Useless(chunk->begin)) return shared.Finish(*chunk, ChunkState::kSkipped);
    try {
      CopyChunk(shared, *chunk, copiers);
    } catch (...) {
      shared.Failed(0);
      shared.Finish(*chunk, ChunkState::kSkipped);
      throw;
    }
  }
}

// The calling thread: tells every record in table order once its chunk is done ("Inserting
// NAME...", then the overall bar and the entry done), and every kWriteBackStep bytes lets the disk
// start writing the start of the new file that is complete. At a failure it tells the records
// before the failing one, then that one's status line, and answers the failure. `complete`
// follows the end of the records before the first failure, all in place.
Status FollowChunks(SharedAppend& shared, InsertionNews& news, std::uint64_t& complete) {
  std::uint64_t written_back = complete;
  for (const Chunk& chunk : shared.chunks) {
    ChunkState state = shared.WaitFor(chunk);
    if (state == ChunkState::kSkipped) return Error{"", "the copy of the records ended early"};
    std::size_t whole_end = state == ChunkState::kDone ? chunk.end : chunk.failed_at;
    for (std::size_t index = chunk.begin; index < whole_end; ++index) {
      news.Begin(shared.records[index]);
      news.End();
      complete += shared.records[index].size;
    }
    if (state == ChunkState::kFailed) {
      news.Begin(shared.records[chunk.failed_at]);
      return chunk.failure;
    }
    if (complete - written_back < kWriteBackStep) continue;
    Status started =
        shared.files.new_datafile.StartWriteBack(written_back, complete - written_back);
    if (!started) {
      shared.Failed(chunk.end);
      return started;
    }
    written_back = complete;
  }
  return {};
}

// Appends every record with `jobs` workers. After a failure the new file ends behind the
// records before the failing one, all whole, as the pass of one thread leaves it.
Status AppendOnWorkers(Ui& ui, RebuildState& state, std::uint64_t data_offset,
                       std::vector<RecordToAppend>& to_append, const AppendFiles& files, int jobs) {
  SharedAppend shared(to_append, PlanChunks(to_append, data_offset, jobs), files);
  files.new_datafile.LimitWritingThreads();
  InsertionNews news(ui, state);
  std::uint64_t complete = data_offset;
  Status followed;
  RunOnWorkers(jobs + 1, [&](int worker, int workers) {
    if (worker > 0) return CopyChunks(shared);
    // Where no other thread could be started, the calling thread copies every chunk first.
    if (workers == 1) CopyChunks(shared);
    try {
      followed = FollowChunks(shared, news, complete);
    } catch (...) {
      shared.Failed(0);
      throw;
    }
  });
  if (!followed) (void)files.new_datafile.CutAt(complete);
  return followed;
}

}  // namespace

Status AppendTreeFiles(Ui& ui, RebuildState& state, std::uint64_t data_offset,
                       std::vector<RecordToAppend>& to_append, const AppendFiles& files,
                       const RebuildOptions& options) {
  if (options.jobs > 1 && options.file_progress == FileProgress::kNone) {
    return AppendOnWorkers(ui, state, data_offset, to_append, files, options.jobs);
  }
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
