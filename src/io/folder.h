#pragma once
// A folder held open, and the calls on the entries right in it, made by their names from there.
// Every call passes the fault-injection point first and keeps the path and the operating
// system's reason when it fails.

#include <string>
#include <string_view>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/file.h"

namespace tarvik {

// A held folder is an open descriptor of a folder, that its files are reached from (openat).
// A folder held open, so that the files right in it are looked at and opened by their own
// names: the system walks only that last name instead of the whole path every time, and the
// files are those of this very folder even when another program gives its name to something
// else meanwhile. A folder that cannot be held (missing, no folder, not readable) fails with
// its cause: its files are never reached by their whole paths instead. Only where the platform
// holds no folder (Windows) is a folder its path alone.
class Folder {
 public:
  // Holds the folder at `path` (as text), through a link to it. Nothing there is kNotFound.
  static Result<Folder> Hold(std::string path);
  // Holds the folder `name` right in the held folder `parent`, never through a link: a link
  // there fails (kLinkInTheWay), and so does anything else that is no folder; nothing there is
  // kNotFound.
  static Result<Folder> HoldWithin(const Folder& parent, std::string_view name);
  // A folder that is not there: every look into it finds nothing, and nothing in it is ever
  // reached by its whole path.
  static Folder Absent(std::string path);

  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::string& path() const { return path_; }
  // False for a folder that is not there (Absent).
  bool exists() const { return exists_; }
  // The path of the entry `name` right in this folder, as text.
  std::string PathOf(std::string_view name) const;
  // Where the folder is held (not its path alone), its files are shown under `path` from now
  // on, wherever the folder itself lies.
  void ShowAs(std::string path);
  // The path where the entry `name` right in this folder lies, whatever path it is shown
  // under: the one a disk change observer is told.
  std::string DiskPathOf(std::string_view name) const;
  // The name, relative to the held folder, by which a call finds `path`; none when the folder
  // is not held or the path does not begin with the folder's path.
  const char* NameWithin(const std::string& path) const;
  File::Handle handle() const { return handle_; }
  // Whether the folder lies on a file system held in memory (a tmpfs or a ramfs), where a file
  // is made without any bookkeeping on a disk. False where that cannot be told.
  bool InMemory() const;

 private:
  Folder(File::Handle handle, std::string path);

  File::Handle handle_ = File::kNoHandle;
  std::string path_;
  std::string prefix_;  // the path and, unless it ends in one, a separator
  // The prefix of where the folder lies, once it is shown under another path.
  std::string disk_prefix_;
  bool exists_ = true;
};

// Calls on the entry `name` right in a held folder, by that name from the folder (see Folder).

// What stands there, a link itself rather than what it leads to; kMissing for nothing.
Result<EntryInfo> StatWithinNoFollow(const Folder& folder, std::string_view name);
// Makes a folder of that name; any entry of that name standing there is kExists.
Status MakeDirectoryWithin(const Folder& folder, std::string_view name);
// Removes the entry: a file or a link (never what it leads to), or with `is_folder` an empty
// folder.
Status RemoveWithin(const Folder& folder, std::string_view name, bool is_folder = false);
// Gives the entry `from_name` of `from` the name `to_name` in `to` (a folder on the same file
// system), in one step. With `replace` an entry of that name is replaced (a folder only by a
// folder, and only when it is empty); without, a name that is taken fails as kExists.
Status RenameWithin(const Folder& from, std::string_view from_name, const Folder& to,
                    std::string_view to_name, bool replace);
// Swaps the entries `a` and `b` in one step, both staying: each takes the other's name. False,
// with nothing changed, where the file system cannot swap two names.
Result<bool> ExchangeWithin(const Folder& folder, std::string_view a, std::string_view b);

}  // namespace tarvik
