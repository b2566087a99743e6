#include "format/extract_command.h"

#include "attributes/support_check.h"
#include "format/extraction.h"
#include "format/master_path.h"

namespace tarvik {
namespace {

// Runs the support check when the new attributes are to be used; true when the user
// answered its warning with Cancel in this very check.
bool CancelledBySupportCheck(Ui& ui, OperationState& state) {
  if (!ui.OptionSelected(kOptionNewAttributes)) return false;
  CheckAttributesSupported(ui, state);
  return state.SupportedByScummVM == kAnswerCancel;
}

}  // namespace

Status ExtractCommand(Ui& ui, OperationState& state) {
  BeginBusy(ui);
  TARVIK_TRY(EndIfMasterMissing(ui, ui.MasterPath()));
  if (CancelledBySupportCheck(ui, state)) {
    EndBusy(ui);
    return {};
  }
  ui.ShowInfoPanel(InfoPanel::kLogo);
  return ExtractAll(ui, state);
}

}  // namespace tarvik
