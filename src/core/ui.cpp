/*
 * Passes straight to Ui::SetBusy and keeps no count of nested calls.
 */
#include "core/ui.h"

namespace tarvik {

void BeginBusy(Ui& ui) { ui.SetBusy(true); }

void EndBusy(Ui& ui) { ui.SetBusy(false); }

}  // namespace tarvik
