// The manual page and the shell completion cover every command and option of the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "cli/commands.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::TempDir;

// Runs `script` with bash in `folder`; answers what it printed.
std::string RunBash(const fs::path& folder, const std::string& script) {
  fs::path file = folder / "script.sh";
  testing::WriteBytes(file, testing::ToBytes(script));
  std::string command = "cd '" + folder.string() + "' && bash '" + file.string() + "' 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  for (std::size_t begin = 0, end; begin < text.size(); begin = end + 1) {
    end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    lines.insert(text.substr(begin, end - begin));
  }
  return lines;
}

std::set<std::string> FormsOf(const std::vector<OptionRow>& options) {
  std::set<std::string> forms;
  for (const OptionRow& option : options) {
    forms.insert("--" + std::string(option.long_name));
    if (option.short_name) forms.insert(std::string{'-', option.short_name});
  }
  return forms;
}

// The manual page as text, one paragraph to a line, without hyphenation.
std::string ManualText() {
  TempDir work;
  return RunBash(work.path(), "groff -man -Tascii -P-cbou -rLL=2000n -rHY=0 '" +
                                  std::string(TARVIK_MANUAL_PAGE) + "'");
}

TEST(ManualPage, NamesEveryCommandAndEveryOption) {
  std::string manual = ManualText();
  ASSERT_NE(manual.find("EXIT STATUS"), std::string::npos) << manual;
  for (const CommandRow& command : Commands()) {
    EXPECT_NE(manual.find("tarvik " + std::string(command.name)), std::string::npos)
        << command.name;
    for (const std::string& form : FormsOf(command.options)) {
      EXPECT_NE(manual.find(form), std::string::npos) << command.name << " " << form;
    }
  }
  for (const std::string& form : FormsOf(ProgramOptions())) {
    EXPECT_NE(manual.find(form), std::string::npos) << form;
  }
}

// Which options a reference gives each command: its sections or rows each name some commands
// ("extract, create and status", "every command", "the program") and some option forms.
using OptionsByCommand = std::map<std::string, std::set<std::string>>;

// The commands a section or row names, by their names in the table; "" for the program.
std::vector<std::string> CommandsNamedIn(const std::string& text) {
  std::vector<std::string> named;
  if (text.find("the program") != std::string::npos) return {""};
  for (const CommandRow& command : Commands()) {
    std::string name(command.name);
    if (text.find("every command") != std::string::npos ||
        std::regex_search(text, std::regex("\\b" + name + "\\b"))) {
      named.push_back(name);
    }
  }
  return named;
}

std::set<std::string> OptionFormsIn(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::set<std::string> forms;
  std::regex form(R"((^|[^-\w])(--[a-z][a-z-]*|-[a-zA-Z])(?![\w-]))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator();
       ++it) {
    forms.insert((*it)[2]);
  }
  return forms;
}

// What the parser's table gives each command, and the program its own options.
OptionsByCommand OptionsOfTheTable() {
  OptionsByCommand table{{"", FormsOf(ProgramOptions())}};
  for (const CommandRow& command : Commands()) {
    table[std::string(command.name)] = FormsOf(command.options);
  }
  return table;
}

// The manual page's OPTIONS: each ".SS "Of ..."" section, and the tag line after each ".TP".
OptionsByCommand OptionsOfTheManualPage() {
  OptionsByCommand found;
  std::ifstream page(TARVIK_MANUAL_PAGE);
  std::vector<std::string> section;
  bool in_options = false, tag_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (line.starts_with(".SS")) section = CommandsNamedIn(line);
    if (tag_next) {
      for (const std::string& command : section) found[command].merge(OptionFormsIn(line));
    }
    tag_next = line == ".TP";
  }
  return found;
}

// The README's table of options: `forms` | commands | what it does.
OptionsByCommand OptionsOfTheReadme() {
  OptionsByCommand found{{"", {}}};
  std::ifstream readme(TARVIK_README);
  std::regex row(R"(^\| (`-[^|]*) \| ([^|]*) \|)");
  for (std::string line; std::getline(readme, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, row)) continue;
    for (const std::string& command : CommandsNamedIn(match[2])) {
      found[command].merge(OptionFormsIn(match[1]));
    }
  }
  found[""] = FormsOf(ProgramOptions());  // the README shows them in the synopsis
  return found;
}

TEST(References, GiveEachCommandTheOptionsOfTheParser) {
  EXPECT_EQ(OptionsOfTheManualPage(), OptionsOfTheTable());
  EXPECT_EQ(OptionsOfTheReadme(), OptionsOfTheTable());
}

TEST(ManualPage, NamesTheFilesTheVersionAndWhereTheSettingsLive) {
  std::string manual = ManualText();
  for (const char* text :
       {"MASTER.NEW", "MASTER.TEMP", "MASTER.BAK", "Tarvik.conf", "XDG_DATA_HOME/Tarvik",
        "~/.local/share/Tarvik", TARVIK_PROJECT_VERSION}) {
    EXPECT_NE(manual.find(text), std::string::npos) << text;
  }
}

TEST(ManualPage, HasNoFormattingWarnings) {
  TempDir work;
  EXPECT_EQ(RunBash(work.path(), "groff -man -ww -z '" + std::string(TARVIK_MANUAL_PAGE) + "'"),
            "");
}

TEST(ManualPage, WalksAModFromDiffToCreateAndPointsFurther) {
  std::string manual = ManualText();
  std::size_t examples = manual.find("\nEXAMPLES\n");
  std::size_t see_also = manual.find("\nSEE ALSO\n");
  ASSERT_NE(examples, std::string::npos);
  ASSERT_NE(see_also, std::string::npos);
  EXPECT_LT(examples, see_also);
  std::string walk = manual.substr(examples, see_also - examples);
  std::size_t diff = walk.find("tarvik diff queen.1c.ORIG queen.1c --extract ~/mod");
  std::size_t create = walk.rfind("--tree ~/mod --partial --update");
  ASSERT_NE(diff, std::string::npos) << walk;
  ASSERT_NE(create, std::string::npos) << walk;
  EXPECT_LT(diff, create);
  EXPECT_NE(manual.find("tar(1)", see_also), std::string::npos);
}

// The patterns' one surprise, told wherever they are: the help, the manual page, the README.
TEST(References, SayThatStarAndQuestionMarkNeverMatchASlash) {
  TempDir work;
  EXPECT_NE(ManualText().find("* and ? never match /"), std::string::npos);
  std::ifstream readme(TARVIK_README);
  std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("`*` and `?` never match `/`"), std::string::npos);
  for (const char* command : {"extract", "list"}) {
    std::string help =
        RunBash(work.path(), "'" + std::string(TARVIK_EXECUTABLE) + "' " + command + " --help");
    EXPECT_NE(help.find("* and ? never match /"), std::string::npos) << help;
  }
}

// What the completion offers for the words typed so far (the last one being completed).
std::set<std::string> Completions(const fs::path& folder, const std::string& words) {
  std::string script = "source '" + std::string(TARVIK_COMPLETION) + "'\n" + "COMP_WORDS=(" +
                       words + ")\n" +
                       "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                       "_tarvik\n"
                       "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  std::set<std::string> offered = Lines(RunBash(folder, script));
  offered.erase("");
  return offered;
}

TEST(Completion, OffersEveryCommandAndTheProgramsOptions) {
  TempDir work;
  std::set<std::string> expected = FormsOf(ProgramOptions());
  for (const CommandRow& command : Commands()) expected.insert(std::string(command.name));
  EXPECT_EQ(Completions(work.path(), "tarvik ''"), expected);
  EXPECT_EQ(Completions(work.path(), "tarvik ex"), std::set<std::string>{"extract"});
}

TEST(Completion, OffersExactlyTheOptionsOfEachCommand) {
  TempDir work;
  for (const CommandRow& command : Commands()) {
    if (command.name == "help") continue;  // its operand is a command, tested below
    EXPECT_EQ(Completions(work.path(), "tarvik " + std::string(command.name) + " -"),
              FormsOf(command.options))
        << command.name;
  }
  EXPECT_EQ(Completions(work.path(), "tarvik help l"), std::set<std::string>{"list"});
}

TEST(Completion, OffersMasterFilesByNameAndFoldersForTheTree) {
  TempDir work;
  testing::WriteBytes(work / "queen.1c", {});
  testing::WriteBytes(work / "my game.1c", {});
  fs::create_directory(work / "my tree");
  EXPECT_EQ(Completions(work.path(), "tarvik extract qu"), std::set<std::string>{"queen.1c"});
  EXPECT_EQ(Completions(work.path(), "tarvik list my"),
            (std::set<std::string>{"my game.1c", "my tree"}));
  EXPECT_EQ(Completions(work.path(), "tarvik create queen.1c --tree my"),
            std::set<std::string>{"my tree"});
  // Behind "--" a word that begins with "-" is a file's name; the attributes are typed.
  testing::WriteBytes(work / "-odd.1c", {});
  EXPECT_EQ(Completions(work.path(), "tarvik list -- -o"), std::set<std::string>{"-odd.1c"});
  EXPECT_EQ(Completions(work.path(), "tarvik create queen.1c --attributes ''"),
            std::set<std::string>{});
}

// --tree=DIR, which bash hands over split at "=" or whole, is completed with folders alone.
TEST(Completion, OffersOnlyFoldersForTheTreeGivenWithAnEqualsSign) {
  TempDir work;
  testing::WriteBytes(work / "my game.1c", {});
  fs::create_directory(work / "my tree");
  EXPECT_EQ(Completions(work.path(), "tarvik create queen.1c --tree = my"),
            std::set<std::string>{"my tree"});
  EXPECT_EQ(Completions(work.path(), "tarvik status queen.1c --tree=my"),
            std::set<std::string>{"--tree=my tree"});
  EXPECT_EQ(Completions(work.path(), "tarvik diff a b --extract = my"),
            std::set<std::string>{"my tree"});
  EXPECT_EQ(Completions(work.path(), "tarvik create queen.1c --attributes = ''"),
            std::set<std::string>{});
}

// A PATTERN behind the master is completed with the names the program lists of it: NAME, or
// TYPE/NAME once the word holds a "/". The program is the one the line names.
TEST(Completion, OffersThePackedNamesOfTheMasterOnTheLine) {
  TempDir work;
  testing::MasterFixture fixture;
  fixture.records = {{"QUEEN.JAS", "a"}, {"QUEEN2.JAS", "b"}, {"ROOMDATA", "c"}};
  testing::WriteBytes(work / "queen.1c", fixture.Build());
  testing::WriteBytes(work / "queen notes", {});
  const std::string program = "'" + std::string(TARVIK_EXECUTABLE) + "'";
  EXPECT_EQ(Completions(work.path(), program + " extract queen.1c QU"),
            (std::set<std::string>{"QUEEN.JAS", "QUEEN2.JAS"}));
  EXPECT_EQ(Completions(work.path(), program + " extract -O queen.1c JAS/QUEEN2"),
            std::set<std::string>{"JAS/QUEEN2.JAS"});
  EXPECT_EQ(Completions(work.path(), program + " list -C = tree -l queen.1c ''"),
            (std::set<std::string>{"QUEEN.JAS", "QUEEN2.JAS", "ROOMDATA"}));
  EXPECT_EQ(Completions(work.path(), program + " extract --tree t -j 2 queen.1c R"),
            std::set<std::string>{"ROOMDATA"});
  // Without a master before it, the word is the master: files by name.
  EXPECT_EQ(Completions(work.path(), program + " extract -C t queen"),
            (std::set<std::string>{"queen.1c", "queen notes"}));
}

}  // namespace
}  // namespace tarvik
