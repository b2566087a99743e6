// rebuild_reference MASTER TREE OUT: the least work that writes the rebuilt master data file
// of MASTER from TREE so that it appears whole and survives a power cut. Reads the header and
// table, takes each tree file's length with one stat, writes header and table with offsets
// laid end to end behind the table into OUT.TEMP, then appends every tree file with the
// kernel's copy call, flushes the file, renames it to OUT and flushes the folder. No
// case-ignoring look-up (the tree is taken as extracted, TREE/<type>/<name> exactly), no
// progress, no checks beyond what the calls report. The yardstick for `tarvik create`; none of
// the project's code is used.
//
// rebuild_reference --update [--write-back] MASTER TREE: the same steps as an update that
// keeps a backup: writes MASTER.TEMP, flushes it, gives the old master the second name
// MASTER.BAK (removing an older one) and flushes the folder, so that the backup's name is on
// the disk before the master's changes, renames MASTER.TEMP to MASTER and flushes the folder
// again. With --write-back the disk starts writing the appended data every 8 MiB
// (sync_file_range), so that the flush at the end has little left to wait for.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr std::uint64_t kWriteBackStep = 8 << 20;

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void FlushFolderOf(const std::string& path) {
  int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::fsync(folder) != 0) Fail(FolderOf(path));
  ::close(folder);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool update = !args.empty() && args[0] == "--update";
  if (update) args.erase(args.begin());
  bool write_back = update && !args.empty() && args[0] == "--write-back";
  if (write_back) args.erase(args.begin());
  if (args.size() != (update ? 2u : 3u)) {
    std::fprintf(stderr,
                 "usage: rebuild_reference MASTER TREE OUT\n"
                 "       rebuild_reference --update [--write-back] MASTER TREE\n");
    return 2;
  }
  const std::string& master_path = args[0];
  const std::string& tree = args[1];
  const std::string final_path = update ? master_path : args[2];
  const std::string out_path = final_path + ".TEMP";
  int master = ::open(master_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (master < 0) Fail(master_path);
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

  ::close(master);
  int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(out_path);
  for (std::size_t done = 0; done < table.size();) {
    ssize_t written = ::write(out, table.data() + done, table.size() - done);
    if (written <= 0) Fail(out_path);
    done += static_cast<std::size_t>(written);
  }
  std::uint64_t appended = table.size();
  std::uint64_t written_back = 0;
  for (std::size_t i = 0; i < records; ++i) {
    int in = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail(paths[i]);
    for (std::uint64_t left = sizes[i]; left > 0;) {
      ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
      if (moved <= 0) Fail(paths[i]);
      left -= static_cast<std::uint64_t>(moved);
    }
    ::close(in);
    appended += sizes[i];
    if (write_back && appended - written_back >= kWriteBackStep) {
      if (::sync_file_range(out, static_cast<off_t>(written_back),
                            static_cast<off_t>(appended - written_back),
                            SYNC_FILE_RANGE_WRITE) != 0) {
        Fail(out_path);
      }
      written_back = appended;
    }
  }
  if (::fsync(out) != 0) Fail(out_path);
  if (::close(out) != 0) Fail(out_path);
  if (update) {
    const std::string backup = master_path + ".BAK";
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT) Fail(backup);
    if (::link(master_path.c_str(), backup.c_str()) != 0) Fail(backup);
    FlushFolderOf(master_path);
  }
  if (::rename(out_path.c_str(), final_path.c_str()) != 0) Fail(final_path);
  FlushFolderOf(final_path);
  return 0;
}
