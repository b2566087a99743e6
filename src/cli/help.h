#pragma once
// The help texts, made from the table of commands.

#include <string>
#include <string_view>

#include "cli/commands.h"

namespace tarvik {

// "tarvik 0.9.1": the program's name and version.
std::string VersionText();
// The overview: every command and the program's options.
std::string ProgramHelp();
// One command: its synopsis, what it does and each of its options.
std::string CommandHelp(const CommandRow& command);
// The line after a usage error that says where help is.
std::string HelpHint(std::string_view command_name);

}  // namespace tarvik
