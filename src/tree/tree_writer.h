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
// - Where threads write the files (on Linux), a file new in its folder is made there without a
//   name, written whole and only then given its name, which a name taken meanwhile does not
//   keep from it. The folder's lock in the system is taken for the naming alone, not while the
//   file is made and written. Where the file system makes no file without a name, every file
//   of the run is made as a single thread makes it.
// - A file of a folder that the tree holds is written into a spare, a temporary file of the
//   run's under one of the folder's spare names ".tarvik-P-R-N.tmp", and then takes its own
//   name in one step. A file that stood there swaps names with it; when that old file is one
//   of the user's own, as a new one would be, has no second name, and is still the file that
//   the spare's name holds, it stays under that name as a spare of a later file, so that its
//   disk space serves again instead of being given back and taken anew. Of the few spares a
//   folder keeps, a file takes the one whose disk space fits its length best: where the spare
//   is cut behind the new bytes, no block is given back (which waits for the disk on a file
//   system that trims each block it frees).
// - Every work name is made exclusively; one where something stands that is not this run's
//   own is skipped for another.
// - Every other work file in the tree is left over by a run that has ended (killed, or failed
//   where they could not be removed): it is removed when its folder is listed.
//
// Work files are longer than any record's name (12 bytes), so none is ever a tree file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "io/error.h"
#include "io/file.h"
#include "io/folder.h"
#include "io/kept_files.h"
#include "tree/tree_index.h"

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
  // from its first byte, `length` bytes. A tree file that is a file of `kept` is refused.
  Result<File*> Begin(const TreeIndex::Place& place, const KeptFiles& kept, std::uint64_t length);
  // Whether a file new in its folder is made there without a name, so that the folder's lock is
  // taken only when it is named, at its End.
  bool MakesNewFilesUnnamed() const;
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

  // A spare: a temporary file of this run's own, open under a work name of this run's, that the
  // next file of its folder is written into before it takes that file's name.
  struct Spare {
    File file;
    std::string name;
  };
  // What the writer keeps for each folder it writes into.
  struct FolderState {
    bool made = false;  // made by this extraction, in its own folder
    // The spares that wait for a file, at most kMostSpares.
    std::vector<Spare> spares;
    // Work names of this writer's where nothing stands any more, to be taken again.
    std::vector<std::string> free_names;
    // Work names where something of this run's may still stand: removed when the writer
    // finishes.
    std::vector<std::string> left_names;
    // The permission bits and owner that a file new in this folder gets, once one was made.
    std::optional<FileOwnership> fresh;
  };
  // The tree file being written, in one of three ways.
  struct Current {
    const TreeIndex::Place* place = nullptr;
    FolderState* state = nullptr;
    File* output = nullptr;
    std::optional<File> old;  // the file that stood there, open
    // The file written under its own name, in a folder made by this extraction.
    std::optional<File> direct;
    // The new file made without a name.
    std::optional<File> unnamed;
    // The spare written, taken from its folder's.
    std::optional<Spare> spare;
  };

  FolderState& StateOf(const Folder& folder);
  // Whether this extraction made `folder` in its own folder.
  bool Made(const Folder& folder) const;
  Result<File*> BeginFile(Current& current, const KeptFiles& kept, std::uint64_t length);
  // The file system of the tree makes no file without a name: no writer of this extraction
  // tries again.
  void RefuseUnnamed() const;
  // The ends of the three ways; `outcome` tells whether the bytes were written and cut.
  Status EndUnnamed(Current& current, Status outcome);
  Status EndDirect(Current& current, Status outcome);
  Status EndOnSpare(Current& current, Status outcome);
  // A file that was not there before its write failed goes again; where it cannot, its folder
  // stays out of place when this extraction made it.
  void RemoveFailedNewFile(const TreeIndex::Place& place);
  // Gives the new file made without a name its name: a name that something took meanwhile
  // is replaced, as a file of the tree is.
  Status NameUnnamed(Current& current);
  // The spare that a file of `length` bytes is written into: the folder's whose disk space
  // fits, else a new one.
  Result<Spare> TakeSpare(const Folder& folder, FolderState& state, std::uint64_t length);
  Result<Spare> NewSpare(const Folder& folder, FolderState& state);
  // Makes something of this run's under a work name of `folder` with `make`, which fails as
  // kExists where something stands at the name: that name is left alone and another taken.
  Result<std::string> MakeUnderWorkName(const Folder& folder, FolderState& state,
                                        const std::function<Status(const std::string&)>& make);
  // Gives the spare, whole, the name of the current file.
  Status PutInPlace(Current& current, std::string spare_name);
  // After the spare swapped names with `old`, the file that stood at the current file's name:
  // keeps it as a spare where it may serve so, else removes what the spare's name holds.
  Status TakeBackSwappedOut(const Folder& folder, FolderState& state, File old,
                            std::string spare_name);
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
  // Whether it makes new files without a name, and (the extraction's own writer) whether the
  // file system refused one.
  bool unnamed_ = false;
  mutable std::atomic<bool> unnamed_refused_ = false;
  bool finished_ = false;
};

}  // namespace tarvik
