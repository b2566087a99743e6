// The program on Windows: the window without arguments, the command line with them. Arguments
// arrive as UTF-16 and become UTF-8 text here; the console shows the UTF-8 the tool writes.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they build on:
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <vector>

#include "cli/command_line.h"
#include "core/program_directory.h"
#include "io/entries.h"
#include "io/path_text.h"
#include "program.h"
#include "window/win32/run_window.h"

namespace tarvik {
namespace {

std::string Utf8FromUtf16(const wchar_t* wide) { return TextOfPath(std::filesystem::path(wide)); }

// The folder the system knows by `id`; none when it has none.
std::filesystem::path KnownFolder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// The folders that installed programs live in: Program Files (64-bit and 32-bit) for every
// user, and the user's own folder of installed programs, %LOCALAPPDATA%\Programs (named so
// where the system does not know that folder, as setups do).
std::vector<std::filesystem::path> InstalledProgramFolders() {
  std::vector<std::filesystem::path> folders = {KnownFolder(FOLDERID_ProgramFiles),
                                                KnownFolder(FOLDERID_ProgramFilesX86),
                                                KnownFolder(FOLDERID_UserProgramFiles)};
  if (folders.back().empty()) {
    std::filesystem::path local = KnownFolder(FOLDERID_LocalAppData);
    if (!local.empty()) folders.back() = local / L"Programs";
  }
  return folders;
}

bool InInstalledProgramFolder(const std::filesystem::path& folder) {
  for (const std::filesystem::path& programs : InstalledProgramFolders()) {
    if (!programs.empty() && IsFolderWithin(folder, programs)) return true;
  }
  return false;
}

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

// The tree lies beside the executable of a copy unpacked anywhere; an installed copy, or one
// in a folder the user may not write, keeps it in %LOCALAPPDATA%\Tarvik.
std::filesystem::path ProgramDirectory(const std::filesystem::path& executable_folder) {
  return ChooseProgramDirectory(executable_folder, InInstalledProgramFolder(executable_folder),
                                MayWriteInto(executable_folder),
                                KnownFolder(FOLDERID_LocalAppData));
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

// Started from Explorer, the program has a console of its own, which goes away as the window
// opens; started from a console, it leaves that console as it is.
int OpenWindow(const std::filesystem::path& executable_folder, int, char**) {
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
  return window::RunWindow(ProgramDirectory(executable_folder));
}

}  // namespace tarvik
