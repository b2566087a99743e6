#include "commands/tree_status.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "commands/content_findings.h"
#include "core/printable_text.h"
#include "core/program_directory.h"
#include "format/master_file.h"
#include "format/table_reader.h"
#include "io/file_io.h"
#include "io/path_separator.h"
#include "tree/tree_comparison.h"
#include "tree/tree_forms.h"
#include "tree/tree_index.h"

namespace tarvik {
namespace {

std::string TreeNameOf(const TableRecord& record) { return PrintableText(TreePathOf(record)); }

// The folder part of a path given as text: all before its last separator.
std::string_view FolderOf(std::string_view path) {
  auto is_separator = [](char c) {
    return std::find(kPathSeparators.begin(), kPathSeparators.end(), c) != kPathSeparators.end();
  };
  std::size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1])) --end;
  return path.substr(0, end > 0 ? end - 1 : 0);
}

// How many of the compared tree files stand in each folder, by the folder's path as text.
// Files of one folder mostly follow each other, so the last folder's count is kept at hand.
std::unordered_map<std::string_view, std::size_t> FilesByFolder(const TreeComparison& comparison) {
  std::unordered_map<std::string_view, std::size_t> count;
  std::string_view last_folder;
  std::size_t* last_count = nullptr;
  for (const TreeFileOfRecords& file : comparison.files) {
    if (file.info.kind == EntryKind::kMissing) continue;
    std::string_view folder = FolderOf(file.path);
    if (last_count == nullptr || folder != last_folder) {
      last_folder = folder;
      last_count = &count[folder];
    }
    ++*last_count;
  }
  return count;
}

// The regular files of the records' type folders that no record's tree file is, relative to
// the tree, in the order of the folders' first records and then by name.
Result<std::vector<std::string>> ExtraFiles(const std::vector<TableRecord>& records,
                                            const TreeComparison& comparison, TreeIndex& tree) {
  // Where the file system tells case apart, each tree file found is an entry of its folder's
  // listing under its own name, so a folder whose listing holds no more entries than tree
  // files stand in it holds nothing else: only other folders are gone through name by name.
  std::unordered_map<std::string_view, std::size_t> files_by_folder;
  if (kNamesTellCaseApart) files_by_folder = FilesByFolder(comparison);
  std::unordered_set<std::string_view> record_files;

  std::vector<std::string> extra;
  // Records of one type share its folder, and types alike but for case may share one too.
  // A master data file has few types, so they are kept in a short list.
  std::vector<std::string> types_seen;
  std::unordered_set<std::string> folders_seen;
  for (const TableRecord& record : records) {
    std::string filetype = FiletypeOf(record.name).value_or("");
    if (filetype.empty()) continue;
    if (std::find(types_seen.begin(), types_seen.end(), filetype) != types_seen.end()) continue;
    types_seen.push_back(filetype);
    TARVIK_ASSIGN(folder, tree.TypeFolder(filetype));
    const std::string& folder_text = folder->path();
    if (!folders_seen.insert(folder_text).second) continue;
    if (kNamesTellCaseApart) {
      TARVIK_ASSIGN(listed, tree.CountListed(filetype));
      auto in_folder = files_by_folder.find(folder_text);
      if (listed == (in_folder == files_by_folder.end() ? 0 : in_folder->second)) continue;
    }
    if (!folder->exists()) continue;
    if (record_files.empty()) {
      record_files.reserve(comparison.files.size());
      for (const TreeFileOfRecords& file : comparison.files) record_files.insert(file.path);
    }
    TARVIK_ASSIGN(names, ListDirectory(*folder));
    std::vector<std::string> extra_here;
    for (const std::string& name : names) {
      if (record_files.contains(folder->PathOf(name))) continue;
      TARVIK_ASSIGN(entry, StatWithinNoFollow(*folder, name));
      if (entry.kind == EntryKind::kRegularFile) extra_here.push_back(name);
    }
    std::sort(extra_here.begin(), extra_here.end());
    std::string folder_name = TextOfPath(PathFromText(folder_text).filename());
    for (const std::string& name : extra_here) {
      extra.push_back(PrintableText(folder_name + "/" + name));
    }
  }
  return extra;
}

std::vector<std::size_t> SharingRecords(const TreeFileOfRecords& file) {
  if (file.records.size() < 2) return {};
  std::vector<std::size_t> numbers;
  for (std::size_t index : file.records) numbers.push_back(index + 1);
  return numbers;
}

}  // namespace

std::string FormLine(const std::string& finding) { return "form\t" + finding; }

std::string NumberWithThousands(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

Result<TreeStatus> CompareTreeWithMaster(const fs::path& master_path, const fs::path& tree_root,
                                         bool partial) {
  TARVIK_TRY(CheckTreeFolder(tree_root));
  TARVIK_ASSIGN(master, File::OpenForReading(master_path));
  TARVIK_ASSIGN(available, ReadCompleteTable(master, master_path.string()));
  const std::vector<TableRecord>& records = available.table->records;
  TreeIndex tree(tree_root);
  TARVIK_ASSIGN(comparison, CompareTree(master, available.file_length, records, {}, tree));
  if (comparison.stopped_at) {
    std::size_t index = *comparison.stopped_at;
    return RecordNotExtractable(master_path.string(), index, records[index],
                                comparison.stop_reason);
  }

  TreeStatus status;
  status.partial = partial;
  for (const TreeFileOfRecords& file : comparison.files) {
    if (file.comparison.state == TreeFileState::kEqual) {
      ++status.unchanged;
      continue;
    }
    if (partial && file.comparison.state == TreeFileState::kMissing) {
      ++status.kept;
      continue;
    }
    const TableRecord& winner = records[file.winner()];
    TreeDifference difference{TreeDifference::Kind::kChanged,
                              file.form != nullptr
                                  ? PrintableText(TreePathInForm(winner, file.form_name))
                                  : TreeNameOf(winner)};
    difference.sharing_records = SharingRecords(file);
    switch (file.comparison.state) {
      case TreeFileState::kEqual:
        break;  // counted above
      case TreeFileState::kMissing:
        difference.kind = TreeDifference::Kind::kMissing;
        ++status.missing;
        break;
      case TreeFileState::kNotAFile:
        difference.not_a_file = true;
        ++status.changed;
        break;
      case TreeFileState::kChanged:
        difference.entry_size = winner.size;
        difference.tree_length = file.comparison.tree_length;
        if (difference.tree_length == 0) {
          // An empty tree file differs only from an entry that holds bytes.
          difference.kind = TreeDifference::Kind::kEmpty;
          ++status.empty;
        } else {
          ++status.changed;
        }
        break;
    }
    status.differences.push_back(std::move(difference));
  }
  TARVIK_ASSIGN(findings, CheckChangedContents(master, records, comparison));
  status.form_findings = std::move(findings);
  TARVIK_ASSIGN(extra, ExtraFiles(records, comparison, tree));
  for (std::string& path : extra) {
    status.differences.push_back({TreeDifference::Kind::kExtra, std::move(path)});
    ++status.extra;
  }
  return status;
}

std::string DescribeDifference(const TreeDifference& difference) {
  static constexpr const char* kKindNames[] = {"changed", "missing", "extra", "empty"};
  std::string line = kKindNames[static_cast<int>(difference.kind)];
  line += '\t' + difference.path;
  if (difference.kind == TreeDifference::Kind::kChanged) {
    line += difference.not_a_file ? "\tnot a file"
                                  : '\t' + std::to_string(difference.entry_size) + " -> " +
                                        std::to_string(difference.tree_length) + " bytes";
  }
  if (difference.kind == TreeDifference::Kind::kEmpty) {
    line += "\tits record holds " + NumberWithThousands(difference.entry_size) +
            " bytes; likely lost in a crash or power cut, not an edit";
  }
  if (!difference.sharing_records.empty()) {
    line += "\tshared by records";
    for (std::size_t number : difference.sharing_records) line += ' ' + std::to_string(number);
    line += "; record " + std::to_string(difference.sharing_records.back()) + " wins";
  }
  return line;
}

std::string DescribeTreeStatus(const TreeStatus& status) {
  std::string empty = status.empty > 0 ? std::to_string(status.empty) + " empty, " : "";
  std::string missing_or_kept = status.partial ? std::to_string(status.kept) + " kept, "
                                               : std::to_string(status.missing) + " missing, ";
  return std::to_string(status.changed) + " changed, " + empty + missing_or_kept +
         std::to_string(status.extra) + " extra, " + std::to_string(status.unchanged) +
         " unchanged";
}

std::vector<std::string> StatusLines(const TreeStatus& status) {
  std::vector<std::string> lines;
  for (const TreeDifference& difference : status.differences) {
    lines.push_back(DescribeDifference(difference));
  }
  for (const std::string& finding : status.form_findings) lines.push_back(FormLine(finding));
  lines.push_back(DescribeTreeStatus(status));
  return lines;
}

}  // namespace tarvik
