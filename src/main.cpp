// Tarvik: without arguments the window, with arguments the command line.

#include <iostream>

#include "cli/command_line.h"
#include "program.h"

int main(int argc, char** argv) {
  std::filesystem::path program_directory = tarvik::ProgramDirectory(argv[0]);
  if (argc <= 1) return tarvik::OpenWindow(program_directory, argc, argv);
  tarvik::CommandLineContext context{std::cout, std::cerr, program_directory,
                                     tarvik::ErrorStreamIsTerminal()};
  return tarvik::RunCommandLine(tarvik::CommandLineArguments(argc, argv), context);
}
