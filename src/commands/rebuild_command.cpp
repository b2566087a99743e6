#include "commands/rebuild_command.h"

#include <optional>
#include <string>

#include "attributes/composition.h"
#include "commands/command_end.h"
#include "core/program_directory.h"
#include "format/master_path.h"
#include "format/messages.h"
#include "io/kept_files.h"
#include "io/path_text.h"

namespace tarvik {
namespace {

void ResetRunningValues(RebuildState& state) {
  state.header_id.clear();
  state.number_of_files = 0;
  state.current_file = 0;
  state.previous_offset = 0;
  state.previous_size = 0;
}

// The end of the command: a failure deletes <master>.NEW when it left it empty, but not a .NEW
// that the rebuild read as a tree file; the master data file stays whatever it holds.
Status EndRebuild(Ui& ui, Status outcome, bool update, const std::string& master,
                  const KeptFiles& kept) {
  // Empty tree files stop the rebuild before it writes a byte: nothing is left to clean up.
  if (!outcome && outcome.error().kind == ErrorKind::kTreeFilesEmpty) {
    ProgressBar& all = ui.Progress(Bar::kAll);
    all.SetValue(all.Min());
    return EndCommandWith(ui, kMessageEmptyTreeFilesKept, outcome.error());
  }
  std::string new_file = master.empty() ? std::string() : master + std::string(kNewSuffix);
  return EndCommand(ui, std::move(outcome),
                    update ? kMessageMasterUpdated : kMessageNewMasterCreated, new_file, kept);
}

}  // namespace

Status RebuildCommand(Ui& ui, RebuildState& state, const RebuildOptions& options,
                      FormFindings form_findings, std::vector<std::string>* findings) {
  BeginBusy(ui);
  ui.WorkBegins();
  const std::string& master = options.master_path;
  TARVIK_TRY(EndIfMasterMissing(ui, master));
  // A tree that is not there ends the command before any file is deleted or created.
  if (Status tree = CheckTreeFolder(options.tree); !tree) {
    return EndCommandWith(ui, kMessageFileCantBeRead, tree.error());
  }
  ResetRunningValues(state);
  // Attributes that no file may hold are refused before any file is opened.
  if (!options.attributes.empty()) {
    if (Status valid = CheckAttributesText(options.attributes); !valid) {
      return EndRebuild(ui, std::move(valid), options.update, master, KeptFiles{});
    }
  }
  state.new_data_file = master + std::string(options.update ? kTempSuffix : kNewSuffix);
  // A master data file or tree that the checks cannot read is left to the rebuild, which
  // tells its failure as it always does. Strict, they run before anything is written; else
  // beside the rebuild, whose time goes mostly to the disk.
  if (form_findings == FormFindings::kRefuse) {
    auto checked = CheckTreeContents(PathFromText(master), options.tree, options.jobs);
    if (checked && !checked->empty()) {
      if (findings != nullptr) *findings = *checked;
      return EndCommandWith(ui, kMessageTreeFilesOutOfForm,
                            TreeFilesOutOfForm(options.tree, *checked));
    }
  }
  std::optional<ContentChecksBeside> beside;
  if (form_findings == FormFindings::kWarn && findings != nullptr) {
    beside.emplace(PathFromText(master), options.tree, options.jobs);
  }

  KeptFiles kept;
  Status outcome = WithMemoryFailure([&] { return Rebuild(ui, state, options, kept); });
  if (beside) *findings = beside->Findings();
  return EndRebuild(ui, std::move(outcome), options.update, master, kept);
}

}  // namespace tarvik
