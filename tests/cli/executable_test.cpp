// The real program, run as a user runs it: for each case its exit status, what it printed on
// stdout and stderr, and the files of its folder before and after.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/mod_manifest.h"
#include "core/exit_status.h"
#include "core/sha256.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::MasterFixture;
using testing::ReadText;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;

// The files below a folder with their bytes, and its folders (as "NAME/").
using Files = std::map<std::string, std::string>;

Files FilesOf(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(entry.path(), folder).string();
    files[entry.is_directory() ? name + "/" : name] =
        entry.is_regular_file() ? ReadText(entry.path()) : "";
  }
  return files;
}

// The case's folder holds QUEEN.1C, a master of two records, and what `prepare` adds.
struct RunCase {
  std::string name;
  std::function<void(const fs::path& folder)> prepare;
  std::vector<std::string> args;  // run in the case's folder
  int exit_status;
  std::string out;
  std::string err;  // "$" stands for the case's folder
  // How the files after differ from those before: added or changed with the bytes given ("?":
  // any bytes), or gone ("").
  Files changes;
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

std::string Replace(std::string text, const std::string& folder) {
  for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at)) {
    text.replace(at, 1, folder);
    at += folder.size();
  }
  return text;
}

class Executable : public ::testing::TestWithParam<RunCase> {};

TEST_P(Executable, SaysExactlyWhatHappened) {
  const RunCase& c = GetParam();
  TempDir work;
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  WriteBytes(work / "QUEEN.1C", fixture.Build());
  if (c.prepare) c.prepare(work.path());
  Files before = FilesOf(work.path());

  testing::ProgramOptions options;
  options.working_directory = work.path();
  testing::ProgramRun run = testing::RunProgram(TARVIK_EXECUTABLE, c.args, options);

  EXPECT_EQ(run.exit_code, c.exit_status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, Replace(c.err, work.path().string()));
  Files after = FilesOf(work.path());
  Files expected = before;
  for (const auto& [name, bytes] : c.changes) {
    if (bytes.empty() && !name.ends_with("/") && expected.contains(name)) {
      expected.erase(name);
    } else {
      expected[name] = bytes == "?" && after.contains(name) ? after.at(name) : bytes;
    }
  }
  EXPECT_EQ(after, expected);
}

void Empty(const fs::path& folder) { WriteBytes(folder / "game.1c", {}); }

void ReadOnlyEmpty(const fs::path& folder) {
  Empty(folder);
  fs::permissions(folder / "game.1c", fs::perms::owner_read);
}

// An extracted tree in "tree", with one file edited.
void EditedTree(const fs::path& folder) {
  fs::create_directories(folder / "tree" / "JAS");
  fs::create_directories(folder / "tree" / "DATA");
  WriteBytes(folder / "tree" / "JAS" / "QUEEN.JAS", ToBytes("my edit"));
  WriteBytes(folder / "tree" / "DATA" / "ROOMDATA", ToBytes("room data"));
}

// A partial tree in "mod": the one file edited.
void PartialTree(const fs::path& folder) {
  fs::create_directories(folder / "mod" / "JAS");
  WriteBytes(folder / "mod" / "JAS" / "QUEEN.JAS", ToBytes("my edit"));
}

MasterFixture Edited() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "my edit"}, {"ROOMDATA", "room data"}, {"NEW.SB", "new"}};
  return fixture;
}

// NEW.1C beside QUEEN.1C: its first file edited and a file added.
void NewMaster(const fs::path& folder) { WriteBytes(folder / "NEW.1C", Edited().Build()); }

std::string TextOf(const MasterFixture& fixture) {
  testing::Bytes bytes = fixture.Build();
  return std::string(bytes.begin(), bytes.end());
}

// A mod in "mod", made from QUEEN.1C: its first file edited, with the mod's manifest.
void Mod(const fs::path& folder) {
  PartialTree(folder);
  MasterFixture old_master;
  old_master.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  MasterFixture new_master = Edited();
  new_master.records.pop_back();
  ModManifest manifest;
  manifest.tool = "tarvik test";
  manifest.old_size = old_master.Build().size();
  manifest.old_sha256 = Sha256Hex(old_master.Build());
  manifest.new_size = new_master.Build().size();
  manifest.new_sha256 = Sha256Hex(new_master.Build());
  manifest.attributes = "\\x00\\x00\\x00\\x00\\x00";
  manifest.records = {{ModRecord::Kind::kChanged, "JAS/QUEEN.JAS", 0, Sha256Hex(ToBytes("jas")),
                       Sha256Hex(ToBytes("my edit"))}};
  ASSERT_TRUE(WriteManifest(folder / "mod", manifest));
}

// The mod, and a master that holds what it brings already.
void ModApplied(const fs::path& folder) {
  Mod(folder);
  MasterFixture applied = Edited();
  applied.records.pop_back();
  WriteBytes(folder / "QUEEN.1C", applied.Build());
}

// The mod, and a master whose first file something else changed.
void ModConflicting(const fs::path& folder) {
  Mod(folder);
  MasterFixture other;
  other.records = {{"QUEEN.JAS", "theirs"}, {"ROOMDATA", "room data"}};
  WriteBytes(folder / "QUEEN.1C", other.Build());
}

MasterFixture Forced() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "my edit"}, {"ROOMDATA", "room data"}};
  return fixture;
}

void GoodNew(const fs::path& folder) { WriteBytes(folder / "QUEEN.1C.NEW", ToBytes("kept")); }

void NotAMaster(const fs::path& folder) {
  WriteBytes(folder / "notqtbl.txt", ToBytes("just some text, no master"));
}

const RunCase kCases[] = {
    {"AnEmptyMasterIsNotDeletedByExtract",
     Empty,
     {"extract", "game.1c", "-C", "t"},
     kExitFailure,
     "",
     "tarvik: game.1c: the file is too short for a master data file's header\n",
     {}},
    {"AnEmptyMasterIsNotDeletedByCreate",
     Empty,
     {"create", "game.1c", "-C", "."},
     kExitFailure,
     "",
     "tarvik: game.1c: the file ends before the data it should hold\n",
     {}},
    {"AReadOnlyEmptyMasterIsNotDeletedByAnUpdate",
     ReadOnlyEmpty,
     {"create", "-u", "game.1c", "-C", "."},
     kExitFailure,
     "",
     "tarvik: game.1c: the file ends before the data it should hold\n",
     {}},
    {"StatusOfATreeThatIsNotThere",
     {},
     {"status", "QUEEN.1C", "-C", "nosuchtree"},
     kExitTrouble,
     "",
     "tarvik: nosuchtree: no such folder\n",
     {}},
    {"StatusOfATreeBelowAPlainFile",
     [](const fs::path& folder) { WriteBytes(folder / "FILE", ToBytes("a plain file")); },
     {"status", "QUEEN.1C", "-C", "FILE/sub"},
     kExitTrouble,
     "",
     "tarvik: FILE/sub: no such folder\n",
     {}},
    {"StatusOfAMasterThatIsNotThere",
     {},
     {"status", "nosuch.1c", "-C", "tree"},
     kExitTrouble,
     "",
     "tarvik: nosuch.1c: no such file\n",
     {}},
    {"StatusOfATreeThatDiffers",
     EditedTree,
     {"status", "QUEEN.1C", "-C", "tree"},
     kExitDiffers,
     "changed\tJAS/QUEEN.JAS\t3 -> 7 bytes\n1 changed, 0 missing, 0 extra, 1 unchanged\n",
     "",
     {}},
    {"CreateFromATreeThatIsNotThereKeepsANewFile",
     GoodNew,
     {"create", "QUEEN.1C", "-C", "nosuchtree"},
     kExitFailure,
     "",
     "tarvik: nosuchtree: no such folder\n",
     {}},
    {"AFailedExtractionMakesNoTreeFolder",
     {},
     {"extract", "nosuch.1c", "--tree", "t2"},
     kExitFailure,
     "",
     "tarvik: nosuch.1c: no such file\n",
     {}},
    {"AMissingMasterInAMissingFolderIsToldTheSameWay",
     {},
     {"extract", "nodir/nosuch.1c", "--tree", "t2"},
     kExitFailure,
     "",
     "tarvik: nodir/nosuch.1c: no such file\n",
     {}},
    {"NoMasterDataFileIsOneLine",
     NotAMaster,
     {"list", "notqtbl.txt"},
     kExitFailure,
     "",
     "tarvik: notqtbl.txt: not a master data file: it does not begin with \"QTBL\"\n",
     {}},
    {"APatternThatMatchesNothingIsOneLine",
     {},
     {"extract", "QUEEN.1C", "-C", "t", "*.XYZ"},
     kExitFailure,
     "",
     "tarvik: QUEEN.1C: no packed file matches \"*.XYZ\"\n",
     {}},
    {"VerboseNamesOnlyTheFilesWritten",
     EditedTree,
     {"extract", "-v", "--overwrite", "QUEEN.1C", "-C", "tree"},
     kExitSuccess,
     "JAS/QUEEN.JAS\nData files are extracted\n",
     "The tree is $/tree\n",
     {{"tree/JAS/QUEEN.JAS", "jas"}}},
    {"StatusOfAPartialTree",
     PartialTree,
     {"status", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitDiffers,
     "changed\tJAS/QUEEN.JAS\t3 -> 7 bytes\n1 changed, 1 kept, 0 extra, 0 unchanged\n",
     "",
     {}},
    {"StatusOfAnEmptyPartialTree",
     [](const fs::path& folder) { fs::create_directory(folder / "mod"); },
     {"status", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitSuccess,
     "0 changed, 2 kept, 0 extra, 0 unchanged\n",
     "",
     {}},
    {"CreateFromAPartialTree",
     PartialTree,
     {"create", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitSuccess,
     "The new master data file is created\n",
     "",
     {{"QUEEN.1C.NEW", TextOf([] {
         MasterFixture fixture = Edited();
         fixture.records.pop_back();
         return fixture;
       }())}}},
    {"CreateWithoutPartialFromAPartialTree",
     PartialTree,
     {"create", "QUEEN.1C", "-C", "mod"},
     kExitFailure,
     "",
     "tarvik: mod/DATA/ROOMDATA: the extracted file is missing\n",
     {}},
    {"CreateFromAModThatApplies",
     Mod,
     {"create", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitSuccess,
     "The new master data file is created\n",
     "",
     {{"QUEEN.1C.NEW", TextOf(Forced())}}},
    {"CreateFromAModAlreadyApplied",
     ModApplied,
     {"create", "QUEEN.1C", "-C", "mod", "--partial", "--update"},
     kExitSuccess,
     "The mod is already applied\n",
     "",
     {}},
    {"CreateFromAModThatConflictsWritesNothing",
     ModConflicting,
     {"create", "QUEEN.1C", "-C", "mod", "--partial", "--update"},
     kExitFailure,
     "",
     "tarvik: mod: JAS/QUEEN.JAS was changed by something else since this mod was made\n"
     "Nothing was written. Add --force to apply it anyway.\n",
     {}},
    {"CreateFromAConflictingModWithForce",
     ModConflicting,
     {"create", "QUEEN.1C", "-C", "mod", "--partial", "--force"},
     kExitSuccess,
     "The new master data file is created\n",
     "",
     {{"QUEEN.1C.NEW", TextOf(Forced())}}},
    {"StatusOfAModThatApplies",
     Mod,
     {"status", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitDiffers,
     "changed\tJAS/QUEEN.JAS\t3 -> 7 bytes\n1 changed, 1 kept, 0 extra, 0 unchanged\n"
     "The mod applies cleanly\n",
     "",
     {}},
    {"StatusOfAModAlreadyApplied",
     ModApplied,
     {"status", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitSuccess,
     "0 changed, 1 kept, 0 extra, 1 unchanged\nThe mod is already applied\n",
     "",
     {}},
    {"StatusOfAModThatConflicts",
     ModConflicting,
     {"status", "QUEEN.1C", "-C", "mod", "--partial"},
     kExitModConflicts,
     "changed\tJAS/QUEEN.JAS\t6 -> 7 bytes\n1 changed, 1 kept, 0 extra, 0 unchanged\n"
     "The mod conflicts at JAS/QUEEN.JAS\n",
     "",
     {}},
    {"DiffOfAFileWithItself",
     {},
     {"diff", "QUEEN.1C", "QUEEN.1C"},
     kExitSuccess,
     "0 changed, 0 added, 0 removed, 2 unchanged\n",
     "",
     {}},
    {"DiffOfTwoMasters",
     NewMaster,
     {"diff", "QUEEN.1C", "NEW.1C"},
     kExitDiffers,
     "changed\tJAS/QUEEN.JAS\t3 -> 7 bytes\nadded\tSB/NEW.SB\n"
     "1 changed, 1 added, 0 removed, 1 unchanged\n",
     "",
     {}},
    {"DiffExtractsTheChangedAndAddedFiles",
     NewMaster,
     {"diff", "QUEEN.1C", "NEW.1C", "--extract", "mod"},
     kExitDiffers,
     "changed\tJAS/QUEEN.JAS\t3 -> 7 bytes\nadded\tSB/NEW.SB\n"
     "1 changed, 1 added, 0 removed, 1 unchanged\n",
     "The tree is $/mod\n",
     {{"mod/", ""},
      {"mod/JAS/", ""},
      {"mod/JAS/QUEEN.JAS", "my edit"},
      {"mod/SB/", ""},
      {"mod/SB/NEW.SB", "new"},
      {"mod/tarvik-mod.txt", "?"}}},
    {"DiffOfEqualMastersMakesNoModFolder",
     {},
     {"diff", "QUEEN.1C", "QUEEN.1C", "--extract", "mod"},
     kExitSuccess,
     "0 changed, 0 added, 0 removed, 2 unchanged\n",
     "",
     {}},
    {"DiffIntoAFolderWithOtherBytesWritesNothing",
     [](const fs::path& folder) {
       NewMaster(folder);
       fs::create_directories(folder / "mod" / "JAS");
       WriteBytes(folder / "mod" / "JAS" / "QUEEN.JAS", ToBytes("mine"));
     },
     {"diff", "QUEEN.1C", "NEW.1C", "--extract=mod"},
     kExitTrouble,
     "",
     "tarvik: mod: 1 file differs from the master data file and would be overwritten:\n"
     "JAS/QUEEN.JAS\n"
     "Nothing was written. Give --extract a folder without them, or remove them.\n",
     {}},
    {"DiffOfAMasterThatIsNotThere",
     {},
     {"diff", "QUEEN.1C", "nosuch.1c"},
     kExitTrouble,
     "",
     "tarvik: nosuch.1c: no such file\n",
     {}},
    {"DiffOfAFileThatIsNoMaster",
     NotAMaster,
     {"diff", "notqtbl.txt", "QUEEN.1C"},
     kExitTrouble,
     "",
     "tarvik: notqtbl.txt: not a master data file: it does not begin with \"QTBL\"\n",
     {}},
    {"AnUnknownCombinationIsOneWarningLine",
     EditedTree,
     {"create", "QUEEN.1C", "-C", "tree", "--attributes", "XYZ99", "-q"},
     kExitSuccess,
     "",
     "tarvik: warning: ScummVM does not support XYZ99 (platform X, language Y, version Z99)\n",
     {{"QUEEN.1C.NEW", "?"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Executable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
