// Tarvik: without arguments the window, with arguments the command line.

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "window/run_window.h"

namespace {

// The folder that holds the executable: the root of the extracted tree.
std::filesystem::path ProgramDirectory(const char* argv0) {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) executable = std::filesystem::absolute(argv0, error);
  return executable.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc <= 1) return tarvik::window::RunWindow(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  tarvik::CommandLineContext context{std::cout, std::cerr, ProgramDirectory(argv[0]),
                                     ::isatty(STDERR_FILENO) == 1};
  return tarvik::RunCommandLine(args, context);
}
