#pragma once
// Runs a piece of a test in a child process of its own, for what must not touch the test
// program itself: a file size limit, or giving up the rights of the superuser.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Tests that fork, send signals or start programs with these POSIX calls are left out of the
// Windows build.

namespace tarvik::testing {

// Runs `body` in a forked child and answers the text it returned, or a description of how
// the child ended when it did not return.
std::string RunInChild(const std::function<std::string()>& body);

// In a child: gives up the superuser's rights for those of "nobody", so that permissions
// hold. Answers false when that cannot be done. An ordinary user keeps its rights.
bool DropSuperuserRights();

// Starts the program `path` with `args`, its output thrown away.
pid_t StartProgram(const std::string& path, const std::vector<std::string>& args);
// Waits for a started program to end; answers its wait status.
int WaitForProgram(pid_t pid);
// The wait status of a started program that has ended, or nothing while it runs.
std::optional<int> EndedProgram(pid_t pid);

// How a program run to its end went.
struct ProgramRun {
  std::optional<int> exit_code;  // none when it was ended by a signal or ran too long
  bool ran_too_long = false;
  std::string out;  // empty when the output went to a file
  std::string err;
};

struct ProgramOptions {
  std::filesystem::path working_directory{};    // empty: the test's own
  std::filesystem::path output_file{};          // empty: the output is caught
  std::chrono::milliseconds time_limit{10000};  // then the program is killed
  // The most address space the program may take, in bytes, as `ulimit -v` sets it; none: as
  // much as the test's.
  std::optional<std::uint64_t> address_space{};
};

// Runs the program `path` with `args` to its end, or kills it at the time limit.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      const ProgramOptions& options = {});

}  // namespace tarvik::testing
