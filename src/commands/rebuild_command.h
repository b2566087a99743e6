#pragma once
// The Create/Update command, as the button "Create new master data file" (or "Update existing
// master data file") runs it.

#include <string_view>

#include "core/ui.h"
#include "io/error.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_state.h"

namespace tarvik {

// The status line after a rebuild that succeeded, in create and in update mode.
inline constexpr std::string_view kMessageNewMasterCreated = "The new master data file is created";
inline constexpr std::string_view kMessageMasterUpdated = "The master data file is updated";

// Runs the command with the options made at its start. Enters and leaves the busy state. The
// status line ends with "The new master data file is created", "The master data file is
// updated", "The file doesn't exist." or "The file can't be read". On a failure the master data
// file keeps its bytes (an empty one too), except when only the last flush of its folder
// failed: then it already holds the new data, and the cause says so. The result keeps the cause of
// a failure. With `options.attributes` the new file's attributes string is that text; everything
// else is written as without it.
Status RebuildCommand(Ui& ui, RebuildState& state, const RebuildOptions& options);

}  // namespace tarvik
