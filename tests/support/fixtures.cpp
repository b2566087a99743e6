/*
 * Builds master data files byte by byte and gives tests the folders, mounts and planned failures
 * they run against. Build() lays out a header, a table and then the data, and WriteBytes puts the
 * result on disk, usually inside a TempDir. The objects that change the system undo it in their
 * destructors, so an OwnMount on a folder inside a TempDir must be declared after it: it is then
 * unmounted before the folder is removed. FailOperations keeps its counts behind a mutex because
 * several threads may ask it at once.
 */
#include "support/fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tarvik::testing {
namespace {

// Four bytes of identifier, nine header bytes and the two of the count. Default offsets rest on
// this sum, so an identifier or header_bytes of another length needs explicit offsets.
constexpr std::size_t kHeaderSize = 15;
// 12 bytes of name, the bundle byte, then four bytes each for offset and size.
constexpr std::size_t kRecordSize = 21;
constexpr std::size_t kNameSize = 12;

}  // namespace

void PutBigEndian32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes MasterFixture::Build() const {
  Bytes out = ToBytes(identifier);
  out.insert(out.end(), header_bytes.begin(), header_bytes.end());
  // A given count changes these two bytes alone; the table still holds every record, so a test can
  // make the two disagree.
  std::uint16_t record_count = count.value_or(static_cast<std::uint16_t>(records.size()));
  out.push_back(static_cast<std::uint8_t>(record_count >> 8));
  out.push_back(static_cast<std::uint8_t>(record_count & 0xFF));
  // Where the first record's data goes: with two records 15 + 2 * 21 = 57.
  auto offset = static_cast<std::uint32_t>(kHeaderSize + kRecordSize * records.size());
  for (const FixtureRecord& record : records) {
    Bytes name = ToBytes(record.name.substr(0, kNameSize));
    name.resize(kNameSize, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(record.bundle_byte);
    PutBigEndian32(out, record.offset.value_or(offset));
    PutBigEndian32(out, record.size.value_or(static_cast<std::uint32_t>(record.data.size())));
    // Moves on by the real length of the data even when the record states another offset or size,
    // so one false entry leaves the defaults of the later ones right.
    offset += static_cast<std::uint32_t>(record.data.size());
  }
  for (const FixtureRecord& record : records)
    out.insert(out.end(), record.data.begin(), record.data.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

MasterFixture LargestTable() {
  MasterFixture fixture;
  for (int i = 0; i < 32767; ++i) {
    char name[13];
    std::snprintf(name, sizeof name, "F%05d.%s", i, i % 2 ? "SB" : "JAS");
    // Indexes 0, 3, ..., 32766 get the byte, which makes 10923 records with data.
    fixture.records.push_back({name, i % 3 ? "" : "x"});
  }
  return fixture;
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // One check covers the open as well: a stream that failed to open stays failed through the
  // write.
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path) {
  Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A name no other folder in the temporary folder has: created exclusively, tried again on a
// clash.
TempDir::TempDir() {
  constexpr int kAttempts = 100;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "tarvik-test-%016llx",
                  static_cast<unsigned long long>(random()));
    fs::path candidate = fs::temp_directory_path() / name;
    // False means that a folder of this name already exists, so the next attempt draws another
    // name; other errors throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken the owner's rights from the folder, and without them its entries could
  // not be removed. The error code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

// Creates a lower-case file and looks for it in upper case. The folder must be writable and hold
// neither name beforehand.
bool TellsCaseApart(const fs::path& folder) {
  fs::path probe = folder / "case-probe";
  WriteBytes(probe, {});
  bool apart = !fs::exists(folder / "CASE-PROBE");
  fs::remove(probe);
  return apart;
}

std::string StoredFileName(std::string name) {
#ifdef _WIN32
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
#endif
  return name;
}

bool RunningUnderWine() {
#ifdef _WIN32
  HMODULE system_library = ::GetModuleHandleW(L"ntdll.dll");
  // Wine's ntdll exports this function and that of Windows does not.
  return system_library != nullptr && ::GetProcAddress(system_library, "wine_get_version");
#else
  return false;
#endif
}

bool FailOperations::ShouldFail(FileOp op) {
  std::lock_guard lock(mutex_);
  // Counts before comparing, so the first call of a kind is number 1: {op, 2} fails the second
  // call only.
  std::pair<FileOp, int> call{op, ++seen_[op]};
  return std::find(failing_.begin(), failing_.end(), call) != failing_.end();
}

int FailOperations::Seen(FileOp op) const {
  std::lock_guard lock(mutex_);
  auto seen = seen_.find(op);
  return seen == seen_.end() ? 0 : seen->second;
}

// Windows has no tmpfs to mount: the folder is there, and no file system is mounted on it.
OwnMount::OwnMount(const fs::path& at, [[maybe_unused]] const std::string& type,
                   [[maybe_unused]] const std::string& options)
    : at_(at) {
  fs::create_directories(at_);
#ifndef _WIN32
  // A refused mount is no error here: mounted_ stays false and the destructor leaves the folder
  // alone.
  mounted_ = ::mount("tarvik-test", at_.c_str(), type.c_str(), 0, options.c_str()) == 0;
#endif
}

OwnMount::~OwnMount() {
#ifndef _WIN32
  // A plain umount fails while something still uses the mount; detaching takes it out of the
  // folder tree at once, so the folder around it can go.
  if (mounted_ && ::umount(at_.c_str()) != 0) ::umount2(at_.c_str(), MNT_DETACH);
#endif
}

std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // The generic form has forward slashes on Windows too, so the same expected lists serve both
    // platforms.
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tarvik::testing
