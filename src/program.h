#pragma once
// What the program takes from its platform before a command runs: one file per platform
// (program_posix.cpp, program_windows.cpp) gives these.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {

// The folder that holds the executable: the root of the extracted tree.
std::filesystem::path ProgramDirectory(const char* argv0);

// The arguments behind the program's name, as UTF-8 text.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether the error stream goes to a terminal, where progress is drawn in place.
bool ErrorStreamIsTerminal();

// Opens the window and runs it until it closes; the exit status of the program.
int OpenWindow(const std::filesystem::path& program_directory, int argc, char** argv);

}  // namespace tarvik
