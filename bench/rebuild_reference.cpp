// rebuild_reference MASTER TREE OUT: the least work that writes the rebuilt master data file
// of MASTER from TREE. Reads the header and table, takes each tree file's length with one
// stat, writes header and table with offsets laid end to end behind the table, then appends
// every tree file with the kernel's copy call. No case-ignoring look-up (the tree is taken as
// extracted, TREE/<type>/<name> exactly), no progress, no checks beyond what the calls report.
// The yardstick for `tarvik create`; none of the project's code is used.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "rebuild_reference: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

void ReadExact(int descriptor, std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t got = ::read(descriptor, bytes, count);
    if (got <= 0) Fail("read");
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

// The name's type: the text behind a dot among its last five characters, else its last four.
std::string TypeOf(const std::string& name) {
  std::size_t start = name.size() >= 4 ? name.size() - 4 : 0;
  std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot + 5 >= name.size() ? name.substr(dot + 1)
                                                            : name.substr(start);
}

void PutBigEndian32(std::uint64_t value, std::uint8_t* out) {
  for (int i = 3; i >= 0; --i, value >>= 8) out[i] = static_cast<std::uint8_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rebuild_reference MASTER TREE OUT\n");
    return 2;
  }
  const std::string tree = argv[2];
  int master = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (master < 0) Fail(argv[1]);
  std::uint8_t header[15];
  ReadExact(master, header, 15);
  std::size_t records = std::size_t{header[13]} * 256 + header[14];
  std::vector<std::uint8_t> table(15 + 21 * records);
  std::memcpy(table.data(), header, 15);
  ReadExact(master, table.data() + 15, 21 * records);

  std::vector<std::string> paths(records);
  std::vector<std::uint64_t> sizes(records);
  std::uint64_t offset = table.size();
  for (std::size_t i = 0; i < records; ++i) {
    std::uint8_t* record = table.data() + 15 + 21 * i;
    std::string name;
    for (int k = 0; k < 12; ++k) {
      if (record[k] != 0) name += static_cast<char>(record[k]);
    }
    paths[i] = tree + "/" + TypeOf(name) + "/" + name;
    struct stat info {};
    if (::stat(paths[i].c_str(), &info) != 0) Fail(paths[i]);
    sizes[i] = static_cast<std::uint64_t>(info.st_size);
    PutBigEndian32(offset, record + 13);
    PutBigEndian32(sizes[i], record + 17);
    offset += sizes[i];
  }

  int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(argv[3]);
  for (std::size_t done = 0; done < table.size();) {
    ssize_t written = ::write(out, table.data() + done, table.size() - done);
    if (written <= 0) Fail(argv[3]);
    done += static_cast<std::size_t>(written);
  }
  for (std::size_t i = 0; i < records; ++i) {
    int in = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail(paths[i]);
    for (std::uint64_t left = sizes[i]; left > 0;) {
      ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
      if (moved <= 0) Fail(paths[i]);
      left -= static_cast<std::uint64_t>(moved);
    }
    ::close(in);
  }
  if (::close(out) != 0) Fail(argv[3]);
  return 0;
}
