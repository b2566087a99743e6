#pragma once
// A master data file with two records in a temporary folder, and the command line run on it
// with its output caught.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/fixtures.h"

namespace tarvik {

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    fs::create_directory(work / "program");
    testing::MasterFixture fixture;
    fixture.records = {{"QUEEN.JAS", "jas"}, {"ROOMDATA", "room data"}};
    testing::WriteBytes(Master(), fixture.Build());
  }

  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    CommandLineContext context{out, err, work / "program", false};
    return RunCommandLine(args, context);
  }
  std::string Master() const { return (work / "QUEEN.1C").string(); }

  testing::TempDir work;
  std::ostringstream out;
  std::ostringstream err;
};

}  // namespace tarvik
