// The tool's own files in the way: the master inside the tree at its record's place, the new
// master data file that would be a tree file, a master that may not be written, the mode and
// owner an update keeps, and the older work files and backups on a disk too full for the new
// ones.

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/exit_status.h"
#include "reliability/shared_file_system.h"

namespace tarvik::testing {
namespace {

constexpr std::uint32_t kNobody = 65534;

// The tool's own files.

std::string MasterInTheTreeAtItsRecordsPlace(const Site& site) {
  fs::path inside = site.tree() / "JAS" / "QUEEN.JAS";
  fs::create_directories(inside.parent_path());
  WriteBytes(inside, site.old_master);
  RecordingUi ui;
  Status outcome = site.Extract(ui, inside);
  return First(
      {ExpectBytes(inside, site.old_master), ExpectFailedWith(outcome, "the master data file")});
}

std::string NewDatafileIsATreeFile(const Site& site) {
  // The master lies in the tree's folder NEW, where the tree file of its record Q.1C.NEW is
  // the master's own .NEW.
  MasterFixture master;
  master.records = {{"Q.1C.NEW", "tree file bytes"}, {"ROOM.DAT", "room bytes"}};
  fs::path master_path = site.tree() / "NEW" / "Q.1C";
  fs::create_directories(master_path.parent_path());
  WriteBytes(master_path, master.Build());
  site.WriteTree(master);
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, false, false, master_path);
  return First({ExpectText(site.tree() / "NEW" / "Q.1C.NEW", "tree file bytes"),
                ExpectFailedWith(outcome, "the tree file of Q.1C.NEW")});
}

std::string ReadOnlyMaster(const Site& site) {
  site.WriteTree(site.edited);
  fs::permissions(site.master(), fs::perms(0444));
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, false);
  return First({ExpectFailedWith(outcome, "read-only"), ExpectBytes(site.master(), site.old_master),
                ExpectBytes(site.Beside(site.master(), ".TEMP"), site.edited.Build())});
}

std::string MasterTheUserMayNotWrite(const Site& site) {
  site.WriteTree(site.edited);
  // Another user's master in a folder that everyone may write.
  for (const fs::path& folder : {site.base(), site.work()})
    fs::permissions(folder, fs::perms(0777));
  fs::permissions(site.master(), fs::perms(0644));
  std::string answer = RunInChild([&]() -> std::string {
    if (!DropSuperuserRights()) return "skip: cannot give up the superuser's rights";
    RecordingUi ui;
    return ExpectFailedWith(site.Rebuild(ui, true, false), "may not be written");
  });
  return First({answer, ExpectBytes(site.master(), site.old_master)});
}

// An update of a master in a folder that no one may write (chmod 555), as the superuser, who
// could: refused before anything is written, as a read-only master is. With `through_a_link`
// the master is a link, and the folder of the file it leads to is the one read-only.
std::string UpdateInAReadOnlyFolder(const Site& site, bool through_a_link) {
  site.WriteTree(site.edited);
  fs::path real = site.master();
  if (through_a_link) {
    real = site.base() / "games" / "QUEEN.1C";
    fs::create_directories(real.parent_path());
    fs::rename(site.master(), real);
    fs::create_symlink(real, site.master());
  }
  fs::permissions(real.parent_path(), fs::perms(0555));
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  fs::permissions(real.parent_path(), fs::perms(0755));
  return First(
      {ExpectFailedWith(outcome, real.parent_path().string() + ": the folder is read-only"),
       ExpectBytes(real, site.old_master),
       Expect(!fs::exists(site.Beside(site.master(), ".TEMP")), "a .TEMP was written"),
       Expect(!fs::exists(site.Beside(site.master(), ".BAK")), "a .BAK was made"),
       Expect(!fs::exists(site.Beside(site.master(), ".ORIG")), "a .ORIG was made")});
}

std::string UpdateKeepsModeAndOwner(const Site& site) {
  site.WriteTree(site.edited);
  fs::permissions(site.master(), fs::perms(0600));
  if (::chown(site.master().c_str(), kNobody, kNobody) != 0)
    return "skip: cannot give the file away";
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, true, true);
  struct stat info {};
  ::stat(site.master().c_str(), &info);
  return First({outcome ? "" : "the update failed: " + outcome.error().Describe(),
                ExpectBytes(site.master(), site.edited.Build()),
                Expect((info.st_mode & 07777) == 0600, "the mode changed"),
                Expect(info.st_uid == kNobody && info.st_gid == kNobody, "the owner changed")});
}

INSTANTIATE_TEST_SUITE_P(
    ToolsOwnFiles, Hazard,
    ::testing::Values(
        HazardRow{"MasterInTheTreeAtItsRecordsPlace", MasterInTheTreeAtItsRecordsPlace},
        HazardRow{"NewDatafileIsATreeFile", NewDatafileIsATreeFile},
        HazardRow{"ReadOnlyMaster", ReadOnlyMaster},
        HazardRow{"MasterTheUserMayNotWrite", MasterTheUserMayNotWrite},
        HazardRow{"UpdateInAFolderReadOnlyForEveryone",
                  [](const Site& site) { return UpdateInAReadOnlyFolder(site, false); }},
        HazardRow{"UpdateThroughALinkIntoAFolderReadOnlyForEveryone",
                  [](const Site& site) { return UpdateInAReadOnlyFolder(site, true); }},
        HazardRow{"UpdateKeepsModeAndOwner", UpdateKeepsModeAndOwner}),
    RowName);

// Full disks: a tmpfs mounted here, filled up to `free` bytes, holding the master data file,
// an older .NEW, .BAK and .ORIG; the tree lies on the disk.

constexpr std::size_t kLargeEntry = 64 * 1024;

struct FullDisk {
  fs::path master;
  Bytes rebuilt;
};

// The master data file of one large entry on a tmpfs with its older work files, the edited tree
// beside it, and the disk filled but for `free` bytes. None when no tmpfs can be mounted.
std::optional<FullDisk> OntoAFullDisk(const Site& site, MountedTmpfs& disk, std::size_t free) {
  if (!disk.mounted()) return std::nullopt;
  MasterFixture master = Fixture(std::string(kLargeEntry, 'j'));
  MasterFixture edited = Fixture(std::string(kLargeEntry + 100, 'J'));
  fs::path path = site.base() / "disk" / "QUEEN.1C";
  WriteBytes(path, master.Build());
  for (const char* suffix : {".NEW", ".BAK", ".ORIG"})
    WriteBytes(site.Beside(path, suffix), ToBytes(std::string("an older ") + suffix));
  site.WriteTree(edited);
  Fill(site.base() / "disk");
  fs::path filler = site.base() / "disk" / "filler";
  fs::resize_file(filler, fs::file_size(filler) - free);
  return FullDisk{path, edited.Build()};
}

// The older work files and the master as they were, and no work file of this run left.
std::string ExpectOlderFilesKept(const Site& site, const FullDisk& disk) {
  return First({ExpectBytes(disk.master, Fixture(std::string(kLargeEntry, 'j')).Build()),
                ExpectText(site.Beside(disk.master, ".NEW"), "an older .NEW"),
                ExpectText(site.Beside(disk.master, ".BAK"), "an older .BAK"),
                ExpectText(site.Beside(disk.master, ".ORIG"), "an older .ORIG"),
                Expect(!fs::exists(site.Beside(disk.master, ".NEW.TEMP")), "a .NEW.TEMP is left"),
                Expect(!fs::exists(site.Beside(disk.master, ".BAK.TEMP")), "a .BAK.TEMP is left")});
}

// The same, and no part of a new file left either: the disk is as full as before the run.
std::string ExpectNoWorkFileLeft(const Site& site, const FullDisk& disk) {
  return First({ExpectOlderFilesKept(site, disk),
                Expect(!fs::exists(site.Beside(disk.master, ".TEMP")), "a .TEMP is left")});
}

// The new file of create mode, or of an update, does not fit: the older .NEW stays whole, the
// master keeps its bytes, and the part of the new file that was written goes, so that the disk
// is not left full.
std::string RebuildOntoAFullDisk(const Site& site, bool update, bool backup) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry / 4);
  if (!disk) return kCannotMount;
  RecordingUi ui;
  Status outcome = site.Rebuild(ui, update, backup, disk->master);
  return First({ExpectFailedWith(outcome, "No space left"), ExpectNoWorkFileLeft(site, *disk)});
}

// On a file system without hard links the update's new file fits, the copy of the old master
// for its backup does not: the older .BAK stays whole, and so does the master.
std::string BackupCopyOntoAFullDisk(const Site& site) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry + kLargeEntry / 2);
  if (!disk) return kCannotMount;
  RowFileSystem without_hard_links(false, nullptr);
  RecordingUi ui;
  Status outcome =
      WithPlan(without_hard_links, [&] { return site.Rebuild(ui, true, true, disk->master); });
  // The new file is whole: it stays, holding the new data.
  return First({ExpectFailedWith(outcome, "No space left"), ExpectOlderFilesKept(site, *disk),
                ExpectBytes(site.Beside(disk->master, ".TEMP"), disk->rebuilt)});
}

// The program itself, with or without --update, on a full disk.
std::string ProgramOntoAFullDisk(const Site& site, bool update) {
  MountedTmpfs mounted(site.base() / "disk", "1m");
  auto disk = OntoAFullDisk(site, mounted, kLargeEntry / 4);
  if (!disk) return kCannotMount;
  std::vector<std::string> words = {"create", disk->master.string(), "--tree",
                                    site.tree().string()};
  if (update) words.emplace_back("--update");
  ProgramRun run = RunTarvik(words);
  return First({ExpectProgramFailedWith(run, kExitFailure, "No space left"),
                ExpectNoWorkFileLeft(site, *disk)});
}

// Fails the first write to the new file, right after another program put a file of its own
// at the new file's name: the file that the rebuild wrote is then no longer at that name.
class ReplacedBeforeAFailedWrite : public FaultPlan {
 public:
  ReplacedBeforeAFailedWrite(fs::path written, fs::path aside)
      : written_(std::move(written)), aside_(std::move(aside)) {}
  bool ShouldFail(FileOp) override { return false; }
  bool ShouldFailOn(FileOp op, std::string_view path) override {
    if (done_ || op != FileOp::kWrite || fs::path(path) != written_) return false;
    done_ = true;
    fs::rename(written_, aside_);
    WriteBytes(written_, ToBytes("another program's file"));
    return true;
  }
  bool done() const { return done_; }

 private:
  fs::path written_;
  fs::path aside_;
  bool done_ = false;
};

// Another program's file at the name of the new file when the writing fails is left alone.
std::string OtherFileAtTheWrittenNameOnAFailure(const Site& site, bool update) {
  site.WriteTree(site.edited);
  fs::path written = site.Beside(site.master(), update ? ".TEMP" : ".NEW.TEMP");
  ReplacedBeforeAFailedWrite plan(written, site.outside() / "put aside");
  RecordingUi ui;
  Status outcome = WithPlan(plan, [&] { return site.Rebuild(ui, update, true); });
  return First({Expect(plan.done(), "the new file was never written"),
                Expect(!outcome, "the rebuild succeeded"),
                ExpectBytes(site.master(), site.old_master),
                ExpectText(written, "another program's file"),
                Expect(!fs::exists(site.Beside(site.master(), ".NEW")), "a .NEW was made")});
}

INSTANTIATE_TEST_SUITE_P(
    FullDisks, Hazard,
    ::testing::Values(
        HazardRow{"NewOntoAFullDisk",
                  [](const Site& site) { return RebuildOntoAFullDisk(site, false, false); }},
        HazardRow{"BackupCopyOntoAFullDisk", BackupCopyOntoAFullDisk},
        HazardRow{"UpdateOntoAFullDisk",
                  [](const Site& site) { return RebuildOntoAFullDisk(site, true, true); }},
        HazardRow{"UpdateWithoutBackupOntoAFullDisk",
                  [](const Site& site) { return RebuildOntoAFullDisk(site, true, false); }},
        HazardRow{"ProgramCreateOntoAFullDisk",
                  [](const Site& site) { return ProgramOntoAFullDisk(site, false); }},
        HazardRow{"ProgramUpdateOntoAFullDisk",
                  [](const Site& site) { return ProgramOntoAFullDisk(site, true); }},
        HazardRow{"OtherFileAtTheTempNameOnAFailedUpdate",
                  [](const Site& site) { return OtherFileAtTheWrittenNameOnAFailure(site, true); }},
        HazardRow{
            "OtherFileAtTheNewTempNameOnAFailedCreate",
            [](const Site& site) { return OtherFileAtTheWrittenNameOnAFailure(site, false); }}),
    RowName);

}  // namespace
}  // namespace tarvik::testing
