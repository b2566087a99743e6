/*
 * Reads the table of a master data file and builds a report of tab-separated lines on it, opening
 * the file only for reading. VerifyMaster first marks which records can be extracted, and those
 * marks steer the later passes over shared tree files and overlapping data. The groups of records
 * that share a tree file then go on to a byte comparison, whose result the closing layout line
 * needs. Layout and tree checks run only when the table is complete, so a table that is cut short
 * still yields a report on the records it does hold.
 */
#include "commands/verify.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "attributes/description.h"
#include "attributes/support_check.h"
#include "commands/content_findings.h"
#include "commands/tree_status.h"
#include "core/printable_text.h"
#include "core/workers.h"
#include "format/data_window.h"
#include "format/master_file.h"
#include "format/table_reader.h"
#include "io/file.h"
#include "tree/tree_index.h"

namespace tarvik {
namespace {

// Indexes count from 0 in the code but from 1 in the report, so index 0 prints as "record 1".
std::string RecordLabel(std::size_t index, const TableRecord& record) {
  return "record " + std::to_string(index + 1) + " (" + PrintableText(record.name) + ")";
}

std::string AttributesLine(const MasterHeader& header) {
  std::string attributes = header.attributes();
  return "attributes\t" + PrintableText(attributes) + "\t" + DescribeAttributes(attributes) + "\t" +
         (IsKnownCombination(attributes) ? "supported by ScummVM"
                                         : "not among the combinations ScummVM supports");
}

// Sums the sizes of all the records read, those that cannot be extracted included, so bytes that
// two records share count twice. The table's end follows from the header's count, and a file that
// stops before it gives 0 bytes behind the table instead of wrapping below zero.
std::string DataLine(const std::vector<TableRecord>& records, std::uint64_t file_length,
                     std::int16_t count) {
  std::uint64_t in_entries = 0;
  for (const TableRecord& record : records) in_entries += record.size;
  std::uint64_t table_end = DataAreaOffset(static_cast<std::uint64_t>(count));
  std::uint64_t behind_table = file_length > table_end ? file_length - table_end : 0;
  return "data\t" + std::to_string(in_entries) + " bytes in the entries, " +
         std::to_string(behind_table) + " bytes behind the table";
}

// Groups of records that an extraction writes into one tree file: the same name and type
// without regard to case. Each group in table order; the last record wins.
using SharingGroups = std::vector<std::vector<std::size_t>>;

SharingGroups NoteSharedTreeFiles(const std::vector<TableRecord>& records,
                                  const std::vector<bool>& usable,
                                  std::vector<std::string>& lines) {
  SharingGroups groups;
  std::map<std::string, std::vector<std::size_t>> by_tree_file;
  std::vector<std::string> order;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!usable[i]) continue;
    // The type is dereferenced unchecked: this relies on the test above having skipped the records
    // that cannot be extracted.
    std::string filetype = *FiletypeOf(records[i].name);
    std::string key = FoldCase(filetype) + "/" + FoldCase(records[i].name);
    auto& group = by_tree_file[key];
    // An empty group means the key is new. Noting it here keeps the groups in the order of their
    // first records, where walking the map would sort them by name.
    if (group.empty()) order.push_back(key);
    group.push_back(i);
  }
  for (const std::string& key : order) {
    const std::vector<std::size_t>& group = by_tree_file[key];
    if (group.size() < 2) continue;
    std::string numbers;
    for (std::size_t index : group)
      numbers += (numbers.empty() ? "" : ", ") + std::to_string(index + 1);
    const TableRecord& winner = records[group.back()];
    lines.push_back("note\trecords " + numbers + " share the tree file " +
                    PrintableText(TreePathOf(winner)) + ": an extraction leaves record " +
                    std::to_string(group.back() + 1) +
                    " there, and a rebuild packs that file for each of them");
    groups.push_back(group);
  }
  return groups;
}

// The first record that a rebuild from the extracted tree gives another record's bytes: one
// that shares its tree file with a later record of other bytes.
Result<std::optional<std::pair<std::size_t, std::size_t>>> FirstOverwrittenRecord(
    File& file, const std::vector<TableRecord>& records, const SharingGroups& groups) {
  std::optional<std::pair<std::size_t, std::size_t>> first;
  DataWindow loser_bytes(file);
  DataWindow winner_bytes(file);
  for (const std::vector<std::size_t>& group : groups) {
    for (std::size_t index : group) {
      // The group's last record is the winner and is not compared with itself. Groups follow their
      // first records, not their losers, so a later group can still hold a smaller index: with
      // groups {0, 5, 9} and {2, 3}, a mismatch at 5 gives way to one at 2. Indexes above the best
      // so far are skipped, which saves reading their bytes.
      if (index == group.back() || (first && first->first < index)) continue;
      TARVIK_ASSIGN(same,
                    SameEntry(loser_bytes, records[index], winner_bytes, records[group.back()]));
      if (!same) first = std::pair{index, group.back()};
    }
  }
  return first;
}

// Pairs of records whose data overlap, each pair once, found by one pass in order of offset.
void NoteOverlaps(const std::vector<TableRecord>& records, const std::vector<bool>& usable,
                  std::vector<std::string>& lines) {
  std::vector<std::size_t> by_offset;
  for (std::size_t i = 0; i < records.size(); ++i) {
    // A record of size 0 covers no bytes; kept in, it would be noted as overlapping when its
    // offset lies inside another record.
    if (usable[i] && records[i].size > 0) by_offset.push_back(i);
  }
  std::stable_sort(by_offset.begin(), by_offset.end(), [&](std::size_t a, std::size_t b) {
    return records[a].offset < records[b].offset;
  });
  std::optional<std::size_t> reaching_furthest;
  std::uint64_t furthest_end = 0;
  for (std::size_t index : by_offset) {
    const TableRecord& record = records[index];
    // Each record is held against the one reaching furthest so far, not its direct predecessor:
    // with data at 100-200, 120-130 and 150-160, the third is noted with the first. Data that
    // begins exactly at the furthest end only touches and is not noted.
    if (reaching_furthest && record.offset < furthest_end) {
      // Offset order can differ from table order, so the lower record number is put first. The
      // names refer to the values compared, so the line must be built before reaching_furthest is
      // reassigned below.
      auto [first, second] = std::minmax(*reaching_furthest, index);
      lines.push_back("note\tthe data of " + RecordLabel(first, records[first]) + " and " +
                      RecordLabel(second, records[second]) + " overlap");
    }
    // Widened before adding, so that a large offset plus size cannot wrap in a narrower type.
    std::uint64_t end = std::uint64_t{record.offset} + record.size;
    if (!reaching_furthest || end > furthest_end) {
      reaching_furthest = index;
      furthest_end = end;
    }
  }
}

// Whether a rebuild lays the file out as it is: every entry right behind the one before,
// from the end of the table on, in table order, and nothing behind the last.
std::string LayoutLine(const std::vector<TableRecord>& records, std::uint64_t file_length,
                       std::optional<std::pair<std::size_t, std::size_t>> overwritten) {
  // The first departure found is the one reported. If the table ended at 1000 and two records held
  // 30 and 20 bytes, they would have to begin at 1000 and 1030, and the file to end at 1050.
  std::uint64_t expected = DataAreaOffset(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].offset != expected) {
      return "layout\ta rebuild changes the layout: " + RecordLabel(i, records[i]) +
             " begins at offset " + std::to_string(records[i].offset) + ", a rebuild puts it at " +
             std::to_string(expected);
    }
    expected += records[i].size;
  }
  if (file_length > expected) {
    return "layout\ta rebuild changes the layout: " + std::to_string(file_length - expected) +
           " bytes behind the last entry, from offset " + std::to_string(expected) +
           ", are left out";
  }
  if (file_length < expected) {
    return "layout\ta rebuild changes the layout: the file ends at offset " +
           std::to_string(file_length) + ", before the end of its data at " +
           std::to_string(expected);
  }
  // Reached only when every offset and the length already fit, so what can still differ is the
  // bytes of a record that loses its shared tree file.
  if (overwritten) {
    auto [loser, winner] = *overwritten;
    return "layout\ta rebuild changes the file: " + RecordLabel(loser, records[loser]) +
           " gets the bytes of " + RecordLabel(winner, records[winner]) +
           ", which shares its tree file";
  }
  return "layout\ta rebuild from an unchanged tree writes this file byte for byte";
}

}  // namespace

Result<VerifyReport> VerifyMaster(const fs::path& path, const std::optional<fs::path>& tree) {
  TARVIK_ASSIGN(file, File::OpenForReading(path));
  TARVIK_ASSIGN(available, ReadAvailableTable(file));
  if (!available.table) return available.refusal;
  const MasterTable& table = *available.table;
  const std::vector<TableRecord>& records = table.records;

  VerifyReport report;
  std::vector<std::string>& lines = report.lines;
  lines.push_back(AttributesLine(table.header));
  lines.push_back("records\t" + std::to_string(table.header.file_count));
  lines.push_back(DataLine(records, available.file_length, table.header.file_count));

  // Runs parallel to the records, one mark for each index, and must be filled before the passes
  // below use it.
  std::vector<bool> usable(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    Status extractable = CheckExtractable(records[i], available.file_length);
    usable[i] = extractable.ok();
    if (usable[i]) continue;
    ++report.not_extractable;
    lines.push_back("cannot extract\t" + RecordLabel(i, records[i]) + "\t" +
                    PrintableText(extractable.error().reason));
  }
  if (!available.complete()) {
    // Records the header counts but the file does not hold: with 10 counted and 7 read, 3 are
    // added and the line names records 8 to 10.
    auto missing = static_cast<std::size_t>(table.header.file_count) - records.size();
    report.not_extractable += missing;
    lines.push_back("cannot extract\trecords " + std::to_string(records.size() + 1) + " to " +
                    std::to_string(table.header.file_count) +
                    "\tthe table ends early: the file holds " + std::to_string(records.size()) +
                    " of its " + std::to_string(table.header.file_count) + " records");
  }
  SharingGroups groups = NoteSharedTreeFiles(records, usable, lines);
  NoteOverlaps(records, usable, lines);
  if (available.complete()) {
    TARVIK_ASSIGN(overwritten, FirstOverwrittenRecord(file, records, groups));
    lines.push_back(LayoutLine(records, available.file_length, overwritten));
  }
  // The tree's checks need every record the table names, as a rebuild does.
  if (tree && available.complete()) {
    TARVIK_ASSIGN(findings, CheckTreeContents(path, *tree, DefaultJobs()));
    for (const std::string& finding : findings) lines.push_back(FormLine(finding));
    report.form_findings = findings.size();
  }
  return report;
}

}  // namespace tarvik
