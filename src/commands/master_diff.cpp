#include "commands/master_diff.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

#include "commands/extract_command.h"
#include "commands/mod_manifest.h"
#include "core/printable_text.h"
#include "core/version.h"
#include "format/data_window.h"
#include "format/master_file.h"
#include "format/table_reader.h"
#include "io/file.h"
#include "io/path_text.h"
#include "tree/tree_index.h"

namespace tarvik {
namespace {

// One of the two files, open, with its whole table; every record can be extracted from it.
struct OpenMaster {
  std::string path;
  File file;
  std::uint64_t length = 0;
  MasterTable table;

  const std::vector<TableRecord>& records() const { return table.records; }
  const MasterHeader& header() const { return table.header; }
};

Status CheckEveryRecordExtractable(const OpenMaster& master) {
  const std::vector<TableRecord>& records = master.records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    Status extractable = CheckExtractable(records[i], master.length);
    if (!extractable) return RecordNotExtractable(master.path, i, records[i], extractable.error());
  }
  return {};
}

Result<OpenMaster> OpenForDiff(const fs::path& path) {
  std::string text = TextOfPath(path);
  TARVIK_ASSIGN(file, File::OpenForReading(path));
  TARVIK_ASSIGN(available, ReadCompleteTable(file, text));
  OpenMaster master{std::move(text), std::move(file), available.file_length,
                    std::move(available.table.value())};
  TARVIK_TRY(CheckEveryRecordExtractable(master));
  return master;
}

// Which record of the new file each record of the old file is held against: the one of its
// name that has as many of that name before it. How many records of each name the two files
// have tells whether a line must say which of them it is.
//
// The names are found through one flat table of slots rather than node-based maps: a diff
// looks up every record's name, and nodes spread over the heap cost a miss in the processor's
// cache for each look-up once the table outgrows it, so that the time per record grew with
// the records. Each name's entry is made in the new file's table order, and the old file's
// names are mostly looked up in the same order, so the entries are read one after another.
class Pairing {
 public:
  Pairing(const std::vector<TableRecord>& old_records, const std::vector<TableRecord>& new_records)
      : slots_(SlotCountFor(old_records.size() + new_records.size()), kNoName),
        next_of_name_(new_records.size(), kNone),
        index_in_new_(new_records.size()) {
    names_.reserve(new_records.size());
    std::vector<std::size_t> last_of_name;
    last_of_name.reserve(new_records.size());
    for (std::size_t j = 0; j < new_records.size(); ++j) {
      std::size_t name = FindOrAdd(new_records[j].name);
      if (name == last_of_name.size()) last_of_name.push_back(kNone);
      Name& entry = names_[name];
      index_in_new_[j] = entry.new_count++;
      if (last_of_name[name] == kNone) {
        entry.next_partner = j;
      } else {
        next_of_name_[last_of_name[name]] = j;
      }
      last_of_name[name] = j;
    }
    old_name_.reserve(old_records.size());
    for (const TableRecord& record : old_records) {
      std::size_t name = FindOrAdd(record.name);
      ++names_[name].old_count;
      old_name_.push_back(name);
    }
  }

  // The partner of the old file's record `i` (they are asked for in table order), and its
  // number among the old records of its name, from 0.
  std::optional<std::size_t> PartnerOf(std::size_t i, std::size_t& of_its_name) {
    Name& name = names_[old_name_[i]];
    of_its_name = name.old_seen++;
    std::size_t partner = name.next_partner;
    if (partner == kNone) return std::nullopt;
    name.next_partner = next_of_name_[partner];
    return partner;
  }

  // The number, from 1, that a line gives the old file's record `i` that is `index` among
  // those of its name, from 0; 0 where either file has only one record of that name.
  std::size_t NumberShownForOld(std::size_t i, std::size_t index) const {
    return NumberShown(names_[old_name_[i]], index);
  }
  // The same for the new file's record `j`, whose name is `name`.
  std::size_t NumberShownForNew(std::string_view name, std::size_t j) const {
    return NumberShown(names_[Find(name)], index_in_new_[j]);
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  static constexpr std::uint32_t kNoName = UINT32_MAX;

  struct Name {
    std::string_view text;
    std::size_t hash = 0;
    std::size_t old_count = 0;
    std::size_t new_count = 0;
    std::size_t old_seen = 0;
    // The new file's next record of this name that no old record took yet, or kNone.
    std::size_t next_partner = kNone;
  };

  static std::size_t NumberShown(const Name& name, std::size_t index) {
    return std::max(name.old_count, name.new_count) > 1 ? index + 1 : 0;
  }

  // A power of two at least twice the names there can be, so that a probe meets a free slot
  // soon.
  static std::size_t SlotCountFor(std::size_t names) {
    std::size_t count = 16;
    while (count < 2 * names) count *= 2;
    return count;
  }

  // The slot that holds `text`, or the free one where it would go.
  std::size_t SlotOf(std::string_view text, std::size_t hash) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      std::uint32_t name = slots_[slot];
      if (name == kNoName) return slot;
      if (names_[name].hash == hash && names_[name].text == text) return slot;
    }
  }

  std::size_t Find(std::string_view text) const {
    return slots_[SlotOf(text, std::hash<std::string_view>{}(text))];
  }

  std::size_t FindOrAdd(std::string_view text) {
    std::size_t hash = std::hash<std::string_view>{}(text);
    std::uint32_t& slot = slots_[SlotOf(text, hash)];
    if (slot == kNoName) {
      slot = static_cast<std::uint32_t>(names_.size());
      names_.push_back(Name{text, hash});
    }
    return slot;
  }

  // Indexes into names_; a table holds far fewer records than 2^32.
  std::vector<std::uint32_t> slots_;
  std::vector<Name> names_;
  // For each record of the new file the next one of its name, or kNone.
  std::vector<std::size_t> next_of_name_;
  // For each record of the new file its number among those of its name, from 0.
  std::vector<std::size_t> index_in_new_;
  // For each record of the old file its entry in names_.
  std::vector<std::size_t> old_name_;
};

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

void CompareHeaders(const MasterHeader& old_header, const MasterHeader& new_header,
                    MasterDiff& diff) {
  auto attributes_of = [](const MasterHeader& header) {
    return PrintableText(header.attributes());
  };
  auto other_bytes_of = [](const MasterHeader& header) {
    return HexBytes(std::span(header.header_bytes).subspan(kAttributesSize));
  };
  if (attributes_of(old_header) != attributes_of(new_header)) {
    diff.attributes = HeaderChange{attributes_of(old_header), attributes_of(new_header)};
  }
  if (other_bytes_of(old_header) != other_bytes_of(new_header)) {
    diff.other_header_bytes = HeaderChange{other_bytes_of(old_header), other_bytes_of(new_header)};
  }
}

Result<MasterDiff> CompareMasters(OpenMaster& old_master, OpenMaster& new_master) {
  MasterDiff diff;
  CompareHeaders(old_master.header(), new_master.header(), diff);
  const std::vector<TableRecord>& old_records = old_master.records();
  const std::vector<TableRecord>& new_records = new_master.records();
  Pairing pairing(old_records, new_records);
  diff.new_records_to_extract.assign(new_records.size(), true);
  std::vector<bool> paired(new_records.size());
  DataWindow old_bytes(old_master.file);
  DataWindow new_bytes(new_master.file);
  std::optional<std::size_t> last_partner;
  for (std::size_t i = 0; i < old_records.size(); ++i) {
    const TableRecord& old_record = old_records[i];
    std::size_t of_its_name = 0;
    std::optional<std::size_t> partner = pairing.PartnerOf(i, of_its_name);
    // The line's text is made only for a record that has one.
    auto change_of_old = [&](RecordChange::Kind kind) {
      RecordChange change{kind, PrintableText(TreePathOf(old_record))};
      change.of_its_name = pairing.NumberShownForOld(i, of_its_name);
      change.old_index = i;
      return change;
    };
    if (!partner) {
      RecordChange change = change_of_old(RecordChange::Kind::kRemoved);
      ++diff.removed;
      diff.changes.push_back(std::move(change));
      continue;
    }
    paired[*partner] = true;
    if (last_partner && *partner < *last_partner) diff.order_differs = true;
    last_partner = partner;
    const TableRecord& new_record = new_records[*partner];
    TARVIK_ASSIGN(same, SameEntry(old_bytes, old_record, new_bytes, new_record));
    if (same) {
      ++diff.unchanged;
      diff.new_records_to_extract[*partner] = false;
      continue;
    }
    RecordChange change = change_of_old(RecordChange::Kind::kChanged);
    change.new_index = *partner;
    change.old_size = old_record.size;
    change.new_size = new_record.size;
    ++diff.changed;
    diff.changes.push_back(std::move(change));
  }
  for (std::size_t j = 0; j < new_records.size(); ++j) {
    if (paired[j]) continue;
    RecordChange change{RecordChange::Kind::kAdded, PrintableText(TreePathOf(new_records[j]))};
    change.of_its_name = pairing.NumberShownForNew(new_records[j].name, j);
    change.new_index = j;
    ++diff.added;
    diff.changes.push_back(std::move(change));
  }
  return diff;
}

// A partial tree holds one file for the records that share it (names alike but for case): every
// record of the new file that shares a tree file with a record to extract must hold the bytes
// that file gets, those of the last record extracted there, or a rebuild from the partial tree
// would give it another's.
Status CheckSharedTreeFiles(OpenMaster& master, const std::vector<bool>& to_extract) {
  const std::vector<TableRecord>& records = master.records();
  std::map<std::string, std::vector<std::size_t>> by_tree_file;
  for (std::size_t i = 0; i < records.size(); ++i) {
    by_tree_file[FoldCase(TreePathOf(records[i]))].push_back(i);
  }
  DataWindow winner_bytes(master.file);
  DataWindow other_bytes(master.file);
  for (const auto& [tree_file, group] : by_tree_file) {
    if (group.size() < 2) continue;
    auto last =
        std::find_if(group.rbegin(), group.rend(), [&](std::size_t i) { return to_extract[i]; });
    if (last == group.rend()) continue;
    const TableRecord& winner = records[*last];
    for (std::size_t i : group) {
      if (i == *last) continue;
      TARVIK_ASSIGN(same, SameEntry(other_bytes, records[i], winner_bytes, winner));
      if (same) continue;
      auto [first, second] = std::minmax(i, *last);
      return Error{master.path,
                   "records " + std::to_string(first + 1) + " and " + std::to_string(second + 1) +
                       " share the tree file " + PrintableText(TreePathOf(winner)) +
                       " but hold other bytes: a partial tree cannot give each its own",
                   ErrorKind::kFormat};
    }
  }
  return {};
}

ModRecord::Kind ModKindOf(RecordChange::Kind kind) {
  switch (kind) {
    case RecordChange::Kind::kChanged:
      return ModRecord::Kind::kChanged;
    case RecordChange::Kind::kAdded:
      return ModRecord::Kind::kAdded;
    case RecordChange::Kind::kRemoved:
      break;
  }
  return ModRecord::Kind::kRemoved;
}

// The manifest of the mod from `old_master` to `new_master`: the records' digests are those of
// the bytes each file holds for them.
Result<ModManifest> ManifestOf(OpenMaster& old_master, OpenMaster& new_master,
                               const MasterDiff& diff) {
  ModManifest manifest;
  manifest.tool = "tarvik " + std::string(kProgramVersion);
  manifest.old_size = old_master.length;
  TARVIK_ASSIGN(old_sha, FileSha256(old_master.file, old_master.length));
  manifest.old_sha256 = std::move(old_sha);
  manifest.new_size = new_master.length;
  TARVIK_ASSIGN(new_sha, FileSha256(new_master.file, new_master.length));
  manifest.new_sha256 = std::move(new_sha);
  manifest.attributes = PrintableText(new_master.header().attributes());
  DataWindow old_bytes(old_master.file);
  DataWindow new_bytes(new_master.file);
  for (const RecordChange& change : diff.changes) {
    ModRecord record{ModKindOf(change.kind), change.path, change.of_its_name, {}, {}};
    if (change.kind != RecordChange::Kind::kAdded) {
      TARVIK_ASSIGN(sha, RecordSha256(old_bytes, old_master.records()[change.old_index]));
      record.old_sha256 = std::move(sha);
    }
    if (change.kind != RecordChange::Kind::kRemoved) {
      TARVIK_ASSIGN(sha, RecordSha256(new_bytes, new_master.records()[change.new_index]));
      record.new_sha256 = std::move(sha);
    }
    manifest.records.push_back(std::move(record));
  }
  return manifest;
}

std::string RecordLine(const RecordChange& change) {
  static constexpr const char* kKindNames[] = {"changed", "added", "removed"};
  std::string line = kKindNames[static_cast<int>(change.kind)];
  line += '\t' + change.path;
  if (change.kind == RecordChange::Kind::kChanged) {
    line += '\t' + std::to_string(change.old_size) + " -> " + std::to_string(change.new_size) +
            " bytes";
  }
  if (change.of_its_name > 0) {
    line += "\trecord " + std::to_string(change.of_its_name) + " of that name";
  }
  return line;
}

}  // namespace

std::vector<std::string> DiffLines(const MasterDiff& diff) {
  std::vector<std::string> lines;
  if (diff.attributes) {
    lines.push_back("attributes\t" + diff.attributes->old_value + " -> " +
                    diff.attributes->new_value);
  }
  if (diff.other_header_bytes) {
    lines.push_back("header\t" + diff.other_header_bytes->old_value + " -> " +
                    diff.other_header_bytes->new_value);
  }
  for (const RecordChange& change : diff.changes) lines.push_back(RecordLine(change));
  if (diff.order_differs) {
    lines.push_back("order\tthe records of both files stand in another order in the table");
  }
  lines.push_back(std::to_string(diff.changed) + " changed, " + std::to_string(diff.added) +
                  " added, " + std::to_string(diff.removed) + " removed, " +
                  std::to_string(diff.unchanged) + " unchanged");
  return lines;
}

Result<MasterDiff> DiffCommand(Ui& ui, const DiffOptions& options) {
  TARVIK_ASSIGN(old_master, OpenForDiff(options.old_master));
  TARVIK_ASSIGN(new_master, OpenForDiff(options.new_master));
  TARVIK_ASSIGN(diff, CompareMasters(old_master, new_master));
  // Two equal files make no mod: no folder is made for it.
  if (options.extract_into.empty() || diff.equal()) return diff;
  TARVIK_TRY(CheckSharedTreeFiles(new_master, diff.new_records_to_extract));
  TARVIK_ASSIGN(manifest, ManifestOf(old_master, new_master, diff));
  ExtractOptions extraction;
  extraction.master_path = TextOfPath(options.new_master);
  extraction.tree = options.extract_into;
  extraction.changed_files = ChangedTreeFiles::kKeep;
  TARVIK_TRY(
      ExtractChosenRecords(ui, new_master.file, diff.new_records_to_extract, extraction).status());
  TARVIK_TRY(WriteManifest(options.extract_into, manifest));
  return diff;
}

}  // namespace tarvik
