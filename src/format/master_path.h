#pragma once
// Whether a typed master data file path names a file that exists, judged by a listing of
// the path as the file system stores it.

#include <string>
#include <string_view>

#include "core/ui.h"
#include "io/error.h"
#include "io/file_io.h"
#include "io/path_separator.h"

namespace tarvik {

enum class PathCheck { kSkipped, kFound, kMissing };

// kSkipped for a path of 2 characters or fewer, one that ends in a separator or has none;
// kFound when the listing of the path finds an ordinary file (not a directory, not hidden
// or system) under its name part; kMissing otherwise, also when the listing fails. Never
// opens the file.
PathCheck CheckMasterPath(std::string_view path);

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
// of `kept`); the master data file is never deleted. Either way ProgressAll goes back to Min
// and the busy state ends. Answers `outcome`.
Status EndCommand(Ui& ui, Status outcome, std::string_view done, const std::string& work_file = {},
                  const KeptFiles& kept = {});

// Whether a listing of `path` finds an ordinary file under the path's name part.
bool ListsAsOrdinaryFile(std::string_view path);

// Deletes the file at `path` when it lists as an ordinary file and is empty, and is none of
// `kept`; an empty <master>.NEW left by a failed command goes this way. Any failure leaves it
// be.
void DeleteIfEmpty(std::string_view path, const KeptFiles& kept = {});

}  // namespace tarvik
