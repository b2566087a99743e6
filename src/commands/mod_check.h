#pragma once
// A mod held against the master data file it is to be put into, before anything is written:
// each record the mod changes must still hold the bytes it replaces (the mod applies), or every
// one must hold the mod's bytes already (it is applied); anything else is a conflict. Only the
// records the mod names are read.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/content_findings.h"
#include "commands/mod_manifest.h"
#include "core/ui.h"
#include "io/error.h"
#include "rebuild/rebuild.h"
#include "rebuild/rebuild_state.h"

namespace tarvik {

// The status line when the master holds what the mod brings, and nothing is written.
inline constexpr std::string_view kMessageModAlreadyApplied = "The mod is already applied";
// The status line when the mod does not fit the master, and nothing is written.
inline constexpr std::string_view kMessageModConflicts =
    "Nothing is written: the mod does not fit the master data file";

enum class ModFit { kApplies, kAlreadyApplied, kConflicts };

// A record the mod cannot be put into as it stands, and why ("was changed by something else
// since this mod was made").
struct ModConflict {
  std::string path;
  std::string reason;
};

struct ModCheck {
  ModFit fit = ModFit::kApplies;
  std::vector<ModConflict> conflicts;  // in the manifest's order
};

// Holds the master data file at `master` against `manifest`. The mod is applied when every
// record holds its new bytes (an added one is there, a removed one is gone) and the master's
// attributes string is `attributes` (empty text: any). It applies when every record holds the bytes
// it replaces, or they all hold the new ones and only the attributes differ; but a record it adds
// or removes is a conflict then, since a partial rebuild keeps the master's table. Otherwise each
// record that does not hold the bytes it replaces is a conflict. Fails when the master cannot be
// read or a record it names cannot be extracted.
Result<ModCheck> CheckModAgainstMaster(const ModManifest& manifest,
                                       const std::filesystem::path& master,
                                       const std::string& attributes);

// The check of the mod whose manifest lies in `tree` against `master`, with the manifest's
// attributes string; none when the tree holds no manifest.
Result<std::optional<ModCheck>> CheckModOfTree(const std::filesystem::path& master,
                                               const std::filesystem::path& tree);

// "my-mod: JAS/QUEEN2.JAS was changed by something else since this mod was made".
std::string ConflictLine(const std::string& mod, const ModConflict& conflict);

// The one line `status --partial` gives a tree with a manifest: "The mod applies cleanly",
// "The mod is already applied", or "The mod conflicts at JAS/QUEEN2.JAS, SB/020001P2.SB".
std::string ModFitLine(const ModCheck& check);

// What the partial rebuild of a tree did.
struct PartialRebuildOutcome {
  bool has_manifest = false;
  ModCheck check;        // with a manifest
  bool written = false;  // the rebuild ran and succeeded
};

// The rebuild with `options.partial`: without a manifest in the tree it is RebuildCommand.
// With one, the master is held against it first: an applied mod ends with "The mod is already
// applied" and a conflict with "Nothing is written: the mod does not fit the master data file",
// each writing nothing, unless `force` is given; then the rebuild runs as without a
// manifest. When it runs, the new file gets the manifest's attributes string, unless
// `options.attributes` gives one (or the manifest's is not five printable characters, which no
// rebuild writes). Fails as RebuildCommand fails, and when the manifest or the
// master cannot be read.
// The content checks are RebuildCommand's, with `form_findings` and `findings`.
Result<PartialRebuildOutcome> PartialRebuildCommand(
    Ui& ui, RebuildState& state, RebuildOptions options, bool force,
    FormFindings form_findings = FormFindings::kWarn, std::vector<std::string>* findings = nullptr);

}  // namespace tarvik
