// Runs the real program and kills it in the middle of an update: the master data file must
// hold, byte for byte, either its old content or the new one, and a second run must finish.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "rebuild/tree_fixture.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::EndedProgram;
using testing::FixtureRecord;
using testing::MasterFixture;
using testing::StartProgram;
using testing::TempDir;
using testing::WaitForProgram;
using testing::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 120;
constexpr std::size_t kRecordLength = 200 * 1024;  // about 24 MB in all

MasterFixture LargeMaster() {
  MasterFixture fixture;
  for (int i = 0; i < kRecords; ++i) {
    std::string data(kRecordLength + static_cast<std::size_t>(i) * 37, '\0');
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>(k * 31 + i);
    fixture.records.push_back({std::string("F").append(std::to_string(i)).append(".DAT"), data});
  }
  return fixture;
}

// The whole file in one read: the files here are large.
Bytes ReadWhole(const fs::path& path) {
  Bytes bytes(fs::file_size(path));
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

class InterruptedUpdate : public ::testing::Test {
 protected:
  InterruptedUpdate() {
    MasterFixture fixture = LargeMaster();
    old_master = fixture.Build();
    fixture.records[0].data += std::string(1000, 'g');  // every later offset moves
    fixture.records[kRecords / 2].data.resize(10);
    testing::WriteTree(work / "tree", fixture.records);
    new_master = fixture.Build();
  }

  std::string Master() const { return (work / "QUEEN.1C").string(); }
  std::string Temp() const { return Master() + ".TEMP"; }

  // Puts the old master data file back as a file of its own.
  void RestoreOldMaster() {
    fs::remove(Master());
    WriteBytes(Master(), old_master);
  }

  // Starts "tarvik create MASTER --tree TREE --update", its output thrown away.
  pid_t StartUpdate() {
    return StartProgram(TARVIK_EXECUTABLE,
                        {"create", Master(), "--tree", (work / "tree").string(), "--update"});
  }

  // Runs an update to its end and answers how long it took.
  Clock::duration RunToTheEnd() {
    auto start = Clock::now();
    int status = WaitForProgram(StartUpdate());
    auto taken = Clock::now() - start;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ReadWhole(Master()) == new_master);
    return taken;
  }

  TempDir work;
  Bytes old_master;
  Bytes new_master;
};

TEST_F(InterruptedUpdate, LeavesTheMasterOldOrNewAndASecondRunFinishes) {
  RestoreOldMaster();
  Clock::duration full_run = RunToTheEnd();

  // Kill points: spread over the time a run takes, and at sizes of the growing .TEMP.
  struct KillPoint {
    Clock::duration after;
    std::uintmax_t temp_size;  // 0: kill by time
  };
  std::vector<KillPoint> points;
  for (int eighth = 0; eighth <= 8; ++eighth) points.push_back({full_run * eighth / 8, 0});
  for (std::uintmax_t size : {std::uintmax_t{1}, new_master.size() / 2, new_master.size()}) {
    points.push_back({{}, size});
  }

  int killed_while_writing = 0;
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.temp_size ? "at .TEMP size " + std::to_string(point.temp_size)
                                 : "after " + std::to_string(point.after.count()) + " ticks");
    RestoreOldMaster();
    pid_t pid = StartUpdate();
    bool ended = false;
    if (point.temp_size == 0) {
      std::this_thread::sleep_for(point.after);
    } else {
      auto deadline = Clock::now() + std::chrono::seconds(10);
      std::error_code missing;
      while (!(ended = EndedProgram(pid).has_value()) && Clock::now() < deadline &&
             !(fs::file_size(Temp(), missing) >= point.temp_size && !missing)) {
      }
    }
    if (!ended) {
      killed_while_writing += fs::exists(Temp()) ? 1 : 0;
      ::kill(pid, SIGKILL);
      WaitForProgram(pid);
    }

    Bytes master = ReadWhole(Master());
    EXPECT_TRUE(master == old_master || master == new_master)
        << "the master data file holds " << master.size() << " bytes of neither";
    RunToTheEnd();
  }
  EXPECT_GE(killed_while_writing, 1) << "no kill came while .TEMP was written";
}

}  // namespace
}  // namespace tarvik
