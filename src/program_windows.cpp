// The program on Windows: the command line alone. Arguments arrive as UTF-16 and become
// UTF-8 text here; the console shows the UTF-8 the tool writes.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they build on:
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "cli/command_line.h"
#include "io/file_io.h"
#include "program.h"

namespace tarvik {
namespace {

std::string Utf8FromUtf16(const wchar_t* wide) { return TextOfPath(std::filesystem::path(wide)); }

}  // namespace

std::filesystem::path ExecutableFolder(const char* argv0) {
  std::wstring executable(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        ::GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
    if (length == 0) return std::filesystem::absolute(argv0).parent_path();
    if (length < executable.size()) {
      executable.resize(length);
      return std::filesystem::path(executable).parent_path();
    }
    executable.resize(executable.size() * 2);
  }
}

// The tree lies beside the executable, as it did for the tool this one stands in for.
std::filesystem::path ProgramDirectory(const std::filesystem::path& executable_folder) {
  return executable_folder;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromUtf16(wide[i]));
  ::LocalFree(wide);
  ::SetConsoleOutputCP(CP_UTF8);
  return arguments;
}

int OpenWindow(const std::filesystem::path&, int, char**) {
  std::cerr << "tarvik: this build has no window; the command line does every command "
               "(tarvik --help)\n";
  return kExitFailure;
}

}  // namespace tarvik
