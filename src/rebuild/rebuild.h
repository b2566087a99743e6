#pragma once
// The Create/Update command: a new master data file from the header and table of the
// existing one and the files of the extracted tree.

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "core/operation_state.h"
#include "core/ui.h"

namespace tarvik {

// Appended, in upper case, to the whole master data file path.
inline constexpr std::string_view kNewSuffix = ".NEW";
inline constexpr std::string_view kTempSuffix = ".TEMP";
inline constexpr std::string_view kBackupSuffix = ".BAK";

// While an update appends, the disk is told to start writing after every this many bytes, so
// that the flush before the replacement finds little left to write.
inline constexpr std::uint64_t kWriteBackStep = 8 << 20;

// Runs the command as the button "Create new master data file" (or "Update existing master
// data file") does. Enters and leaves the busy state; reads the boxes "Update existing
// master data file", "Backup" and "Show progress per file" from the seam.
//
// Create mode writes <master>.NEW. Update mode writes <master>.TEMP and, once it is complete
// and on the disk, puts it in place of <master> in one step, keeping the old one as
// <master>.BAK when "Backup" is ticked. The status line ends with "The new master data file
// is created", "The master data file is updated", "The file doesn't exist." or "The file
// can't be read". On a failure the master data file keeps its bytes (an empty one is
// deleted), except when only the last flush of its folder failed: then it already holds the
// new data, and the cause says so. The result keeps the cause of a failure.
Status RebuildCommand(Ui& ui, OperationState& state);

}  // namespace tarvik
