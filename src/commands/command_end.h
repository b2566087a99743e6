#pragma once
// How the Extract and Create commands start and end on the seam: the status line, its tooltip,
// the overall bar and the busy state, and the command's own empty work file after a failure.

#include <string>
#include <string_view>

#include "core/ui.h"
#include "io/error.h"
#include "io/kept_files.h"

namespace tarvik {

// The start of the Extract and Create commands: a path that the check answers kMissing ends
// the command with "The file doesn't exist." and leaves the busy state; the failure keeps
// the cause. Any other answer lets the command go on.
Status EndIfMasterMissing(Ui& ui, const std::string& path);

// Ends a command that stops before it writes anything: `message` in the status line with the
// cause as its tooltip, and the busy state left. Answers the cause.
Error EndCommandWith(Ui& ui, std::string_view message, Error cause);

// The end of the Extract and Create commands once they have looked into the master data
// file. On success the status line shows `done`; on failure it shows "The file can't be read"
// with the cause, and `work_file` is deleted when the failure left it empty (not when it is one
// of `kept`); the master data file is never deleted. Either way the overall bar goes back to Min
// and the busy state ends. Answers `outcome`.
Status EndCommand(Ui& ui, Status outcome, std::string_view done, const std::string& work_file = {},
                  const KeptFiles& kept = {});

}  // namespace tarvik
