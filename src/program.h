#pragma once
// What the program takes from its platform before a command runs: one file per platform
// (program_posix.cpp, program_windows.cpp) gives these.

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik {

// The folder that holds the executable.
std::filesystem::path ExecutableFolder(const char* argv0);

// The program directory, the root of the extracted tree when no other is named.
std::filesystem::path ProgramDirectory(const std::filesystem::path& executable_folder);

// The arguments behind the program's name, as UTF-8 text.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Opens the window and runs it until it closes; the exit status of the program.
int OpenWindow(const std::filesystem::path& executable_folder, int argc, char** argv);

}  // namespace tarvik
