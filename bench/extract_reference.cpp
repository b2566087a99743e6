// extract_reference MASTER TREE: the least work that writes the extracted tree of MASTER into
// TREE. Maps the master data file, reads its table, creates each type's folder the first
// time the type turns up, and writes every entry with one open, one write from the mapping
// and one close, in table order. No case-ignoring look-up, no progress, no checks beyond what
// the calls report. The yardstick for `tarvik extract`; none of the project's code is used.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "extract_reference: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// The name's type: the text behind a dot among its last five characters, else its last four.
std::string TypeOf(const std::string& name) {
  std::size_t start = name.size() >= 4 ? name.size() - 4 : 0;
  std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot + 5 >= name.size() ? name.substr(dot + 1)
                                                            : name.substr(start);
}

std::uint64_t BigEndian32(const std::uint8_t* bytes) {
  return std::uint64_t{bytes[0]} << 24 | std::uint64_t{bytes[1]} << 16 |
         std::uint64_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: extract_reference MASTER TREE\n");
    return 2;
  }
  const std::string tree = argv[2];
  int master = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (master < 0) Fail(argv[1]);
  struct stat info {};
  if (::fstat(master, &info) != 0) Fail(argv[1]);
  auto length = static_cast<std::size_t>(info.st_size);
  void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, master, 0);
  if (mapped == MAP_FAILED) Fail(argv[1]);
  const auto* bytes = static_cast<const std::uint8_t*>(mapped);

  std::size_t records = std::size_t{bytes[13]} * 256 + bytes[14];
  std::set<std::string> folders;
  for (std::size_t i = 0; i < records; ++i) {
    const std::uint8_t* record = bytes + 15 + 21 * i;
    std::string name;
    for (int k = 0; k < 12; ++k) {
      if (record[k] != 0) name += static_cast<char>(record[k]);
    }
    std::string folder = tree + "/" + TypeOf(name);
    if (folders.insert(folder).second && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail(folder);
    }
    std::string path = folder + "/" + name;
    std::uint64_t offset = BigEndian32(record + 13);
    std::uint64_t size = BigEndian32(record + 17);
    int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) Fail(path);
    for (std::uint64_t done = 0; done < size;) {
      ssize_t written = ::write(out, bytes + offset + done, size - done);
      if (written <= 0) Fail(path);
      done += static_cast<std::uint64_t>(written);
    }
    if (::close(out) != 0) Fail(path);
  }
  return 0;
}
