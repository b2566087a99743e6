// The calls on entries that are the same on every platform, built on each platform's own.

#include "io/entries.h"

#include "io/failures.h"

namespace tarvik {

Status MakeDirectoryUnlessThere(const fs::path& path) {
  Status made = MakeDirectory(path);
  if (made) return made;
  auto there = StatEntryNoFollow(path);
  return there.ok() && there->kind == EntryKind::kDirectory ? Status() : made;
}

namespace {

// What stands at `path` (not following a link), unless it is a file in `kept`: that is the
// failure. Nothing there, or a look that fails, answers kMissing.
Result<EntryInfo> EntryUnlessKept(const fs::path& path, const KeptFiles& kept) {
  auto entry = StatEntryNoFollow(path);
  if (!entry) return EntryInfo{};
  if (entry->kind == EntryKind::kMissing) return *entry;
  if (auto what = kept.Find(entry->identity)) return KeptFileError(path, *what);
  return *entry;
}

}  // namespace

Status MakeDirectoryAndParents(const fs::path& path) {
  TARVIK_ASSIGN(entry, StatEntry(path));
  if (entry.kind == EntryKind::kDirectory) return {};
  fs::path parent = path.parent_path();
  if (entry.kind == EntryKind::kMissing && !parent.empty() && parent != path) {
    TARVIK_TRY(MakeDirectoryAndParents(parent));
  }
  return MakeDirectoryUnlessThere(path);
}

Status RemoveUnlessKept(const fs::path& path, const KeptFiles& kept) {
  TARVIK_ASSIGN(entry, EntryUnlessKept(path, kept));
  if (entry.kind != EntryKind::kMissing) (void)RemoveFile(path);
  return {};
}

Status CheckNotKept(const fs::path& path, const KeptFiles& kept) {
  return EntryUnlessKept(path, kept).status();
}

Status CheckStillTheFile(const fs::path& path, FileIdentity identity) {
  TARVIK_ASSIGN(entry, StatEntryNoFollow(path));
  if (entry.kind == EntryKind::kRegularFile && entry.identity == identity) return {};
  return Error{TextOfPath(path),
               "this is no longer the file this run wrote (another program replaced or removed "
               "it), so it is not put in place"};
}

}  // namespace tarvik
