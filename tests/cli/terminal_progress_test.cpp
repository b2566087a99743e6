
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <thread>

#include "cli/command_line.h"
#include "cli/terminal_ui.h"
#include "io/fault_injection.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::MasterFixture;
using testing::ReadText;
using testing::TempDir;
using testing::WriteBytes;

// Fails nothing; waits out the terminal's repaint interval whenever a type folder is made,
// so that the change after it is drawn: the count of the record whose folder it was.
class PauseAtEveryFolder : public FaultPlan {
 public:
  bool ShouldFail(FileOp op) override {
    if (op == FileOp::kMakeDirectory) std::this_thread::sleep_for(TerminalUi::kRepaintInterval);
    return false;
  }
};

// Where the error output of an extraction goes, and what is drawn there, in this order; on a
// terminal the line is cleared at the end.
struct ErrorOutputCase {
  const char* name;
  bool terminal;
  std::vector<std::string> drawn;
  unsigned short columns = 0;  // the terminal's width; 0 when it tells none
  bool dumb = false;           // TERM=dumb: no escape sequences
  // What clears the line at the end, before the tree's path.
  std::string cleared = "\r\033[K";
  friend void PrintTo(const ErrorOutputCase& c, std::ostream* os) { *os << c.name; }
};

class TerminalProgress : public ::testing::TestWithParam<ErrorOutputCase> {
 protected:
  // Runs `extract` in a second process whose standard output goes to a file and whose error
  // output goes to `error_output`; answers the exit status as text.
  std::string ExtractInChild(int error_output) {
    std::fflush(nullptr);
    return testing::RunInChild([&] {
      // The row's terminal, whatever the test's own environment says.
      ::setenv("TERM", GetParam().dumb ? "dumb" : "xterm-256color", 1);
      int out = ::open((work / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(error_output, STDERR_FILENO) < 0) {
        return std::string("the child's output cannot be set up");
      }
      PauseAtEveryFolder pause;
      ScopedFaultPlan scoped(pause);
      // One thread, so that each record is told as its folder is made, after the pause.
      int status = RunCommandLine({"extract", (work / "QUEEN.1C").string(), "--jobs", "1"},
                                  ProcessContext(work / "program"));
      std::cout.flush();
      return std::to_string(status);
    });
  }

  TempDir work;
};

// Everything a pseudo-terminal's other side received once no one holds the terminal open.
std::string ReadUntilClosed(int master) {
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = ::read(master, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

TEST_P(TerminalProgress, ShowsTheRunningStatusOnlyOnATerminal) {
  fs::create_directory(work / "program");
  MasterFixture fixture;
  fixture.records = {{"A.JAS", "aaa"}, {"B.SB", "bb"}};
  WriteBytes(work / "QUEEN.1C", fixture.Build());

  std::string error_text;
  if (GetParam().terminal) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = GetParam().columns;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    EXPECT_EQ(ExtractInChild(slave), "0");
    ::close(slave);
    error_text = ReadUntilClosed(master);
    ::close(master);
  } else {
    int file = ::open((work / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    EXPECT_EQ(ExtractInChild(file), "0");
    ::close(file);
    error_text = ReadText(work / "stderr");
  }

  EXPECT_EQ(ReadText(work / "stdout"), "Data files are extracted\n");
  EXPECT_EQ(ReadText(work / "program" / "SB" / "B.SB"), "bb");
  // After the progress (none on a file), extract names the tree it wrote.
  const std::string tree_line = "The tree is " + (work / "program").string() + "\n";
  if (!GetParam().terminal) {
    EXPECT_EQ(error_text, tree_line);
  }
  std::size_t at = 0;
  for (const std::string& piece : GetParam().drawn) {
    at = error_text.find(piece, at);
    ASSERT_NE(at, std::string::npos) << "\"" << piece << "\" is missing in: " << error_text;
    at += piece.size();
  }
  // (A terminal turns the line's end into "\r\n".)
  const std::string terminal_tree_line = tree_line.substr(0, tree_line.size() - 1) + "\r\n";
  EXPECT_EQ(error_text.ends_with(GetParam().cleared + terminal_tree_line), GetParam().terminal)
      << "the line is cleared before the result is printed: " << error_text;
  if (GetParam().dumb) {
    EXPECT_EQ(error_text.find('\033'), std::string::npos) << "no escape sequence: " << error_text;
  }
  // On a terminal of a known width every drawn line leaves the last column free.
  if (GetParam().columns > 0) {
    std::string lines = error_text.substr(0, error_text.rfind("The tree is"));
    for (std::size_t begin = 0, end; begin < lines.size(); begin = end + 1) {
      end = std::min(lines.find('\r', begin), lines.size());
      std::string line = lines.substr(begin, end - begin);
      if (line.starts_with("\033[K")) line.erase(0, 3);
      EXPECT_LT(line.size(), GetParam().columns) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ErrorOutputs, TerminalProgress,
                         ::testing::Values(ErrorOutputCase{"OnAPseudoTerminal",
                                                           true,
                                                           {"\r\033[KChecking file structure...",
                                                            "\r\033[KExtracting A.JAS... (1/2)",
                                                            "\r\033[KExtracting B.SB... (2/2)"}},
                                           // Cut one column short of 24, never wrapping.
                                           ErrorOutputCase{"OnANarrowTerminal",
                                                           true,
                                                           {"\r\033[KChecking file structure",
                                                            "\r\033[KExtracting A.JAS... (1/",
                                                            "\r\033[KExtracting B.SB... (2/2"},
                                                           24},
                                           // Each line written over with spaces where the one
                                           // before was longer, and cleared with spaces.
                                           ErrorOutputCase{"OnADumbTerminal",
                                                           true,
                                                           {"\rChecking file structure...",
                                                            "\rExtracting A.JAS... (1/2) ",
                                                            "\rExtracting B.SB... (2/2) "},
                                                           0,
                                                           true,
                                                           "\r" + std::string(24, ' ') + "\r"},
                                           ErrorOutputCase{"OnAFile", false, {}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
