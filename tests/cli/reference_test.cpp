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

}  // namespace
}  // namespace tarvik
