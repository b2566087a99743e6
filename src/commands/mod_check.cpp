/*
 * Decides whether a mod's manifest fits a master data file, and runs the partial rebuild only when
 * it does or is forced to. The master's table is indexed by path, each manifest record is matched
 * to a table record, and the SHA-256 of that record's bytes is compared with the digests the
 * manifest gives. Each match yields a state, and the states taken together, with the attributes
 * string, yield the fit. The check only reads the master; writing is left to RebuildCommand, which
 * PartialRebuildCommand calls last.
 */
#include "commands/mod_check.h"

#include <algorithm>
#include <unordered_map>

#include "attributes/composition.h"
#include "commands/command_end.h"
#include "commands/rebuild_command.h"
#include "core/printable_text.h"
#include "format/master_path.h"
#include "format/table_reader.h"
#include "io/file.h"
#include "io/path_text.h"

namespace tarvik {
namespace {

// The reasons are worded to follow a path: ConflictLine puts the record's path and a space before
// them, so they begin in lower case and have no full stop.
constexpr std::string_view kChangedElsewhere =
    "was changed by something else since this mod was made";
constexpr std::string_view kNotInMaster = "is not in the master data file";
constexpr std::string_view kAppliedAlone =
    "holds this mod's bytes already, but other records of the mod do not";
constexpr std::string_view kAddedElsewhere =
    "was added by something else since this mod was made, with other bytes";
constexpr std::string_view kCannotAdd =
    "is added by this mod, but a partial rebuild keeps the master's table and cannot add it";
constexpr std::string_view kCannotRemove =
    "is removed by this mod, but a partial rebuild keeps the master's table and cannot remove it";

// What one record of the master holds, held against the mod.
enum class RecordState {
  kAsMade,   // the bytes the mod replaces (an added record: none there; a removed one: there)
  kApplied,  // the mod's bytes (an added record: there with them; a removed one: gone)
  kOther,    // neither
};

struct RecordFinding {
  RecordState state = RecordState::kOther;
  // Views one of the constants above, so it needs no owner. It stays empty for kAsMade and
  // kApplied; MixedConflicts supplies its own reason for an applied record.
  std::string_view reason_if_other;
};

// The master's records by their TYPE/NAME as a manifest gives it, each path's in table order.
using RecordsByPath = std::unordered_map<std::string, std::vector<std::size_t>>;

// The key passes through PrintableText because a manifest's paths have their control bytes
// escaped; with the raw name such a record would not be found. Places are pushed in ascending
// order, which FindRecord needs to count records of one name.
RecordsByPath IndexByPath(const std::vector<TableRecord>& records) {
  RecordsByPath by_path;
  by_path.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    by_path[PrintableText(TreePathOf(records[i]))].push_back(i);
  }
  return by_path;
}

// The master's record that the mod's record stands for: the one of its name that has as many of
// that name before it.
std::optional<std::size_t> FindRecord(const RecordsByPath& by_path, const ModRecord& record) {
  auto found = by_path.find(record.path);
  // `of_its_name` counts from 1, and 0 means the name was one record's alone, so 0 and 1 both take
  // the first place. With places {4, 9}, 2 gives index 1 and so place 9, while 3 gives index 2 and
  // no record.
  std::size_t index = record.of_its_name > 0 ? record.of_its_name - 1 : 0;
  if (found == by_path.end() || index >= found->second.size()) return std::nullopt;
  return found->second[index];
}

// Reads the records the mod names, each exactly (a few records far apart in the file: no
// window around them).
class MasterReader {
 public:
  // Keeps references to the file and the path, so both must outlive the reader; in
  // CheckModAgainstMaster they are locals declared before it.
  MasterReader(File& file, std::uint64_t length, const std::string& path)
      : file_(file), length_(length), path_(path) {}

  Result<std::string> Sha256Of(std::size_t index, const TableRecord& record) {
    // The record's place is checked against the file's length before anything is read. A record
    // that fails here ends the whole check with an error; it is not reported as a conflict.
    if (Status extractable = CheckExtractable(record, length_); !extractable) {
      return RecordNotExtractable(path_, index, record, extractable.error());
    }
    return RangeSha256(file_, record.offset, record.size);
  }

 private:
  File& file_;
  std::uint64_t length_;
  const std::string& path_;
};

// A path without a table record means something else for each kind: a conflict for a changed
// record, as made for an added one, applied for a removed one. Where the record exists, its digest
// decides. Errors come only from reading, never from a mismatch.
Result<RecordFinding> FindState(const ModRecord& mod_record, const RecordsByPath& by_path,
                                const std::vector<TableRecord>& records, MasterReader& reader) {
  std::optional<std::size_t> index = FindRecord(by_path, mod_record);
  switch (mod_record.kind) {
    case ModRecord::Kind::kChanged: {
      if (!index) return RecordFinding{RecordState::kOther, kNotInMaster};
      TARVIK_ASSIGN(sha, reader.Sha256Of(*index, records[*index]));
      // The replaced bytes are tested first, so a line whose two digests are equal counts as made,
      // not as applied.
      if (sha == mod_record.old_sha256) return RecordFinding{RecordState::kAsMade, {}};
      if (sha == mod_record.new_sha256) return RecordFinding{RecordState::kApplied, {}};
      return RecordFinding{RecordState::kOther, kChangedElsewhere};
    }
    case ModRecord::Kind::kAdded: {
      // Nothing of that name is there, which is how the master stood before the mod. TableChanges
      // still makes it a conflict later, since the table cannot grow.
      if (!index) return RecordFinding{RecordState::kAsMade, {}};
      TARVIK_ASSIGN(sha, reader.Sha256Of(*index, records[*index]));
      if (sha == mod_record.new_sha256) return RecordFinding{RecordState::kApplied, {}};
      return RecordFinding{RecordState::kOther, kAddedElsewhere};
    }
    case ModRecord::Kind::kRemoved: {
      if (!index) return RecordFinding{RecordState::kApplied, {}};
      TARVIK_ASSIGN(sha, reader.Sha256Of(*index, records[*index]));
      if (sha == mod_record.old_sha256) return RecordFinding{RecordState::kAsMade, {}};
      // The record is still there but with bytes the mod did not know, so its removal would lose
      // another change.
      return RecordFinding{RecordState::kOther, kChangedElsewhere};
    }
  }
  return RecordFinding{};
}

// The records a partial rebuild cannot put in: those the mod adds or removes.
std::vector<ModConflict> TableChanges(const ModManifest& manifest) {
  std::vector<ModConflict> changes;
  for (const ModRecord& record : manifest.records) {
    if (record.kind == ModRecord::Kind::kAdded) {
      changes.push_back({record.path, std::string(kCannotAdd)});
    } else if (record.kind == ModRecord::Kind::kRemoved) {
      changes.push_back({record.path, std::string(kCannotRemove)});
    }
  }
  return changes;
}

// The conflicts of a mod whose records stand some as made and some not: every one that does not
// hold the bytes it replaces.
std::vector<ModConflict> MixedConflicts(const ModManifest& manifest,
                                        const std::vector<RecordFinding>& findings) {
  std::vector<ModConflict> conflicts;
  // `findings[i]` belongs to `manifest.records[i]`: the caller pushes one finding per record in
  // the manifest's order, and the conflicts keep that order.
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (findings[i].state == RecordState::kAsMade) continue;
    // An applied record is listed too when others are not applied. If A holds the new bytes and B
    // the replaced ones, A is the conflict, with kAppliedAlone, and B is passed over.
    std::string_view reason =
        findings[i].state == RecordState::kApplied ? kAppliedAlone : findings[i].reason_if_other;
    conflicts.push_back({manifest.records[i].path, std::string(reason)});
  }
  return conflicts;
}

// The manifest's attributes string, when a rebuild can write it (five printable characters);
// else empty text: the master keeps its own.
std::string WritableAttributes(const ModManifest& manifest) {
  return CheckAttributesText(manifest.attributes) ? manifest.attributes : std::string();
}

}  // namespace

Result<ModCheck> CheckModAgainstMaster(const ModManifest& manifest, const fs::path& master_path,
                                       const std::string& attributes) {
  std::string path = TextOfPath(master_path);
  TARVIK_ASSIGN(master, File::OpenForReading(master_path));
  TARVIK_ASSIGN(available, ReadCompleteTable(master, path));
  const MasterTable table = std::move(available.table.value());
  // The index holds places in this vector, so the table must stay unchanged until the last finding
  // is made.
  const std::vector<TableRecord>& records = table.records;
  RecordsByPath by_path = IndexByPath(records);
  MasterReader reader(master, available.file_length, path);
  std::vector<RecordFinding> findings;
  for (const ModRecord& mod_record : manifest.records) {
    TARVIK_ASSIGN(finding, FindState(mod_record, by_path, records, reader));
    findings.push_back(finding);
  }
  auto all_in = [&](RecordState state) {
    // True for an empty list as well. A manifest without records therefore counts as applied in
    // its records, and the attributes string alone decides between kAlreadyApplied and kApplies.
    return std::all_of(findings.begin(), findings.end(),
                       [state](const RecordFinding& finding) { return finding.state == state; });
  };
  ModCheck check;
  bool attributes_applied =
      attributes.empty() || PrintableText(table.header.attributes()) == attributes;
  if (all_in(RecordState::kApplied) && attributes_applied) {
    check.fit = ModFit::kAlreadyApplied;
  } else if (all_in(RecordState::kApplied)) {
    // The records are all in place and only the attributes string differs, so a rebuild still has
    // something to write. Added and removed records are no conflict here: the table already has
    // them as the mod wants.
    check.fit = ModFit::kApplies;
  } else if (all_in(RecordState::kAsMade)) {
    check.conflicts = TableChanges(manifest);
    check.fit = check.conflicts.empty() ? ModFit::kApplies : ModFit::kConflicts;
  } else {
    check.conflicts = MixedConflicts(manifest, findings);
    check.fit = ModFit::kConflicts;
  }
  return check;
}

Result<std::optional<ModCheck>> CheckModOfTree(const fs::path& master, const fs::path& tree) {
  TARVIK_ASSIGN(manifest, ReadManifest(tree));
  // No manifest is a success with an empty optional, which callers can tell from a failure to read
  // one.
  if (!manifest) return std::optional<ModCheck>();
  TARVIK_ASSIGN(check, CheckModAgainstMaster(*manifest, master, WritableAttributes(*manifest)));
  return std::optional<ModCheck>(std::move(check));
}

std::string ConflictLine(const std::string& mod, const ModConflict& conflict) {
  return mod + ": " + conflict.path + " " + conflict.reason;
}

std::string ModFitLine(const ModCheck& check) {
  switch (check.fit) {
    case ModFit::kApplies:
      return "The mod applies cleanly";
    case ModFit::kAlreadyApplied:
      return std::string(kMessageModAlreadyApplied);
    case ModFit::kConflicts:
      break;
  }
  std::string line = "The mod conflicts at ";
  for (std::size_t i = 0; i < check.conflicts.size(); ++i) {
    if (i > 0) line += ", ";
    line += check.conflicts[i].path;
  }
  return line;
}

// `options` is taken by value because the manifest's attributes string may be filled in before the
// options reach RebuildCommand.
Result<PartialRebuildOutcome> PartialRebuildCommand(Ui& ui, RebuildState& state,
                                                    RebuildOptions options, bool force,
                                                    FormFindings form_findings,
                                                    std::vector<std::string>* findings) {
  PartialRebuildOutcome outcome;
  auto manifest = ReadManifest(options.tree);
  if (!manifest) return manifest.error();
  // Two layers are tested: the Result above for a failed read, the optional here for a tree
  // without a manifest, which goes straight to the rebuild.
  if (*manifest) {
    outcome.has_manifest = true;
    // The manifest's attributes string is written unless another one is given.
    if (options.attributes.empty()) options.attributes = WritableAttributes(**manifest);
    // Checked only once the attributes string is settled, so the check uses the one the rebuild
    // will write. If all records are applied but the caller gives another string, the fit is
    // kApplies and the rebuild runs.
    auto check =
        CheckModAgainstMaster(**manifest, PathFromText(options.master_path), options.attributes);
    if (!check) return check.error();
    outcome.check = std::move(*check);
    // `force` is not asked here: an applied mod ends the command either way, with `written` still
    // false.
    if (outcome.check.fit == ModFit::kAlreadyApplied) {
      BeginBusy(ui);
      TARVIK_TRY(EndCommand(ui, {}, kMessageModAlreadyApplied));
      return outcome;
    }
    // `force` lets only a conflict through. The conflicts stay in `outcome.check`, so the caller
    // can still show what was overridden.
    if (outcome.check.fit == ModFit::kConflicts && !force) {
      BeginBusy(ui);
      TARVIK_TRY(EndCommand(ui, {}, kMessageModConflicts));
      return outcome;
    }
  }
  TARVIK_TRY(RebuildCommand(ui, state, options, form_findings, findings));
  // Reached only when RebuildCommand succeeded, since TARVIK_TRY returns its error before this.
  outcome.written = true;
  return outcome;
}

}  // namespace tarvik
