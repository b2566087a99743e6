#include "format/master_path.h"

#include <string>

#include "core/file_io.h"
#include "format/messages.h"

namespace tarvik {
namespace {

constexpr std::size_t kShortestJudgedPath = 3;
constexpr char kHiddenNamePrefix = '.';

std::string_view NamePart(std::string_view path) {
  return path.substr(path.rfind(kPathSeparator) + 1);
}

}  // namespace

bool ListsAsOrdinaryFile(std::string_view path) {
  std::string_view name = NamePart(path);
  if (name.empty() || name.front() == kHiddenNamePrefix) return false;
  auto info = StatEntry(std::string(path));
  return info.ok() && info->kind == EntryKind::kRegularFile;
}

PathCheck CheckMasterPath(std::string_view path) {
  if (path.size() < kShortestJudgedPath) return PathCheck::kSkipped;
  if (path.back() == kPathSeparator) return PathCheck::kSkipped;
  if (path.find(kPathSeparator) == std::string_view::npos) return PathCheck::kSkipped;
  // The file system here stores names as given and tells case apart, so the listing of
  // the path finds a file exactly when the path names one.
  return ListsAsOrdinaryFile(path) ? PathCheck::kFound : PathCheck::kMissing;
}

Status EndIfMasterMissing(Ui& ui, const std::string& path) {
  if (CheckMasterPath(path) != PathCheck::kMissing) return {};
  Error cause{path, "no such file"};
  ui.ShowStatus(std::string(kMessageFileDoesntExist), cause.Describe());
  EndBusy(ui);
  return cause;
}

void DeleteIfEmpty(std::string_view path, const KeptFiles& kept) {
  if (path.empty() || !ListsAsOrdinaryFile(path)) return;
  std::string file(path);
  auto info = StatEntryNoFollow(file);
  if (info.ok() && info->kind == EntryKind::kRegularFile && info->length == 0 &&
      kept.Find(info->identity) == nullptr) {
    (void)RemoveFile(file);
  }
}

}  // namespace tarvik
