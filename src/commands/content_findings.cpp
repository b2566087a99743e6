#include "commands/content_findings.h"

#include <new>
#include <system_error>

#include "content/content_check.h"
#include "content/tree_form.h"
#include "core/printable_text.h"
#include "format/data_window.h"
#include "format/table_reader.h"
#include "io/entries.h"
#include "io/path_text.h"
#include "tree/tree_forms.h"
#include "tree/tree_index.h"

namespace tarvik {
namespace {

// Whether the tree file's record is worth a look: changed, not emptied (which status and
// create tell apart), and small enough to be a picture or a sound (or, in a form, to give one).
bool IsCheckedChange(const TreeFileOfRecords& file, const TableRecord& winner) {
  std::uint64_t largest = file.form != nullptr ? kLargestFormFile : kLargestCheckedRecord;
  return file.comparison.state == TreeFileState::kChanged && file.comparison.tree_length > 0 &&
         winner.size > 0 && winner.size <= kLargestCheckedRecord &&
         file.comparison.tree_length <= largest;
}

Result<std::vector<std::uint8_t>> ReadTreeFile(const TreeFileOfRecords& file) {
  TARVIK_ASSIGN(opened, File::OpenForReadingText(file.path, file.folder));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened.LengthWhenOpened()));
  TARVIK_TRY(opened.ReadExactAt(0, bytes));
  return bytes;
}

// Which records may be of a checked form, by the first byte of each: read through a window,
// since the records follow each other in the file.
Result<std::vector<bool>> RecordsOfCheckedForm(File& master, std::uint64_t master_length,
                                               const std::vector<TableRecord>& records) {
  DataWindow window(master);
  std::vector<bool> chosen(records.size(), false);
  bool any = false;
  for (std::size_t index = 0; index < records.size(); ++index) {
    const TableRecord& record = records[index];
    if (record.size == 0 || record.size > kLargestCheckedRecord ||
        !CheckExtractable(record, master_length)) {
      continue;
    }
    TARVIK_ASSIGN(first, window.Bytes(record.offset, 1));
    chosen[index] = MayBeCheckedForm(first[0]);
    any = any || chosen[index];
  }
  // No record chosen would mean every record to the comparison.
  if (!any) chosen.clear();
  return chosen;
}

}  // namespace

Result<std::vector<std::string>> CheckChangedContents(File& master,
                                                      const std::vector<TableRecord>& records,
                                                      const TreeComparison& comparison) {
  std::vector<std::string> findings;
  std::vector<std::uint8_t> original;
  for (const TreeFileOfRecords& file : comparison.files) {
    const TableRecord& winner = records[file.winner()];
    if (!IsCheckedChange(file, winner)) continue;
    original.resize(static_cast<std::size_t>(winner.size));
    TARVIK_TRY(master.ReadExactAt(winner.offset, original));
    if (!MayBeCheckedForm(original.front())) continue;
    TARVIK_ASSIGN(edited, ReadTreeFile(file));
    if (file.form != nullptr) {
      // A file in a form is checked as what it gives the record once turned back.
      FormConversion conversion = file.form->from_tree(
          PrintableText(TreePathInForm(winner, file.form_name)), edited, original);
      if (!conversion.refusal.empty()) findings.push_back(std::move(conversion.refusal));
      for (std::string& finding : conversion.findings) findings.push_back(std::move(finding));
      continue;
    }
    for (std::string& finding : CheckContent(PrintableText(TreePathOf(winner)), original, edited)) {
      findings.push_back(std::move(finding));
    }
  }
  return findings;
}

Result<std::vector<std::string>> CheckTreeContentsOf(File& master, const std::string& master_path,
                                                     const std::filesystem::path& tree_root,
                                                     int jobs) {
  TARVIK_ASSIGN(available, ReadCompleteTable(master, master_path));
  // A complete table is always there; said so that no compiler takes it for unset.
  if (!available.table) return std::vector<std::string>{};
  const std::vector<TableRecord>& records = available.table->records;
  TARVIK_ASSIGN(chosen, RecordsOfCheckedForm(master, available.file_length, records));
  if (chosen.empty()) return std::vector<std::string>{};
  TreeIndex tree(tree_root);
  TARVIK_ASSIGN(comparison,
                CompareTree(master, available.file_length, records, chosen, tree, jobs));
  return CheckChangedContents(master, records, comparison);
}

Result<std::vector<std::string>> CheckTreeContents(const std::filesystem::path& master_path,
                                                   const std::filesystem::path& tree_root,
                                                   int jobs) {
  TARVIK_ASSIGN(master, File::OpenForReading(master_path));
  return CheckTreeContentsOf(master, master_path.string(), tree_root, jobs);
}

ContentChecksBeside::ContentChecksBeside(const std::filesystem::path& master_path,
                                         const std::filesystem::path& tree, int jobs)
    : master_name_(master_path.string()), tree_(tree), jobs_(jobs) {
  auto opened = File::OpenForReading(master_path);
  if (!opened) return;
  master_.emplace(std::move(*opened));
  if (!kOpenFilesCanBeReplaced) {
    // Where the system refuses to replace a file that is held open (Windows), the checks read
    // the master data file and close it before the rebuild puts the new one in its place.
    std::promise<Result<std::vector<std::string>>> made_now;
    made_now.set_value(Check());
    findings_ = made_now.get_future();
    master_.reset();
    return;
  }
  try {
    findings_ = std::async(std::launch::async, [this] { return Check(); });
  } catch (const std::system_error&) {
    // No thread to be had: the checks run when their findings are asked for.
  }
}

ContentChecksBeside::~ContentChecksBeside() {
  if (findings_.valid()) findings_.wait();
}

Result<std::vector<std::string>> ContentChecksBeside::Check() {
  try {
    return CheckTreeContentsOf(*master_, master_name_, tree_, jobs_);
  } catch (const std::bad_alloc&) {
    return Error{master_name_, "out of memory", ErrorKind::kOutOfMemory};
  }
}

std::vector<std::string> ContentChecksBeside::Findings() {
  if (!findings_.valid() && !master_) return {};
  Result<std::vector<std::string>> findings = findings_.valid() ? findings_.get() : Check();
  if (!findings) return {};
  return std::move(*findings);
}

Error TreeFilesOutOfForm(const std::filesystem::path& tree,
                         const std::vector<std::string>& findings) {
  std::string reason;
  for (const std::string& finding : findings) {
    if (!reason.empty()) reason += '\n';
    reason += finding;
  }
  return Error{TextOfPath(tree), reason, ErrorKind::kTreeFilesOutOfForm};
}

}  // namespace tarvik
