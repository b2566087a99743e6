// The program on Linux. The window lives in a module, loaded only when the window opens, so
// that a command on the command line starts without loading the window's libraries. The
// module lies beside the executable (the build tree, a copy of one's own) or where the
// installation put it, at the same place relative to the executable (bin/tarvik and
// lib/x86_64-linux-gnu/tarvik/tarvik-window.so on Debian).

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "cli/command_line.h"
#include "core/program_directory.h"
#include "io/entries.h"
#include "program.h"

namespace tarvik {
namespace {

constexpr char kWindowModule[] = "tarvik-window.so";
constexpr char kWindowEntry[] = "TarvikRunWindow";
// Where an installation puts the module, relative to the executable's folder.
constexpr char kInstalledModuleFolder[] = TARVIK_MODULE_FOLDER_FROM_EXECUTABLE;
// Where the build was configured to install the executable.
constexpr char kInstalledBinFolder[] = TARVIK_INSTALLED_BIN_FOLDER;

using RunWindowFunction = int (*)(int, char**, const char*);

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::filesystem::path WindowModule(const std::filesystem::path& executable_folder) {
  std::filesystem::path beside = executable_folder / kWindowModule;
  std::error_code ignored;
  if (std::filesystem::exists(beside, ignored)) return beside;
  return (executable_folder / kInstalledModuleFolder / kWindowModule).lexically_normal();
}

}  // namespace

std::filesystem::path ExecutableFolder(const char* argv0) {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) executable = std::filesystem::absolute(argv0, error);
  return executable.parent_path();
}

std::filesystem::path ProgramDirectory(const std::filesystem::path& executable_folder) {
  return ChooseProgramDirectory(executable_folder,
                                IsSystemFolder(executable_folder, kInstalledBinFolder),
                                MayWriteInto(executable_folder),
                                UserDataFolder(Environment("XDG_DATA_HOME"), Environment("HOME")));
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

int OpenWindow(const std::filesystem::path& executable_folder, int argc, char** argv) {
  std::filesystem::path program_directory = ProgramDirectory(executable_folder);
  std::error_code ignored;
  if (!program_directory.empty()) std::filesystem::create_directories(program_directory, ignored);
  std::filesystem::path module = WindowModule(executable_folder);
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto run = handle ? reinterpret_cast<RunWindowFunction>(::dlsym(handle, kWindowEntry)) : nullptr;
  if (run == nullptr) {
    std::cerr << "tarvik: the window cannot be opened (" << ::dlerror()
              << "); the command line works without it (tarvik --help)\n";
    return kExitFailure;
  }
  return run(argc, argv, program_directory.c_str());
}

}  // namespace tarvik
