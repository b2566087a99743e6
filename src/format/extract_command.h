#pragma once
// The Extract command, as the button "Extract data files from master file" runs it.

#include "core/error.h"
#include "core/operation_state.h"
#include "core/ui.h"

namespace tarvik {

// Enters the busy state and checks the path ("The file doesn't exist." when it names no
// file). While the option "Use new attributes from left pane" is selected it then checks the
// attributes string; a Cancel in that warning ends the command silently, the status line as
// it was. Then shows the logo and extracts. Leaves the busy state on every way out; the
// result keeps the cause of a failure (a Cancel is none).
Status ExtractCommand(Ui& ui, OperationState& state);

}  // namespace tarvik
