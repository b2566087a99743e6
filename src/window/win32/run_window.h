#pragma once
// Opens the native window and runs it until it closes.

#include <filesystem>

namespace tarvik::window {

// The exit status of the program. `program_directory` is the root of the extracted tree.
int RunWindow(const std::filesystem::path& program_directory);

}  // namespace tarvik::window
