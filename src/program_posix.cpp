// The program on Linux. The window lives in a module beside the executable, loaded only when
// the window opens, so that a command on the command line starts without loading the
// window's libraries.

#include <dlfcn.h>
#include <unistd.h>

#include <iostream>

#include "cli/command_line.h"
#include "program.h"

namespace tarvik {
namespace {

constexpr char kWindowModule[] = "tarvik-window.so";
constexpr char kWindowEntry[] = "TarvikRunWindow";

using RunWindowFunction = int (*)(int, char**);

}  // namespace

std::filesystem::path ProgramDirectory(const char* argv0) {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) executable = std::filesystem::absolute(argv0, error);
  return executable.parent_path();
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool ErrorStreamIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int OpenWindow(const std::filesystem::path& program_directory, int argc, char** argv) {
  std::filesystem::path module = program_directory / kWindowModule;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto run = handle ? reinterpret_cast<RunWindowFunction>(::dlsym(handle, kWindowEntry)) : nullptr;
  if (run == nullptr) {
    std::cerr << "tarvik: the window cannot be opened (" << ::dlerror()
              << "); the command line works without it (tarvik --help)\n";
    return kExitFailure;
  }
  return run(argc, argv);
}

}  // namespace tarvik
