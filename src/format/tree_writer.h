#pragma once
// How an extraction writes the tree so that no tree file ever holds a part of its bytes under
// its name: after a failure, and after the process was killed, each holds its old bytes or its
// whole new ones. The extraction holds the tree's lock (TreeIndex::LockForWriting) for as long
// as a writer lives, so that no other run writes the tree meanwhile.
//
// - A type folder that the tree does not hold yet is made in the extraction's own folder
//   ".tarvik-P-R-N.new" in the root (P the process's number, R a random part of the process,
//   N the name's within it), its files are written there, and it takes its place in the root
//   when the extraction ends.
// - A file of a folder that the tree holds is written under the folder's spare name
//   ".tarvik-P-R-N.tmp" and then takes its own name in one step. A file that stood there swaps
//   names with it; when that old file is one of the user's own, as a new one would be, has
//   no second name, and is still the file that the spare's name holds, it is the spare of the
//   next file, so that its disk space serves again instead of being given back and taken anew.
// - Every work name is made exclusively; one where something stands that is not this run's
//   own is skipped for another.
// - Every other work file in the tree is left over by a run that has ended (killed, or failed
//   where they could not be removed): it is removed when its folder is listed.
//
// Work files are longer than any record's name (12 bytes), so none is ever a tree file.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/tree_index.h"
#include "io/error.h"
#include "io/file_io.h"

namespace tarvik {

class TreeWriter {
 public:
  // Writes into `tree`, whose folder maker and work-file handler it becomes; the caller holds
  // the tree's lock.
  explicit TreeWriter(TreeIndex& tree);
  // A writer of files for one of the threads of `main`'s extraction: it writes into the folders
  // of the tree and those `main` makes, as they are made, under spare names of its own. Its
  // Finish comes before `main`'s, which takes what it found.
  TreeWriter(TreeIndex& tree, const TreeWriter& main);
  ~TreeWriter();
  TreeWriter(const TreeWriter&) = delete;
  TreeWriter& operator=(const TreeWriter&) = delete;

  // The file that the tree file at `place` (as TreeIndex::PlaceFile gave it) is written into,
  // from its first byte. A tree file that is a file of `kept` is refused.
  Result<File*> Begin(const TreeIndex::Place& place, const KeptFiles& kept);
  // Ends the file begun last: `written` says whether all its bytes were written. The file is
  // cut where they end, closed and given its name; on a failure the tree file keeps its old
  // bytes, or stays away when there was none.
  Status End(Status written);
  // Puts the folders made by this extraction in their places and removes its work files.
  // Called once when the extraction ends, also after a failure.
  Status Finish();
  // Takes what a writer of one of this extraction's threads found, once that has finished: a
  // folder it spoilt stays out of place.
  void TakeOver(const TreeWriter& worker);

 private:
  // A work name of this writer, given back when it goes.
  std::string TakeWorkName(std::string_view ending);
  static Error NoFreeWorkName(const Folder& folder);

  // What the writer keeps for each folder it writes into.
  struct FolderState {
    bool made = false;  // made by this extraction, in its own folder
    // The spare, open, its name (none yet), and whether an entry of that name stands in the
    // folder.
    std::optional<File> spare;
    std::string spare_name;
    bool spare_named = false;
    // The permission bits and owner that a file new in this folder gets, once one was made.
    std::optional<FileOwnership> fresh;
  };
  // The tree file being written.
  struct Current {
    const TreeIndex::Place* place;
    FolderState* state;
    File* output;
    std::optional<File> old;  // the file that stood there, open
    // The file written under its own name, in a folder made by this extraction.
    std::optional<File> direct;
  };

  FolderState& StateOf(const Folder& folder);
  // Whether this extraction made `folder` in its own folder.
  bool Made(const Folder& folder) const;
  Result<File*> Spare(const Folder& folder, FolderState& state);
  // Gives the spare, whole, the name of the current file.
  Status PutInPlace(Current& current);
  // After the spare swapped names with `old`, the file that stood at the current file's name:
  // keeps it as the next spare where it may serve so, else removes what the spare's name holds.
  Status TakeBackSwappedOut(const Folder& folder, FolderState& state, File old);
  Result<Folder> MakeFolder(const Folder& root, std::string_view name);
  Result<const Folder*> OwnFolder(const Folder& root);
  Status PutMadeFolderInPlace(const Folder& root, const std::string& name);
  void RemoveIfLeftOver(const Folder& folder, const std::string& name);

  TreeIndex& tree_;
  std::vector<std::string> names_;  // every work name taken
  std::string own_folder_name_;
  std::optional<Folder> own_folder_;
  // The folders made in it: their names there, and the paths they are shown under. The writers
  // of the threads ask `main_` while it makes more.
  std::vector<std::string> made_names_;
  std::vector<std::string> made_folders_;  // guarded by made_mutex_
  mutable std::mutex made_mutex_;
  const TreeWriter* main_ = nullptr;
  std::unordered_map<const Folder*, FolderState> states_;
  std::optional<Current> current_;
  // The folders of files written under their own names whose write failed and which could not
  // be removed: those folders are not put in place.
  std::vector<std::string> spoilt_folders_;
  // Whether this writer is the tree's folder maker and work-file handler.
  bool hooks_tree_ = true;
  bool finished_ = false;
};

}  // namespace tarvik
