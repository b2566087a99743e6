#include "core/tree_index.h"

#include <initializer_list>

#include "io/file_io.h"
#include "io/path_separator.h"

namespace tarvik {

std::string JoinNames(std::initializer_list<std::string_view> names) {
  std::size_t length = 0;
  for (std::string_view name : names) length += name.size() + 1;
  std::string joined;
  joined.reserve(length);
  for (std::string_view name : names) {
    if (name.empty()) continue;
    if (!joined.empty() && kPathSeparators.find(joined.back()) == std::string_view::npos) {
      joined += kPathSeparator;
    }
    joined += name;
  }
  return joined;
}

Result<NameListing*> TreeIndex::ListingOf(const std::string& directory) {
  auto found = listings_.find(directory);
  if (found != listings_.end()) return &found->second;
  NameListing listing;
  TARVIK_ASSIGN(info, StatEntry(PathFromText(directory)));
  if (info.kind == EntryKind::kDirectory) {
    TARVIK_ASSIGN(names, ListDirectory(PathFromText(directory)));
    listing.Reserve(names.size());
    for (const std::string& name : names) listing.Add(name);
  }
  return &listings_.emplace(directory, std::move(listing)).first->second;
}

// The stored form of `name` in `directory`, or empty text when it holds no such entry.
Result<std::string> TreeIndex::StoredName(const fs::path& directory, std::string_view name) {
  TARVIK_ASSIGN(listing, ListingOf(TextOfPath(directory)));
  const std::string* stored = listing->Find(name);
  return stored == nullptr ? std::string() : *stored;
}

Result<fs::path> TreeIndex::FindEntry(const fs::path& directory, std::string_view name) {
  TARVIK_ASSIGN(stored, StoredName(directory, name));
  return directory / PathFromText(stored.empty() ? name : std::string_view(stored));
}

Result<fs::path> TreeIndex::FindTypeDirectory(std::string_view filetype) {
  if (filetype.empty()) return root_;
  return FindEntry(root_, filetype);
}

Result<fs::path> TreeIndex::MakeTypeDirectory(std::string_view filetype) {
  if (filetype.empty()) return root_;
  TARVIK_ASSIGN(stored, StoredName(root_, filetype));
  if (!stored.empty()) return root_ / PathFromText(stored);
  fs::path directory = root_ / PathFromText(filetype);
  TARVIK_TRY(MakeDirectoryUnlessThere(directory));
  NoteCreated(root_, filetype);
  listings_.emplace(TextOfPath(directory), NameListing{});
  return directory;
}

Result<TreeIndex::Found> TreeIndex::FindExisting(std::string_view filetype, std::string_view name) {
  // A name that stands exactly as given is the exact match, which comes first. Where the file
  // system finds a name in any case, only the listing gives the name as stored, which
  // tells two spellings of one file apart from two files.
  if (kNamesTellCaseApart) {
    TARVIK_ASSIGN(folder, ExactTypeFolder(filetype));
    std::string exact = folder->PathOf(name);
    TARVIK_ASSIGN(exact_info, StatEntryText(exact, folder));
    if (exact_info.kind != EntryKind::kMissing) return Found{std::move(exact), exact_info, folder};
  }
  return FindOtherThanExact(filetype, name);
}

Result<TreeIndex::TypeDirectory*> TreeIndex::ResolvedTypeDirectory(std::string_view filetype,
                                                                   bool make) {
  TextMap<TypeDirectory>& resolved = make ? made_types_ : looked_up_types_;
  auto known = resolved.find(filetype);
  if (known != resolved.end()) return &known->second;
  TARVIK_ASSIGN(directory, make ? MakeTypeDirectory(filetype) : FindTypeDirectory(filetype));
  std::string path = TextOfPath(directory);
  TARVIK_ASSIGN(listing, ListingOf(path));
  // The folder that files are written into is held without following a link, so that a link
  // put in its place meanwhile leads nothing astray; the root itself may be one.
  TARVIK_ASSIGN(folder, Folder::Hold(std::move(path), make && !filetype.empty()));
  TypeDirectory found{std::move(folder), listing};
  return &resolved.emplace(std::string(filetype), std::move(found)).first->second;
}

Result<const Folder*> TreeIndex::ExactTypeFolder(std::string_view filetype) {
  auto known = exact_type_folders_.find(filetype);
  if (known != exact_type_folders_.end()) return &known->second;
  TARVIK_ASSIGN(folder, Folder::Hold(JoinNames({root_text_, filetype})));
  return &exact_type_folders_.emplace(std::string(filetype), std::move(folder)).first->second;
}

Result<TreeIndex::Listed> TreeIndex::FindListed(std::string_view filetype, std::string_view name) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  return Listed{directory->folder, directory->listing->Find(name)};
}

Result<std::size_t> TreeIndex::CountListed(std::string_view filetype) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  return directory->listing->size();
}

Result<TreeIndex::Found> TreeIndex::FindOtherThanExact(std::string_view filetype,
                                                       std::string_view name) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  const Folder& folder = directory->folder;
  const std::string* stored = directory->listing->Find(name);
  std::string path = folder.PathOf(stored != nullptr ? *stored : name);
  // A name the listing does not hold stands nowhere: no need to ask the system again. Where
  // the file system finds a name in other forms than the stored one (without regard to case,
  // without a trailing dot or space), only the system can tell.
  if (stored == nullptr && kNamesTellCaseApart) return Found{std::move(path), EntryInfo{}, &folder};
  TARVIK_ASSIGN(info, StatEntryText(path, &folder));
  return Found{std::move(path), info, &folder};
}

void TreeIndex::NoteCreated(const fs::path& directory, std::string_view name) {
  auto found = listings_.find(TextOfPath(directory));
  if (found != listings_.end()) found->second.Add(name);
}

Result<TreeIndex::Place> TreeIndex::PlaceFile(std::string_view filetype, std::string_view name) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, true));
  const std::string& stored = directory->listing->FindOrAdd(name);
  return Place{directory->folder.PathOf(stored), &directory->folder};
}

}  // namespace tarvik
