/*
 * Builds the version line and the help texts as strings and prints nothing itself. Both help texts
 * take their rows from the command table, so a new row shows up without a change here, while the
 * introduction and the closing text are fixed. Columns are aligned in two passes: one finds the
 * widest left side, the next pads to it.
 */
#include "cli/help.h"

#include <algorithm>

#include "core/version.h"

namespace tarvik {
namespace {

constexpr std::string_view kProgramName = "tarvik";

constexpr std::string_view kProgramIntroduction =
    "Takes the master data file of Flight of the Amazon Queen apart into a folder tree and\n"
    "puts it back together. Without a command, tarvik opens its window.\n";

constexpr std::string_view kProgramClosing =
    "The tree is the folder given with --tree, or else the program directory: the folder\n"
    "that holds tarvik, or $XDG_DATA_HOME/Tarvik when that folder is not yours to write.\n"
    "Exit status: 0 done, 1 failed, 2 usage error; status and diff: 0 equal,\n"
    "1 different, 2 trouble.\n"
    "'tarvik COMMAND --help' shows a command's options; 'man tarvik' is the reference.\n";

// "-C, --tree DIR" or "    --update": the left column of an option's help line.
std::string OptionForms(const OptionRow& option) {
  // Three spaces stand in for "-C,", so that the long names line up with or without a short one.
  std::string forms = option.short_name ? std::string{'-', option.short_name, ','} : "   ";
  forms.append(" --").append(option.long_name);
  if (option.TakesValue()) forms.append(" ").append(option.value_name);
  return forms;
}

std::string OptionLines(const std::vector<OptionRow>& options) {
  std::size_t width = 0;
  for (const OptionRow& option : options) width = std::max(width, OptionForms(option).size());
  std::string text;
  for (const OptionRow& option : options) {
    std::string forms = OptionForms(option);
    // `width` is the longest of these same forms, so the subtraction never wraps. With "-C, --tree
    // DIR" (14) and "    --update" (12) the gaps are 2 and 4 spaces.
    text.append("  ").append(forms).append(width - forms.size() + 2, ' ');
    text.append(option.help).append("\n");
  }
  return text;
}

std::string CommandSynopsis(const CommandRow& command) {
  std::string synopsis(command.name);
  if (!command.options.empty()) synopsis.append(" [OPTION...]");
  if (!command.operands.empty()) synopsis.append(" ").append(command.operands);
  return synopsis;
}

}  // namespace

std::string VersionText() { return std::string(kProgramName) + " " + kProgramVersion + "\n"; }

std::string ProgramHelp() {
  std::string text = "Usage: tarvik [COMMAND [OPTION...] OPERAND...]\n";
  text.append(kProgramIntroduction).append("\nCommands:\n");
  std::size_t width = 0;
  for (const CommandRow& command : Commands()) {
    // The 1 is the space that `left` gets below even without operands; counting it keeps a gap of
    // two after the longest row.
    width = std::max(width, command.name.size() + 1 + command.operands.size());
  }
  for (const CommandRow& command : Commands()) {
    std::string left = std::string(command.name) + " " + std::string(command.operands);
    text.append("  ").append(left).append(width - left.size() + 2, ' ');
    text.append(command.summary).append("\n");
  }
  text.append("\nOptions:\n").append(OptionLines(ProgramOptions()));
  text.append("\n").append(kProgramClosing);
  return text;
}

std::string CommandHelp(const CommandRow& command) {
  std::string text = "Usage: tarvik " + CommandSynopsis(command) + "\n";
  // Nothing is added after the description, so it has to end its own last line.
  text.append(command.description);
  if (!command.options.empty()) text.append("\nOptions:\n").append(OptionLines(command.options));
  return text;
}

// An empty name gives the program's own hint, "Try 'tarvik --help'."; the text has no line break
// at its end.
std::string HelpHint(std::string_view command_name) {
  std::string hint = "Try 'tarvik";
  if (!command_name.empty()) hint.append(" ").append(command_name);
  return hint.append(" --help'.");
}

}  // namespace tarvik
