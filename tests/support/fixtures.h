#pragma once
// Small master data files and folders built in code for tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/fault_injection.h"

namespace tarvik {
namespace fs = std::filesystem;
}

namespace tarvik::testing {

// Words in the system's reason for a file that is not there, and for an input/output error.
#ifdef _WIN32
inline constexpr char kReasonNoSuchFile[] = "(system error 2)";
inline constexpr char kReasonInputOutput[] = "(system error 1117)";
#else
inline constexpr char kReasonNoSuchFile[] = "No such file";
inline constexpr char kReasonInputOutput[] = "Input/output error";
#endif

// Whether the file system of `folder` tells names apart that differ only in case.
bool TellsCaseApart(const fs::path& folder);

// The name under which the platform's file system keeps a file created as `name`: Windows
// drops trailing dots and spaces, Linux keeps every name as given.
std::string StoredFileName(std::string name);

// Whether the test runs under Wine, which is not Windows in speed.
bool RunningUnderWine();

// Tests of tens of thousands of files skip themselves under Wine, where each new name is
// looked up in its folder without regard to case, one by one, and a run takes many minutes.
#define TARVIK_SKIP_MANY_FILES_UNDER_WINE()                                                \
  if (::tarvik::testing::RunningUnderWine())                                               \
  GTEST_SKIP() << "tens of thousands of files take many minutes under Wine; this runs on " \
                  "Linux and on Windows itself"

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& text);

// Appends the value's four bytes, big-endian, as the table holds offsets and sizes.
void PutBigEndian32(Bytes& out, std::uint32_t value);

// One table record and its data. The name field is the name padded with zero bytes to 12
// (a longer `name` is cut); `offset` and `size` default to the laid-out values.
struct FixtureRecord {
  std::string name{};
  std::string data{};
  std::uint8_t bundle_byte = 1;
  std::optional<std::uint32_t> offset{};
  std::optional<std::uint32_t> size{};
};

// A master data file with the usual layout: header, table, then every record's data back to
// back in table order, starting right behind the table.
struct MasterFixture {
  std::string identifier = "QTBL";
  Bytes header_bytes = Bytes(9, 0);
  std::optional<std::uint16_t> count;  // defaults to the number of records
  std::vector<FixtureRecord> records;
  std::string trailer;  // bytes behind the last record's data

  Bytes Build() const;
};

// The largest table there is: 32767 records named F00000.JAS, F00001.SB, ..., every third
// one holding one byte, the others empty.
MasterFixture LargestTable();

void WriteBytes(const fs::path& path, const Bytes& bytes);
Bytes ReadBytes(const fs::path& path);
std::string ReadText(const fs::path& path);

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Fails the given operations, each named by its kind and its count within that kind.
class FailOperations : public FaultPlan {
 public:
  explicit FailOperations(std::vector<std::pair<FileOp, int>> failing)
      : failing_(std::move(failing)) {}
  bool ShouldFail(FileOp op) override;
  // How many operations of this kind it has seen.
  int Seen(FileOp op) const;

 private:
  std::vector<std::pair<FileOp, int>> failing_;
  // The threads of one command count their operations one at a time.
  mutable std::mutex mutex_;
  std::map<FileOp, int> seen_;
};

// A file system of its own of the kind `type` (as mount(8) names it), mounted on the folder `at`
// (made when missing) with the mount options `options`; unmounted when the object goes, before
// the folder around it. Mounting needs the superuser (and the system's support for the kind):
// without it mounted() answers false and the test skips its case.
class OwnMount {
 public:
  OwnMount(const fs::path& at, const std::string& type, const std::string& options);
  ~OwnMount();
  OwnMount(const OwnMount&) = delete;
  OwnMount& operator=(const OwnMount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A tmpfs of its own, so that a test has a second file system, of `size` bytes (a mount option
// such as "64m").
class OwnTmpfs : public OwnMount {
 public:
  explicit OwnTmpfs(const fs::path& at, const std::string& size = "64m")
      : OwnMount(at, "tmpfs", "size=" + size) {}
};

// Every regular file below `root`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const fs::path& root);

}  // namespace tarvik::testing
