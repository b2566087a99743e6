#include "format/extract_command.h"

#include "attributes/support_check.h"
#include "format/extraction.h"
#include "format/master_path.h"
#include "format/messages.h"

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
  std::string path = ui.MasterPath();
  if (CheckMasterPath(path) == PathCheck::kMissing) {
    Error cause{path, "no such file"};
    ui.ShowStatus(std::string(kMessageFileDoesntExist), cause.Describe());
    EndBusy(ui);
    return cause;
  }
  if (CancelledBySupportCheck(ui, state)) {
    EndBusy(ui);
    return {};
  }
  ui.ShowInfoPanel(InfoPanel::kLogo);
  return ExtractAll(ui, state);
}

}  // namespace tarvik
