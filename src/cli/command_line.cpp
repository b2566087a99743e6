#include "cli/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "cli/terminal_ui.h"
#include "core/operation_state.h"
#include "format/extract_command.h"
#include "format/messages.h"
#include "format/table_reader.h"
#include "rebuild/rebuild.h"

namespace tarvik {
namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  tarvik                                 open the window\n"
    "  tarvik extract MASTER [--tree DIR]     write every packed file into the tree\n"
    "  tarvik create MASTER [--tree DIR] [--update] [--no-backup]\n"
    "                                         rebuild the master data file from the tree:\n"
    "                                         MASTER.NEW, or with --update MASTER itself,\n"
    "                                         keeping the old one as MASTER.BAK\n"
    "  tarvik list MASTER                     show the table: name, type, offset, size\n"
    "  tarvik --help                          show this text\n"
    "\n"
    "The tree is DIR, or else the folder that holds this program: one folder for\n"
    "each file type, such as JAS/QUEEN.JAS. Exit status: 0 done, 1 failed, 2 usage.\n";

// The arguments of one command: its operands and the values of its options.
struct ParsedArguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string> options;
  std::vector<std::string> switches;
};

struct OptionRule {
  std::string name;
  bool takes_value;
};

std::optional<ParsedArguments> Parse(const std::vector<std::string>& args,
                                     const std::vector<OptionRule>& rules) {
  ParsedArguments parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) {
      parsed.operands.push_back(arg);
      continue;
    }
    auto rule = std::find_if(rules.begin(), rules.end(),
                             [&](const OptionRule& r) { return r.name == arg; });
    if (rule == rules.end()) return std::nullopt;
    if (!rule->takes_value) {
      parsed.switches.push_back(arg);
      continue;
    }
    if (++i == args.size()) return std::nullopt;
    parsed.options[arg] = args[i];
  }
  return parsed;
}

int UsageError(const CommandLineContext& context, const std::string& problem) {
  context.err << "tarvik: " << problem << "\n\n" << kUsage;
  return kExitUsage;
}

// Prints the final status line, and on failure its cause on a second line.
int Report(const CommandLineContext& context, const TerminalUi& ui, const Status& outcome) {
  if (outcome) {
    context.out << ui.status() << "\n";
    return kExitSuccess;
  }
  context.err << ui.status() << "\n" << outcome.error().Describe() << "\n";
  return kExitFailure;
}

std::filesystem::path TreeOf(const ParsedArguments& parsed, const CommandLineContext& context) {
  auto tree = parsed.options.find("--tree");
  return tree == parsed.options.end() ? context.program_directory
                                      : std::filesystem::path(tree->second);
}

int RunExtract(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {{"--tree", true}});
  if (!parsed || parsed->operands.size() != 1) return UsageError(context, "extract needs MASTER");
  std::filesystem::path tree = TreeOf(*parsed, context);
  std::error_code ignored;
  std::filesystem::create_directories(tree, ignored);
  TerminalUi ui(parsed->operands[0], tree, context.err, context.err_is_terminal);
  OperationState state;
  Status outcome = ExtractCommand(ui, state);
  return Report(context, ui, outcome);
}

bool HasSwitch(const ParsedArguments& parsed, std::string_view name) {
  return std::find(parsed.switches.begin(), parsed.switches.end(), name) != parsed.switches.end();
}

int RunCreate(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {{"--tree", true}, {"--update", false}, {"--no-backup", false}});
  if (!parsed || parsed->operands.size() != 1) return UsageError(context, "create needs MASTER");
  TerminalUi ui(parsed->operands[0], TreeOf(*parsed, context), context.err,
                context.err_is_terminal);
  ui.SetCheckValue(CheckBox::kUpdateDataFile,
                   HasSwitch(*parsed, "--update") ? kChecked : kUnchecked);
  ui.SetCheckValue(CheckBox::kBackup, HasSwitch(*parsed, "--no-backup") ? kUnchecked : kChecked);
  OperationState state;
  Status outcome = RebuildCommand(ui, state);
  return Report(context, ui, outcome);
}

int RunList(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {});
  if (!parsed || parsed->operands.size() != 1) return UsageError(context, "list needs MASTER");
  auto table = ReadMasterTable(parsed->operands[0]);
  if (!table) {
    context.err << kMessageFileCantBeRead << "\n" << table.error().Describe() << "\n";
    return kExitFailure;
  }
  for (const TableRecord& record : table->records) {
    context.out << record.name << '\t' << FiletypeOf(record.name).value_or("") << '\t'
                << record.offset << '\t' << record.size << '\n';
  }
  return kExitSuccess;
}

using CommandRunner = std::function<int(const std::vector<std::string>&, const CommandLineContext&)>;

const std::map<std::string, CommandRunner>& Commands() {
  static const std::map<std::string, CommandRunner> commands = {
      {"extract", RunExtract},
      {"create", RunCreate},
      {"list", RunList},
  };
  return commands;
}

}  // namespace

CommandLineContext ProcessContext(std::filesystem::path program_directory) {
  return {std::cout, std::cerr, std::move(program_directory), ::isatty(STDERR_FILENO) == 1};
}

int RunCommandLine(const std::vector<std::string>& args, const CommandLineContext& context) {
  if (args.empty()) return UsageError(context, "no command given");
  if (args[0] == "--help" || args[0] == "-h") {
    context.out << kUsage;
    return kExitSuccess;
  }
  auto command = Commands().find(args[0]);
  if (command == Commands().end()) return UsageError(context, "unknown command " + args[0]);
  return command->second(args, context);
}

}  // namespace tarvik
