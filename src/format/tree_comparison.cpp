#include "format/tree_comparison.h"

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <unordered_map>

namespace tarvik {
namespace {

std::size_t BlockFor(std::uint64_t remaining) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kComparisonBlockSize));
}

// A record to compare, and how many of the compared records have a name alike with its own
// but for case: only such records can share one tree file (the type follows from the name, and
// the type's folder is found without regard to case too).
struct RecordToCompare {
  std::size_t index;
  const int* alike;
};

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
  TARVIK_ASSIGN(file, File::OpenForReadingText(tree_file.path, tree_file.folder));
  return CompareOpened(file, offset, size);
}

Result<EntryComparison> EntryComparer::CompareOpened(File& file, std::uint64_t offset,
                                                     std::uint64_t size) {
  std::uint64_t length = file.LengthWhenOpened();
  EntryComparison changed{TreeFileState::kChanged, length};
  if (length != size) return changed;

  std::uint64_t compared = 0;
  while (compared < size) {
    std::size_t block = BlockFor(size - compared);
    tree_bytes_.resize(std::max(tree_bytes_.size(), block));
    std::span<std::uint8_t> tree(tree_bytes_.data(), block);
    TARVIK_ASSIGN(entry, master_.Bytes(offset + compared, block));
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
  // The records to compare, up to the first that cannot be extracted, and how many of them
  // have each name ignoring case, counted in one arena dropped whole.
  std::vector<RecordToCompare> compared;
  std::pmr::monotonic_buffer_resource alike_memory;
  std::pmr::unordered_map<std::string_view, int, CaseBlindHash, CaseBlindEqual> alike(
      &alike_memory);
  alike.reserve(records.size());
  compared.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!chosen.empty() && !chosen[i]) continue;
    if (Status extractable = CheckExtractable(records[i], master_length); !extractable) {
      comparison.stopped_at = i;
      comparison.stop_reason = extractable.error();
      break;
    }
    int& count = alike[records[i].name];
    ++count;
    compared.push_back({i, &count});
  }

  EntryComparer comparer(master);
  std::unordered_map<std::string, std::size_t> file_by_path;
  std::vector<bool> done;  // by file: compared already
  comparison.files.reserve(compared.size());
  done.reserve(compared.size());
  for (auto [i, alike_count] : compared) {
    const TableRecord& record = records[i];
    std::string_view filetype = *FiletypePart(record.name);
    // A file of its own that the listing of its type's folder holds under its exact name is
    // opened and compared at once; one the listing does not hold is missing without a look.
    // Where the file system finds a name in other forms than the stored one, the listing's
    // stored name is the one path of the file, which the look-up below gives.
    bool own_file = *alike_count == 1;
    if (own_file && kNamesTellCaseApart) {
      TARVIK_ASSIGN(listed, tree.FindListed(filetype, record.name));
      if (listed.stored_name == nullptr) {
        // Nothing stands there: no path is built and no table entry made for it.
        comparison.file_of_record[i] = comparison.files.size();
        comparison.files.push_back({{}, EntryInfo{}, {i}, {TreeFileState::kMissing, 0}});
        done.push_back(true);
        continue;
      }
      if (*listed.stored_name == record.name) {
        std::string path = listed.folder.PathOf(record.name);
        TARVIK_ASSIGN(opened, File::OpenEntryForReading(path, &listed.folder));
        if (opened.info.kind != EntryKind::kMissing) {
          EntryComparison compared_file{TreeFileState::kNotAFile, 0};
          if (opened.file) {
            TARVIK_ASSIGN(result, comparer.CompareOpened(*opened.file, record.offset, record.size));
            compared_file = result;
          }
          comparison.file_of_record[i] = comparison.files.size();
          comparison.files.push_back(
              {std::move(path), opened.info, {i}, compared_file, &listed.folder});
          done.push_back(true);
          continue;
        }
      }
    }
    TARVIK_ASSIGN(found, own_file ? tree.FindOtherThanExact(filetype, record.name)
                                  : tree.FindExisting(filetype, record.name));
    auto [place, added] = file_by_path.try_emplace(std::move(found.path), comparison.files.size());
    if (added) {
      comparison.files.push_back({place->first, found.info, {}, {}, found.folder});
      done.push_back(false);
    }
    comparison.files[place->second].records.push_back(i);
    comparison.file_of_record[i] = place->second;
  }

  for (std::size_t f = 0; f < comparison.files.size(); ++f) {
    if (done[f]) continue;
    TreeFileOfRecords& file = comparison.files[f];
    const TableRecord& winner = records[file.winner()];
    TARVIK_ASSIGN(compared_file, comparer.Compare({file.path, file.info, file.folder},
                                                  winner.offset, winner.size));
    file.comparison = compared_file;
  }
  return comparison;
}

}  // namespace tarvik
