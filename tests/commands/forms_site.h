#pragma once
// A master data file made from a fixture's records in a temporary folder, the tree beside it,
// and the commands run on them as the command line runs them: extraction into forms, rebuild,
// status. Shared by the tests of the trees' pictures and sounds in other forms.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/content_findings.h"
#include "commands/extract_command.h"
#include "commands/rebuild_command.h"
#include "commands/tree_status.h"
#include "content/tree_form.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"
#include "tree/tree_forms.h"

namespace tarvik::testing {

class FormsSite {
 public:
  explicit FormsSite(const MasterFixture& records) { WriteBytes(master(), records.Build()); }
  fs::path master() const { return work / "QUEEN.1C"; }
  fs::path tree() const { return work / "tree"; }
  fs::path new_master() const { return work / "QUEEN.1C.NEW"; }

  // Extracts the records that `patterns` choose (all without any) in `forms` (none: as their
  // bytes); the tree files in the way are noted in `in_the_way`.
  Result<ExtractEnd> Extract(std::vector<const TreeFormRow*> forms, int jobs,
                             ChangedTreeFiles changed = ChangedTreeFiles::kKeep,
                             std::vector<std::string> patterns = {}) {
    RecordingUi ui;
    ExtractOptions options;
    options.master_path = master().string();
    options.tree = tree();
    options.jobs = jobs;
    options.changed_files = changed;
    options.patterns = std::move(patterns);
    options.forms = std::move(forms);
    return ExtractCommand(ui, options, std::nullopt, &in_the_way);
  }
  // Rebuilds the master from the tree into new_master(); the content checks' findings land in
  // `findings`.
  Status Create(int jobs, bool partial = false, FormFindings form_findings = FormFindings::kWarn) {
    RecordingUi ui;
    RebuildState state;
    RebuildOptions options;
    options.master_path = master().string();
    options.tree = tree();
    options.jobs = jobs;
    options.partial = partial;
    return RebuildCommand(ui, state, options, form_findings, &findings);
  }
  std::vector<std::string> StatusLinesNow() const {
    auto status = CompareTreeWithMaster(master(), tree(), false);
    if (!status) return {"failed: " + status.error().Describe()};
    return StatusLines(*status);
  }
  // The note of the tree's forms, empty where there is none.
  std::string Note() const {
    fs::path note = tree() / std::string(kTreeFormsNoteName);
    return fs::exists(note) ? ReadText(note) : std::string();
  }

  TempDir work;
  TreeFilesInTheWay in_the_way;
  std::vector<std::string> findings;
};

}  // namespace tarvik::testing
