#pragma once
// Places in the extracted tree. Names are looked up without regard to case: an entry whose
// name matches exactly is used first, then one that matches ignoring case, else the name
// as given. Each directory is listed once per index, so a command over thousands of files
// reads every directory only once.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/name_listing.h"
#include "io/error.h"
#include "io/file_io.h"

namespace tarvik {

// The names joined into one path, as text built in one piece, the platform's separator between
// two names unless the first ends in a separator already (as a path's "/" does). An empty name
// adds nothing.
std::string JoinNames(std::initializer_list<std::string_view> names);

namespace fs = std::filesystem;

class TreeIndex {
 public:
  explicit TreeIndex(fs::path root) : root_(std::move(root)) {}

  // The directory for files of `filetype`: the root for an empty type, else the root's
  // entry named like it, or root/filetype when the root has none.
  Result<fs::path> FindTypeDirectory(std::string_view filetype);
  // As FindTypeDirectory, and creates the directory when the root holds no entry named
  // like it (one that another process creates meanwhile serves as well). An entry of that
  // name is used as it is: PlaceFile holds it without following a link, and so refuses one.
  Result<fs::path> MakeTypeDirectory(std::string_view filetype);
  // The entry named like `name` in `directory`, or directory/name when there is none.
  Result<fs::path> FindEntry(const fs::path& directory, std::string_view name);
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

  // A type's directory as PlaceFile resolved it, held.
  struct TypeDirectory {
    Folder folder;
    NameListing* listing;
  };

  Result<NameListing*> ListingOf(const std::string& directory);
  Result<std::string> StoredName(const fs::path& directory, std::string_view name);
  // The type's directory with its listing, resolved once per index: as MakeTypeDirectory
  // makes it, or with `make` false as FindTypeDirectory finds it (made nowhere).
  Result<TypeDirectory*> ResolvedTypeDirectory(std::string_view filetype, bool make);
  // The folder named exactly like the type in the root, held once per index (through a link).
  Result<const Folder*> ExactTypeFolder(std::string_view filetype);

  fs::path root_;
  std::string root_text_ = TextOfPath(root_);
  TextMap<NameListing> listings_;
  TextMap<TypeDirectory> made_types_;
  TextMap<TypeDirectory> looked_up_types_;
  TextMap<Folder> exact_type_folders_;
};

}  // namespace tarvik
