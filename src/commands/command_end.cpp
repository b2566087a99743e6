#include "commands/command_end.h"

#include "format/master_path.h"
#include "format/messages.h"

namespace tarvik {

Status EndIfMasterMissing(Ui& ui, const std::string& path) {
  if (CheckMasterPath(path) != PathCheck::kMissing) return {};
  return EndCommandWith(ui, kMessageFileDoesntExist,
                        Error{path, "no such file", ErrorKind::kNotFound});
}

Error EndCommandWith(Ui& ui, std::string_view message, Error cause) {
  ui.ShowStatus(std::string(message), cause.Describe());
  EndBusy(ui);
  return cause;
}

Status EndCommand(Ui& ui, Status outcome, std::string_view done, const std::string& work_file,
                  const KeptFiles& kept) {
  if (outcome) {
    ui.ShowStatus(std::string(done));
  } else {
    ui.ShowStatus(std::string(kMessageFileCantBeRead), outcome.error().Describe());
  }
  ProgressBar& all = ui.Progress(Bar::kAll);
  all.SetValue(all.Min());
  // The master data file is the user's, given to be read: a failure never deletes it, even
  // when it is empty. Only an empty work file of the command's own goes.
  if (!outcome) DeleteIfEmpty(work_file, kept);
  EndBusy(ui);
  return outcome;
}

}  // namespace tarvik
