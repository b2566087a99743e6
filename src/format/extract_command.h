#pragma once
// The Extract command, as the button "Extract data files from master file" runs it.

#include "core/error.h"
#include "core/operation_state.h"
#include "core/ui.h"

namespace tarvik {

// Enters the busy state, checks the path ("The file doesn't exist." when it names no file),
// shows the logo and extracts. Leaves the busy state on every way out; the result keeps
// the cause of a failure.
Status ExtractCommand(Ui& ui, OperationState& state);

}  // namespace tarvik
