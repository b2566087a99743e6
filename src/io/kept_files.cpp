/*
 * Keeps a list of file identities with the words that describe each, and turns a match into a
 * failure naming the file.
 */
#include "io/kept_files.h"

#include <utility>

#include "io/failures.h"
#include "io/path_text.h"

namespace tarvik {

void KeptFiles::Add(FileIdentity identity, std::string_view what, std::string name) {
  files_.push_back({identity, what, std::move(name)});
}

std::optional<std::string> KeptFiles::Find(FileIdentity identity) const {
  // A linear search in the order of adding: an identity added twice gets its first description.
  for (const Kept& kept : files_) {
    if (kept.identity == identity) return std::string(kept.what) + kept.name;
  }
  return std::nullopt;
}

Status KeptFiles::Check(FileIdentity identity, const std::string& path) const {
  if (auto what = Find(identity)) return KeptFileError(PathFromText(path), *what);
  return {};
}

}  // namespace tarvik
