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
  return EndCommandWith(ui, kMessageFileDoesntExist, Error{path, "no such file"});
}

Status EndCommandWith(Ui& ui, std::string_view message, Error cause) {
  ui.ShowStatus(std::string(message), cause.Describe());
  EndBusy(ui);
  return cause;
}

Status EndCommand(Ui& ui, Status outcome, std::string_view done, const std::string& master_path,
                  const std::string& work_file, const KeptFiles& kept) {
  if (outcome) {
    ui.ShowStatus(std::string(done));
  } else {
    ui.ShowStatus(std::string(kMessageFileCantBeRead), outcome.error().Describe());
  }
  ProgressBar& all = ui.Progress(Bar::kAll);
  all.SetValue(all.Min());
  if (!outcome) {
    DeleteIfEmpty(master_path);
    DeleteIfEmpty(work_file, kept);
  }
  EndBusy(ui);
  return outcome;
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
