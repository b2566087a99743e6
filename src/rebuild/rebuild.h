#pragma once
// The Create/Update command: a new master data file from the header and table of the
// existing one and the files of the extracted tree.

#include <cstdint>
#include <string>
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
// The master data file as it was before its first update with backup; never replaced.
inline constexpr std::string_view kOriginalSuffix = ".ORIG";
// Where that file is copied to first on a file system without hard links.
inline constexpr std::string_view kOriginalCopySuffix = ".ORIG.TEMP";

// The status line after a rebuild that succeeded, in create and in update mode.
inline constexpr std::string_view kMessageNewMasterCreated = "The new master data file is created";
inline constexpr std::string_view kMessageMasterUpdated = "The master data file is updated";

// What a rebuild may do beyond copying the header.
struct RebuildRequest {
  // Five printable characters for the new file's attributes string (the first five of the
  // nine header bytes), or empty text to copy them as they are.
  std::string attributes;
};

// Runs the command as the button "Create new master data file" (or "Update existing master
// data file") does. Enters and leaves the busy state; reads the boxes "Update existing
// master data file", "Backup" and "Show progress per file" from the seam.
//
// Create mode writes <master>.NEW. Update mode writes <master>.TEMP and, once it is complete
// and on the disk, puts it in place of <master> in one step, keeping the old one as
// <master>.BAK when "Backup" is ticked, and then also as <master>.ORIG when no such file exists
// yet (the master data file before its first update). The status line ends with "The new master
// data file is created", "The master data file is updated", "The file doesn't exist." or "The file
// can't be read". On a failure the master data file keeps its bytes (an empty one is
// deleted), except when only the last flush of its folder failed: then it already holds the
// new data, and the cause says so. The result keeps the cause of a failure. With
// `request.attributes` the new file's attributes string is that text; everything else is
// written as without it.
Status RebuildCommand(Ui& ui, OperationState& state, const RebuildRequest& request = {});

}  // namespace tarvik
