/*
 * Judges a typed path by what a directory listing says of it, and holds the common endings of the
 * commands. Each ending puts its text in the status line before it leaves the busy state, and
 * hands the outcome back so that the caller can return it directly.
 */
#include "format/master_path.h"

#include <string>

#include "format/messages.h"
#include "io/file_io.h"

namespace tarvik {
namespace {

constexpr std::size_t kShortestJudgedPath = 3;

std::string_view NamePart(std::string_view path) {
  // Without a separator the search gives npos, and adding 1 wraps it to 0, so the whole path is
  // the name.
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
  // This test comes first because back() below needs a path that is not empty.
  if (path.size() < kShortestJudgedPath) return PathCheck::kSkipped;
  if (kPathSeparators.find(path.back()) != std::string_view::npos) return PathCheck::kSkipped;
  if (path.find_first_of(kPathSeparators) == std::string_view::npos) return PathCheck::kSkipped;
  return ListsAsOrdinaryFile(path) ? PathCheck::kFound : PathCheck::kMissing;
}

Status EndIfMasterMissing(Ui& ui, const std::string& path) {
  // A skipped path goes on as well: "A.BIN" has no separator, so it is not judged here.
  if (CheckMasterPath(path) != PathCheck::kMissing) return {};
  return EndCommandWith(ui, kMessageFileDoesntExist,
                        Error{path, "no such file", ErrorKind::kNotFound});
}

Error EndCommandWith(Ui& ui, std::string_view message, Error cause) {
  ui.ShowStatus(std::string(message), cause.Describe());
  EndBusy(ui);
  return cause;
}

Status EndCommand(Ui& ui, Status outcome, std::string_view done, const std::string& work_file,
                  const KeptFiles& kept) {
  // Only the text depends on the outcome; the bar is reset and the busy state left on both ways.
  if (outcome) {
    ui.ShowStatus(std::string(done));
  } else {
    ui.ShowStatus(std::string(kMessageFileCantBeRead), outcome.error().Describe());
  }
  ProgressBar& all = ui.Progress(Bar::kAll);
  all.SetValue(all.Min());
  // The master data file is the user's, given to be read: a failure never deletes it, even
  // when it is empty. Only an empty work file of the command's own goes.
  if (!outcome) DeleteIfEmpty(work_file, kept);
  EndBusy(ui);
  return outcome;
}

void DeleteIfEmpty(std::string_view path, const KeptFiles& kept) {
  if (path.empty() || !ListsAsOrdinaryFile(path)) return;
  fs::path file = PathFromText(path);
  // The entry itself is examined, so a symbolic link is not a regular file here and stays. Kept
  // files are recognised by identity, not by path, so another spelling of the path does not get
  // one deleted.
  auto info = StatEntryNoFollow(file);
  if (info.ok() && info->kind == EntryKind::kRegularFile && info->length == 0 &&
      !kept.Find(info->identity)) {
    (void)RemoveFile(file);
  }
}

}  // namespace tarvik
