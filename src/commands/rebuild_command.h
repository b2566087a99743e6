#pragma once
// The Create/Update command, as the button "Create new master data file" (or "Update existing
// master data file") runs it.

#include <string>
#include <string_view>
#include <vector>

#include "commands/content_findings.h"
#include "core/ui.h"
#include "io/error.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_state.h"

namespace tarvik {

// The status line after a rebuild that succeeded, in create and in update mode.
inline constexpr std::string_view kMessageNewMasterCreated = "The new master data file is created";
inline constexpr std::string_view kMessageMasterUpdated = "The master data file is updated";
// A rebuild stopped by tree files that are empty while their records hold bytes.
inline constexpr std::string_view kMessageEmptyTreeFilesKept =
    "Nothing is written: files of the tree are empty";

// Runs the command with the options made at its start. Enters and leaves the busy state. The
// status line ends with "The new master data file is created", "The master data file is
// updated", "The file doesn't exist." or "The file can't be read", or, when tree files are empty
// while their records hold bytes and `options.allow_empty` is not given, "Nothing is written:
// files of the tree are empty", the files named in the cause, and nothing written. On a failure the
// master data file keeps its bytes (an empty one too), except when only the last flush of its
// folder failed: then it already holds the new data, and the cause says so. The result keeps the
// cause of a failure. With `options.attributes` the new file's attributes string is that text;
// everything else is written as without it.
//
// With `findings` given, the tree files that differ from their records are checked for the form
// of their records' contents (pictures and sounds), beside the rebuild, and the findings go
// there. With FormFindings::kRefuse the checks run first, and any finding ends the command with
// "Nothing is written: files of the tree are not in the game's form", the findings as the cause
// (ErrorKind::kTreeFilesOutOfForm), before any file is created or removed.
Status RebuildCommand(Ui& ui, RebuildState& state, const RebuildOptions& options,
                      FormFindings form_findings = FormFindings::kWarn,
                      std::vector<std::string>* findings = nullptr);

}  // namespace tarvik
