#pragma once
// The rebuild: a new master data file from the header and table of the existing one and the
// files of the extracted tree, and in update mode its finish in place of the old one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/ui.h"
#include "io/error.h"
#include "io/kept_files.h"
#include "rebuild/rebuild_state.h"

namespace tarvik {

// Appended, in upper case, to the whole master data file path.
inline constexpr std::string_view kNewSuffix = ".NEW";
inline constexpr std::string_view kTempSuffix = ".TEMP";
inline constexpr std::string_view kBackupSuffix = ".BAK";
// Where the new file of create mode is written, before it takes the name <master>.NEW whole.
inline constexpr std::string_view kNewTempSuffix = ".NEW.TEMP";
// Where the backup is linked or copied to before it takes the name <master>.BAK.
inline constexpr std::string_view kBackupCopySuffix = ".BAK.TEMP";

// While a rebuild appends, the disk is told to start writing after every this many bytes, so
// that the flush before the new file takes its name finds little left to write.
inline constexpr std::uint64_t kWriteBackStep = 8 << 20;
// The master data file as it was before its first update with backup; never replaced.
inline constexpr std::string_view kOriginalSuffix = ".ORIG";
// Where that file is copied to first on a file system without hard links.
inline constexpr std::string_view kOriginalCopySuffix = ".ORIG.TEMP";

// At most this many empty tree files are named when they stop a rebuild; a count stands for the
// rest.
inline constexpr std::size_t kEmptyTreeFilesNamed = 20;

// The options of a rebuild, made once at the start of the command: by the window from its
// controls, by the command line from its arguments.
struct RebuildOptions {
  // The master data file's path as the user gave it (the file-name box's text, the command
  // line's operand).
  std::string master_path;
  // The root of the extracted tree.
  std::filesystem::path tree;
  // Update mode ("Update existing master data file"): the master is replaced; else <master>.NEW.
  bool update = false;
  // With update: the old master is kept as <master>.BAK (and <master>.ORIG the first time).
  bool backup = true;
  FileProgress file_progress = FileProgress::kNone;
  // A partial tree: a record whose tree file is missing keeps its bytes from the master data
  // file (its own offset and size, checked as an extraction checks them) instead of failing the
  // rebuild.
  bool partial = false;
  // Tree files that are empty while their records in the master data file hold bytes are
  // packed empty, as they stand. Without it such files stop the rebuild before anything is
  // written: a crash or a power cut during an extraction leaves files so, and an update would
  // lose their data.
  bool allow_empty = false;
  // Five printable characters for the new file's attributes string (the first five of the
  // nine header bytes), or empty text to copy them as they are.
  std::string attributes;
  // How many threads copy the records into the new file at once, each record into its place,
  // while the calling thread tells them in table order. With per-file progress the pass stays on
  // one thread, whose bar follows each file's bytes.
  int jobs = 1;
};

// The rebuild from the opening of the master data file to the end of its finish; the master
// stays open, and locked, until this returns. Create mode writes <master>.NEW.TEMP and, once it
// is complete and on the disk, gives it the name <master>.NEW in one step; an older .NEW stays
// until then, and a failure removes the .NEW.TEMP. Update mode writes <master>.TEMP and, once it
// is complete and on the disk, puts it in place of <master> in one step, keeping the old one as
// <master>.BAK with `options.backup`, and then also as <master>.ORIG when no such file exists
// yet; a failure of the writing removes the .TEMP, one of the putting in place leaves it whole.
// In either mode only the file this run wrote is removed, never another one at its name. A folder
// that may not be written, or a .ORIG that is no regular file, stops it before anything is written.
// Without `options.allow_empty`, tree files that are empty while their records hold bytes stop it
// once the table pass has found them all, before any file is created or removed: the failure
// (ErrorKind::kTreeFilesEmpty) names them. `kept` gathers the files the rebuild read, which the end
// of the command must not delete.
Status Rebuild(Ui& ui, RebuildState& state, const RebuildOptions& options, KeptFiles& kept);

}  // namespace tarvik
