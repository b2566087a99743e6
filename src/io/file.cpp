// The parts of File that are the same on every platform: they are built on the platform's own
// calls of File and the other calls of the file layer, and touch the system only through them.

#include "io/file.h"

#include <memory>
#include <utility>

#include "io/disk_changes.h"
#include "io/entries.h"
#include "io/failures.h"
#include "io/folder.h"

namespace tarvik {

Result<File> File::OpenForWriting(std::string path, const KeptFiles& kept, const Folder* within) {
  auto opened = OpenToReplace(path, within);
  // A link of that name goes, and a new file takes its place.
  if (!opened && opened.error().kind == ErrorKind::kLinkInTheWay) {
    TARVIK_TRY(RemoveFileText(path, within));
    return CreateExclusiveText(std::move(path), within);
  }
  if (!opened) return opened.error();
  File file = std::move(opened.value());
  // Only now, with the file open and known, may it lose its content.
  if (auto what = kept.Find(file.identity())) return KeptFileError(PathFromText(path), *what);
  // A file with a second name elsewhere (a hard link) keeps its bytes there: this name gets
  // a file of its own.
  if (file.link_count_ > 1) {
    (void)file.Close();  // nothing was written to it
    TARVIK_TRY(RemoveFileText(path, within));
    return CreateExclusiveText(std::move(path), within);
  }
  return file;
}

Result<File> File::Create(const fs::path& path, const KeptFiles& kept) {
  TARVIK_ASSIGN(file, OpenForWriting(TextOfPath(path), kept, nullptr));
  if (file.length_when_opened_ > 0) TARVIK_TRY(file.Truncate());
  file.length_when_opened_ = 0;
  return file;
}

File::File(File&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, kNoHandle)),
      path_(std::move(other.path_)),
      disk_path_(std::move(other.disk_path_)),
      write_turns_(std::move(other.write_turns_)),
      length_when_opened_(other.length_when_opened_),
      allocated_when_opened_(other.allocated_when_opened_),
      allocation_unit_(other.allocation_unit_),
      link_count_(other.link_count_),
      identity_(other.identity_),
      ownership_(other.ownership_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (descriptor_ != kNoHandle) Release(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, kNoHandle);
    path_ = std::move(other.path_);
    disk_path_ = std::move(other.disk_path_);
    write_turns_ = std::move(other.write_turns_);
    length_when_opened_ = other.length_when_opened_;
    allocated_when_opened_ = other.allocated_when_opened_;
    allocation_unit_ = other.allocation_unit_;
    link_count_ = other.link_count_;
    identity_ = other.identity_;
    ownership_ = other.ownership_;
  }
  return *this;
}

void File::LimitWritingThreads() {
  if (!write_turns_) write_turns_ = std::make_unique<Turns>(kMostWritingThreads);
}

File::~File() {
  if (descriptor_ != kNoHandle) Release(descriptor_);
}

void File::ShowAs(std::string path) {
  if (disk_path_.empty() && ObservingDiskChanges()) disk_path_ = path_;
  path_ = std::move(path);
}

void File::MovedTo(const Folder& folder, std::string_view name) {
  path_ = folder.PathOf(name);
  disk_path_ = ObservingDiskChanges() ? folder.DiskPathOf(name) : std::string();
}

void File::NoteDiskPath(const Folder* within) {
  if (within == nullptr || !ObservingDiskChanges()) return;
  if (const char* name = within->NameWithin(path_)) disk_path_ = within->DiskPathOf(name);
}

Status File::WriteAll(std::span<const std::uint8_t> bytes) {
  TARVIK_TRY(PassFaultPoint(FileOp::kWrite, path_));
  return WriteEveryByte(bytes);
}

Status File::WriteAllAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  TARVIK_TRY(PassFaultPoint(FileOp::kWrite, path_));
  return WriteEveryByteAt(offset, bytes);
}

Result<std::size_t> File::ReadSomeAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  TARVIK_TRY(PassFaultPoint(FileOp::kRead, path_));
  return ReadOnceAt(offset, buffer);
}

Status File::ReadExactAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    TARVIK_ASSIGN(count, ReadSomeAt(offset, buffer));
    if (count == 0) return EndOfFileError(path());
    offset += count;
    buffer = buffer.subspan(count);
  }
  return {};
}

}  // namespace tarvik
