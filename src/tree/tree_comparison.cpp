#include "tree/tree_comparison.h"

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <unordered_map>

#include "core/workers.h"
#include "io/entries.h"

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

// How a found tree file is compared: by what its look found, or, for a file that the listing
// holds under its exact name, opened straight away without a look first.
enum class FoundBy { kLook, kListing };

// How many files a thread takes at once.
constexpr std::size_t kFilesPerRun = 64;

// Compares a tree file that holds its record in a form with what the record's bytes show.
Status CompareInForm(TreeFileOfRecords& file, const TableRecord& record, File& master) {
  if (file.info.kind == EntryKind::kMissing) {
    file.comparison = {TreeFileState::kMissing, 0};
    return {};
  }
  if (file.info.kind != EntryKind::kRegularFile) {
    file.comparison = {TreeFileState::kNotAFile, 0};
    return {};
  }
  TARVIK_ASSIGN(opened, File::OpenForReadingText(file.path, file.folder));
  std::uint64_t length = opened.LengthWhenOpened();
  file.comparison = {TreeFileState::kChanged, length};
  if (length > kLargestFormFile) return {};
  std::vector<std::uint8_t> tree_bytes(static_cast<std::size_t>(length));
  TARVIK_TRY(opened.ReadExactAt(0, tree_bytes));
  std::vector<std::uint8_t> record_bytes(record.size);
  TARVIK_TRY(master.ReadExactAt(record.offset, record_bytes));
  if (file.form->shows(tree_bytes, record_bytes)) file.comparison.state = TreeFileState::kEqual;
  return {};
}

// Compares one tree file with its winning record's entry.
Status CompareFile(TreeFileOfRecords& file, FoundBy found_by,
                   const std::vector<TableRecord>& records, EntryComparer& comparer, File& master) {
  const TableRecord& winner = records[file.winner()];
  if (file.form != nullptr) return CompareInForm(file, winner, master);
  if (found_by == FoundBy::kLook) {
    TARVIK_ASSIGN(compared, comparer.Compare({file.path, file.info, file.folder}, winner.offset,
                                             winner.size));
    file.comparison = compared;
    return {};
  }
  TARVIK_ASSIGN(opened, File::OpenEntryForReading(file.path, file.folder));
  file.info = opened.info;
  if (opened.info.kind == EntryKind::kMissing) {
    // Gone since the folder was listed.
    file.comparison = {TreeFileState::kMissing, 0};
  } else if (!opened.file) {
    file.comparison = {TreeFileState::kNotAFile, 0};
  } else {
    TARVIK_ASSIGN(compared, comparer.CompareOpened(*opened.file, winner.offset, winner.size));
    file.comparison = compared;
  }
  return {};
}

// Compares every file that `found_by` names, `jobs` threads at once, each in runs of files that
// follow the table. The first failure in the order of the files is the one answered; no thread
// starts a file behind one that failed.
Status CompareFiles(std::vector<TreeFileOfRecords>& files,
                    const std::vector<std::optional<FoundBy>>& found_by,
                    const std::vector<TableRecord>& records, File& master, int jobs) {
  std::vector<Status> outcomes(files.size());
  RunsInOrder runs(files.size(), kFilesPerRun);
  FirstFailure first_failure;
  RunOnWorkers(jobs, [&](int, int) {
    EntryComparer comparer(master);
    while (auto run = runs.Next()) {
      for (std::size_t f = run->first; f < run->second; ++f) {
        if (first_failure.Before(f)) return;
        if (!found_by[f]) continue;
        outcomes[f] = CompareFile(files[f], *found_by[f], records, comparer, master);
        if (outcomes[f]) continue;
        first_failure.Note(f);
        return;
      }
    }
  });
  auto failed = first_failure.item();
  return failed ? outcomes[*failed] : Status();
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
    auto read = file.ReadExactAt(compared, tree);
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
                                   const std::vector<bool>& chosen, TreeIndex& tree, int jobs,
                                   const std::vector<HeldForm>* forms) {
  std::vector<HeldForm> noted;
  if (forms == nullptr) {
    TARVIK_ASSIGN(note, ReadTreeFormsNote(tree));
    noted = HeldFormsOf(records, note);
    forms = &noted;
  }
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

  std::unordered_map<std::string, std::size_t> file_by_path;
  std::vector<std::optional<FoundBy>> to_compare;  // by file: none when its state is known
  comparison.files.reserve(compared.size());
  to_compare.reserve(compared.size());
  for (auto [i, alike_count] : compared) {
    const TableRecord& record = records[i];
    std::string_view filetype = *FiletypePart(record.name);
    if (i < forms->size() && (*forms)[i].form != nullptr) {
      const HeldForm& held = (*forms)[i];
      TARVIK_ASSIGN(found, tree.FindExisting(filetype, held.name));
      comparison.file_of_record[i] = comparison.files.size();
      comparison.files.push_back(
          {found.path, found.info, {i}, {}, found.folder, held.form, held.name});
      to_compare.emplace_back(FoundBy::kLook);
      continue;
    }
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
        to_compare.emplace_back();
        continue;
      }
      if (*listed.stored_name == record.name) {
        // Opened and compared without a look first, as the comparison threads come to it.
        comparison.file_of_record[i] = comparison.files.size();
        comparison.files.push_back(
            {listed.folder.PathOf(record.name), EntryInfo{}, {i}, {}, &listed.folder});
        to_compare.emplace_back(FoundBy::kListing);
        continue;
      }
    }
    TARVIK_ASSIGN(found, own_file ? tree.FindOtherThanExact(filetype, record.name)
                                  : tree.FindExisting(filetype, record.name));
    auto [place, added] = file_by_path.try_emplace(std::move(found.path), comparison.files.size());
    if (added) {
      comparison.files.push_back({place->first, found.info, {}, {}, found.folder});
      to_compare.emplace_back(FoundBy::kLook);
    }
    comparison.files[place->second].records.push_back(i);
    comparison.file_of_record[i] = place->second;
  }

  TARVIK_TRY(CompareFiles(comparison.files, to_compare, records, master, jobs));
  return comparison;
}

}  // namespace tarvik
