#pragma once
// Opens the window and runs it until it is closed.

#include <filesystem>

namespace tarvik::window {

// Answers the exit status. Without a display to open the window on, says so in one line on
// the standard error and points to the command line, instead of aborting. The window
// extracts into and rebuilds from the tree at `program_directory`.
int RunWindow(int argc, char** argv, const std::filesystem::path& program_directory);

}  // namespace tarvik::window
