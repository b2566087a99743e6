#pragma once
// The Extract command, as the button "Extract data files from master file" runs it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "attributes/attributes_state.h"
#include "attributes/panel.h"
#include "core/ui.h"
#include "io/error.h"
#include "io/file.h"
#include "tree/extraction.h"

namespace tarvik {

// Runs the whole extraction of the master data file that `options` names. Expects the
// busy state and leaves it on every way out. The status line ends with "Data files are
// extracted" or "The file can't be read"; the result keeps the cause of a failure. Records
// that the plan does not select are read past: no message, no progress, nothing written, and
// none of their fields is checked. The overall bar counts the selected records. The tree and the
// per-file progress are those of `options`.
Status ExtractAll(Ui& ui, TableState& state, const ExtractOptions& options,
                  const ExtractionPlan& plan = {});

// The title and text of the question about changed tree files.
inline constexpr std::string_view kOverwriteQuestionTitle = "Warning";
// At most this many changed files are named; a count stands for the rest.
inline constexpr std::size_t kChangedFilesNamed = 20;

// The names, TYPE/NAME, one on each line (joined by `line_break`): the first 20, then
// "and N more" for the rest.
std::string ChangedFilesList(const std::vector<std::string>& names, std::string_view line_break);

// The tree files that kept an extraction from writing, TYPE/NAME with control bytes escaped, in
// table order: every one that differs from its entry, and apart from them those of 0 bytes whose
// entries hold bytes (what a crash or a power cut leaves of a file being written), with a
// pattern that chooses each of those (LiteralPattern).
struct TreeFilesInTheWay {
  std::vector<std::string> changed;
  std::vector<std::string> empty;
  std::vector<std::string> empty_patterns;
};

// How an Extract command that did not fail ended: with the files extracted, or cancelled by
// the user's answer to a question, the tree untouched.
enum class ExtractEnd { kExtracted, kCancelled };

// The check of the attributes string that the option "Use new attributes from left pane" asks
// for before an extraction: the panel as it stands, and the state that keeps the answer.
struct NewAttributesCheck {
  const AttributesPanel& panel;
  AttributesState& state;
};

// Enters the busy state and checks the path ("The file doesn't exist." when it names no
// file). With `check` it then checks the attributes string; a Cancel in that warning ends the
// command silently, the status line as it was. Then it holds the tree against the records to
// extract: a tree file that holds another entry's bytes is handled as `options.changed_files` says,
// one that holds its own entry's bytes is left as it is. Then shows the logo and extracts. A
// pattern that matches no record ends the command with "The file can't be read", naming it. Leaves
// the busy state on every way out; the result keeps the cause of a failure (a Cancel or a No is
// none: it ends as kCancelled). A No to the question about changed tree files says in the status
// line that nothing is extracted, its cause naming the files, as when they are kept unasked; then
// `in_the_way`, when given, receives them.
Result<ExtractEnd> ExtractCommand(Ui& ui, const ExtractOptions& options,
                                  std::optional<NewAttributesCheck> check = std::nullopt,
                                  TreeFilesInTheWay* in_the_way = nullptr);

// The command's work for the records `chosen` by number, from 0, of the master data file that
// `options` names, already open as `master` and read from there alone: held against the
// tree and extracted as ExtractCommand holds and extracts them once its checks have passed.
// `chosen` has an entry for every record. Enters and leaves the busy state.
Result<ExtractEnd> ExtractChosenRecords(Ui& ui, File& master, const std::vector<bool>& chosen,
                                        const ExtractOptions& options);

}  // namespace tarvik
