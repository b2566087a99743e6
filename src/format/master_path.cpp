/*
 * Judges a typed path by its listing. CheckMasterPath sets aside paths too incomplete to judge and
 * leaves the rest to ListsAsOrdinaryFile, which DeleteIfEmpty also asks before it removes a file.
 */
#include "format/master_path.h"

#include <string>

#include "format/messages.h"
#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_text.h"

namespace tarvik {
namespace {

constexpr std::size_t kShortestJudgedPath = 3;

std::string_view NamePart(std::string_view path) {
  // Without a separator, find_last_of gives npos, and npos + 1 wraps to 0: the whole path is the
  // name.
  return path.substr(path.find_last_of(kPathSeparators) + 1);
}

}  // namespace

bool ListsAsOrdinaryFile(std::string_view path) {
  std::string_view name = NamePart(path);
  if (name.empty()) return false;
  std::optional<std::string> listed = ListedOrdinaryFileName(PathFromText(path));
  return listed && SameFileName(*listed, name);
}

PathCheck CheckMasterPath(std::string_view path) {
  if (path.size() < kShortestJudgedPath) return PathCheck::kSkipped;
  if (kPathSeparators.find(path.back()) != std::string_view::npos) return PathCheck::kSkipped;
  if (path.find_first_of(kPathSeparators) == std::string_view::npos) return PathCheck::kSkipped;
  return ListsAsOrdinaryFile(path) ? PathCheck::kFound : PathCheck::kMissing;
}

void DeleteIfEmpty(std::string_view path, const KeptFiles& kept) {
  if (path.empty() || !ListsAsOrdinaryFile(path)) return;
  fs::path file = PathFromText(path);
  auto info = StatEntryNoFollow(file);
  // A failed look must end the test first, since info holds an entry only on success.
  if (info.ok() && info->kind == EntryKind::kRegularFile && info->length == 0 &&
      !kept.Find(info->identity)) {
    (void)RemoveFile(file);
  }
}

}  // namespace tarvik
