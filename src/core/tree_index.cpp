#include "core/tree_index.h"

#include <algorithm>

#include "core/file_io.h"

namespace tarvik {
namespace {

// A type folder that is a link may lead anywhere, out of the tree too: nothing is written
// through it.
Status RefuseLinkedFolder(const fs::path& directory) {
  TARVIK_ASSIGN(entry, StatEntryNoFollow(directory));
  if (entry.kind != EntryKind::kLink) return {};
  return Error{directory.string(),
               "the folder is a link; extraction writes nothing through a link"};
}

}  // namespace

std::string JoinNames(std::initializer_list<std::string_view> names) {
  std::size_t length = 0;
  for (std::string_view name : names) length += name.size() + 1;
  std::string joined;
  joined.reserve(length);
  for (std::string_view name : names) {
    if (name.empty()) continue;
    if (!joined.empty() && !joined.ends_with('/')) joined += '/';
    joined += name;
  }
  return joined;
}

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

void TreeIndex::Listing::Add(const std::string& name) {
  names.insert(name);
  auto [place, inserted] = by_folded_name.try_emplace(FoldCase(name), name);
  if (!inserted && name < place->second) place->second = name;
}

Result<TreeIndex::Listing*> TreeIndex::ListingOf(const fs::path& directory) {
  auto found = listings_.find(directory.string());
  if (found != listings_.end()) return &found->second;
  Listing listing;
  TARVIK_ASSIGN(info, StatEntry(directory));
  if (info.kind == EntryKind::kDirectory) {
    TARVIK_ASSIGN(names, ListDirectory(directory));
    for (const std::string& name : names) listing.Add(name);
  }
  return &listings_.emplace(directory.string(), std::move(listing)).first->second;
}

// The stored form of `name` in `directory`, or empty text when it holds no such entry.
Result<std::string> TreeIndex::StoredName(const fs::path& directory, std::string_view name) {
  TARVIK_ASSIGN(listing, ListingOf(directory));
  std::string exact(name);
  if (listing->names.contains(exact)) return exact;
  auto folded = listing->by_folded_name.find(FoldCase(name));
  return folded == listing->by_folded_name.end() ? std::string() : folded->second;
}

Result<fs::path> TreeIndex::FindEntry(const fs::path& directory, std::string_view name) {
  TARVIK_ASSIGN(stored, StoredName(directory, name));
  return directory / (stored.empty() ? std::string(name) : stored);
}

Result<fs::path> TreeIndex::FindTypeDirectory(std::string_view filetype) {
  if (filetype.empty()) return root_;
  return FindEntry(root_, filetype);
}

Result<fs::path> TreeIndex::MakeTypeDirectory(std::string_view filetype) {
  if (filetype.empty()) return root_;
  TARVIK_ASSIGN(stored, StoredName(root_, filetype));
  if (!stored.empty()) {
    fs::path directory = root_ / stored;
    if (!checked_folders_.contains(stored)) {
      TARVIK_TRY(RefuseLinkedFolder(directory));
      checked_folders_.insert(stored);
    }
    return directory;
  }
  fs::path directory = root_ / std::string(filetype);
  TARVIK_TRY(MakeDirectoryUnlessThere(directory));
  checked_folders_.insert(std::string(filetype));
  NoteCreated(root_, filetype);
  listings_.emplace(directory.string(), Listing{});
  return directory;
}

Result<TreeIndex::Found> TreeIndex::FindExisting(std::string_view filetype, std::string_view name) {
  // A name that stands exactly as given is the exact match, which comes first.
  fs::path exact = root_;
  if (!filetype.empty()) exact /= filetype;
  exact /= name;
  TARVIK_ASSIGN(exact_info, StatEntry(exact));
  if (exact_info.kind != EntryKind::kMissing) return Found{std::move(exact), exact_info};
  TARVIK_ASSIGN(directory, FindTypeDirectory(filetype));
  TARVIK_ASSIGN(path, FindEntry(directory, name));
  TARVIK_ASSIGN(info, StatEntry(path));
  return Found{std::move(path), info};
}

void TreeIndex::NoteCreated(const fs::path& directory, std::string_view name) {
  auto found = listings_.find(directory.string());
  if (found != listings_.end()) found->second.Add(std::string(name));
}

}  // namespace tarvik
