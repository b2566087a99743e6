// Tarvik: without arguments the window, with arguments the command line.

#include "cli/command_line.h"
#include "program.h"

int main(int argc, char** argv) {
  std::filesystem::path executable_folder = tarvik::ExecutableFolder(argv[0]);
  if (argc <= 1) return tarvik::OpenWindow(executable_folder, argc, argv);
  return tarvik::RunCommandLine(
      tarvik::CommandLineArguments(argc, argv),
      tarvik::ProcessContext(tarvik::ProgramDirectory(executable_folder)));
}
