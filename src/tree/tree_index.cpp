/*
 * Turns a file type and a name into a place in the tree, working from folders and listings that
 * are cached for as long as the index lives. A look-up matches the type against the root's
 * listing, then the name against that folder's listing; a writer's request takes the same path but
 * makes a folder that the root lacks. Both share the listings, which are keyed by the folder's
 * path text, so a name recorded by one is found by the other. Pointers into these containers are
 * handed out and kept, so their elements must stay where they are.
 */
#include "tree/tree_index.h"

#include "io/entries.h"

namespace tarvik {

// An absent folder gets an empty listing, cached like any other. The pointer stays good as
// listings are added, because a rehash of an unordered_map does not move its elements.
Result<NameListing*> TreeIndex::ListingOf(const Folder& folder) {
  auto found = listings_.find(folder.path());
  if (found != listings_.end()) return &found->second;
  NameListing listing;
  if (folder.exists()) {
    TARVIK_ASSIGN(names, ListDirectory(folder));
    listing.Reserve(names.size());
    for (const std::string& name : names) {
      // The handler may remove the entry, yet the name is still listed; it is too long to match a
      // record's name.
      if (work_file_handler_ && name.starts_with(kWorkFilePrefix)) work_file_handler_(folder, name);
      listing.Add(name);
    }
  }
  return &listings_.emplace(folder.path(), std::move(listing)).first->second;
}

// An empty handler detaches the old one and replays nothing.
void TreeIndex::OnWorkFiles(WorkFileHandler handler) {
  work_file_handler_ = std::move(handler);
  if (!work_file_handler_) return;
  auto handle_listed = [this](const Folder& folder) {
    auto listed = listings_.find(folder.path());
    if (listed == listings_.end()) return;
    listed->second.ForEachStartingWith(
        kWorkFilePrefix, [&](const std::string& name) { work_file_handler_(folder, name); });
  };
  if (root_folder_) handle_listed(*root_folder_);
  // The handler must not make the index hold another type folder here: that would insert into the
  // map this loop walks.
  for (const auto& [name, folder] : root_folders_) handle_listed(folder);
}

Result<const Folder*> TreeIndex::Root() {
  // A failed hold stores nothing, so the next call tries again.
  if (!root_folder_) {
    TARVIK_ASSIGN(root, Folder::Hold(root_text_));
    root_folder_.emplace(std::move(root));
  }
  return &*root_folder_;
}

Status TreeIndex::LockForWriting() {
  if (writer_lock_) return {};
  TARVIK_ASSIGN(root, Root());
  TARVIK_ASSIGN(lock, FolderLock::TryTake(*root));
  if (!lock) {
    return Error{root_text_,
                 "another extraction of this tree is running (tarvik extract); it was left "
                 "alone, try again once it has ended",
                 ErrorKind::kLocked};
  }
  writer_lock_.emplace(std::move(*lock));
  return {};
}

Result<const Folder*> TreeIndex::FolderInRoot(std::string_view name, bool make) {
  // Held folders come before the absent ones, so a folder made after a look-up missed it hides the
  // stale absent entry.
  auto held = root_folders_.find(name);
  if (held != root_folders_.end()) return &held->second;
  if (!make) {
    auto absent = absent_by_name_.find(name);
    if (absent != absent_by_name_.end()) return absent->second;
  }
  TARVIK_ASSIGN(root, Root());
  auto folder = Folder::HoldWithin(*root, name);
  if (!folder) {
    // For a writer a missing entry is a failure; a reader gets an absent folder in its place, and
    // any other cause fails both.
    if (make || folder.error().kind != ErrorKind::kNotFound) return folder.error();
    // A deque keeps its elements in place when it grows at the end, so the pointers given out
    // earlier stay valid.
    const Folder* absent = &absent_folders_.emplace_back(Folder::Absent(root->PathOf(name)));
    absent_by_name_.emplace(std::string(name), absent);
    return absent;
  }
  return &root_folders_.emplace(std::string(name), std::move(*folder)).first->second;
}

Result<const Folder*> TreeIndex::MakeFolderInRoot(std::string_view name) {
  TARVIK_ASSIGN(root, Root());
  Result<Folder> made = folder_maker_ ? folder_maker_(*root, name) : [&]() -> Result<Folder> {
    // One that another process made meanwhile serves as well.
    Status created = MakeDirectoryWithin(*root, name);
    // An existing entry is no failure yet: the hold that follows decides whether it can serve as
    // the folder.
    if (!created && created.error().kind != ErrorKind::kExists) return created.error();
    return Folder::HoldWithin(*root, name);
  }();
  if (!made) return made.error();
  const Folder* folder =
      &root_folders_.emplace(std::string(name), std::move(made.value())).first->second;
  // Made empty: nothing to list.
  listings_.emplace(folder->path(), NameListing{});
  return folder;
}

Result<const Folder*> TreeIndex::TypeFolder(std::string_view filetype) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  return directory->folder;
}

Result<fs::path> TreeIndex::FindTypeDirectory(std::string_view filetype) {
  TARVIK_ASSIGN(folder, TypeFolder(filetype));
  return PathFromText(folder->path());
}

Result<fs::path> TreeIndex::MakeTypeDirectory(std::string_view filetype) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, true));
  return PathFromText(directory->folder->path());
}

Result<fs::path> TreeIndex::FindEntry(const fs::path& directory, std::string_view name) {
  std::string text = TextOfPath(directory);
  auto listed = listings_.find(text);
  NameListing* listing = listed != listings_.end() ? &listed->second : nullptr;
  // The folder held here ends with this block, but its listing belongs to the index and outlives
  // it.
  if (listing == nullptr) {
    TARVIK_ASSIGN(folder, Folder::Hold(text));
    TARVIK_ASSIGN(found, ListingOf(folder));
    listing = found;
  }
  const std::string* stored = listing->Find(name);
  return directory / PathFromText(stored == nullptr ? name : std::string_view(*stored));
}

// Where case counts, a request for pcx/b1.pcx with only PCX/B1.PCX on disk misses the exact look,
// then finds the stored names through the listings.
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
  // The two caches stay apart so that an absent folder remembered by a look-up does not answer a
  // writer, who needs it made.
  TextMap<TypeDirectory>& resolved = make ? made_types_ : looked_up_types_;
  auto known = resolved.find(filetype);
  if (known != resolved.end()) return &known->second;
  const Folder* folder = nullptr;
  if (filetype.empty()) {
    TARVIK_ASSIGN(root, Root());
    folder = root;
  } else {
    TARVIK_ASSIGN(root, Root());
    TARVIK_ASSIGN(root_listing, ListingOf(*root));
    const std::string* stored = root_listing->Find(filetype);
    if (stored != nullptr) {
      // Held by the stored name, not the requested one: type pcx uses an existing PCX.
      TARVIK_ASSIGN(held, FolderInRoot(*stored, make));
      folder = held;
    } else if (make) {
      TARVIK_ASSIGN(made, MakeFolderInRoot(filetype));
      // Added after the folder was made, so a failure leaves no name behind, and a later type that
      // differs in case alone finds this folder instead of making a second.
      root_listing->Add(filetype);
      folder = made;
    } else {
      TARVIK_ASSIGN(absent, FolderInRoot(filetype, false));
      folder = absent;
    }
  }
  // For a folder just made this finds the listing already entered under its path, so the disk is
  // not read.
  TARVIK_ASSIGN(listing, ListingOf(*folder));
  return &resolved.emplace(std::string(filetype), TypeDirectory{folder, listing}).first->second;
}

Result<const Folder*> TreeIndex::ExactTypeFolder(std::string_view filetype) {
  if (filetype.empty()) return Root();
  return FolderInRoot(filetype, false);
}

Result<TreeIndex::Listed> TreeIndex::FindListed(std::string_view filetype, std::string_view name) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  return Listed{*directory->folder, directory->listing->Find(name)};
}

// Counts names, not files on disk: work files found while listing and names placed but not yet
// created are included.
Result<std::size_t> TreeIndex::CountListed(std::string_view filetype) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  return directory->listing->size();
}

Result<TreeIndex::Found> TreeIndex::FindOtherThanExact(std::string_view filetype,
                                                       std::string_view name) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, false));
  const Folder& folder = *directory->folder;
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
  // A directory not listed yet needs no note, since its first listing will read the name from
  // disk.
  auto found = listings_.find(TextOfPath(directory));
  if (found != listings_.end()) found->second.Add(name);
}

Result<TreeIndex::Place> TreeIndex::PlaceFile(std::string_view filetype, std::string_view name) {
  TARVIK_ASSIGN(directory, ResolvedTypeDirectory(filetype, true));
  // The listing grows by the name exactly when it held none alike.
  std::size_t listed = directory->listing->size();
  const std::string& stored = directory->listing->FindOrAdd(name);
  // Placing B1.PCX in an empty folder takes the size from 0 to 1, so the name is new; b1.pcx then
  // finds B1.PCX, the size stays 1, and it gets the same path with new_name false, even if the
  // first file has not been created yet.
  bool new_name = directory->listing->size() != listed;
  return Place{directory->folder->PathOf(stored), directory->folder, new_name, &stored};
}

}  // namespace tarvik
