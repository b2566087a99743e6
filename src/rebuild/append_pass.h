#pragma once
// The append pass of the rebuild: every record's bytes behind the new table, in table order,
// from its tree file or, in a partial rebuild, for a record whose tree file is missing, from the
// master data file itself. Such records that lie end to end in the master data file form runs,
// and a run is copied by one copy, which the kernel's copy call makes where it serves.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ui.h"
#include "io/error.h"
#include "io/file.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_state.h"
#include "rebuild/table_rewrite.h"

namespace tarvik {

// The files of the append pass: the master data file, read where records keep their bytes,
// and the new master data file, written at its end.
struct AppendFiles {
  File& master;
  File& new_datafile;
};

// Appends every record of `to_append` with the length the table just written gives it, the
// first at `data_offset`, right behind the table. For each record the status line shows
// "Inserting NAME...", the overall bar advances by one once it is appended, and with per-file
// progress the per-file bar follows its bytes. The disk starts writing the appended bytes every
// kWriteBackStep bytes. The many small tree files are gathered and written in large pieces; what
// was gathered before a failure is written too, so that the new file holds every byte copied up
// to it.
//
// With `options.jobs` above one and no per-file progress, `jobs` worker threads copy the records
// at once, each into its place, and the calling thread tells each record in table order as it
// is in place; the bytes written are the same. A failure is the first in table order, and the
// new file then ends behind the records before it.
Status AppendTreeFiles(Ui& ui, RebuildState& state, std::uint64_t data_offset,
                       std::vector<RecordToAppend>& to_append, const AppendFiles& files,
                       const RebuildOptions& options);

}  // namespace tarvik
