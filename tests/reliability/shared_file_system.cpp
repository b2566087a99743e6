/*
 * Gives the hazard rows their situation, their means of interference and their verdicts. The
 * parameterized test builds a fresh Site and hands it to a row, which runs a command in this
 * process, often under WithPlan, or the program as a child. While a plan is installed, the file
 * layer asks its ShouldFail before a call; both plans here answer false, so they change the
 * surroundings but fail nothing. Checks return a problem text, empty when all is well, which First
 * reduces to one answer for the test.
 */
#include "reliability/shared_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <exception>
#include <typeinfo>

#include "commands/extract_command.h"
#include "commands/rebuild_command.h"

namespace tarvik::testing {

bool ActBefore::ShouldFail(FileOp op) {
  // The countdown comes last in the condition, so only calls that match everything else use it up:
  // with passed_ at 2, two matching calls take it to 0 and the third runs the action.
  if (!done_ && (!after_ || after_seen_) && (!op_ || op == *op_) && passed_-- == 0) {
    // Set before the action, so that a file-layer call made by the action itself cannot start it
    // again.
    done_ = true;
    action_();
  }
  // Noted after the test above, so the call of kind after_ never triggers the action itself; with
  // both kinds kLink, the second link is the earliest that can.
  if (after_ && op == *after_) after_seen_ = true;
  return false;
}

bool ActInTurn::ShouldFail(FileOp op) {
  if (next_ < steps_.size()) {
    const Step& step = steps_[next_];
    // One call takes at most one step, even if it would also suit the next.
    if ((!step.op || op == *step.op) && (!step.ready || step.ready(previous_))) {
      ++next_;
      step.action();
    }
  }
  previous_ = op;
  return false;
}

MasterFixture Fixture(const std::string& jas, const std::string& dat) {
  MasterFixture master;
  master.records = {{"QUEEN.JAS", jas}, {"ROOM.DAT", dat}};
  return master;
}

Site::Site() {
  fs::create_directories(tree());
  fs::create_directories(outside());
  WriteBytes(master(), old_master);
}

void Site::WriteTree(const MasterFixture& edited) const {
  for (const FixtureRecord& record : edited.records) {
    // The type folder is what follows the last dot: QUEEN.JAS goes to JAS/QUEEN.JAS.
    fs::path folder = tree() / record.name.substr(record.name.rfind('.') + 1);
    fs::create_directories(folder);
    WriteBytes(folder / record.name, ToBytes(record.data));
  }
}

Status Site::Extract(RecordingUi& ui, const fs::path& master_path) const {
  ExtractOptions options;
  options.master_path = master_path.string();
  options.tree = tree();
  options.changed_files = ChangedTreeFiles::kOverwrite;
  return ExtractCommand(ui, options).status();
}

Status Site::Rebuild(RecordingUi& ui, bool update, bool backup, const fs::path& master_path) const {
  RebuildOptions options;
  options.master_path = master_path.string();
  options.tree = tree();
  options.update = update;
  options.backup = backup;
  RebuildState state;
  return RebuildCommand(ui, state, options);
}

ProgramRun RunTarvik(const std::vector<std::string>& args, const ProgramOptions& options) {
  return RunProgram(TARVIK_EXECUTABLE, args, options);
}

Status WithPlan(FaultPlan& plan, const std::function<Status()>& command) {
  ScopedFaultPlan installed(plan);
  return command();
}

std::string ExpectFailedWith(const Status& outcome, const std::string& reason) {
  if (outcome) return "the command succeeded";
  return Expect(outcome.error().Describe().find(reason) != std::string::npos,
                "the cause \"" + outcome.error().Describe() + "\" does not say \"" + reason + "\"");
}

std::string ExpectProgramFailedWith(const ProgramRun& run, int exit_code,
                                    const std::string& reason) {
  if (run.ran_too_long) return "the program still ran at its time limit";
  // An empty exit_code differs from every number, so a run without one ends up here and is shown
  // as -1.
  if (run.exit_code != exit_code) {
    return "the program ended with " + std::to_string(run.exit_code.value_or(-1)) + ": " + run.err;
  }
  return Expect(run.err.find(reason) != std::string::npos,
                "the error output \"" + run.err + "\" does not say \"" + reason + "\"");
}

std::string ExpectBytes(const fs::path& file, const Bytes& bytes) {
  // symlink_status does not follow links, so a link to a file with the right bytes still counts as
  // wrong, and a FIFO is reported before a read could block on it.
  if (!fs::is_regular_file(fs::symlink_status(file))) return file.string() + " is no regular file";
  return Expect(ReadBytes(file) == bytes, file.string() + " does not hold the bytes it should");
}

std::string ExpectText(const fs::path& file, const std::string& text) {
  return ExpectBytes(file, ToBytes(text));
}

std::string First(std::initializer_list<std::string> problems) {
  for (const std::string& problem : problems) {
    if (!problem.empty()) return problem;
  }
  return "";
}

MountedTmpfs::MountedTmpfs(const fs::path& folder, const std::string& size) : folder_(folder) {
  fs::create_directories(folder);
  mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

MountedTmpfs::~MountedTmpfs() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void Fill(const fs::path& folder) {
  int descriptor = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  std::vector<char> block(4096, 'x');
  while (::write(descriptor, block.data(), block.size()) > 0) {
  }
  // Single bytes use up whatever space is left once a block no longer goes in.
  while (::write(descriptor, block.data(), 1) > 0) {
  }
  ::close(descriptor);
}

std::string RowName(const ::testing::TestParamInfo<HazardRow>& info) { return info.param.name; }
void PrintTo(const HazardRow& row, std::ostream* out) { *out << row.name; }

TEST_P(Hazard, IsMetSafely) {
  Site site;
  std::string problem;
  try {
    problem = GetParam().run(site);
  } catch (const std::exception& error) {
    problem = std::string("threw ") + typeid(error).name() + ": " + error.what();
  }
  // Only a prefix counts as a skip; GTEST_SKIP returns from the test, so the check below is not
  // reached.
  if (problem.rfind("skip:", 0) == 0) GTEST_SKIP() << problem;
  EXPECT_EQ(problem, "");
}

}  // namespace tarvik::testing
