#pragma once
// Entries on the disk reached by their paths: looking at them, listing folders, making,
// removing, renaming and linking entries, the checks before a file is written or replaced, and
// flushing a folder. Every call passes the fault-injection point first and keeps the path and
// the operating system's reason when it fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/entry_info.h"
#include "io/error.h"
#include "io/kept_files.h"
#include "io/path_text.h"

namespace tarvik {

class Folder;

// Whether the file system tells names apart that differ only in case: on Linux it does; on
// Windows a path in any case opens the same file.
#ifdef _WIN32
inline constexpr bool kNamesTellCaseApart = false;
#else
inline constexpr bool kNamesTellCaseApart = true;
#endif

// Whether a file that is open may be replaced by a rename: on Linux it may; on Windows the
// system refuses to replace a file that any program holds open.
#ifdef _WIN32
inline constexpr bool kOpenFilesCanBeReplaced = false;
#else
inline constexpr bool kOpenFilesCanBeReplaced = true;
#endif

// Looks at a path without opening it (following symbolic links). A path that is not there
// answers kMissing; other failures are errors.
Result<EntryInfo> StatEntry(const fs::path& path);
// The same for a path given as text, looked at from the held folder `within` when it lies right
// in it (see File::OpenForReadingText).
Result<EntryInfo> StatEntryText(const std::string& path, const Folder* within = nullptr);
// Like StatEntry, but a symbolic link is not followed and counts as kLink.
Result<EntryInfo> StatEntryNoFollow(const fs::path& path);
// The path with every link in it resolved: the file the path leads to in the end.
Result<fs::path> ResolveLinks(const fs::path& path);

// The stored name of the ordinary file that a listing of `path`, as given, finds: a file that
// is not a directory and not hidden or system, or nothing. On Windows the listing gives the
// name as stored (its case, its long form) and matches a path with wildcards as a pattern;
// on Linux a regular file (a link to one counts) whose name does not begin with "." is
// listed under the name the path gives.
std::optional<std::string> ListedOrdinaryFileName(const fs::path& path);
// Whether two names of files name the same file in one folder of this platform's file
// system: exactly on Linux, without regard to case on Windows.
bool SameFileName(std::string_view a, std::string_view b);

// Names in a directory, without "." and "..".
Result<std::vector<std::string>> ListDirectory(const fs::path& directory);
// The same for a held folder.
Result<std::vector<std::string>> ListDirectory(const Folder& folder);

Status MakeDirectory(const fs::path& path);
// Creates the directory; one that another process created meanwhile serves as well.
Status MakeDirectoryUnlessThere(const fs::path& path);
// Creates the directory and each folder above it that is not there yet, outermost first.
Status MakeDirectoryAndParents(const fs::path& path);
Status RemoveFile(const fs::path& path);
// The same for a path given as text, removed from the held folder `within` when it lies right
// in it (see File::OpenForReadingText).
Status RemoveFileText(const std::string& path, const Folder* within = nullptr);
// Removes the entry `path` (a link itself, never what it points to) when there is one. A file
// in `kept` is refused and stays; a failure to remove is no failure of the caller's, who
// finds the name still taken when it creates the file exclusively.
Status RemoveUnlessKept(const fs::path& path, const KeptFiles& kept);
// Fails when the entry `path` (a link itself, not what it points to) is a file in `kept`, which
// a name given by a rename must not take; nothing there, or a look that fails, passes.
Status CheckNotKept(const fs::path& path, const KeptFiles& kept);
// Fails unless `path` is still the file `identity`: a work file is only renamed or replaced
// by the run that created it.
Status CheckStillTheFile(const fs::path& path, FileIdentity identity);
// Whether this process may write the file: it allows it to this user, and it is not
// read-only for everyone (which the superuser would pass over).
Status CheckWritable(const fs::path& path);
// The same for a folder, which files are created in, renamed in and removed from: this user may
// write it, and it is not read-only for everyone. On Windows the read-only attribute of a folder
// keeps nothing from being written into it, and only the look at it is made.
Status CheckFolderWritable(const fs::path& folder);
// Gives `from` the name `to` in one step, replacing a file named `to`.
Status RenameFile(const fs::path& from, const fs::path& to);
// Gives `from` the name `to` in one step; fails when a file named `to` exists already, and
// never replaces it.
Status RenameWithoutReplacing(const fs::path& from, const fs::path& to);
// Gives the file `existing` the second name `link` (a hard link).
Status LinkFile(const fs::path& existing, const fs::path& link);
// Whether this user may create files in `directory` (false also on a read-only file system).
bool MayWriteInto(const fs::path& directory);

// Flushes a directory, so that the names created or changed in it reach the disk.
Status SyncDirectory(const fs::path& directory);

}  // namespace tarvik
