// Tarvik: without arguments the window, with arguments the command line.

#include <cstdio>

#include "cli/command_line.h"
#include "core/exit_status.h"
#include "core/memory_reserve.h"
#include "program.h"

int main(int argc, char** argv) {
  // First of all, so that running out of memory anywhere later ends as a failure.
  if (!tarvik::KeepMemoryReserve()) {
    std::fputs("tarvik: out of memory\n", stderr);
    return tarvik::kExitFailure;
  }
  std::filesystem::path executable_folder = tarvik::ExecutableFolder(argv[0]);
  if (argc <= 1) return tarvik::OpenWindow(executable_folder, argc, argv);
  return tarvik::RunCommandLine(
      tarvik::CommandLineArguments(argc, argv),
      tarvik::ProcessContext(tarvik::ProgramDirectory(executable_folder)));
}
