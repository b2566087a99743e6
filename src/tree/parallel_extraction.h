#pragma once
// An extraction whose tree files a few threads write at once. The calling thread reads the table
// and checks and places every chosen record in table order (the type folders are made as their
// first record is placed), and hands the records to the threads in runs that follow the table as
// each run is placed: the threads write the first runs while the rest is read, each through a
// writer of its own. Once the table is read, the calling thread tells the user of each record in
// table order as the records are done. Every rule of the serial extraction holds for each file:
// it is written whole under its name or not at all, and of records that share a tree file the
// last one's bytes stand. At most two threads make files under their names in one folder at a
// time (any number in a folder held in memory, and where files are made without a name and only
// named there), and a thread that mostly waits for its turn there leaves the rest to the others.

#include <cstddef>
#include <string>

#include "core/ui.h"
#include "format/table_reader.h"
#include "io/error.h"
#include "io/sequential_reader.h"
#include "tree/extraction.h"

namespace tarvik {

// Extracts the records of `table` (read from its first record on) that `plan` chooses, with
// `jobs` threads writing. A record that cannot be extracted ends the look at the table; the
// records before it are written. The failure reported is the first in table order; once one
// is known, no thread starts a record behind it.
Status ExtractInParallel(Ui& ui, TableState& state, SequentialReader& table,
                         const std::string& master_path, const ExtractionPlan& plan,
                         ExtractionSource& source, int jobs);

// The steps of a threaded extraction at which a test holds its threads or makes one of them
// fail, so that the order the threads meet in is the test's and not the scheduler's. Records
// are numbered as the chosen ones follow in the table, from 0. Tests only.
class ExtractionPace {
 public:
  virtual ~ExtractionPace() = default;
  // The calling thread has read, checked and placed record `job`, and hands it on next.
  virtual void Placed(std::size_t job) = 0;
  // A writing thread looks next whether it may start record `job`.
  virtual void Starting(std::size_t job) = 0;
  // A failure was noted: from now on no thread starts a record behind it.
  virtual void FailureNoted() noexcept = 0;
};

// Installs a pace for the extractions the current thread runs (nullptr: none). Tests only.
void SetExtractionPace(ExtractionPace* pace);

// Installs a pace for the lifetime of the object.
class ScopedExtractionPace {
 public:
  explicit ScopedExtractionPace(ExtractionPace& pace) { SetExtractionPace(&pace); }
  ~ScopedExtractionPace() { SetExtractionPace(nullptr); }
  ScopedExtractionPace(const ScopedExtractionPace&) = delete;
  ScopedExtractionPace& operator=(const ScopedExtractionPace&) = delete;
};

}  // namespace tarvik
