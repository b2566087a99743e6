#pragma once
// Places in the extracted tree. Names are looked up without regard to case: an entry whose
// name matches exactly is used first, then one that matches ignoring case, else the name
// as given. Each directory is listed once per index, so a command over thousands of files
// reads every directory only once.

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/error.h"
#include "core/file_io.h"

namespace tarvik {

// The names joined into one path, as text built in one piece, a "/" between two names unless
// the first ends in one already (as a path's "/" does). An empty name adds nothing.
std::string JoinNames(std::initializer_list<std::string_view> names);

namespace fs = std::filesystem;

// The name in upper case, for comparisons that ignore case (ASCII letters).
std::string FoldCase(std::string_view name);

class TreeIndex {
 public:
  explicit TreeIndex(fs::path root) : root_(std::move(root)) {}

  const fs::path& root() const { return root_; }

  // The directory for files of `filetype`: the root for an empty type, else the root's
  // entry named like it, or root/filetype when the root has none.
  Result<fs::path> FindTypeDirectory(std::string_view filetype);
  // As FindTypeDirectory, and creates the directory when the root holds no entry named
  // like it (one that another process creates meanwhile serves as well). An entry of that
  // name that is a plain file is used as it is; one that is a link is refused.
  Result<fs::path> MakeTypeDirectory(std::string_view filetype);
  // The entry named like `name` in `directory`, or directory/name when there is none.
  Result<fs::path> FindEntry(const fs::path& directory, std::string_view name);
  // A place in the tree and what stands there.
  struct Found {
    fs::path path;
    EntryInfo info;
  };
  // The entry for the file `name` of type `filetype`, as a command that reads the tree
  // finds it: where the exact name stands, with one look and no listing; else the place
  // that FindTypeDirectory and FindEntry give.
  Result<Found> FindExisting(std::string_view filetype, std::string_view name);
  // Records that the caller created `name` in `directory`.
  void NoteCreated(const fs::path& directory, std::string_view name);

 private:
  struct Listing {
    std::unordered_set<std::string> names;
    // Upper-case name to the first stored name, in byte order, that folds to it.
    std::unordered_map<std::string, std::string> by_folded_name;
    void Add(const std::string& name);
  };

  Result<Listing*> ListingOf(const fs::path& directory);
  Result<std::string> StoredName(const fs::path& directory, std::string_view name);

  fs::path root_;
  std::map<std::string, Listing> listings_;
  // The type folders found to be no link (or made by this index), by their stored names.
  std::unordered_set<std::string> checked_folders_;
};

}  // namespace tarvik
