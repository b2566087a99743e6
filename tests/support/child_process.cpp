/*
 * Runs test code or whole programs in separate processes and brings back what they returned or
 * printed. On POSIX systems, `RunInChild` forks and sends text back through a pipe, while
 * `RunProgram` also catches both output streams under a time limit. `StartProgram` only hands out
 * a process id, whose status must then be collected with `WaitForProgram` or `EndedProgram`. On
 * Windows the same functions exist but throw `std::logic_error`.
 */
#include "support/child_process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;
#else
#include <stdexcept>
#endif

namespace tarvik::testing {

#ifndef _WIN32

// The child has its own copy of memory, so the returned text is the only thing that comes back
// from `body`. The child leaves through `_exit`, which skips exit handlers and does not flush
// stdio buffers copied from the parent.
std::string RunInChild(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string answer;
    // Sent back as text, because an exception cannot cross from the child to the parent.
    try {
      answer = body();
    } catch (const std::exception& error) {
      answer = std::string("the child threw: ") + error.what();
    }
    // A write to a pipe may take only part of the data, so the rest is sent from where the last
    // one stopped.
    for (std::size_t at = 0; at < answer.size();) {
      ssize_t written = ::write(pipe_ends[1], answer.data() + at, answer.size() - at);
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string answer;
  char buffer[4096];
  // Reading ends when no write end is left open, which is why the parent closed its own first. It
  // reads before waiting, since a child with an answer larger than the pipe holds would otherwise
  // block forever.
  for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by signal takes precedence over any text already received; SIGKILL, for example, is
  // reported as signal 9.
  if (WIFSIGNALED(status))
    return "the child was ended by signal " + std::to_string(WTERMSIG(status));
  return answer;
}

bool DropSuperuserRights() {
  if (::geteuid() != 0) return true;
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return false;
  // The user id must go last: without the superuser's id the process may no longer change its
  // groups. The final check confirms that the rights are really gone.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
         ::setuid(nobody->pw_uid) == 0 && ::geteuid() != 0;
}

pid_t StartProgram(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // `argv` points into the strings of `words`, so `words` must be complete before this loop and
  // outlive the spawn call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The error comes back as the return value, not through `errno`.
  int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + path);
  return pid;
}

// Tries again when a signal interrupts the wait. The answer is the raw wait status, to be taken
// apart with `WIFEXITED` and its relatives, not an exit code.
int WaitForProgram(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Does not block. Collecting the status also removes the ended process from the system's table, so
// it can be had only once per process.
std::optional<int> EndedProgram(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) == pid) return status;
  return std::nullopt;
}

namespace {

// Reads what is there on `descriptor` into `text`; false once it has ended.
bool Drain(int descriptor, std::string& text) {
  char buffer[4096];
  ssize_t count = ::read(descriptor, buffer, sizeof buffer);
  if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
  return count > 0 || (count < 0 && errno == EINTR);
}

}  // namespace

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      const ProgramOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the new program; the copies made by `dup2`
  // stay open. The pipes therefore end when the program's own output streams close.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Exit code 127 stands for a failed setup or `execv`, so a test that sees it may be looking at
    // a program that never started.
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(127);
    }
    int out = options.output_file.empty()
                  ? out_pipe[1]
                  : ::open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    // Set between fork and exec, so the limit binds the program and not the test.
    if (options.address_space) {
      rlimit limit{*options.address_space, *options.address_space};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    std::vector<std::string> words = {path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramRun run;
  auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  pollfd ends[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_ends = 2;
  while (open_ends > 0) {
    // Worked out anew each round, so the limit covers the whole run and not each wait: with 10000
    // ms allowed and 9400 used, `poll` gets 600.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.ran_too_long = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(ends, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (pollfd& end : ends) {
      // `poll` skips negative descriptors, which is how a finished pipe is taken out. A closed
      // pipe also sets `revents`, and the read that follows finds its end.
      if (end.fd < 0 || end.revents == 0) continue;
      if (!Drain(end.fd, end.fd == out_pipe[0] ? run.out : run.err)) {
        end.fd = -1;
        --open_ends;
      }
    }
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = WaitForProgram(pid);
  // A program that ended by a signal or was killed at the limit has no exit code, so the field
  // stays empty.
  if (!run.ran_too_long && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  return run;
}
#else

// Windows has neither fork nor these rights; the tests that need them are left out of the
// Windows build, so reaching these is a fault of the test.
std::string RunInChild(const std::function<std::string()>&) {
  throw std::logic_error("RunInChild needs fork");
}
bool DropSuperuserRights() { throw std::logic_error("DropSuperuserRights needs POSIX users"); }
pid_t StartProgram(const std::string&, const std::vector<std::string>&) {
  throw std::logic_error("StartProgram needs POSIX processes");
}
int WaitForProgram(pid_t) { throw std::logic_error("WaitForProgram needs POSIX processes"); }
std::optional<int> EndedProgram(pid_t) {
  throw std::logic_error("EndedProgram needs POSIX processes");
}
ProgramRun RunProgram(const std::string&, const std::vector<std::string>&, const ProgramOptions&) {
  throw std::logic_error("RunProgram needs POSIX processes");
}

#endif

}  // namespace tarvik::testing
