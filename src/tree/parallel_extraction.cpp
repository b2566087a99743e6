#include "tree/parallel_extraction.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/workers.h"
#include "io/turns.h"

namespace tarvik {
namespace {

// How many records a thread takes at once: neighbours in the table, whose bytes mostly lie
// in one read of the master data file.
constexpr std::size_t kRecordsPerRun = 64;
// How many records written in another form a run holds at most: each is decoded and encoded
// anew, which takes far longer than its copy, so that they are shared among the threads in
// short runs.
constexpr std::size_t kFormRecordsPerRun = 2;

// No earlier record: see ExtractionJob::after.
constexpr std::size_t kNoRecord = std::numeric_limits<std::size_t>::max();

// The pace a test installed for the extractions of this thread; the writing threads reach it
// through their SharedJobs.
thread_local ExtractionPace* installed_pace = nullptr;

// One chosen record, checked and placed.
struct ExtractionJob {
  std::string filename;
  std::string filetype;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  TreeIndex::Place place;
  bool unchanged = false;   // its tree file holds its bytes already
  bool superseded = false;  // a later record writes the same tree file, which gets its bytes
  // The turns at its folder, for a file new there.
  Turns* turns = nullptr;
  // The form its tree file is written in, or none for its bytes.
  const HeldForm* form = nullptr;
  // The record before it that writes the same tree file and went to the threads before this one
  // was read, or kNoRecord: this one is written after it, so that the file ends with its bytes.
  std::size_t after = kNoRecord;
};

// Where reading the chosen records stopped before the table's end: the failure, and the name of
// the record it belongs to, once that record was read.
struct ReadingStopped {
  Status status;
  std::string name;
};

// Whether the job writes a file: its tree file is neither unchanged nor written by a later record.
bool Writes(const ExtractionJob& job) { return !job.unchanged && !job.superseded; }

// Whether the plan found every chosen record's tree file to hold its bytes already: then no
// thread is started to write none. (Where the tree was listed anew after the plan, the calling
// thread writes the few whose place moved.)
bool LeavesEveryFile(const ExtractionPlan& plan, std::size_t records) {
  for (std::size_t record = 0; record < records; ++record) {
    if (plan.Selects(record) && plan.UnchangedTreeFile(record).empty()) return false;
  }
  return true;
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
// when one of the folder's turns is free.
Status WriteJob(const ExtractionJob& job, ExtractionSource& source, TurnsWaited& waited) {
  // A file in a form is made from the record's bytes before the folder's turn is taken.
  std::vector<std::uint8_t> in_form;
  if (job.form != nullptr) {
    TARVIK_ASSIGN(bytes, EntryInForm(source.data, job.offset, job.size, *job.form));
    in_form = std::move(bytes);
  }
  // A file made without a name takes the folder's lock only to be named, briefly: no turn.
  Turn turn(source.writer.MakesNewFilesUnnamed() ? nullptr : job.turns);
  if (job.turns != nullptr) ++waited.made;
  if (turn.waited()) ++waited.waited;
  Result<File*> begun =
      source.writer.Begin(job.place, source.kept, job.form != nullptr ? in_form.size() : job.size);
  turn.GiveBack();
  TARVIK_ASSIGN(file, begun);
  if (job.form != nullptr) return source.writer.End(file->WriteAll(in_form));
  return source.writer.End(source.copier.Copy(source.data, job.offset, *file, job.size));
}

// The chosen records, read and placed by the calling thread and handed to the writing threads
// in runs of neighbours as they are placed, so that the threads write the first runs while the
// rest of the table is read; and what became of each.
class SharedJobs {
 public:
  // Room for `most` records, as many as the plan selects, and for the failures of up to
  // `most_writers` writing threads, one each: a thread that ends by an exception tells what it
  // did without taking memory.
  SharedJobs(std::size_t most, int most_writers) : done_(most, false), pace_(installed_pace) {
    jobs_.reserve(most);
    handed_jobs_ = jobs_.data();
    failures_.reserve(static_cast<std::size_t>(std::max(most_writers, 1)));
  }

  // Held by a writing thread from its start: however the thread ends, its end is told, so that
  // the calling thread never waits for a thread that is gone. An exception that ends it ends
  // the extraction: no thread starts another record.
  class WriterEnd {
   public:
    explicit WriterEnd(SharedJobs& shared)
        : shared_(shared), exceptions_(std::uncaught_exceptions()) {}
    ~WriterEnd() { shared_.WriterEnded(std::uncaught_exceptions() > exceptions_); }
    WriterEnd(const WriterEnd&) = delete;
    WriterEnd& operator=(const WriterEnd&) = delete;

   private:
    SharedJobs& shared_;
    int exceptions_;
  };

  // Adds the next chosen record, on the calling thread; it goes to the threads with its run.
  // Records alike but for case share a tree file: only the last of them writes it where it comes
  // before the earlier ones went to the threads, else each writes after the one before it.
  void Add(ExtractionJob job) {
    std::size_t index = jobs_.size();
    if (pace_ != nullptr) pace_->Placed(index);
    if (!job.unchanged) {
      auto [writer, added] = writer_of_file_.try_emplace(job.place.stored_name, index);
      if (!added) {
        ExtractionJob& earlier = jobs_[writer->second];
        if (writer->second < handed_out_) {
          job.after = writer->second;
        } else {
          earlier.superseded = true;
          job.after = earlier.after;
        }
        writer->second = index;
      }
      if (job.place.new_name) job.turns = TurnsAt(*job.place.folder);
    }
    if (job.form != nullptr) ++forms_not_handed_out_;
    jobs_.push_back(std::move(job));
    if (jobs_.size() - handed_out_ == kRecordsPerRun ||
        forms_not_handed_out_ == kFormRecordsPerRun) {
      HandOut();
    }
  }

  // No record comes after those added: the last run goes to the threads, and a thread that waits
  // for another ends.
  void EndReading() noexcept {
    HandOut();
    {
      std::lock_guard lock(mutex_);
      reading_ended_ = true;
    }
    changed_.notify_all();
  }

  // Whether a writing thread failed: no record behind the failure is to be read.
  bool AnyFailed() const { return first_failure_.item().has_value(); }

  // The calling thread failed by an exception: no thread starts another record.
  void Abandon() noexcept {
    NoteFailure(0);
    EndReading();
  }

  // The work of one of the `writers` writing threads, which holds a WriterEnd: runs of records,
  // taken in table order, until there are none left, a failure lies before the next, or the
  // thread leaves the rest to the others.
  void Write(ExtractionSource& source, int writers) {
    std::vector<std::size_t> finished;
    std::optional<Failed> failed;
    TurnsWaited waited;
    try {
      finished.reserve(kRecordsPerRun);
      for (bool stop = false; !stop && !LeavesTheRestToOthers(waited, writers);) {
        auto run = NextRun();
        if (!run) break;
        for (std::size_t job = run->first; job < run->second && !stop; ++job) {
          const ExtractionJob& record = handed_jobs_[job];
          if (pace_ != nullptr) pace_->Starting(job);
          stop = first_failure_.Before(job) || !AfterEarlierWriter(record, job, run->first);
          if (stop) break;
          if (Writes(record)) {
            Status written = WriteJob(record, source, waited);
            if (!written) {
              NoteFailure(job);
              failed.emplace(Failed{job, std::move(written)});
              stop = true;
            }
          }
          finished.push_back(job);
        }
        Tell(finished, failed);
      }
    } catch (...) {
      // The records finished are told all the same; the thread's WriterEnd stops the others.
      Tell(finished, failed);
      throw;
    }
  }

  // Tells the user of each record in table order as it is done, until every one read is, or a
  // failure stops the records behind it: the status line names the failing one last, as the
  // serial extraction leaves it. Called once the reading ended; `writers` threads write. Whether
  // every record was told.
  bool Report(Ui& ui, int writers) {
    std::string status;  // one text for every record's status line
    std::size_t told = 0;
    std::unique_lock lock(mutex_);
    while (told < jobs_.size()) {
      changed_.wait(lock, [&] { return done_[told] || ended_ == writers; });
      if (!done_[told]) return false;
      bool failed = FailureOf(told) != nullptr;
      lock.unlock();
      const ExtractionJob& job = jobs_[told];
      ui.ShowStatus(status.assign("Extracting ").append(job.filename).append("..."));
      if (failed) return false;
      ui.Progress(Bar::kAll).Advance(1);
      // Only a file written is told: one left as it was is no news.
      if (!job.unchanged) {
        ui.EntryDone(job.filetype, job.form != nullptr ? job.form->name : job.filename);
      }
      ++told;
      lock.lock();
    }
    return true;
  }

  // The failure of the first record in table order that failed, if any failed.
  std::optional<Status> Failure() {
    auto first = first_failure_.item();
    std::lock_guard lock(mutex_);
    const Status* failure = first ? FailureOf(*first) : nullptr;
    return failure != nullptr ? std::optional(*failure) : std::nullopt;
  }

 private:
  // A record whose file could not be written, and why.
  struct Failed {
    std::size_t job;
    Status status;
  };

  // The failure of record `job`, if its file could not be written. Needs mutex_.
  const Status* FailureOf(std::size_t job) const {
    auto failed = std::find_if(failures_.begin(), failures_.end(),
                               [job](const Failed& failure) { return failure.job == job; });
    return failed != failures_.end() ? &failed->status : nullptr;
  }

  // The turns of the threads that make files in `folder`, made for it at its first file; none
  // in a folder held in memory, where a file is made so quickly that a thread waiting for the
  // folder's lock spins only briefly, and every thread may make files at once.
  Turns* TurnsAt(const Folder& folder) {
    auto [turns, added] = turns_in_.try_emplace(&folder);
    if (added && !folder.InMemory()) {
      turns->second = std::make_unique<Turns>(kMostMakingInOneFolder);
    }
    return turns->second.get();
  }

  // Gives the records added since the last time to the threads.
  void HandOut() {
    forms_not_handed_out_ = 0;
    if (jobs_.size() == handed_out_) return;
    {
      std::lock_guard lock(mutex_);
      handed_out_ = jobs_.size();
    }
    changed_.notify_all();
  }

  // The next run of records for a writing thread, once the calling thread has handed it out;
  // none when the reading ended and every run is taken.
  std::optional<std::pair<std::size_t, std::size_t>> NextRun() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next_run_ < handed_out_ || reading_ended_; });
    if (next_run_ >= handed_out_) return std::nullopt;
    std::pair run{next_run_, std::min(next_run_ + kRecordsPerRun, handed_out_)};
    std::size_t forms = 0;
    for (std::size_t job = run.first; job < run.second; ++job) {
      if (handed_jobs_[job].form != nullptr && ++forms == kFormRecordsPerRun) {
        run.second = job + 1;
        break;
      }
    }
    next_run_ = run.second;
    return run;
  }

  // Waits until the record that `record` (number `job`) is written after is done: at once when
  // that one lies in the thread's own run from `run_begin`, which wrote it before. Whether it
  // may be written: no failure came before it meanwhile.
  bool AfterEarlierWriter(const ExtractionJob& record, std::size_t job, std::size_t run_begin) {
    if (record.after == kNoRecord || record.after >= run_begin) return true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[record.after] || first_failure_.Before(job); });
    return !first_failure_.Before(job);
  }

  // Whether the thread that `waited` so for the folders' turns leaves the rest to the others: once
  // it made a run of files, more than one in eight of which waited, and more than
  // kWritersThatStay of the `writers` go on. Where making the files is the work (a folder's lock
  // taken for long, as on a disk), threads more than that only wait, each sleeping and waking for
  // every file; where it costs little (in memory), they rarely wait and all of them write.
  bool LeavesTheRestToOthers(const TurnsWaited& waited, int writers) {
    if (waited.made < kRecordsPerRun || waited.waited * 8 <= waited.made) return false;
    int left = left_.load();
    while (writers - left > kWritersThatStay) {
      if (left_.compare_exchange_weak(left, left + 1)) return true;
    }
    return false;
  }

  // Notes the records a thread finished and the failure that stopped it, if one did, in the
  // room made at the start.
  void Tell(std::vector<std::size_t>& finished, std::optional<Failed>& failed) {
    {
      std::lock_guard lock(mutex_);
      for (std::size_t job : finished) done_[job] = true;
      if (failed) failures_.push_back(std::move(*failed));
    }
    finished.clear();
    failed.reset();
    changed_.notify_all();
  }

  // Record `job` failed, or with 0 an exception ended a thread: no thread starts a record
  // behind it from now on.
  void NoteFailure(std::size_t job) noexcept {
    first_failure_.Note(job);
    if (pace_ != nullptr) pace_->FailureNoted();
  }

  // A writing thread ended, by an exception when `failed`.
  void WriterEnded(bool failed) noexcept {
    {
      std::lock_guard lock(mutex_);
      if (failed) NoteFailure(0);
      ++ended_;
    }
    changed_.notify_all();
  }

  // Added by the calling thread within the room made at the start, so that a record once handed
  // out stays where it is and is only read; the writing threads reach it through handed_jobs_,
  // never through the vector the calling thread adds to.
  std::vector<ExtractionJob> jobs_;
  const ExtractionJob* handed_jobs_ = nullptr;
  // The records in another form added since the last run was handed out.
  std::size_t forms_not_handed_out_ = 0;
  // The record that writes each tree file, by the stored name, in one arena dropped whole; the
  // calling thread's.
  std::pmr::monotonic_buffer_resource writers_memory_;
  std::pmr::unordered_map<const std::string*, std::size_t> writer_of_file_{&writers_memory_};
  // The turns at each folder a file is made in; only the calling thread adds one.
  std::unordered_map<const Folder*, std::unique_ptr<Turns>> turns_in_;
  FirstFailure first_failure_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Records the threads may take: written under mutex_ by the calling thread, which alone reads
  // it without.
  std::size_t handed_out_ = 0;
  std::size_t next_run_ = 0;      // where the next run begins; guarded by mutex_
  bool reading_ended_ = false;    // guarded by mutex_
  std::vector<bool> done_;        // guarded by mutex_
  std::vector<Failed> failures_;  // guarded by mutex_; at most one for each writing thread
  int ended_ = 0;                 // guarded by mutex_
  std::atomic<int> left_ = 0;     // writers that left the rest to the others
  ExtractionPace* pace_;          // a test's, or none
};

// Reads the chosen records and adds each to `shared` once it is checked and placed, up to the
// first that cannot be extracted, or one a writing thread failed before.
ReadingStopped ReadJobs(TableState& state, SequentialReader& table, const std::string& master_path,
                        const ExtractionPlan& plan, ExtractionSource& source, SharedJobs& shared) {
  for (int record = 1; record <= state.number_of_files && !shared.AnyFailed(); ++record) {
    auto index = static_cast<std::size_t>(record - 1);
    if (!plan.Selects(index)) {
      auto skipped = ReadRecord(table);
      if (!skipped) return {WithPath(skipped.error(), master_path), {}};
      continue;
    }
    auto read = ReadTableRecord(table, state);
    if (!read) return {WithPath(read.error(), master_path), {}};
    source.unchanged_tree_file = plan.UnchangedTreeFile(index);
    source.form = plan.FormOf(index);
    auto placed = CheckAndPlace(state, source);
    if (!placed) return {placed.error(), state.file_name};
    ExtractionJob job{state.file_name, state.file_type,          state.offset,
                      state.size,      std::move(placed->place), placed->unchanged};
    job.form = source.form;
    shared.Add(std::move(job));
  }
  return {};
}

// Finishes the writers of the threads, once they have ended, each before the extraction's own
// writer `main`, which takes what it found. The first failure of one, if any failed.
Status FinishWriters(std::deque<TreeWriter>& writers, TreeWriter& main) {
  Status finished;
  for (TreeWriter& writer : writers) {
    Status ended = writer.Finish();
    if (finished && !ended) finished = std::move(ended);
    main.TakeOver(writer);
  }
  return finished;
}

}  // namespace

void SetExtractionPace(ExtractionPace* pace) { installed_pace = pace; }

Status ExtractInParallel(Ui& ui, TableState& state, SequentialReader& table,
                         const std::string& master_path, const ExtractionPlan& plan,
                         ExtractionSource& source, int jobs) {
  auto records = static_cast<std::size_t>(std::max<int>(state.number_of_files, 0));
  // Over a tree that holds every file already, no thread is started to write none.
  int writing_threads = LeavesEveryFile(plan, records) ? 0 : jobs;
  // Made before the writers and so gone after them: a file a writer still has open when an
  // exception ends the extraction is ended at its place, which the jobs hold.
  SharedJobs shared(plan.SelectedCount(records), writing_threads);
  std::deque<TreeWriter> writers;
  for (int writer = 0; writer < std::max(writing_threads, 1); ++writer) {
    writers.emplace_back(source.tree, source.writer);
  }
  auto write = [&](int writer, int writing) {
    SharedJobs::WriterEnd end(shared);
    ExtractionSource own{source.data, source.data_length, source.tree,
                         writers[static_cast<std::size_t>(writer)], source.kept};
    shared.Write(own, writing);
  };
  ReadingStopped stopped;
  auto read_and_report = [&](int writing) {
    stopped = ReadJobs(state, table, master_path, plan, source, shared);
    shared.EndReading();
    // Where no other thread could be started, the calling thread writes every file now.
    if (writing == 0) {
      write(0, 1);
      writing = 1;
    }
    if (shared.Report(ui, writing) && !stopped.name.empty()) {
      ui.ShowStatus("Extracting " + stopped.name + "...");
    }
  };
  try {
    RunOnWorkers(writing_threads + 1, [&](int worker, int workers) {
      int writing = workers - 1;
      if (worker > 0) return write(worker - 1, writing);
      try {
        read_and_report(writing);
      } catch (...) {
        // Out of memory while reading or telling: the writing threads stop too.
        shared.Abandon();
        throw;
      }
    });
  } catch (...) {
    // The files the writers still have open end as after any failure, and the folders a
    // writer spoilt stay out of place.
    (void)FinishWriters(writers, source.writer);
    throw;
  }
  Status finished = FinishWriters(writers, source.writer);
  if (auto failure = shared.Failure()) return *failure;
  TARVIK_TRY(stopped.status);
  return finished;
}

}  // namespace tarvik
