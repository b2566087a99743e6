// Tarvik: without arguments the window, with arguments the command line.
//
// The window lives in a module beside the executable, loaded only when the window opens, so
// that a command on the command line starts without loading the window's libraries.

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

constexpr char kWindowModule[] = "tarvik-window.so";
constexpr char kWindowEntry[] = "TarvikRunWindow";

using RunWindowFunction = int (*)(int, char**);

// The folder that holds the executable: the root of the extracted tree.
std::filesystem::path ProgramDirectory(const char* argv0) {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) executable = std::filesystem::absolute(argv0, error);
  return executable.parent_path();
}

int OpenWindow(const std::filesystem::path& program_directory, int argc, char** argv) {
  std::filesystem::path module = program_directory / kWindowModule;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto run = handle ? reinterpret_cast<RunWindowFunction>(::dlsym(handle, kWindowEntry)) : nullptr;
  if (run == nullptr) {
    std::cerr << "tarvik: the window cannot be opened (" << ::dlerror()
              << "); the command line works without it (tarvik --help)\n";
    return tarvik::kExitFailure;
  }
  return run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path program_directory = ProgramDirectory(argv[0]);
  if (argc <= 1) return OpenWindow(program_directory, argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tarvik::RunCommandLine(args, tarvik::ProcessContext(program_directory));
}
