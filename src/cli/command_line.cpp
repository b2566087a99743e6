#include "cli/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "attributes/composition.h"
#include "attributes/support_check.h"
#include "cli/terminal_ui.h"
#include "core/operation_state.h"
#include "format/extract_command.h"
#include "format/messages.h"
#include "format/selection.h"
#include "format/table_reader.h"
#include "format/tree_status.h"
#include "format/verify.h"
#include "rebuild/rebuild.h"

namespace tarvik {
namespace {

constexpr std::string_view kUsage =
    "Usage:\n"
    "  tarvik                                 open the window\n"
    "  tarvik extract MASTER [PATTERN...] [--tree DIR] [--overwrite]\n"
    "                                         write the packed files into the tree; a tree\n"
    "                                         file that was changed is overwritten only\n"
    "                                         with --overwrite\n"
    "  tarvik create MASTER [--tree DIR] [--update] [--no-backup] [--attributes XXXXX]\n"
    "                                         rebuild the master data file from the tree:\n"
    "                                         MASTER.NEW, or with --update MASTER itself,\n"
    "                                         keeping the old one as MASTER.BAK and the\n"
    "                                         first one as MASTER.ORIG\n"
    "  tarvik status MASTER [--tree DIR]      show the tree files that differ from MASTER\n"
    "  tarvik verify MASTER                   check MASTER without writing anything\n"
    "  tarvik list MASTER [PATTERN...]        show the table: name, type, offset, size\n"
    "  tarvik --help                          show this text\n"
    "\n"
    "The tree is DIR, or else the folder that holds this program: one folder for\n"
    "each file type, such as JAS/QUEEN.JAS. A PATTERN (*, ?, [...]) chooses packed\n"
    "files by NAME or TYPE/NAME without regard to case, such as JAS/* or queen.jas.\n"
    "Exit status: 0 done, 1 failed, 2 usage.\n";

constexpr std::string_view kOverwriteHint =
    "Nothing was written. Add --overwrite to replace them with the packed files.";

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

bool HasSwitch(const ParsedArguments& parsed, std::string_view name) {
  return std::find(parsed.switches.begin(), parsed.switches.end(), name) != parsed.switches.end();
}

// The operands behind MASTER.
std::vector<std::string> PatternsOf(const ParsedArguments& parsed) {
  return {parsed.operands.begin() + 1, parsed.operands.end()};
}

// A text of the window's line breaks (carriage return and line feed) with the terminal's.
std::string TerminalLines(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

// A failure before any command's status line: the message and the cause.
int ReportUnreadable(const CommandLineContext& context, const Error& cause) {
  context.err << kMessageFileCantBeRead << "\n" << cause.Describe() << "\n";
  return kExitFailure;
}

int RunExtract(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {{"--tree", true}, {"--overwrite", false}});
  if (!parsed || parsed->operands.empty()) return UsageError(context, "extract needs MASTER");
  std::filesystem::path tree = TreeOf(*parsed, context);
  std::error_code ignored;
  std::filesystem::create_directories(tree, ignored);
  TerminalUi ui(parsed->operands[0], tree, context.err, context.err_is_terminal);
  OperationState state;
  ExtractRequest request{PatternsOf(*parsed), HasSwitch(*parsed, "--overwrite")
                                                  ? ChangedTreeFiles::kOverwrite
                                                  : ChangedTreeFiles::kKeep};
  Status outcome = ExtractCommand(ui, state, request);
  int status = Report(context, ui, outcome);
  if (!outcome && ui.status() == kMessageChangedFilesKept) context.err << kOverwriteHint << "\n";
  return status;
}

int RunStatus(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {{"--tree", true}});
  if (!parsed || parsed->operands.size() != 1) return UsageError(context, "status needs MASTER");
  auto status = CompareTreeWithMaster(parsed->operands[0], TreeOf(*parsed, context));
  if (!status) return ReportUnreadable(context, status.error());
  for (const TreeDifference& difference : status->differences) {
    context.out << DescribeDifference(difference) << "\n";
  }
  context.out << DescribeTreeStatus(*status) << "\n";
  return kExitSuccess;
}

int RunVerify(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {});
  if (!parsed || parsed->operands.size() != 1) return UsageError(context, "verify needs MASTER");
  auto report = VerifyMaster(parsed->operands[0]);
  if (!report) return ReportUnreadable(context, report.error());
  for (const std::string& line : report->lines) context.out << line << "\n";
  if (report->every_record_extractable()) {
    context.out << "Every record can be extracted\n";
    return kExitSuccess;
  }
  context.out << report->not_extractable
              << (report->not_extractable == 1 ? " record cannot" : " records cannot")
              << " be extracted\n";
  return kExitFailure;
}

int RunCreate(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(
      args,
      {{"--tree", true}, {"--update", false}, {"--no-backup", false}, {"--attributes", true}});
  if (!parsed || parsed->operands.size() != 1) return UsageError(context, "create needs MASTER");
  RebuildRequest request;
  if (auto attributes = parsed->options.find("--attributes"); attributes != parsed->options.end()) {
    if (Status valid = CheckAttributesText(attributes->second); !valid) {
      return UsageError(context, "--attributes: " + valid.error().reason);
    }
    request.attributes = attributes->second;
    // A new translation has no known combination: the warning is shown, the rebuild goes on.
    if (!IsKnownCombination(request.attributes)) {
      context.err << TerminalLines(SupportWarningTextFor(request.attributes)) << "\n";
    }
  }
  TerminalUi ui(parsed->operands[0], TreeOf(*parsed, context), context.err,
                context.err_is_terminal);
  ui.SetCheckValue(CheckBox::kUpdateDataFile,
                   HasSwitch(*parsed, "--update") ? kChecked : kUnchecked);
  ui.SetCheckValue(CheckBox::kBackup, HasSwitch(*parsed, "--no-backup") ? kUnchecked : kChecked);
  OperationState state;
  Status outcome = RebuildCommand(ui, state, request);
  return Report(context, ui, outcome);
}

int RunList(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = Parse(args, {});
  if (!parsed || parsed->operands.empty()) return UsageError(context, "list needs MASTER");
  auto table = ReadMasterTable(parsed->operands[0]);
  if (!table) return ReportUnreadable(context, table.error());
  auto selected = SelectRecords(table->records, PatternsOf(*parsed));
  if (!selected) return ReportUnreadable(context, WithPath(selected.error(), parsed->operands[0]));
  for (std::size_t i = 0; i < table->records.size(); ++i) {
    if (!(*selected)[i]) continue;
    const TableRecord& record = table->records[i];
    context.out << record.name << '\t' << FiletypeOf(record.name).value_or("") << '\t'
                << record.offset << '\t' << record.size << '\n';
  }
  return kExitSuccess;
}

using CommandRunner =
    std::function<int(const std::vector<std::string>&, const CommandLineContext&)>;

const std::map<std::string, CommandRunner>& Commands() {
  static const std::map<std::string, CommandRunner> commands = {
      {"extract", RunExtract}, {"create", RunCreate}, {"list", RunList},
      {"status", RunStatus},   {"verify", RunVerify},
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
