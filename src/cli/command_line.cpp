#include "cli/command_line.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <variant>

#include "attributes/composition.h"
#include "attributes/support_check.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/packed_output.h"
#include "cli/table_listing.h"
#include "cli/terminal_ui.h"
#include "commands/extract_command.h"
#include "commands/master_diff.h"
#include "commands/mod_check.h"
#include "commands/rebuild_command.h"
#include "commands/tree_status.h"
#include "commands/verify.h"
#include "content/tree_form.h"
#include "core/printable_text.h"
#include "core/workers.h"
#include "format/messages.h"
#include "format/selection.h"
#include "format/table_reader.h"
#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_text.h"
#include "rebuild/rebuild.h"

namespace tarvik {
namespace {

// No limit on the number of operands.
constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// The names of options that the commands read.
constexpr std::string_view kPartialName = "partial";
constexpr std::string_view kExtractName = "extract";
constexpr std::string_view kForceName = "force";
constexpr std::string_view kToOutputName = "to-stdout";
constexpr std::string_view kStrictName = "strict";
constexpr std::string_view kPicturesName = "pictures";
constexpr std::string_view kSoundsName = "sounds";

// Options that do something only beside another: given without it, each is a usage error, as
// an option the command does not take at all.
struct OptionNeed {
  std::string_view option;
  std::string_view needs;
};
constexpr OptionNeed kOptionNeeds[] = {{"no-backup", "update"}, {kForceName, kPartialName}};
// Options that have no effect beside another (or contradict it).
constexpr std::pair<std::string_view, std::string_view> kOptionsExcluded[] = {
    {"quiet", "verbose"},           {kToOutputName, "tree"},      {kToOutputName, "overwrite"},
    {kToOutputName, "jobs"},        {kToOutputName, "quiet"},     {kToOutputName, "verbose"},
    {kToOutputName, kPicturesName}, {kToOutputName, kSoundsName},
};

// Options that more than one command takes.
const OptionRow kHelpOption{"help", 'h', "", "show this help and stop"};
const OptionRow kTreeOption{"tree", 'C', "DIR", "the tree is DIR instead of the program directory"};
const OptionRow kQuietOption{"quiet", 'q', "", "print nothing on success (errors still show)"};
// Of the commands that compare: the exit status alone says equal or different.
const OptionRow kSilentOption{"quiet", 'q', "",
                              "print nothing: the exit status tells (errors still show)"};
const OptionRow kVerboseOption{"verbose", 'v', "", "print TYPE/NAME of every file as it is done"};
const OptionRow kJobsOption{
    "jobs", 'j', "N", "work with N threads at once (default: 4, or the processors there are)"};
// More threads than this only queue on the folders' locks.
constexpr int kMostJobs = 64;

// The value of --jobs, when it is a whole number from 1 to kMostJobs.
std::optional<int> JobsValue(std::string_view text) {
  int jobs = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs) {
    return std::nullopt;
  }
  return jobs;
}

// How many threads the command works with: --jobs, or the default.
int JobsOf(const Arguments& arguments) {
  auto given = arguments.Value(kJobsOption.long_name);
  return given ? JobsValue(*given).value_or(1) : DefaultJobs();
}

// The forms the extraction writes records in: each option of a form's kind (--pictures=png)
// names one.
std::vector<const TreeFormRow*> FormsOf(const Arguments& arguments) {
  std::vector<const TreeFormRow*> forms;
  for (const TreeFormRow& row : TreeForms()) {
    if (arguments.Value(row.kind) == row.name) forms.push_back(&row);
  }
  return forms;
}

// What is wrong with the value of an option of a form's kind, if anything.
std::optional<std::string> FormProblem(const Arguments& arguments) {
  for (const TreeFormRow& row : TreeForms()) {
    auto given = arguments.Value(row.kind);
    if (!given || FindTreeForm(row.kind, *given) != nullptr) continue;
    std::string names;
    for (const TreeFormRow& other : TreeForms()) {
      if (other.kind != row.kind) continue;
      names += (names.empty() ? "" : ", ") + std::string(other.name);
    }
    return "--" + std::string(row.kind) + " takes " + names + ", got " + *given;
  }
  return std::nullopt;
}

// An empty command name means that the problem belongs to no particular command, as with an
// unknown command or a missing one.
int UsageError(const CommandLineContext& context, std::string_view command,
               const std::string& problem) {
  context.err << "tarvik: " << problem << "\n" << HelpHint(command) << "\n";
  return kExitUsage;
}

// How much a command says: quiet prints nothing on stdout on success and shows no progress.
struct Verbosity {
  bool quiet = false;
  bool verbose = false;
};

Verbosity VerbosityOf(const Arguments& arguments) {
  return {arguments.Has(kQuietOption.long_name), arguments.Has(kVerboseOption.long_name)};
}

// The seam of a command on the terminal, as quiet or verbose as its arguments say.
TerminalUi MakeUi(const Arguments& arguments, const CommandLineContext& context) {
  Verbosity verbosity = VerbosityOf(arguments);
  return TerminalUi(context.err, context.err_is_terminal && !verbosity.quiet,
                    verbosity.verbose ? &context.out : nullptr, context.terminal);
}

// A failure as the tools around it tell one: "tarvik: CAUSE" on the error output, the cause
// shown as printable text.
void PrintFailure(const CommandLineContext& context, const Error& cause) {
  context.err << "tarvik: " << PrintableText(cause.Describe()) << "\n";
}

// Prints the final status line on success, or the cause of the failure.
int Report(const CommandLineContext& context, const Arguments& arguments, const TerminalUi& ui,
           const Status& outcome) {
  if (outcome) {
    if (!VerbosityOf(arguments).quiet) context.out << ui.status() << "\n";
    return kExitSuccess;
  }
  PrintFailure(context, outcome.error());
  return kExitFailure;
}

std::filesystem::path TreeOf(const Arguments& arguments, const CommandLineContext& context) {
  auto tree = arguments.Value(kTreeOption.long_name);
  // Without --tree the program directory is the tree. An empty DIR does not get this far, as
  // ProblemWith refuses it.
  return tree ? PathFromText(*tree) : context.program_directory;
}

constexpr std::string_view kOverwriteHint =
    "Nothing was written. Add --overwrite to replace them with the packed files.";
constexpr std::string_view kOtherFolderHint =
    "Nothing was written. Give --extract a folder without them, or remove them.";
constexpr std::string_view kAllowEmptyName = "allow-empty";

constexpr std::string_view kForceHint = "Nothing was written. Add --force to apply it anyway.";
constexpr std::string_view kStrictHint =
    "Nothing was written: files of the tree are not in the game's form. Without --strict they "
    "are packed as they are.";

// A partial rebuild of a tree with a mod's manifest that did not write: already applied, or one
// line for each conflict and what to do about them.
int ReportModNotWritten(const CommandLineContext& context, const Arguments& arguments,
                        const TerminalUi& ui, const ModCheck& check,
                        const std::filesystem::path& tree) {
  if (check.fit == ModFit::kAlreadyApplied) {
    if (!VerbosityOf(arguments).quiet) context.out << ui.status() << "\n";
    return kExitSuccess;
  }
  std::string mod = PrintableText(TextOfPath(tree));
  for (const ModConflict& conflict : check.conflicts) {
    context.err << "tarvik: " << ConflictLine(mod, conflict) << "\n";
  }
  context.err << kForceHint << "\n";
  return kExitFailure;
}

// The tree files that an extraction kept, named one to a line, and what to do about them. The
// names in the list are escaped where the list is made; its line breaks are its own.
void PrintChangedFilesKept(const CommandLineContext& context, const Error& kept,
                           std::string_view hint) {
  context.err << "tarvik: " << PrintableText(kept.path) << ": " << kept.reason << "\n"
              << hint << "\n";
}

// A word as a shell takes it back: as it is when it holds only letters, digits and marks no
// shell gives a meaning (on Windows the backslash that separates a path's names too), else
// quoted (on Windows in double quotes, as its shells take them).
std::string ShellWord(std::string_view word) {
#ifdef _WIN32
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:,+=@%-\\";
#else
  constexpr std::string_view kPlain =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./:,+=@%-";
#endif
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos) {
    return std::string(word);
  }
#ifdef _WIN32
  return "\"" + std::string(word) + "\"";
#else
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

// "tarvik extract MASTER [--tree DIR] PATTERN... --overwrite" as the user can type it again, with
// the tree of this command.
std::string ExtractAgainCommand(const Arguments& arguments,
                                const std::vector<std::string>& patterns) {
  std::string command = "tarvik extract " + ShellWord(PrintableText(arguments.operands.front()));
  if (auto tree = arguments.Value(kTreeOption.long_name)) {
    command += " --tree " + ShellWord(PrintableText(*tree));
  }
  for (const std::string& pattern : patterns) command += " " + ShellWord(pattern);
  return command + " --overwrite";
}

// Behind the refusal of an extraction: the tree files in the way that are empty, what a crash or
// a power cut leaves of a file being written, and the command that takes back their packed bytes
// alone, keeping the user's edits. Where they are all the files in the way, they are named above.
void PrintEmptyFilesInTheWay(const CommandLineContext& context, const Arguments& arguments,
                             const TreeFilesInTheWay& in_the_way) {
  const std::vector<std::string>& empty = in_the_way.empty;
  if (empty.empty()) return;
  bool one = empty.size() == 1;
  std::string lost = one ? ", but its record holds bytes: likely lost in a crash or power cut, "
                           "not an edit"
                         : ", but their records hold bytes: likely lost in a crash or power cut, "
                           "not edits";
  if (empty.size() == in_the_way.changed.size()) {
    context.err << (one ? "It is empty" : "They are all empty") << lost << ".\n";
  } else {
    context.err << "Of them, " << empty.size() << (one ? " is empty" : " are empty") << lost
                << ":\n"
                << ChangedFilesList(empty, "\n") << "\n";
  }
  if (empty.size() > kChangedFilesNamed) {
    context.err << "To take their packed bytes back, give their names as PATTERNs ('tarvik "
                   "status' lists each as empty):\n  "
                << ExtractAgainCommand(arguments, {"PATTERN..."}) << "\n";
    return;
  }
  context.err << (one ? "To take its packed bytes back:\n  "
                      : "To take their packed bytes back:\n  ")
              << ExtractAgainCommand(arguments, in_the_way.empty_patterns) << "\n";
}

// The operands behind MASTER.
std::vector<std::string> PatternsOf(const Arguments& arguments) {
  // Skipping the first operand requires that there is one. With MASTER alone the range is empty
  // and so is the list of patterns.
  return {arguments.operands.begin() + 1, arguments.operands.end()};
}

// A failure before any command's status line.
int ReportUnreadable(const CommandLineContext& context, const Error& cause,
                     int status = kExitFailure) {
  PrintFailure(context, cause);
  return status;
}

// A master data file that is not there, told in one way wherever it was looked for; none when
// something stands at its path (what stands there is the command's to judge).
std::optional<Error> MissingMaster(const std::string& master) {
  auto entry = StatEntry(PathFromText(master));
  // Absence can show in two ways, as an entry of kind kMissing or as a kNotFound error, and both
  // lead to the same message. Any other error from StatEntry returns nothing here, which lets the
  // command go on and meet the problem itself.
  if (entry.ok() && entry->kind != EntryKind::kMissing) return std::nullopt;
  if (!entry.ok() && entry.error().kind != ErrorKind::kNotFound) return std::nullopt;
  return Error{master, "no such file", ErrorKind::kNotFound};
}

// The last line of an extraction, on the error output: where its tree is.
void PrintTree(const CommandLineContext& context, const std::filesystem::path& tree) {
  std::error_code ignored;
  context.err << "The tree is " << PrintableText(std::filesystem::absolute(tree, ignored).string())
              << "\n";
}

// A tree that holds only a few of the master's files, the rest missing, is likely a partial one
// made without saying so: more of its files are missing than are there, and at least one is.
bool LooksPartial(const TreeStatus& status) {
  std::size_t there = status.changed + status.empty + status.unchanged;
  return !status.partial && there > 0 && status.missing > there;
}

// Once, behind the report of such a tree, on the error output: what it lacks and the option
// that takes the rest from the master.
void PrintPartialHint(const CommandLineContext& context, const TreeStatus& status) {
  if (!LooksPartial(status)) return;
  context.err << NumberWithThousands(status.missing) << " files are missing; to take them from "
              << "the master, add --" << kPartialName << "\n";
}

// The standard output takes the packed bytes as they are: on Windows not translated as text
// (a line feed would gain a carriage return). A closed pipe is a failed write, told as every
// other, rather than the end of the process.
void PrepareOutputForBytes(const CommandLineContext& context) {
  if (&context.out != &std::cout) return;
  std::cout.flush();
#ifdef _WIN32
  ::_setmode(::_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

// extract --to-stdout: the chosen packed files' bytes on the standard output, no tree.
int RunExtractToOutput(const Arguments& arguments, const CommandLineContext& context) {
  PrepareOutputForBytes(context);
  Status outcome = WritePackedFiles(arguments.operands.front(), PatternsOf(arguments), context.out);
  if (!outcome) return ReportUnreadable(context, outcome.error());
  return kExitSuccess;
}

// What the extraction says when it wrote no file: the tree held every chosen file already.
constexpr std::string_view kNothingWritten =
    "Nothing was written: the tree already holds the packed files";

int RunExtract(const Arguments& arguments, const CommandLineContext& context) {
  if (arguments.Has(kToOutputName)) return RunExtractToOutput(arguments, context);
  std::filesystem::path tree = TreeOf(arguments, context);
  TerminalUi ui = MakeUi(arguments, context);
  ExtractOptions options;
  options.master_path = arguments.operands.front();
  options.tree = tree;
  options.patterns = PatternsOf(arguments);
  options.changed_files =
      arguments.Has("overwrite") ? ChangedTreeFiles::kOverwrite : ChangedTreeFiles::kKeep;
  options.jobs = JobsOf(arguments);
  options.forms = FormsOf(arguments);
  for (const TreeFormRow* form : options.forms) {
    if (std::string why = FormUnavailable(*form); !why.empty()) {
      context.err << "tarvik: " << why << "\n";
      return kExitFailure;
    }
  }
  TreeFilesInTheWay in_the_way;
  Status outcome = ExtractCommand(ui, options, std::nullopt, &in_the_way).status();
  if (!outcome && outcome.error().kind == ErrorKind::kTreeFilesChanged) {
    PrintChangedFilesKept(context, outcome.error(), kOverwriteHint);
    PrintEmptyFilesInTheWay(context, arguments, in_the_way);
    return kExitFailure;
  }
  int status = Report(context, arguments, ui, outcome);
  if (outcome && !VerbosityOf(arguments).quiet) {
    if (ui.entries_done() == 0) context.err << kNothingWritten << "\n";
    PrintTree(context, tree);
  }
  return status;
}

bool Exists(const std::string& path) {
  auto entry = StatEntry(PathFromText(path));
  return entry.ok() && entry->kind != EntryKind::kMissing;
}

// "m.1c updated; backup m.1c.BAK; first original kept as m.1c.ORIG": the file an update
// replaced and the backups it kept, the original named as made now or as it stays.
std::string UpdateNames(const RebuildOptions& options, bool had_original) {
  std::string master = PrintableText(options.master_path);
  std::string line = master + " updated; ";
  if (!options.backup) return line + "no backup kept";
  line += "backup " + master + std::string(kBackupSuffix) + "; ";
  std::string original = master + std::string(kOriginalSuffix);
  return line +
         (had_original ? "first original stays " + original : "first original kept as " + original);
}

// How a rebuild stopped by empty tree files goes on: with their packed bytes taken back, or
// with them packed empty.
std::string EmptyFilesHint(const Arguments& arguments) {
  return "Nothing was written. To take their packed bytes back, give the files above as "
         "PATTERNs:\n  " +
         ExtractAgainCommand(arguments, {"PATTERN..."}) + "\nor add --" +
         std::string(kAllowEmptyName) + " to pack them empty.";
}

int RunCreate(const Arguments& arguments, const CommandLineContext& context) {
  RebuildOptions options;
  options.master_path = arguments.operands.front();
  options.tree = TreeOf(arguments, context);
  options.update = arguments.Has("update");
  options.backup = !arguments.Has("no-backup");
  options.partial = arguments.Has(kPartialName);
  options.allow_empty = arguments.Has(kAllowEmptyName);
  options.jobs = JobsOf(arguments);
  if (auto attributes = arguments.Value("attributes")) {
    options.attributes = *attributes;
    // A new translation has no known combination: the warning is shown, the rebuild goes on.
    if (!IsKnownCombination(options.attributes)) {
      context.err << "tarvik: warning: " << SupportWarningLineFor(options.attributes) << "\n";
    }
  }
  TerminalUi ui = MakeUi(arguments, context);
  RebuildState state;
  const bool had_original = Exists(options.master_path + std::string(kOriginalSuffix));
  FormFindings form_findings =
      arguments.Has(kStrictName) ? FormFindings::kRefuse : FormFindings::kWarn;
  std::vector<std::string> findings;
  Status outcome;
  if (!options.partial) {
    outcome = RebuildCommand(ui, state, options, form_findings, &findings);
  } else {
    auto partial = PartialRebuildCommand(ui, state, options, arguments.Has(kForceName),
                                         form_findings, &findings);
    if (partial && !partial->written) {
      return ReportModNotWritten(context, arguments, ui, partial->check, options.tree);
    }
    outcome = partial.status();
  }
  if (!outcome && outcome.error().kind == ErrorKind::kTreeFilesOutOfForm) {
    for (const std::string& finding : findings) context.err << "tarvik: " << finding << "\n";
    context.err << kStrictHint << "\n";
    return kExitFailure;
  }
  for (const std::string& finding : findings) {
    context.err << "tarvik: warning: " << finding << "\n";
  }
  if (!outcome && outcome.error().kind == ErrorKind::kTreeFilesEmpty) {
    PrintChangedFilesKept(context, outcome.error(), EmptyFilesHint(arguments));
    return kExitFailure;
  }
  int status = Report(context, arguments, ui, outcome);
  if (!outcome && outcome.error().kind == ErrorKind::kNotFound && !options.partial) {
    // A tree file missing: the tree may be a partial one, given without --partial.
    auto tree_status = CompareTreeWithMaster(PathFromText(options.master_path), options.tree);
    if (tree_status) PrintPartialHint(context, *tree_status);
  }
  if (outcome && options.update && !VerbosityOf(arguments).quiet) {
    context.err << UpdateNames(options, had_original) << "\n";
  }
  return status;
}

int RunList(const Arguments& arguments, const CommandLineContext& context) {
  auto table = ReadMasterTable(PathFromText(arguments.operands.front()));
  if (!table) return ReportUnreadable(context, table.error());
  // The answer holds one flag for each record, matched by position. The records must therefore
  // keep their order and number until the flags have been used.
  auto selected = SelectRecords(table->records, PatternsOf(arguments));
  if (!selected) {
    return ReportUnreadable(context, WithPath(selected.error(), arguments.operands.front()));
  }
  std::erase_if(table->records, [&, index = std::size_t{0}](const TableRecord&) mutable {
    return !(*selected)[index++];
  });
  if (arguments.Has("long")) {
    PrintLongTable(context.out, *table);
  } else {
    PrintPlainTable(context.out, *table);
  }
  return kExitSuccess;
}

// status --partial of a mod: 0 when it is applied (the tree holds the master's files), 1 when it
// applies, 3 when it conflicts.
int ModFitExitStatus(ModFit fit) {
  switch (fit) {
    case ModFit::kAlreadyApplied:
      return kExitSuccess;
    case ModFit::kApplies:
      return kExitDiffers;
    case ModFit::kConflicts:
      break;
  }
  return kExitModConflicts;
}

int RunStatus(const Arguments& arguments, const CommandLineContext& context) {
  auto status = CompareTreeWithMaster(PathFromText(arguments.operands.front()),
                                      TreeOf(arguments, context), arguments.Has(kPartialName));
  if (!status) return ReportUnreadable(context, status.error(), kExitTrouble);
  bool quiet = arguments.Has(kSilentOption.long_name);
  if (!quiet) {
    for (const std::string& line : StatusLines(*status)) context.out << line << "\n";
    PrintPartialHint(context, *status);
  }
  if (arguments.Has(kPartialName)) {
    auto mod = CheckModOfTree(PathFromText(arguments.operands.front()), TreeOf(arguments, context));
    if (!mod) return ReportUnreadable(context, mod.error(), kExitTrouble);
    if (*mod) {
      if (!quiet) context.out << ModFitLine(**mod) << "\n";
      return ModFitExitStatus((*mod)->fit);
    }
  }
  // As diff answers: 0 when the tree holds the master's files unchanged, 1 when anything
  // differs.
  return status->differences.empty() ? kExitSuccess : kExitDiffers;
}

int RunDiff(const Arguments& arguments, const CommandLineContext& context) {
  for (const std::string& master : arguments.operands) {
    if (auto missing = MissingMaster(master))
      return ReportUnreadable(context, *missing, kExitTrouble);
  }
  DiffOptions options;
  options.old_master = PathFromText(arguments.operands[0]);
  options.new_master = PathFromText(arguments.operands[1]);
  if (auto tree = arguments.Value(kExtractName)) options.extract_into = PathFromText(*tree);
  TerminalUi ui = MakeUi(arguments, context);
  auto diff = DiffCommand(ui, options);
  if (!diff) {
    if (diff.error().kind == ErrorKind::kTreeFilesChanged) {
      PrintChangedFilesKept(context, diff.error(), kOtherFolderHint);
      return kExitTrouble;
    }
    return ReportUnreadable(context, diff.error(), kExitTrouble);
  }
  if (!arguments.Has(kSilentOption.long_name)) {
    for (const std::string& line : DiffLines(*diff)) context.out << line << "\n";
    if (!options.extract_into.empty() && !diff->equal()) PrintTree(context, options.extract_into);
  }
  return diff->equal() ? kExitSuccess : kExitDiffers;
}

int RunVerify(const Arguments& arguments, const CommandLineContext& context) {
  std::optional<std::filesystem::path> tree;
  if (auto given = arguments.Value(kTreeOption.long_name)) tree = PathFromText(*given);
  auto report = VerifyMaster(PathFromText(arguments.operands.front()), tree);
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

int RunHelp(const Arguments& arguments, const CommandLineContext& context) {
  // This is the one command that may run without operands, so the list has to be tested before its
  // first element is read.
  if (arguments.operands.empty()) {
    context.out << ProgramHelp();
    return kExitSuccess;
  }
  const CommandRow* command = FindCommand(arguments.operands.front());
  if (command == nullptr) {
    return UsageError(context, "", "unknown command " + arguments.operands.front());
  }
  context.out << CommandHelp(*command);
  return kExitSuccess;
}

// "none", "2": how many operands there were.
std::string CountOf(std::size_t count) { return count == 0 ? "none" : std::to_string(count); }

// The checks that the options alone cannot make.
std::optional<std::string> ProblemWith(const CommandRow& command, const Arguments& arguments) {
  std::size_t count = arguments.operands.size();
  if (count < command.least_operands || count > command.most_operands) {
    return std::string(command.name) + " takes " + std::string(command.operands_named) + ", got " +
           CountOf(count);
  }
  for (std::string_view folder_option : {kTreeOption.long_name, kExtractName}) {
    if (arguments.Value(folder_option) == "") {
      return "option --" + std::string(folder_option) + " needs DIR, not an empty name";
    }
  }
  for (const auto& [option, other] : kOptionsExcluded) {
    if (arguments.Has(option) && arguments.Has(other)) {
      return "--" + std::string(option) + " and --" + std::string(other) + " exclude each other";
    }
  }
  for (const OptionNeed& need : kOptionNeeds) {
    if (arguments.Has(need.option) && !arguments.Has(need.needs)) {
      return "--" + std::string(need.option) + " needs --" + std::string(need.needs);
    }
  }
  if (auto attributes = arguments.Value("attributes")) {
    if (Status valid = CheckAttributesText(*attributes); !valid) {
      return "--attributes: " + valid.error().reason;
    }
  }
  if (auto jobs = arguments.Value(kJobsOption.long_name); jobs && !JobsValue(*jobs)) {
    return "--jobs takes a whole number from 1 to " + std::to_string(kMostJobs) + ", got " +
           std::string(*jobs);
  }
  return FormProblem(arguments);
}

int RunCommand(const CommandRow& command, const std::vector<std::string>& args,
               const CommandLineContext& context) {
  auto parsed = ParseArguments(args, command.options);
  if (auto* problem = std::get_if<UsageProblem>(&parsed)) {
    return UsageError(context, command.name, problem->text);
  }
  // Refers into parsed, which therefore has to stay alive until the command has returned.
  const Arguments& arguments = std::get<Arguments>(parsed);
  // Help is answered before the operands are checked, so "create --help" works without a MASTER.
  // An option that cannot be parsed still wins over it.
  if (arguments.Has(kHelpOption.long_name)) {
    context.out << CommandHelp(command);
    return kExitSuccess;
  }
  if (auto problem = ProblemWith(command, arguments)) {
    return UsageError(context, command.name, *problem);
  }
  // The usage text in the table decides this: rows whose operands begin with "MASTER" get the file
  // check, while help, with "[COMMAND]", does not. Reading the first operand is valid because
  // ProblemWith has enforced the least number.
  if (command.operands.starts_with("MASTER")) {
    if (auto missing = MissingMaster(arguments.operands.front())) {
      // The row supplies the exit status, so a missing master under status gives kExitTrouble and
      // is not mistaken for a difference.
      return ReportUnreadable(context, *missing, command.failure_status);
    }
  }
  return command.run(arguments, context);
}

// The program's own options: --help (with a command: that command's help) and --version.
int RunProgramOption(const std::vector<std::string>& args, const CommandLineContext& context) {
  auto parsed = ParseArguments(args, ProgramOptions());
  if (auto* problem = std::get_if<UsageProblem>(&parsed)) {
    return UsageError(context, "", problem->text);
  }
  const Arguments& arguments = std::get<Arguments>(parsed);
  // "--help create" leaves "create" as an operand, which becomes the argument of the help command.
  // The lookup result is dereferenced untested, so the table must keep a row named "help". Being
  // tested first, --help wins when --version is given too.
  if (arguments.Has("help")) return RunCommand(*FindCommand("help"), arguments.operands, context);
  if (!arguments.operands.empty()) {
    return UsageError(context, "", "--version takes no operand, got " + arguments.operands.front());
  }
  context.out << VersionText();
  return kExitSuccess;
}

// The command named first in `args`, or one of the program's own options.
int RunWords(const std::vector<std::string>& args, const CommandLineContext& context) {
  if (args.empty()) return UsageError(context, "", "no command given");
  // A leading dash selects the program's own options, so a command's options have to follow its
  // name: "--tree=DIR extract" is refused as an unknown option.
  if (args.front().starts_with("-")) return RunProgramOption(args, context);
  const CommandRow* command = FindCommand(args.front());
  if (command == nullptr) return UsageError(context, "", "unknown command " + args.front());
  return RunCommand(*command, {args.begin() + 1, args.end()}, context);
}

// What reaches the standard output must arrive whole: a write that failed is a failure of the
// command, said on the error output.
int CheckOutputWritten(const CommandLineContext& context, int exit_status) {
  // Cleared first so that an error number left by some earlier call is not reported as the cause.
  errno = 0;
  // Buffered text may fail only when it is really written, for example on a full disk, so the
  // stream is judged after the flush.
  context.out.flush();
  if (context.out) return exit_status;
  // Saved at once, since writing the message below may change errno.
  int error_number = errno;
  context.err << "tarvik: the output cannot be written"
              << (error_number != 0 ? std::string(": ") + std::strerror(error_number) : "") << "\n";
  // Replaces even a successful status: a listing that was cut short must not look complete to a
  // script.
  return kExitFailure;
}

}  // namespace

const std::vector<CommandRow>& Commands() {
  static const std::vector<CommandRow> commands = {
      {"extract",
       "MASTER [PATTERN...]",
       "one master data file",
       1,
       kAnyNumber,
       "write the packed files into the tree",
       "Writes every file packed in MASTER into the tree, one folder for each file type\n"
       "(QUEEN.JAS lands in JAS/QUEEN.JAS), or with PATTERNs (*, ?, [...], matched\n"
       "without regard to case against NAME or TYPE/NAME; * and ? never match /) the\n"
       "files they match. A tree file that already holds its packed bytes is left as it\n"
       "is. When a tree file differs (you changed it), nothing is written and the files\n"
       "are named, unless --overwrite is given. Ends with the path of the tree on\n"
       "stderr. With -O the files' bytes go to stdout, in table order, and no tree is\n"
       "used. With --pictures=png every picture is written as an indexed PNG in its own\n"
       "palette (B1.PNG for PCX/B1.PCX, noted in tarvik-forms.txt), which create turns\n"
       "back into the game's PCX. With --sounds=wav every sound is written as a 16-bit\n"
       "PCM WAV (020001P2.WAV for SB/020001P2.SB, noted so too), which create encodes back\n"
       "into the game's MPEG audio frames (not in the Windows build).\n",
       {kTreeOption,
        {"overwrite", 0, "", "replace tree files that differ from the packed ones"},
        {kPicturesName, 0, "FORM", "write the pictures in FORM (png) instead of PCX"},
        {kSoundsName, 0, "FORM", "write the sounds in FORM (wav) instead of MPEG audio frames"},
        {kToOutputName, 'O', "", "write the files' bytes to stdout instead, nothing into a tree"},
        kJobsOption,
        kQuietOption,
        kVerboseOption,
        kHelpOption},
       RunExtract},
      {"create",
       "MASTER",
       "one master data file",
       1,
       1,
       "put the master data file back together from the tree",
       "Writes a new master data file from the tree, with the header and the names of\n"
       "MASTER's table: MASTER.NEW beside MASTER, or with --update MASTER itself (through\n"
       "MASTER.TEMP), keeping the old one as MASTER.BAK and, at the first update, as\n"
       "MASTER.ORIG, which no command replaces. With --partial the tree may hold only\n"
       "the files you changed: every other record keeps its bytes of MASTER. An empty\n"
       "tree file whose record holds bytes (a crash or power cut leaves such files) stops\n"
       "it before anything is written, unless --allow-empty is given. A mod's tree (made\n"
       "by diff --extract) is checked first: a record that no longer holds the bytes the\n"
       "mod replaces is named and nothing is written, unless --force. A changed picture\n"
       "or sound that lost the game's form (PCX 3.0 8-bit with its palette; bare MPEG\n"
       "audio frames of the original's kind, no tag) is named in a warning; with\n"
       "--strict nothing is written.\n",
       {kTreeOption,
        {"update", 'u', "", "replace MASTER itself instead of writing MASTER.NEW"},
        {kPartialName, 0, "", "a record whose file is not in the tree keeps its bytes of MASTER"},
        {kAllowEmptyName, 0, "", "pack empty tree files whose records hold bytes, empty"},
        {"no-backup", 0, "", "with --update: keep no MASTER.BAK (and make no MASTER.ORIG)"},
        {"attributes", 0, "XXXXX", "the new file's attributes string: five printable characters"},
        {kForceName, 0, "", "with --partial: put a mod in even where MASTER conflicts with it"},
        {kStrictName, 0, "", "write nothing when a changed picture or sound lost the game's form"},
        kJobsOption,
        kQuietOption,
        kVerboseOption,
        kHelpOption},
       RunCreate},
      {"status",
       "MASTER",
       "one master data file",
       1,
       1,
       "show what changed in the tree",
       "Compares every record's tree file with its bytes in MASTER and prints one line\n"
       "for each difference, kind and TYPE/NAME separated by a tab: changed, empty (a\n"
       "file of 0 bytes whose record holds bytes, likely lost in a crash or power cut),\n"
       "missing, or extra (a file in a type folder that no record names), then the\n"
       "counts; a \"form\" line for every changed picture or sound that lost the game's\n"
       "form (PCX 3.0 8-bit with its palette; bare MPEG audio frames, no tag). With\n"
       "--partial the files that are not in the tree are counted as kept\n"
       "instead, and a mod's tree ends in one line: it applies cleanly (exit status 1),\n"
       "is already applied (0), or conflicts, and where (3).\n",
       {kTreeOption,
        {kPartialName, 0, "", "a partial tree: files not in it are kept, not missing"},
        kSilentOption,
        kHelpOption},
       RunStatus,
       kExitTrouble},
      {"diff",
       "OLD NEW",
       "two master data files",
       2,
       2,
       "show which packed files differ between two master data files",
       "Compares the records of OLD and NEW by name and prints one line for each that\n"
       "differs: changed (with the old and new size), added or removed, then the\n"
       "counts; also the attributes and header bytes when they differ. With --extract\n"
       "DIR it writes NEW's changed and added files into DIR, a partial tree that\n"
       "'tarvik create OLD --tree DIR --partial' turns OLD into NEW with, attributes\n"
       "included, and the mod's manifest DIR/tarvik-mod.txt: OLD's and NEW's size and\n"
       "SHA-256, NEW's attributes, and for each changed, added or removed record the\n"
       "SHA-256 of the bytes it replaces and of its new bytes. create checks MASTER\n"
       "against it before it writes. A mod that adds or removes records cannot be put\n"
       "in by a partial rebuild. Exit status 0 when they are equal, 1 when they\n"
       "differ, 2 for trouble.\n",
       {{kExtractName, 0, "DIR", "write NEW's changed and added files into the tree DIR"},
        kSilentOption,
        kHelpOption},
       RunDiff,
       kExitTrouble},
      {"verify",
       "MASTER",
       "one master data file",
       1,
       1,
       "check a master data file, writing nothing",
       "Reads MASTER's header and table: the attributes string, the record count and the\n"
       "data size, every record that cannot be extracted, and notes (shared tree files,\n"
       "overlapping data, whether a rebuild gives the file byte for byte). With --tree\n"
       "DIR also a \"form\" line for every changed picture or sound of that tree that lost\n"
       "the game's form. Exit status 1 when a record cannot be extracted.\n",
       {{"tree", 'C', "DIR", "also check the changed pictures and sounds of the tree DIR"},
        kHelpOption},
       RunVerify},
      {"list",
       "MASTER [PATTERN...]",
       "one master data file",
       1,
       kAnyNumber,
       "show the table: name, type, offset, size",
       "Prints one line for every record of MASTER's table (or every record a PATTERN\n"
       "matches, as extract matches them; * and ? never match /): name, type, offset\n"
       "and size, separated by tabs.\n",
       {{"long", 'l', "", "aligned columns under a header, sizes for people, a total"},
        kHelpOption},
       RunList},
      {"help",
       "[COMMAND]",
       "at most one command",
       0,
       1,
       "show the help of a command",
       "Shows the help of COMMAND, or without one the overview.\n",
       {kHelpOption},
       RunHelp},
  };
  return commands;
}

// The name must match exactly and with case. The pointer refers into the static table, so it stays
// valid after the call; it is null for an unknown name.
const CommandRow* FindCommand(std::string_view name) {
  const auto& commands = Commands();
  auto found = std::find_if(commands.begin(), commands.end(),
                            [&](const CommandRow& command) { return command.name == name; });
  return found == commands.end() ? nullptr : &*found;
}

// The capital V leaves the small one to --verbose, which belongs to the commands.
const std::vector<OptionRow>& ProgramOptions() {
  static const std::vector<OptionRow> options = {
      {"help", 'h', "", "show this help and stop"},
      {"version", 'V', "", "show the version and stop"},
  };
  return options;
}

namespace {

// Whether the process's error stream goes to a terminal, where progress is drawn in place.
bool ErrorStreamIsTerminal() {
#ifdef _WIN32
  return ::_isatty(::_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) == 1;
#endif
}

// The width of the terminal of the error output, and whether it takes escape sequences.
TerminalShape ErrorTerminalShape() {
  TerminalShape shape;
#ifndef _WIN32
  winsize size{};
  // The query fails when the error output is no terminal, for example when it is redirected to a
  // file; columns then keeps its default, as it does on Windows.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) shape.columns = size.ws_col;
#endif
  const char* term = std::getenv("TERM");
  // An unset TERM counts as taking escape sequences; the value "dumb" is what turns them off.
  // getenv may return null, so that test must come before the comparison.
  shape.escapes = term == nullptr || std::string_view(term) != "dumb";
  return shape;
}

}  // namespace

CommandLineContext ProcessContext(std::filesystem::path program_directory) {
  // The context refers to the process's own streams but takes over the path, which is moved into
  // it.
  return {std::cout, std::cerr, std::move(program_directory), ErrorStreamIsTerminal(),
          ErrorTerminalShape()};
}

int RunCommandLine(const std::vector<std::string>& args, const CommandLineContext& context) {
  int exit_status;
  try {
    // Every command runs inside this try block, so memory that runs out anywhere below still ends
    // in a message and an exit status. Exceptions of other types pass through.
    exit_status = RunWords(args, context);
  } catch (const std::bad_alloc&) {
    // Extraction and rebuild end in their own failure path when memory runs out; the rest
    // (the listing of a table, the reading of the arguments) ends here the same way.
    PrintFailure(context, Error{"", "out of memory", ErrorKind::kOutOfMemory});
    exit_status = kExitFailure;
  }
  // Runs after failures as well; when the output was written whole, the status passes through
  // unchanged.
  return CheckOutputWritten(context, exit_status);
}

}  // namespace tarvik
