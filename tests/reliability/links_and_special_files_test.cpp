// Links and special files where the tool expects its files: links planted at its work files
// and backups, type folders and the tree's root linked or swapped for a link out of the tree,
// tree files that are links, FIFOs, device nodes and sockets, and a master reached through a
// link.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>

#include "core/exit_status.h"
#include "reliability/shared_file_system.h"

namespace tarvik::testing {
namespace {

// The folder named `name` below `tree`, wherever a command made it (not through a link).
std::optional<fs::path> FolderBelow(const fs::path& tree, const std::string& name) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(tree, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename() == name && entry->is_directory() && !entry->is_symlink()) {
      return entry->path();
    }
  }
  return std::nullopt;
}

// Whether this process holds `folder` open: one of its descriptors is that very folder.
bool HeldOpen(const fs::path& folder) {
  constexpr int kDescriptorsLookedAt = 1024;
  struct stat wanted {};
  if (::lstat(folder.c_str(), &wanted) != 0) return false;
  for (int descriptor = 0; descriptor < kDescriptorsLookedAt; ++descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && info.st_dev == wanted.st_dev &&
        info.st_ino == wanted.st_ino) {
      return true;
    }
  }
  return false;
}

// A link to the victim outside is put at the work file `suffix` between its deletion (of a
// leftover) and its creation; the victim keeps its bytes and the master its old ones.
std::string LinkPlantedAtWorkFile(const Site& site, const std::string& suffix, bool update) {
  site.WriteTree(site.edited);
  fs::path work_file = site.Beside(site.master(), suffix);
  WriteBytes(work_file, ToBytes("a leftover"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  ActBefore plan(FileOp::kOpen, FileOp::kRemove,
                 [&] { fs::create_symlink(site.victim(), work_file); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, update, false); });
  return First(
      {plan.done() ? "" : "the link was never planted", ExpectText(site.victim(), "victim bytes"),
       ExpectBytes(site.master(), site.old_master), ExpectFailedWith(outcome, "File exists")});
}

// Another program puts a link to the victim in place of the older backup right before the new
// one is linked in under its work name (the second link, after the first original's): the new
// backup takes the name, and the link gives way.
std::string LinkPlantedAtBackup(const Site& site) {
  site.WriteTree(site.edited);
  fs::path backup = site.Beside(site.master(), ".BAK");
  WriteBytes(backup, ToBytes("an older backup"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  ActBefore plan(FileOp::kLink, FileOp::kLink, [&] {
    fs::remove(backup);
    fs::create_symlink(site.victim(), backup);
  });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, true, true); });
  return First(
      {plan.done() ? "" : "the link was never planted", ExpectText(site.victim(), "victim bytes"),
       outcome ? "" : "the update failed: " + outcome.error().Describe(),
       ExpectBytes(site.master(), site.edited.Build()), ExpectBytes(backup, site.old_master)});
}

// A link to the victim is put at the backup's work name between the removal of a leftover of
// that name and the link made there: the update fails, and nothing is written through it.
std::string LinkPlantedAtBackupCopy(const Site& site) {
  site.WriteTree(site.edited);
  fs::path copy = site.Beside(site.master(), ".BAK.TEMP");
  WriteBytes(copy, ToBytes("a leftover"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  ActBefore plan(FileOp::kLink, FileOp::kRemove, [&] { fs::create_symlink(site.victim(), copy); });
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, true, true); });
  return First({plan.done() ? "" : "the link was never planted",
                ExpectText(site.victim(), "victim bytes"),
                ExpectBytes(site.master(), site.old_master), ExpectFailedWith(outcome, "exists")});
}

// An update with backup, where `place` puts something that is no regular file at <master>.ORIG:
// it fails before anything is written, naming the .ORIG, which stays as it is.
std::string OriginalThatIsNoFile(const Site& site,
                                 const std::function<void(const fs::path&)>& place) {
  site.WriteTree(site.edited);
  fs::path original = site.Beside(site.master(), ".ORIG");
  place(original);
  fs::file_status before = fs::symlink_status(original);
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  return First({ExpectFailedWith(outcome, original.string() + ": not a regular file"),
                ExpectBytes(site.master(), site.old_master),
                Expect(fs::symlink_status(original).type() == before.type(), "the .ORIG changed"),
                Expect(!fs::exists(site.Beside(site.master(), ".TEMP")), "a .TEMP was written"),
                Expect(!fs::exists(site.Beside(site.master(), ".BAK")), "a .BAK was made"),
                fs::exists(site.victim()) ? ExpectText(site.victim(), "victim bytes") : ""});
}

std::string TypeFolderLinkedOutOfTheTree(const Site& site) {
  fs::create_directories(site.outside() / "folder");
  fs::create_directory_symlink(site.outside() / "folder", site.tree() / "DAT");
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({Expect(fs::is_empty(site.outside() / "folder"), "a file was written outside"),
                ExpectFailedWith(outcome, "the folder is a link")});
}

// Another program moves the folder `folder` to "moved" in the tree and puts a link to the
// folder "folder" outside in its place.
void SwapForALinkOutside(const Site& site, const fs::path& folder) {
  fs::rename(folder, site.tree() / "moved");
  fs::create_directory_symlink(site.outside() / "folder", folder);
}

// Once the extraction holds the type folder JAS, wherever in the tree it made it, another
// program swaps it for a link to a folder outside: the file goes into the folder held.
std::string TypeFolderSwappedForALinkDuringTheExtraction(const Site& site) {
  fs::create_directories(site.outside() / "folder");
  fs::path jas;
  ActInTurn plan({{FileOp::kOpen,
                   [&](std::optional<FileOp>) {
                     auto folder = FolderBelow(site.tree(), "JAS");
                     if (folder) jas = *folder;
                     return folder && HeldOpen(*folder);
                   },
                   [&] { SwapForALinkOutside(site, jas); }}});
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.taken() == 1 ? "" : "the folder was never swapped",
                Expect(fs::is_empty(site.outside() / "folder"), "a file was written outside"),
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "moved" / "QUEEN.JAS", "jas bytes")});
}

// A master data file of the one record QUEEN.JAS, and a tree whose JAS/QUEEN.JAS the user
// edited; a folder outside holds a file of that name too.
void PrepareOneEditedFile(const Site& site) {
  MasterFixture one_record;
  one_record.records = {{"QUEEN.JAS", "jas bytes"}};
  WriteBytes(site.master(), one_record.Build());
  fs::create_directories(site.tree() / "JAS");
  WriteBytes(site.tree() / "JAS" / "QUEEN.JAS", ToBytes("edited bytes"));
  fs::create_directories(site.outside() / "folder");
  WriteBytes(site.outside() / "folder" / "QUEEN.JAS", ToBytes("victim bytes"));
}

// Whether the extraction has come to the record `name` (the look at the tree before is over).
bool Extracting(const RecordingUi& ui, const std::string& name) {
  return ui.status == "Extracting " + name + "...";
}

// The same over a tree that holds the file already: once the extraction holds the folder JAS,
// it is moved away and a link to a folder outside, holding a file of that name, takes its
// place. The file written over is the one in the folder held.
std::string TypeFolderSwappedForALinkDuringAReextraction(const Site& site) {
  PrepareOneEditedFile(site);
  fs::path jas = site.tree() / "JAS";
  RecordingUi ui;
  ActInTurn plan(
      {{FileOp::kOpen,
        [&](std::optional<FileOp>) { return Extracting(ui, "QUEEN.JAS") && HeldOpen(jas); },
        [&] { SwapForALinkOutside(site, jas); }}});
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.taken() == 1 ? "" : "the folder was never swapped",
                ExpectText(site.outside() / "folder" / "QUEEN.JAS", "victim bytes"),
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "moved" / "QUEEN.JAS", "jas bytes")});
}

// Another program moves the type folder JAS away at the moment between the look that found it
// (right after a call of kind `look`) and its hold, and puts a link to a folder outside in its
// place right after: the hold fails, and nothing is reached by a path through the link. In a
// re-extraction that moment comes while the tree is compared, which finds no folder JAS; the
// extraction then holds the entry standing there and refuses it as the link it is.
std::string TypeFolderMovedAwayBeforeItsHold(const Site& site, bool reextraction) {
  if (reextraction) PrepareOneEditedFile(site);
  fs::create_directories(site.outside() / "folder");
  FileOp look = reextraction ? FileOp::kList : FileOp::kMakeDirectory;
  fs::path jas;
  RecordingUi ui;
  ActInTurn plan(
      {{FileOp::kOpen,
        [&](std::optional<FileOp> previous) {
          auto folder = FolderBelow(site.tree(), "JAS");
          if (folder) jas = *folder;
          return (reextraction || Extracting(ui, "QUEEN.JAS")) && previous == look && folder &&
                 !HeldOpen(*folder);
        },
        [&] { fs::rename(jas, site.tree() / "moved"); }},
       {FileOp::kOpen, {}, [&] { fs::create_directory_symlink(site.outside() / "folder", jas); }}});
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First(
      {plan.taken() >= 1 ? "" : "the folder was never moved",
       ExpectFailedWith(outcome,
                        reextraction ? "JAS: the folder is a link" : "JAS: no such folder"),
       reextraction ? ExpectText(site.outside() / "folder" / "QUEEN.JAS", "victim bytes")
                    : Expect(fs::is_empty(site.outside() / "folder"), "a file was written outside"),
       reextraction ? ExpectText(site.tree() / "moved" / "QUEEN.JAS", "edited bytes") : ""});
}

// Another program moves the tree's root away once the extraction wrote the first record's file
// and puts a link to a folder outside in its place: the rest goes into the root held.
std::string TreeRootSwappedForALinkDuringAnExtraction(const Site& site, bool reextraction) {
  fs::path outside_root = site.outside() / "root";
  fs::create_directories(outside_root / "DAT");
  if (reextraction) {
    // Both files edited, so that both are written again.
    site.WriteTree(Fixture("jas, edited", "room, edited"));
    WriteBytes(outside_root / "DAT" / "ROOM.DAT", ToBytes("victim bytes"));
  }
  fs::path moved = site.base() / "tree-moved";
  RecordingUi ui;
  ActInTurn plan({{std::nullopt, [&](std::optional<FileOp>) { return Extracting(ui, "ROOM.DAT"); },
                   [&] {
                     fs::rename(site.tree(), moved);
                     fs::create_directory_symlink(outside_root, site.tree());
                   }}});
  Status outcome = WithPlan(plan, [&] { return site.Extract(ui); });
  return First({plan.taken() == 1 ? "" : "the root was never swapped",
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                reextraction ? ExpectText(outside_root / "DAT" / "ROOM.DAT", "victim bytes")
                             : Expect(fs::is_empty(outside_root / "DAT"), "a file went outside"),
                Expect(FilesBelow(outside_root).size() == (reextraction ? 1 : 0),
                       "a file was written outside"),
                ExpectText(moved / "JAS" / "QUEEN.JAS", "jas bytes"),
                ExpectText(moved / "DAT" / "ROOM.DAT", "room bytes")});
}

// The tree file QUEEN.JAS is a second name of a file outside the tree: a symbolic link, or
// with `hard`, a hard link. The file of the next record in its folder, KING.JAS, is written
// into a spare that is never the outside file.
std::string TreeFileLinkedOutOfTheTree(const Site& site, bool hard) {
  MasterFixture master = Fixture();
  master.records.insert(master.records.begin() + 1, {"KING.JAS", "king bytes"});
  WriteBytes(site.master(), master.Build());
  fs::create_directories(site.tree() / "JAS");
  WriteBytes(site.tree() / "JAS" / "KING.JAS", ToBytes("the user's king"));
  WriteBytes(site.victim(), ToBytes("victim bytes"));
  if (hard) {
    fs::create_hard_link(site.victim(), site.tree() / "JAS" / "QUEEN.JAS");
  } else {
    fs::create_symlink(site.victim(), site.tree() / "JAS" / "QUEEN.JAS");
  }
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({ExpectText(site.victim(), "victim bytes"),
                outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "jas bytes"),
                ExpectText(site.tree() / "JAS" / "KING.JAS", "king bytes")});
}

// The tree file QUEEN.JAS is a link to a FIFO outside the tree: the link is replaced by the
// record's file, and the FIFO is neither opened nor waited on.
std::string TreeFileLinkedToAFifoOutside(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path fifo = site.outside() / "fifo";
  ::mkfifo(fifo.c_str(), 0644);
  fs::create_symlink(fifo, site.tree() / "JAS" / "QUEEN.JAS");
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({outcome ? "" : "the extraction failed: " + outcome.error().Describe(),
                ExpectText(site.tree() / "JAS" / "QUEEN.JAS", "jas bytes"),
                Expect(fs::is_fifo(fifo), "the FIFO is gone")});
}

// The command `words` (with "fifo" for the FIFO's name) run on a FIFO in the work folder.
std::string FifoAsMaster(const Site& site, std::vector<std::string> words) {
  ::mkfifo((site.work() / "fifo").c_str(), 0644);
  ProgramRun run = RunTarvik(
      words, {.working_directory = site.work(), .time_limit = std::chrono::milliseconds(5000)});
  return ExpectProgramFailedWith(run, kExitFailure, "not a regular file");
}

std::string FifoAsTreeFile(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path fifo = site.tree() / "JAS" / "QUEEN.JAS";
  ::mkfifo(fifo.c_str(), 0644);
  ProgramRun run = RunTarvik({"extract", site.master().string(), "--tree", site.tree().string()},
                             {.time_limit = std::chrono::milliseconds(5000)});
  return First({ExpectProgramFailedWith(run, kExitFailure, "not a regular file"),
                Expect(fs::is_fifo(fifo), "the FIFO is gone")});
}

std::string DeviceNodeAsTreeFile(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path node = site.tree() / "JAS" / "QUEEN.JAS";
  // A device like the null device, made here for this test.
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return "skip: no mknod here";
  RecordingUi ui;
  Status outcome = site.Extract(ui);
  return First({ExpectFailedWith(outcome, "not a regular file"),
                Expect(fs::is_character_file(node), "the device node is gone")});
}

// Binds a socket at `path`, as a program that serves others does; the socket stays there.
bool MakeSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return bound;
}

std::string SocketAsTreeFile(const Site& site) {
  fs::create_directories(site.tree() / "JAS");
  fs::path socket = site.tree() / "JAS" / "QUEEN.JAS";
  if (!MakeSocket(socket)) return "skip: no socket can be made here";
  ProgramRun run = RunTarvik({"extract", site.master().string(), "--tree", site.tree().string()});
  return First({ExpectProgramFailedWith(run, kExitFailure, "not a regular file"),
                Expect(fs::is_socket(socket), "the socket is gone")});
}

// Status over an unchanged tree where a FIFO, or with `socket` a socket, stands in the place of
// the tree file QUEEN.JAS: that file is changed, "not a file", and the rest compared.
std::string SpecialFileInTheTreeForStatus(const Site& site, bool socket) {
  site.WriteTree(Fixture());
  fs::path special = site.tree() / "JAS" / "QUEEN.JAS";
  fs::remove(special);
  if (socket ? !MakeSocket(special) : ::mkfifo(special.c_str(), 0644) != 0) {
    return "skip: the special file cannot be made here";
  }
  ProgramRun run = RunTarvik({"status", site.master().string(), "--tree", site.tree().string()},
                             {.time_limit = std::chrono::milliseconds(5000)});
  return First(
      {Expect(run.exit_code == kExitDiffers,
              "status ended with " + std::to_string(run.exit_code.value_or(-1)) + ": " + run.err),
       Expect(run.out == "changed\tJAS/QUEEN.JAS\tnot a file\n"
                         "1 changed, 0 missing, 0 extra, 1 unchanged\n",
              "status said " + run.out)});
}

// The type folder DAT is a link to a folder outside, which holds a file of its record's name.
void LinkTypeFolderOutOfTheTree(const Site& site) {
  site.WriteTree(site.edited);
  fs::remove_all(site.tree() / "DAT");
  fs::create_directories(site.outside() / "folder");
  WriteBytes(site.outside() / "folder" / "ROOM.DAT", ToBytes("outside bytes"));
  fs::create_directory_symlink(site.outside() / "folder", site.tree() / "DAT");
}

// The new master data file, if one was left, holds nothing read from a file outside the tree.
std::string NothingReadFromOutside(const Site& site) {
  fs::path written = site.Beside(site.master(), ".NEW");
  if (!fs::exists(written)) return "";
  Bytes bytes = ReadBytes(written);
  Bytes outside = ToBytes("outside bytes");
  return Expect(
      std::search(bytes.begin(), bytes.end(), outside.begin(), outside.end()) == bytes.end(),
      "the new master data file holds bytes read from outside the tree");
}

std::string TypeFolderLinkedOutOfTheTreeForTheRebuild(const Site& site) {
  LinkTypeFolderOutOfTheTree(site);
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, false, false);
  return First(
      {ExpectFailedWith(outcome, "DAT: the folder is a link"), NothingReadFromOutside(site)});
}

std::string TypeFolderLinkedOutOfTheTreeForStatus(const Site& site) {
  LinkTypeFolderOutOfTheTree(site);
  ProgramRun run = RunTarvik({"status", site.master().string(), "--tree", site.tree().string()});
  return ExpectProgramFailedWith(run, kExitTrouble, "DAT: the folder is a link");
}

// Another program moves the type folder JAS away right before the rebuild holds it, and puts a
// link to a folder outside, holding a file of its record's name, in its place right after: the
// file is missing, and nothing outside is read.
std::string TypeFolderMovedAwayBeforeTheRebuildHoldsIt(const Site& site) {
  site.WriteTree(site.edited);
  fs::create_directories(site.outside() / "folder");
  WriteBytes(site.outside() / "folder" / "QUEEN.JAS", ToBytes("outside bytes"));
  fs::path jas = site.tree() / "JAS";
  // Once the master is locked, the rebuild's look at the tree comes next.
  ActInTurn plan(
      {{FileOp::kLock, {}, [] {}},
       {FileOp::kOpen,
        [&](std::optional<FileOp>) { return fs::is_directory(jas) && !HeldOpen(jas); },
        [&] { fs::rename(jas, site.tree() / "moved"); }},
       {FileOp::kStat, {}, [&] { fs::create_directory_symlink(site.outside() / "folder", jas); }}});
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, false, false); });
  return First({plan.taken() == 3 ? "" : "the folder was never swapped",
                ExpectFailedWith(outcome, "the extracted file is missing"),
                NothingReadFromOutside(site)});
}

// Another program moves the tree's root away once the rebuild holds the type folder JAS, and
// puts a link to a folder outside, holding other files of the records' names, in its place: the
// rebuild reads on from the root held.
std::string TreeRootSwappedForALinkDuringTheRebuild(const Site& site) {
  site.WriteTree(site.edited);
  fs::path outside_root = site.outside() / "root";
  for (const char* file : {"JAS/QUEEN.JAS", "DAT/ROOM.DAT"}) {
    fs::create_directories((outside_root / file).parent_path());
    WriteBytes(outside_root / file, ToBytes("outside bytes"));
  }
  ActInTurn plan(
      {{std::nullopt, [&](std::optional<FileOp>) { return HeldOpen(site.tree() / "JAS"); },
        [&] {
          fs::rename(site.tree(), site.base() / "tree-moved");
          fs::create_directory_symlink(outside_root, site.tree());
        }}});
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, false, false); });
  return First({plan.taken() == 1 ? "" : "the root was never swapped",
                outcome ? "" : "the rebuild failed: " + outcome.error().Describe(),
                ExpectBytes(site.Beside(site.master(), ".NEW"), site.edited.Build())});
}

// An update through a link `link` to the master data file `real`; the work files go to
// `<work_base>.TEMP` and `.BAK`.
std::string UpdateThroughALink(const Site& site, const fs::path& real, const fs::path& work_base) {
  site.WriteTree(site.edited);
  fs::remove(site.master());
  fs::create_directories(real.parent_path());
  WriteBytes(real, site.old_master);
  fs::create_symlink(real, site.master());
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  return First({outcome ? "" : "the update failed: " + outcome.error().Describe(),
                Expect(fs::is_symlink(site.master()), "the link is no longer a link"),
                ExpectBytes(real, site.edited.Build()),
                ExpectBytes(site.Beside(work_base, ".BAK"), site.old_master),
                Expect(!fs::exists(site.Beside(work_base, ".TEMP")), "a .TEMP is left")});
}

std::string MasterReachedThroughALink(const Site& site) {
  fs::path real = site.base() / "games" / "QUEEN.1C";
  return UpdateThroughALink(site, real, site.master());
}

std::string MasterReachedThroughALinkToAnotherFileSystem(const Site& site) {
  MountedTmpfs games(site.base() / "games", "1m");
  if (!games.mounted()) return kCannotMount;
  fs::path real = site.base() / "games" / "QUEEN.1C";
  return UpdateThroughALink(site, real, real);
}

INSTANTIATE_TEST_SUITE_P(
    LinksAndSpecialFiles, Hazard,
    ::testing::Values(
        HazardRow{"LinkPlantedAtTemp",
                  [](const Site& site) { return LinkPlantedAtWorkFile(site, ".TEMP", true); }},
        HazardRow{"LinkPlantedAtNew",
                  [](const Site& site) { return LinkPlantedAtWorkFile(site, ".NEW.TEMP", false); }},
        HazardRow{"LinkPlantedAtBackup", LinkPlantedAtBackup},
        HazardRow{"LinkPlantedAtBackupCopy", LinkPlantedAtBackupCopy},
        HazardRow{"OriginalIsALinkToAnotherFile",
                  [](const Site& site) {
                    return OriginalThatIsNoFile(site, [&](const fs::path& original) {
                      WriteBytes(site.victim(), ToBytes("victim bytes"));
                      fs::create_symlink(site.victim(), original);
                    });
                  }},
        HazardRow{"OriginalIsALinkToNothing",
                  [](const Site& site) {
                    return OriginalThatIsNoFile(site, [&](const fs::path& original) {
                      fs::create_symlink(site.outside() / "nothing", original);
                    });
                  }},
        HazardRow{"OriginalIsAFifo",
                  [](const Site& site) {
                    return OriginalThatIsNoFile(
                        site, [](const fs::path& original) { ::mkfifo(original.c_str(), 0644); });
                  }},
        HazardRow{"TypeFolderLinkedOutOfTheTree", TypeFolderLinkedOutOfTheTree},
        HazardRow{"TypeFolderSwappedForALinkDuringTheExtraction",
                  TypeFolderSwappedForALinkDuringTheExtraction},
        HazardRow{"TypeFolderSwappedForALinkDuringAReextraction",
                  TypeFolderSwappedForALinkDuringAReextraction},
        HazardRow{"TypeFolderMovedAwayBeforeItsHoldInAFreshTree",
                  [](const Site& site) { return TypeFolderMovedAwayBeforeItsHold(site, false); }},
        HazardRow{"TypeFolderMovedAwayBeforeItsHoldInAReextraction",
                  [](const Site& site) { return TypeFolderMovedAwayBeforeItsHold(site, true); }},
        HazardRow{"TreeRootSwappedForALinkDuringAFreshExtraction",
                  [](const Site& site) {
                    return TreeRootSwappedForALinkDuringAnExtraction(site, false);
                  }},
        HazardRow{
            "TreeRootSwappedForALinkDuringAReextraction",
            [](const Site& site) { return TreeRootSwappedForALinkDuringAnExtraction(site, true); }},
        HazardRow{"TreeFileLinkedOutOfTheTree",
                  [](const Site& site) { return TreeFileLinkedOutOfTheTree(site, false); }},
        HazardRow{"TreeFileHardLinkedOutOfTheTree",
                  [](const Site& site) { return TreeFileLinkedOutOfTheTree(site, true); }},
        HazardRow{"TreeFileLinkedToAFifoOutside", TreeFileLinkedToAFifoOutside},
        HazardRow{"FifoAsMasterOfList",
                  [](const Site& site) {
                    return FifoAsMaster(site, {"list", "fifo"});
                  }},
        HazardRow{"FifoAsMasterOfExtract",
                  [](const Site& site) {
                    return FifoAsMaster(site, {"extract", "fifo", "--tree", "tree"});
                  }},
        HazardRow{"FifoAsMasterOfCreate",
                  [](const Site& site) {
                    return FifoAsMaster(site, {"create", "fifo", "--tree", "tree", "--update"});
                  }},
        HazardRow{"FifoAsTreeFile", FifoAsTreeFile},
        HazardRow{"DeviceNodeAsTreeFile", DeviceNodeAsTreeFile},
        HazardRow{"SocketAsTreeFile", SocketAsTreeFile},
        HazardRow{"FifoInTheTreeForStatus",
                  [](const Site& site) { return SpecialFileInTheTreeForStatus(site, false); }},
        HazardRow{"SocketInTheTreeForStatus",
                  [](const Site& site) { return SpecialFileInTheTreeForStatus(site, true); }},
        HazardRow{"TypeFolderLinkedOutOfTheTreeForTheRebuild",
                  TypeFolderLinkedOutOfTheTreeForTheRebuild},
        HazardRow{"TypeFolderLinkedOutOfTheTreeForStatus", TypeFolderLinkedOutOfTheTreeForStatus},
        HazardRow{"TypeFolderMovedAwayBeforeTheRebuildHoldsIt",
                  TypeFolderMovedAwayBeforeTheRebuildHoldsIt},
        HazardRow{"TreeRootSwappedForALinkDuringTheRebuild",
                  TreeRootSwappedForALinkDuringTheRebuild},
        HazardRow{"MasterReachedThroughALink", MasterReachedThroughALink},
        HazardRow{"MasterReachedThroughALinkToAnotherFileSystem",
                  MasterReachedThroughALinkToAnotherFileSystem}),
    RowName);

}  // namespace
}  // namespace tarvik::testing
