#pragma once
// The command line over the same operations as the window.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/terminal_ui.h"
#include "core/exit_status.h"

namespace tarvik {

struct CommandLineContext {
  std::ostream& out;
  std::ostream& err;
  // The default root of the extracted tree: the folder of the executable.
  std::filesystem::path program_directory;
  // Whether `err` is a terminal, on which the running status is shown.
  bool err_is_terminal = false;
  // That terminal's shape: its width in columns (0 when it tells none) and whether it takes
  // escape sequences (not with TERM=dumb).
  TerminalShape terminal{};
};

// The context of this process: its standard output and error, the running status shown on the
// error output while that is a terminal.
CommandLineContext ProcessContext(std::filesystem::path program_directory);

// Runs the command named by `args` (without the program name); answers the exit status.
int RunCommandLine(const std::vector<std::string>& args, const CommandLineContext& context);

}  // namespace tarvik
