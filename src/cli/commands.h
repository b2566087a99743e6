#pragma once
// The table of the command line: every command, its operands and its options. The parser,
// the help texts, the manual page's check and the shell completion's check read it.

#include <cstddef>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line.h"

namespace tarvik {

struct CommandRow {
  std::string_view name;
  // The operands as the synopsis shows them ("MASTER"), and as a usage error names them.
  std::string_view operands;
  std::string_view operands_named;
  std::size_t least_operands = 1;
  std::size_t most_operands = 1;
  // One line for the overview, and the paragraph of the command's own help.
  std::string_view summary;
  std::string_view description;
  std::vector<OptionRow> options;
  int (*run)(const Arguments& arguments, const CommandLineContext& context) = nullptr;
  // The exit status when the command cannot do its work.
  int failure_status = kExitFailure;
};

const std::vector<CommandRow>& Commands();
const CommandRow* FindCommand(std::string_view name);

// The options of the program itself, before any command.
const std::vector<OptionRow>& ProgramOptions();

}  // namespace tarvik
