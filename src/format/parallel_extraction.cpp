#include "format/parallel_extraction.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/workers.h"
#include "format/master_file.h"
#include "io/turns.h"

namespace tarvik {
namespace {

// How many records a thread takes at once: neighbours in the table, whose bytes mostly lie
// in one read of the master data file.
constexpr std::size_t kRecordsPerRun = 64;

// One chosen record, checked and placed.
struct ExtractionJob {
  std::string filename;
  std::string filetype;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  TreeIndex::Place place;
  bool unchanged = false;   // its tree file holds its bytes already
  bool superseded = false;  // a later record writes the same tree file, which gets its bytes
};

// The chosen records up to the first that cannot be extracted, and that one's failure with
// its name, once its record was read.
struct JobList {
  std::vector<ExtractionJob> jobs;
  Status stopped;
  std::string stopped_name;
};

Result<ExtractionJob> CheckAndPlace(const TableState& state, ExtractionSource& source,
                                    const ExtractionPlan& plan, std::size_t index) {
  TARVIK_TRY(CheckTreeName(state.Filename));
  auto range = CheckDataRange(state.Filename, state.Offset, state.Size, source.data_length);
  if (!range) return WithPath(range.error(), source.data.path().string());
  ExtractionJob job{state.Filename, state.Filetype, state.Offset, state.Size, {}, false, false};
  std::string_view unchanged = plan.UnchangedTreeFile(index);
  // Where the tree is the one the comparison listed, the file it found to hold the record's
  // bytes is the one the record's place would name: no place is needed for a file left alone.
  if (!unchanged.empty() && source.tree_of_plan) {
    job.unchanged = true;
    return job;
  }
  TARVIK_ASSIGN(place, source.tree.PlaceFile(state.Filetype, state.Filename));
  job.unchanged = !unchanged.empty() && unchanged == place.path;
  job.place = std::move(place);
  return job;
}

JobList ReadJobs(TableState& state, SequentialReader& table, const std::string& master_path,
                 const ExtractionPlan& plan, ExtractionSource& source) {
  JobList list;
  // Records alike but for case share a tree file: only the last of them writes it, so that it
  // ends with the bytes the serial extraction leaves there.
  std::unordered_map<const std::string*, std::size_t> writer_of_file;  // by stored name
  for (int record = 1; record <= state.NumberOfFiles; ++record) {
    auto index = static_cast<std::size_t>(record - 1);
    if (!plan.Selects(index)) {
      auto skipped = ReadRecord(table);
      if (!skipped) {
        list.stopped = WithPath(skipped.error(), master_path);
        return list;
      }
      continue;
    }
    auto read = ReadTableRecord(table, state);
    if (!read) {
      list.stopped = WithPath(read.error(), master_path);
      return list;
    }
    auto job = CheckAndPlace(state, source, plan, index);
    if (!job) {
      list.stopped = job.error();
      list.stopped_name = state.Filename;
      return list;
    }
    if (!job->unchanged) {
      auto [writer, added] = writer_of_file.try_emplace(job->place.stored_name, list.jobs.size());
      if (!added) {
        list.jobs[writer->second].superseded = true;
        writer->second = list.jobs.size();
      }
    }
    list.jobs.push_back(std::move(job.value()));
  }
  return list;
}

// Whether the job writes a file: its tree file is neither unchanged nor written by a later record.
bool Writes(const ExtractionJob& job) { return !job.unchanged && !job.superseded; }

// Whether any job writes a file: over a tree that holds every one already, none does.
bool AnyWrites(const std::vector<ExtractionJob>& jobs) {
  return std::any_of(jobs.begin(), jobs.end(), Writes);
}

// How many threads make files in one folder at a time. Each making takes the folder's lock in
// the system; a thread that finds it taken spins on it while the holder runs, so that where
// most files go into one folder, four threads burned nearly twice the processor time of one.
// Two keep the folder busy, one making while the other gets ready; the others wait asleep.
constexpr int kMostMakingInOneFolder = 2;

// How many writing threads always go on: two making files in a folder and one writing the bytes
// of the file it made last.
constexpr int kWritersThatStay = kMostMakingInOneFolder + 1;

// How many of the files a thread made had to wait for a turn at their folder.
struct TurnsWaited {
  std::size_t made = 0;
  std::size_t waited = 0;
};

// Writes the tree file of a job that writes one, whole. A file new in its folder is made there
// when one of the folder's `turns` is free.
Status WriteJob(const ExtractionJob& job, ExtractionSource& source, Turns& turns,
                TurnsWaited& waited) {
  Turn turn(job.place.new_name ? &turns : nullptr);
  if (job.place.new_name) ++waited.made;
  if (turn.waited()) ++waited.waited;
  Result<File*> begun = source.writer.Begin(job.place, source.kept);
  turn.GiveBack();
  TARVIK_ASSIGN(file, begun);
  return source.writer.End(source.copier.Copy(source.data, job.offset, *file, job.size));
}

// The records shared among the threads, and what became of each.
class SharedJobs {
 public:
  explicit SharedJobs(const std::vector<ExtractionJob>& jobs)
      : jobs_(jobs),
        runs_(jobs.size(), kRecordsPerRun),
        done_(jobs.size(), false),
        outcomes_(jobs.size()) {
    for (const ExtractionJob& job : jobs) {
      if (Writes(job)) turns_in_.try_emplace(job.place.folder, kMostMakingInOneFolder);
    }
  }

  // The work of one of the `writers` writing threads: runs of records, taken in table order,
  // until there are none left, a failure lies before the next, or the thread leaves the rest to
  // the others.
  void Write(ExtractionSource& source, int writers) {
    std::vector<std::size_t> finished;
    finished.reserve(kRecordsPerRun);
    TurnsWaited waited;
    try {
      for (bool stop = false; !stop && !Leaves(waited, writers);) {
        auto run = runs_.Next();
        if (!run) break;
        for (std::size_t job = run->first; job < run->second && !stop; ++job) {
          stop = first_failure_.Before(job);
          if (stop) break;
          const ExtractionJob& record = jobs_[job];
          if (Writes(record)) {
            outcomes_[job] = WriteJob(record, source, turns_in_.at(record.place.folder), waited);
          }
          if (!outcomes_[job]) {
            first_failure_.Note(job);
            stop = true;
          }
          finished.push_back(job);
        }
        Tell(finished);
      }
    } catch (...) {
      // The failure that ends this thread ends the extraction: no thread starts another record.
      first_failure_.Note(0);
      Tell(finished);
      WriterEnded();
      throw;
    }
    WriterEnded();
  }

  // Whether the thread that `waited` so for the folders' turns leaves the rest to the others: once
  // it made a run of files, more than one in eight of which waited, and more than
  // kWritersThatStay of the `writers` go on. Where making the files is the work (a folder's lock
  // taken for long, as on a disk), threads more than that only wait, each sleeping and waking for
  // every file; where it costs little (in memory), they rarely wait and all of them write.
  bool Leaves(const TurnsWaited& waited, int writers) {
    if (waited.made < kRecordsPerRun || waited.waited * 8 <= waited.made) return false;
    int left = left_.load();
    while (writers - left > kWritersThatStay) {
      if (left_.compare_exchange_weak(left, left + 1)) return true;
    }
    return false;
  }

  // Tells the user of each record in table order as it is done, until every one is, or a
  // failure stops the records behind it: the status line names the failing one last, as the
  // serial extraction leaves it. `writers` threads write. Whether every record was told.
  bool Report(Ui& ui, int writers) {
    std::string status;  // one text for every record's status line
    std::size_t told = 0;
    std::unique_lock lock(mutex_);
    while (told < jobs_.size()) {
      changed_.wait(lock, [&] { return done_[told] || ended_ == writers; });
      if (!done_[told]) return false;
      lock.unlock();
      const ExtractionJob& job = jobs_[told];
      ui.ShowStatus(status.assign("Extracting ").append(job.filename).append("..."));
      if (!outcomes_[told]) return false;
      ui.Progress(Bar::kAll).Advance(1);
      // Only a file written is told: one left as it was is no news.
      if (!job.unchanged) ui.EntryDone(job.filetype, job.filename);
      ++told;
      lock.lock();
    }
    return true;
  }

  // The failure of the first record in table order that failed, if any failed.
  std::optional<Status> Failure() const {
    auto first = first_failure_.item();
    if (!first || outcomes_[*first]) return std::nullopt;
    return outcomes_[*first];
  }

 private:
  void Tell(std::vector<std::size_t>& finished) {
    {
      std::lock_guard lock(mutex_);
      for (std::size_t job : finished) done_[job] = true;
    }
    finished.clear();
    changed_.notify_one();
  }

  void WriterEnded() {
    {
      std::lock_guard lock(mutex_);
      ++ended_;
    }
    changed_.notify_one();
  }

  const std::vector<ExtractionJob>& jobs_;
  RunsInOrder runs_;
  FirstFailure first_failure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> done_;        // guarded by mutex_
  std::vector<Status> outcomes_;  // each written by the thread of its record before done_
  std::unordered_map<const Folder*, Turns> turns_in_;  // by folder, made before the threads
  int ended_ = 0;                                      // guarded by mutex_
  std::atomic<int> left_ = 0;                          // writers that left the rest to the others
};

}  // namespace

Status ExtractInParallel(Ui& ui, TableState& state, SequentialReader& table,
                         const std::string& master_path, const ExtractionPlan& plan,
                         ExtractionSource& source, int jobs) {
  JobList list = ReadJobs(state, table, master_path, plan, source);
  // Over a tree that holds every file already, no thread is started to write none.
  int writing_threads = AnyWrites(list.jobs) ? jobs : 0;
  std::deque<TreeWriter> writers;
  for (int writer = 0; writer < std::max(writing_threads, 1); ++writer) {
    writers.emplace_back(source.tree, source.writer);
  }
  SharedJobs shared(list.jobs);
  auto write = [&](int writer, int writing) {
    ExtractionSource own{source.data, source.data_length, source.tree,
                         writers[static_cast<std::size_t>(writer)], source.kept};
    shared.Write(own, writing);
  };
  RunOnWorkers(writing_threads + 1, [&](int worker, int workers) {
    int writing = workers - 1;
    if (worker > 0) return write(worker - 1, writing);
    // Where no other thread could be started, the calling thread writes every file first.
    if (writing == 0) {
      write(0, 1);
      writing = 1;
    }
    if (shared.Report(ui, writing) && !list.stopped_name.empty()) {
      ui.ShowStatus("Extracting " + list.stopped_name + "...");
    }
  });
  Status finished;
  for (TreeWriter& writer : writers) {
    Status ended = writer.Finish();
    if (finished && !ended) finished = std::move(ended);
    source.writer.TakeOver(writer);
  }
  if (auto failure = shared.Failure()) return *failure;
  TARVIK_TRY(list.stopped);
  return finished;
}

}  // namespace tarvik
