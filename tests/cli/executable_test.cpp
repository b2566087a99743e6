// The real program, run as a user runs it: for each case its exit status, what it printed on
// stdout and stderr, and the files of its folder before and after.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

// The result is a snapshot to compare with another one. A folder's key ends in a slash and its
// value is empty, so a new empty folder shows up too and cannot be taken for an empty file.
Files FilesOf(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Names are relative to the folder, so that the tables can give them without knowing the
    // temporary path.
    std::string name = fs::relative(entry.path(), folder).string();
    files[entry.is_directory() ? name + "/" : name] =
        entry.is_regular_file() ? ReadText(entry.path()) : "";
  }
  return files;
}

// The case's folder holds QUEEN.1C, a master of two records, and what `prepare` adds.
struct RunCase {
  // Used as the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  // May be left empty, as {} in the table; the test body then skips the call.
  std::function<void(const fs::path& folder)> prepare;
  // Paths in here are relative, and the program repeats them as given. That is why the messages
  // about masters say game.1c and not the whole path.
  std::vector<std::string> args;  // run in the case's folder
  int exit_status;
  std::string out;
  std::string err;  // "$" stands for the case's folder
  // How the files after differ from those before: added or changed with the bytes given ("?":
  // any bytes), or gone ("").
  Files changes;
  // Lets GoogleTest show the case by name in place of a dump of its bytes.
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

// Puts the folder in for each $ and continues behind it, so a $ in the folder's own path is not
// replaced again.
std::string Replace(std::string text, const std::string& folder) {
  for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at)) {
    text.replace(at, 1, folder);
    at += folder.size();
  }
  return text;
}

class Executable : public ::testing::TestWithParam<RunCase> {};

// Prepares a folder, runs the program once in it, and compares the exit status, both streams and
// the whole folder.
TEST_P(Executable, SaysExactlyWhatHappened) {
  const RunCase& c = GetParam();
  TempDir work;
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  WriteBytes(work / "QUEEN.1C", fixture.Build());
  // Runs after the default master is written, so a case can put another QUEEN.1C in its place, as
  // ModApplied does.
  if (c.prepare) c.prepare(work.path());
  // Taken after the preparation, so the case's changes list only what the program itself did.
  Files before = FilesOf(work.path());

  testing::ProgramOptions options;
  options.working_directory = work.path();
  testing::ProgramRun run = testing::RunProgram(TARVIK_EXECUTABLE, c.args, options);

  EXPECT_EQ(run.exit_code, c.exit_status);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, Replace(c.err, work.path().string()));
  Files after = FilesOf(work.path());
  // Starts from the state before the run and applies the listed changes. A file that is not listed
  // must keep its bytes, and a case with no changes asks for an untouched folder.
  Files expected = before;
  for (const auto& [name, bytes] : c.changes) {
    // Empty bytes mean removal only for a file that was there before. For a name with a slash at
    // its end, such as mod/, they stand for a folder that appears.
    if (bytes.empty() && !name.ends_with("/") && expected.contains(name)) {
      expected.erase(name);
    } else {
      // For ? the real bytes are taken over, so the file has to exist but may hold anything. If it
      // does not exist, the ? itself stays as the expected content and the comparison fails.
      expected[name] = bytes == "?" && after.contains(name) ? after.at(name) : bytes;
    }
  }
  // Comparing the whole maps also catches files and folders that no case mentions, such as a
  // leftover temporary file or an empty tree folder.
  EXPECT_EQ(after, expected);
}

// A master of zero bytes, which the commands must refuse and leave in place.
void Empty(const fs::path& folder) { WriteBytes(folder / "game.1c", {}); }

void ReadOnlyEmpty(const fs::path& folder) {
  // Written first and locked afterwards, since the write needs the permission that the next line
  // takes away.
  Empty(folder);
  fs::permissions(folder / "game.1c", fs::perms::owner_read);
}

// An extracted tree in "tree", with one file edited.
void EditedTree(const fs::path& folder) {
  // Built by hand and not by running extract, so a case for status or create does not depend on
  // another command. The edit is 7 bytes long against the packed 3.
  fs::create_directories(folder / "tree" / "JAS");
  fs::create_directories(folder / "tree" / "DATA");
  WriteBytes(folder / "tree" / "JAS" / "QUEEN.JAS", ToBytes("my edit"));
  WriteBytes(folder / "tree" / "DATA" / "ROOMDATA", ToBytes("room data"));
}

// A partial tree in "mod": the one file edited.
void PartialTree(const fs::path& folder) {
  // ROOMDATA is left out on purpose: with --partial it counts as kept, without it as missing.
  fs::create_directories(folder / "mod" / "JAS");
  WriteBytes(folder / "mod" / "JAS" / "QUEEN.JAS", ToBytes("my edit"));
}

// Several users remove the last record to get a master with the edit alone. NEW.SB therefore has
// to stay at the end of the list.
MasterFixture Edited() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "my edit"}, {"ROOMDATA", "room data"}, {"NEW.SB", "new"}};
  return fixture;
}

// NEW.1C beside QUEEN.1C: its first file edited and a file added.
void NewMaster(const fs::path& folder) { WriteBytes(folder / "NEW.1C", Edited().Build()); }

// Turns the built bytes into the same type ReadText returns, so a table row can state a file's
// whole content.
std::string TextOf(const MasterFixture& fixture) {
  testing::Bytes bytes = fixture.Build();
  return std::string(bytes.begin(), bytes.end());
}

// A mod in "mod", made from QUEEN.1C: its first file edited, with the mod's manifest.
void Mod(const fs::path& folder) {
  // The mod's folder holds the edited file and a manifest that describes the master before and
  // after. The hashes are computed from the same records the test body packs into QUEEN.1C, so the
  // two must stay alike.
  PartialTree(folder);
  MasterFixture old_master;
  old_master.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  MasterFixture new_master = Edited();
  // Drops NEW.SB, which this mod does not bring.
  new_master.records.pop_back();
  ModManifest manifest;
  manifest.tool = "tarvik test";
  manifest.old_size = old_master.Build().size();
  manifest.old_sha256 = Sha256Hex(old_master.Build());
  manifest.new_size = new_master.Build().size();
  manifest.new_sha256 = Sha256Hex(new_master.Build());
  // The attributes are written as visible escapes, so the doubled backslashes put a real backslash
  // into the manifest.
  manifest.attributes = "\\x00\\x00\\x00\\x00\\x00";
  // The record holds the hashes of \"jas\" and \"my edit\". A master with the first is what the
  // mod was made for, one with the second has it already, and one with neither, such as
  // \"theirs\", is a conflict.
  manifest.records = {{ModRecord::Kind::kChanged, "JAS/QUEEN.JAS", 0, Sha256Hex(ToBytes("jas")),
                       Sha256Hex(ToBytes("my edit"))}};
  // A fatal assertion returns from the function it stands in, which GoogleTest allows only in
  // functions that return void. The preparing functions have that form.
  ASSERT_TRUE(WriteManifest(folder / "mod", manifest));
}

// The mod, and a master that holds what it brings already.
void ModApplied(const fs::path& folder) {
  // The mod comes first and still describes the original master. Only then is QUEEN.1C replaced by
  // one that holds the edited file, so the program finds nothing left to do.
  Mod(folder);
  MasterFixture applied = Edited();
  applied.records.pop_back();
  WriteBytes(folder / "QUEEN.1C", applied.Build());
}

// The mod, and a master whose first file something else changed.
void ModConflicting(const fs::path& folder) {
  Mod(folder);
  MasterFixture other;
  // Six bytes that are neither the mod's old content nor its new one, hence \"6 -> 7 bytes\" in
  // the status of the conflict.
  other.records = {{"QUEEN.JAS", "theirs"}, {"ROOMDATA", "room data"}};
  WriteBytes(folder / "QUEEN.1C", other.Build());
}

// The result of applying the mod, with or without force. ROOMDATA comes from the master and
// QUEEN.JAS from the mod, so a conflicting master leads to the same bytes as the original one.
MasterFixture Forced() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "my edit"}, {"ROOMDATA", "room data"}};
  return fixture;
}

// The tree "tree" as an extraction leaves it: every file holds its packed bytes.
void ExtractedTree(const fs::path& folder) {
  // Starts from the edited tree and puts the packed bytes back into the one file that differed.
  EditedTree(folder);
  WriteBytes(folder / "tree" / "JAS" / "QUEEN.JAS", ToBytes("jas"));
}

// BIG.1C, a master of three records, and a tree "mod" that holds only the first one's file.
void FewFilesOfThree(const fs::path& folder) {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}, {"NEW.SB", "new"}};
  WriteBytes(folder / "BIG.1C", fixture.Build());
  PartialTree(folder);
  // Replaces the edit with the packed bytes, so the one file present counts as unchanged. That
  // leaves two missing against one there, enough for the hint at --partial.
  WriteBytes(folder / "mod" / "JAS" / "QUEEN.JAS", ToBytes("jas"));
}

// BIN.1C, whose packed files hold line ends, a zero byte and bytes beyond ASCII.
const std::string kBinaryBytes = std::string("a\nb\r\n\0\xff", 7);
void BinaryMaster(const fs::path& folder) {
  MasterFixture fixture;
  // The constant's length is given as 7 because a string made from the literal alone would end at
  // its zero byte, after 5 characters. TWO.TXT is there to be left out by the pattern *.SB.
  fixture.records = {{"ONE.SB", kBinaryBytes}, {"TWO.TXT", "line\r\n"}};
  WriteBytes(folder / "BIN.1C", fixture.Build());
}

// The same records as the master in the test body. The update cases expect this text in the
// backups, so both lists have to change together.
std::string MasterText() {
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  return TextOf(fixture);
}

void GoodNew(const fs::path& folder) { WriteBytes(folder / "QUEEN.1C.NEW", ToBytes("kept")); }

void NotAMaster(const fs::path& folder) {
  WriteBytes(folder / "notqtbl.txt", ToBytes("just some text, no master"));
}

// Some rows build whole masters, and this happens while the program's globals are set up, before
// main. kBinaryBytes is used here and must stay above the table, because globals of one source
// file are set up in the order they are written. A last field of {} means that the folder must be
// the same after the run as before.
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
         // The lambda is called on the spot, since a row can hold only an expression. The expected
         // master has the edited file from the tree and ROOMDATA from the old master.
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
       // These bytes are neither the old nor the new packed ones, so extracting would destroy
       // something. The case lists no changes, which means that the added SB/NEW.SB must not be
       // written either.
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
    // The exit status alone: nothing on stdout, trouble still on stderr.
    {"StatusQuietOfATreeThatDiffers",
     EditedTree,
     {"status", "-q", "QUEEN.1C", "-C", "tree"},
     kExitDiffers,
     "",
     "",
     {}},
    {"StatusQuietOfAnUnchangedTree",
     ExtractedTree,
     {"status", "QUEEN.1C", "--tree=tree", "--quiet"},
     kExitSuccess,
     "",
     "",
     {}},
    {"StatusQuietOfATreeThatLacksMostFiles",
     FewFilesOfThree,
     {"status", "-q", "BIG.1C", "-C", "mod"},
     kExitDiffers,
     "",
     "",
     {}},
    {"StatusQuietOfATreeThatIsNotThere",
     {},
     {"status", "-q", "QUEEN.1C", "-C", "nosuchtree"},
     kExitTrouble,
     "",
     "tarvik: nosuchtree: no such folder\n",
     {}},
    {"DiffQuietOfTwoMasters",
     NewMaster,
     {"diff", "-q", "QUEEN.1C", "NEW.1C"},
     kExitDiffers,
     "",
     "",
     {}},
    {"DiffQuietOfAFileWithItself",
     {},
     {"diff", "QUEEN.1C", "QUEEN.1C", "-q"},
     kExitSuccess,
     "",
     "",
     {}},
    {"DiffQuietOfAMasterThatIsNotThere",
     {},
     {"diff", "-q", "QUEEN.1C", "nosuch.1c"},
     kExitTrouble,
     "",
     "tarvik: nosuch.1c: no such file\n",
     {}},
    {"DiffQuietStillExtracts",
     NewMaster,
     {"diff", "-q", "QUEEN.1C", "NEW.1C", "--extract", "mod"},
     kExitDiffers,
     "",
     "",
     {{"mod/", ""},
      {"mod/JAS/", ""},
      {"mod/JAS/QUEEN.JAS", "my edit"},
      {"mod/SB/", ""},
      {"mod/SB/NEW.SB", "new"},
      {"mod/tarvik-mod.txt", "?"}}},
    // More files missing than there (and one there at least): the hint, once, behind the report.
    {"StatusOfATreeThatLacksMostFilesHintsAtPartial",
     FewFilesOfThree,
     {"status", "BIG.1C", "-C", "mod"},
     kExitDiffers,
     "missing\tDATA/ROOMDATA\nmissing\tSB/NEW.SB\n0 changed, 2 missing, 0 extra, 1 unchanged\n",
     "2 files are missing; to take them from the master, add --partial\n",
     {}},
    {"CreateFromATreeThatLacksMostFilesHintsAtPartial",
     FewFilesOfThree,
     {"create", "BIG.1C", "-C", "mod"},
     kExitFailure,
     "",
     "tarvik: mod/DATA/ROOMDATA: the extracted file is missing\n"
     "2 files are missing; to take them from the master, add --partial\n",
     {}},
    {"StatusOfATreeThatLacksAllFilesGivesNoHint",
     [](const fs::path& folder) { fs::create_directory(folder / "mod"); },
     {"status", "QUEEN.1C", "-C", "mod"},
     kExitDiffers,
     "missing\tJAS/QUEEN.JAS\nmissing\tDATA/ROOMDATA\n0 changed, 2 missing, 0 extra, 0 unchanged\n",
     "",
     {}},
    // The packed bytes on stdout, in table order, whatever order the patterns have.
    {"ExtractToStdoutWritesEveryPackedFile",
     {},
     {"extract", "-O", "QUEEN.1C"},
     kExitSuccess,
     "jasroom data",
     "",
     {}},
    {"ExtractToStdoutKeepsTheTableOrder",
     {},
     {"extract", "QUEEN.1C", "ROOMDATA", "jas/*", "--to-stdout"},
     kExitSuccess,
     "jasroom data",
     "",
     {}},
    {"ExtractToStdoutIsBinarySafe",
     BinaryMaster,
     {"extract", "-O", "BIN.1C", "*.SB"},
     kExitSuccess,
     kBinaryBytes,
     "",
     {}},
    {"ExtractToStdoutOfAPatternThatMatchesNothing",
     {},
     {"extract", "-O", "QUEEN.1C", "ROOMDATA", "*.XYZ"},
     kExitFailure,
     "",
     "tarvik: QUEEN.1C: no packed file matches \"*.XYZ\"\n",
     {}},
    {"ExtractToStdoutOfAFileThatIsNoMaster",
     NotAMaster,
     {"extract", "-O", "notqtbl.txt"},
     kExitFailure,
     "",
     "tarvik: notqtbl.txt: not a master data file: it does not begin with \"QTBL\"\n",
     {}},
    {"ExtractToStdoutTakesNoTree",
     {},
     {"extract", "-O", "QUEEN.1C", "-C", "tree"},
     kExitUsage,
     "",
     "tarvik: --to-stdout and --tree exclude each other\nTry 'tarvik extract --help'.\n",
     {}},
    // What an update replaced and kept, and an extraction that had nothing to write.
    {"AnUpdateNamesTheBackupsItKept",
     EditedTree,
     {"create", "-u", "QUEEN.1C", "-C", "tree"},
     kExitSuccess,
     "The master data file is updated\n",
     "QUEEN.1C updated; backup QUEEN.1C.BAK; first original kept as QUEEN.1C.ORIG\n",
     {{"QUEEN.1C", "?"}, {"QUEEN.1C.BAK", MasterText()}, {"QUEEN.1C.ORIG", MasterText()}}},
    {"ALaterUpdateNamesTheOriginalThatStays",
     [](const fs::path& folder) {
       EditedTree(folder);
       // An .ORIG from an earlier update exists already. It is missing from the changes, so it
       // must keep the bytes \"first\", while the .BAK receives the master as it was just before
       // this run.
       WriteBytes(folder / "QUEEN.1C.ORIG", ToBytes("first"));
     },
     {"create", "-u", "QUEEN.1C", "-C", "tree"},
     kExitSuccess,
     "The master data file is updated\n",
     "QUEEN.1C updated; backup QUEEN.1C.BAK; first original stays QUEEN.1C.ORIG\n",
     {{"QUEEN.1C", "?"}, {"QUEEN.1C.BAK", MasterText()}}},
    {"AnUpdateWithoutBackupSaysSo",
     EditedTree,
     {"create", "-u", "--no-backup", "QUEEN.1C", "-C", "tree"},
     kExitSuccess,
     "The master data file is updated\n",
     "QUEEN.1C updated; no backup kept\n",
     {{"QUEEN.1C", "?"}}},
    {"AnExtractionIntoAnEqualTreeSaysNothingWasWritten",
     ExtractedTree,
     {"extract", "QUEEN.1C", "-C", "tree"},
     kExitSuccess,
     "Data files are extracted\n",
     "Nothing was written: the tree already holds the packed files\nThe tree is $/tree\n",
     {}},
    {"NoBackupWithoutUpdateIsAUsageError",
     EditedTree,
     {"create", "QUEEN.1C", "--no-backup", "-C", "tree"},
     kExitUsage,
     "",
     "tarvik: --no-backup needs --update\nTry 'tarvik create --help'.\n",
     {}},
};

// The lambda names each test after its row, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, Executable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// A reader gone before the bytes are written: the write fails, which fails the command as any
// output that cannot be written, instead of a signal ending the program.
TEST(ExecutableOutput, ExtractToStdoutIntoAClosedPipeFails) {
  TempDir work;
  MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
  WriteBytes(work / "QUEEN.1C", fixture.Build());
  // Both paths are turned into strings before the fork, so the child only has to pass pointers
  // that are ready.
  std::string master = (work / "QUEEN.1C").string();
  std::string err_path = (work / "stderr").string();

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // no reader at all
  // The read end is closed before the fork, so neither process holds one. If the child inherited
  // it, the 12 bytes of output would fit into the pipe's buffer and the write would succeed.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so a setting inherited from the test runner
    // could hide the problem. With the default action, a write to this pipe ends the program
    // unless it deals with the signal itself.
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts a program in a pipeline
    // Stderr goes to a file in the work folder, where the parent reads it after the child has
    // ended. The child ends with 127 if the program cannot be started at all.
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execl(TARVIK_EXECUTABLE, "tarvik", "extract", "-O", master.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Fails if a signal ended the program, and then names that signal. The exit status below has a
  // meaning only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kExitFailure);
  // Only the beginning of the message is compared, and the whole text is printed if it is not
  // found.
  EXPECT_NE(ReadText(work / "stderr").find("tarvik: the output cannot be written"),
            std::string::npos)
      << ReadText(work / "stderr");
}

}  // namespace
}  // namespace tarvik
