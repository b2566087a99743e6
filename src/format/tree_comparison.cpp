#include "format/tree_comparison.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tarvik {
namespace {

// Small entries are compared in one read each; large ones in blocks of the copy's size.
std::size_t BlockFor(std::uint64_t remaining) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kCopyBlockSize));
}

}  // namespace

Result<EntryComparison> EntryComparer::Compare(const TreeIndex::Found& tree_file,
                                               std::uint64_t offset, std::uint64_t size) {
  switch (tree_file.info.kind) {
    case EntryKind::kMissing:
      return EntryComparison{TreeFileState::kMissing, 0};
    case EntryKind::kRegularFile:
      break;
    default:
      return EntryComparison{TreeFileState::kNotAFile, 0};
  }
  TARVIK_ASSIGN(file, File::OpenForReading(tree_file.path));
  std::uint64_t length = file.LengthWhenOpened();
  EntryComparison changed{TreeFileState::kChanged, length};
  if (length != size) return changed;

  std::uint64_t compared = 0;
  while (compared < size) {
    std::size_t block = BlockFor(size - compared);
    entry_bytes_.resize(std::max(entry_bytes_.size(), block));
    tree_bytes_.resize(std::max(tree_bytes_.size(), block));
    std::span<std::uint8_t> entry(entry_bytes_.data(), block);
    std::span<std::uint8_t> tree(tree_bytes_.data(), block);
    TARVIK_TRY(master_.ReadExactAt(offset + compared, entry));
    auto read = file.ReadExact(tree);
    if (!read) {
      // The file got shorter since it was opened: it is not the entry either way.
      TARVIK_ASSIGN(now, file.Length());
      if (now < size) return changed;
      return read.error();
    }
    if (std::memcmp(entry.data(), tree.data(), block) != 0) return changed;
    compared += block;
  }
  return EntryComparison{TreeFileState::kEqual, length};
}

Result<TreeComparison> CompareTree(File& master, std::uint64_t master_length,
                                   const std::vector<TableRecord>& records,
                                   const std::vector<bool>& chosen, TreeIndex& tree) {
  TreeComparison comparison;
  comparison.file_of_record.resize(records.size());
  std::unordered_map<std::string, std::size_t> file_by_path;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!chosen.empty() && !chosen[i]) continue;
    const TableRecord& record = records[i];
    if (Status extractable = CheckExtractable(record, master_length); !extractable) {
      comparison.stopped_at = i;
      comparison.stop_reason = extractable.error();
      break;
    }
    TARVIK_ASSIGN(found, tree.FindExisting(*FiletypeOf(record.name), record.name));
    auto [place, added] = file_by_path.try_emplace(found.path.native(), comparison.files.size());
    if (added) comparison.files.push_back({found.path, found.info, {}, {}});
    comparison.files[place->second].records.push_back(i);
    comparison.file_of_record[i] = place->second;
  }

  EntryComparer comparer(master);
  for (TreeFileOfRecords& file : comparison.files) {
    const TableRecord& winner = records[file.winner()];
    TARVIK_ASSIGN(compared, comparer.Compare({file.path, file.info}, winner.offset, winner.size));
    file.comparison = compared;
  }
  return comparison;
}

}  // namespace tarvik
