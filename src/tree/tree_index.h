#pragma once
// Places in the extracted tree. Names are looked up without regard to case: an entry whose
// name matches exactly is used first, then one that matches ignoring case, else the name
// as given. Each directory is listed once per index, so a command over thousands of files
// reads every directory only once.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/name_listing.h"
#include "io/entry_info.h"
#include "io/error.h"
#include "io/folder.h"
#include "io/folder_lock.h"
#include "io/path_text.h"

namespace tarvik {

namespace fs = std::filesystem;

// Names in the tree that begin with this are the work files of a command that writes the tree
// (see TreeIndex::OnWorkFiles). They are longer than any record's name, so none is a tree file.
inline constexpr std::string_view kWorkFilePrefix = ".tarvik-";

// Every folder of the tree is held (see Folder): the root once, followed where it is a link
// (the user named it), and each type folder from the root by its own name, never through a
// link. A folder that cannot be held fails the call with its cause; one that is not there holds
// nothing, and nothing in it is reached by a path instead.
class TreeIndex {
 public:
  explicit TreeIndex(fs::path root) : root_(std::move(root)) {}

  // The root of the tree, held at the first call.
  Result<const Folder*> Root();
  // Takes the lock that a command writing the tree holds for as long as the index lives (see
  // FolderLock), once: another run that holds it fails the call (kLocked); a root that is not
  // there fails as Root does. Work files in the tree are another run's only while it holds it.
  Status LockForWriting();
  // The folder for files of `filetype`: the root for an empty type, else the root's entry
  // named like it, or the folder root/filetype that is not there when the root has none.
  Result<const Folder*> TypeFolder(std::string_view filetype);
  // The path of TypeFolder.
  Result<fs::path> FindTypeDirectory(std::string_view filetype);
  // As FindTypeDirectory, and makes the folder when the root holds no entry named like it
  // (see MakeNewFoldersWith). An entry of that name is used as it is: it is held without
  // following a link, and so a link, or anything else that is no folder, fails.
  Result<fs::path> MakeTypeDirectory(std::string_view filetype);
  // The entry named like `name` in `directory`, or directory/name when there is none.
  Result<fs::path> FindEntry(const fs::path& directory, std::string_view name);

  // Makes the folder `name` right in the held root and holds it, for a type whose folder a
  // command that writes the tree needs and the root does not hold. By default it is made in
  // the root itself (one that another process makes meanwhile serves as well); a writer may
  // make it elsewhere, held under the path it will have.
  using FolderMaker = std::function<Result<Folder>(const Folder& root, std::string_view name)>;
  void MakeNewFoldersWith(FolderMaker maker) { folder_maker_ = std::move(maker); }
  // Called for every name beginning with kWorkFilePrefix that a listing of a held folder finds,
  // before the listing is used; and at once for those of the listings made before.
  using WorkFileHandler = std::function<void(const Folder& folder, const std::string& name)>;
  void OnWorkFiles(WorkFileHandler handler);
  // A place in the tree and what stands there.
  struct Found {
    std::string path;  // as text
    EntryInfo info;
    // The held folder the path lies right in, for the calls that reach the file; none where
    // only the path is known.
    const Folder* folder = nullptr;
  };
  // The entry for the file `name` of type `filetype`, as a command that reads the tree
  // finds it: where the exact name stands, with one look and no listing (where the file
  // system tells case apart); else the place that FindTypeDirectory and FindEntry give.
  Result<Found> FindExisting(std::string_view filetype, std::string_view name);
  // The second half of FindExisting, for a caller that found nothing at the exact name
  // itself: the entry that the listings give, or the place where none stands.
  Result<Found> FindOtherThanExact(std::string_view filetype, std::string_view name);
  // What the listings hold for the file `name` of type `filetype`: its type's folder (as
  // FindTypeDirectory finds it, resolved once per index) and the stored name in it that
  // `name` finds, the exact one first. No stored name says, without a look at the file
  // itself, that nothing stands there.
  struct Listed {
    const Folder& folder;
    const std::string* stored_name;
  };
  Result<Listed> FindListed(std::string_view filetype, std::string_view name);
  // How many entries the listing of the type's folder (as FindListed finds it) holds.
  Result<std::size_t> CountListed(std::string_view filetype);
  // Records that the caller created `name` in `directory`.
  void NoteCreated(const fs::path& directory, std::string_view name);

  // Where a command that writes the tree puts the file `name` of type `filetype`: the entry
  // named like it in the type's directory (made as MakeTypeDirectory makes it), else `name`
  // there, which is recorded as created, so that a later name that differs only in case
  // lands on the same file. The caller creates the file next; a failure ends its command.
  // Each type's directory is resolved (and held, never through a link) once per index, and the
  // place is built once, as text.
  struct Place {
    std::string path;                // as text
    const Folder* folder = nullptr;  // the held folder the path lies right in, if known
    // The listing of the folder held no entry of this name (nor had one been placed there):
    // nothing stood there when it was listed.
    bool new_name = false;
    // The name as the folder's listing holds it: the index has one such name for each file, so
    // that two places of one file hold the same one.
    const std::string* stored_name = nullptr;
  };
  Result<Place> PlaceFile(std::string_view filetype, std::string_view name);

 private:
  // Heterogeneous look-ups: a name given as a view finds its entry without a copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  template <typename Value>
  using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

  // A type's directory as it was resolved, held (or not there), with its listing.
  struct TypeDirectory {
    const Folder* folder;
    NameListing* listing;
  };

  // The listing of a held folder, made once; a folder that is not there lists nothing.
  Result<NameListing*> ListingOf(const Folder& folder);
  // The type's directory with its listing, resolved once per index: as MakeTypeDirectory
  // makes it, or with `make` false as FindTypeDirectory finds it (made nowhere).
  Result<TypeDirectory*> ResolvedTypeDirectory(std::string_view filetype, bool make);
  // The folder `name` right in the root, held once per index. Without `make`, nothing there
  // gives a folder that is not there.
  Result<const Folder*> FolderInRoot(std::string_view name, bool make);
  // The folder named exactly like the type in the root (the root for an empty type).
  Result<const Folder*> ExactTypeFolder(std::string_view filetype);
  // Makes and holds the folder `name` in the root, as the folder maker does.
  Result<const Folder*> MakeFolderInRoot(std::string_view name);

  fs::path root_;
  std::string root_text_ = TextOfPath(root_);
  std::optional<Folder> root_folder_;
  std::optional<FolderLock> writer_lock_;
  TextMap<NameListing> listings_;
  TextMap<TypeDirectory> made_types_;
  TextMap<TypeDirectory> looked_up_types_;
  // The folders held in the root, by their names there.
  TextMap<Folder> root_folders_;
  // Folders of the root that are not there, each looked for once.
  std::deque<Folder> absent_folders_;
  TextMap<const Folder*> absent_by_name_;
  FolderMaker folder_maker_;
  WorkFileHandler work_file_handler_;
};

}  // namespace tarvik
