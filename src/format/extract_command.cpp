#include "format/extract_command.h"

#include "format/extraction.h"
#include "format/master_path.h"
#include "format/messages.h"

namespace tarvik {

Status ExtractCommand(Ui& ui, OperationState& state) {
  BeginBusy(ui);
  std::string path = ui.MasterPath();
  if (CheckMasterPath(path) == PathCheck::kMissing) {
    Error cause{path, "no such file"};
    ui.ShowStatus(std::string(kMessageFileDoesntExist), cause.Describe());
    EndBusy(ui);
    return cause;
  }
  ui.ShowInfoPanel(InfoPanel::kLogo);
  return ExtractAll(ui, state);
}

}  // namespace tarvik
