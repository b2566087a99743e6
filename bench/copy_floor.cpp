// copy_floor SOURCE OUT: the least work of any update that writes a whole new master data file
// and has it on the disk: a copy of SOURCE into OUT, which must not be there yet, by the
// kernel's copy call (as cp does), then fdatasync. Nothing is looked at, named or kept.
//
// copy_floor --replace SOURCE OUT: the same into OUT.TEMP, then renamed over OUT, which must be
// there: the older file's blocks are given back inside the timing, as an update with backup gives
// back those of the older backup.
//
// The floor that `tarvik create --partial --update` is held against; none of the project's code
// is used.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "copy_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void CopyAndFlush(const std::string& source, const std::string& out) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(source);
  struct stat status {};
  if (::fstat(in, &status) != 0) Fail(source);
  int written = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (written < 0) Fail(out);
  for (off_t left = status.st_size; left > 0;) {
    ssize_t copied =
        ::copy_file_range(in, nullptr, written, nullptr, static_cast<std::size_t>(left), 0);
    if (copied <= 0) Fail(out);
    left -= copied;
  }
  if (::fdatasync(written) != 0) Fail(out);
  ::close(written);
  ::close(in);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool replace = !args.empty() && args[0] == "--replace";
  if (replace) args.erase(args.begin());
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: copy_floor [--replace] SOURCE OUT\n");
    return 2;
  }
  const std::string& source = args[0];
  const std::string& out = args[1];
  if (!replace) {
    CopyAndFlush(source, out);
    return 0;
  }
  std::string temporary = out + ".TEMP";
  CopyAndFlush(source, temporary);
  if (::rename(temporary.c_str(), out.c_str()) != 0) Fail(out);
  return 0;
}
