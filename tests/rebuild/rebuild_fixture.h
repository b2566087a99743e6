#pragma once
// The fixture of the rebuild tests: a master data file and its tree in a temporary folder,
// the recording seam pointed at them, and the rebuild run over them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/rebuild_command.h"
#include "io/fault_injection.h"
#include "rebuild/tree_fixture.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

namespace tarvik::testing {

// The Update box's two states: create <master>.NEW, or update the master data file.
inline constexpr int kCreate = 0;
inline constexpr int kUpdate = 1;

inline MasterFixture WithRecords(std::vector<FixtureRecord> records) {
  MasterFixture fixture;
  fixture.header_bytes = {'C', 'E', 'M', '1', '0', 0, 0xFF, 7, 1};
  fixture.records = std::move(records);
  return fixture;
}

// Three small records; the tree is written from them unless a test edits it.
inline MasterFixture ThreeRecords() {
  return WithRecords({{"QUEEN.JAS", "jas data"}, {"ROOMDATA", "rooms"}, {"ROOM.", "root"}});
}

class RebuildTest : public ::testing::Test {
 public:
  RebuildTest() : ui(work / "tree") {
    fs::create_directory(Tree());
    ui.master_path = Master();
    ui.SetCheck(CheckBox::kShowProgressCurrent, kUnchecked);
    ui.SetCheck(CheckBox::kUpdateDataFile, kCreate);
    ui.SetCheck(CheckBox::kBackup, kChecked);
  }

  // Writes the master data file of `fixture` and a tree that holds `tree_records`.
  void Prepare(const MasterFixture& fixture, const std::vector<FixtureRecord>& tree_records) {
    old_master = fixture.Build();
    WriteBytes(Master(), old_master);
    testing::WriteTree(Tree(), tree_records);
  }
  void Prepare(const MasterFixture& fixture) { Prepare(fixture, fixture.records); }

  Status Rebuild() { return RebuildCommand(ui, state); }
  Status Rebuild(FaultPlan& plan) {
    ScopedFaultPlan scoped(plan);
    return Rebuild();
  }

  fs::path Tree() const { return work / "tree"; }
  std::string Master() const { return (work / "QUEEN.1C").string(); }
  std::string New() const { return Master() + ".NEW"; }
  std::string Temp() const { return Master() + ".TEMP"; }
  std::string Backup() const { return Master() + ".BAK"; }
  std::string Original() const { return Master() + ".ORIG"; }
  // The files beside the tree.
  std::vector<std::string> FilesBesideTheTree() const {
    std::vector<std::string> beside;
    for (const std::string& file : FilesBelow(work.path())) {
      if (file.rfind("tree/", 0) != 0) beside.push_back(file);
    }
    return beside;
  }

  TempDir work;
  RecordingUi ui;
  OperationState state;
  Bytes old_master;
};

}  // namespace tarvik::testing
