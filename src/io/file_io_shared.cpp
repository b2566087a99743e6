// The parts of the file layer that are the same on every platform: they are built on the
// platform's File and its other calls, and touch the system only through them.

#include "io/file_io_shared.h"

#include <algorithm>

#include "io/disk_changes.h"
#include "io/fault_injection.h"
#include "io/path_separator.h"

namespace tarvik {

Error InjectedError(const std::string& path, FileOp op) {
  return InjectedError(PathFromText(path), op);
}

Error EndOfFileError(const fs::path& path) {
  return Error{TextOfPath(path), "the file ends before the data it should hold"};
}

Error KeptFileError(const fs::path& path, const std::string& what) {
  return Error{TextOfPath(path), "this is " + what + ", which is left as it is",
               ErrorKind::kExists};
}

// The text behind `what` is kept as a view and not copied, so it must outlive this object; `name`
// is owned.
void KeptFiles::Add(FileIdentity identity, std::string_view what, std::string name) {
  files_.push_back({identity, what, std::move(name)});
}

// Compares identities, not paths, so a kept file is found under any of its names. The two texts
// are joined with nothing between them: "the input " and "a.txt" give "the input a.txt", so `what`
// has to bring its own space.
std::optional<std::string> KeptFiles::Find(FileIdentity identity) const {
  for (const Kept& kept : files_) {
    if (kept.identity == identity) return std::string(kept.what) + kept.name;
  }
  return std::nullopt;
}

Status KeptFiles::Check(FileIdentity identity, const std::string& path) const {
  if (auto what = Find(identity)) return KeptFileError(PathFromText(path), *what);
  return {};
}

// Hands back an open file whose old bytes may still be there; cutting them is left to the caller,
// as Create does. `path` is moved from only in the returns that need it no more, because the error
// texts and the removals use it before that.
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
    // The close above comes first because some systems refuse to remove a file that is still open.
    TARVIK_TRY(RemoveFileText(path, within));
    return CreateExclusiveText(std::move(path), within);
  }
  return file;
}

Result<File> File::Create(const fs::path& path, const KeptFiles& kept) {
  TARVIK_ASSIGN(file, OpenForWriting(TextOfPath(path), kept, nullptr));
  // `length_when_opened_` is zero for an empty file, which needs no cut. It is set to zero below
  // so that it does not go on telling of bytes that are gone.
  if (file.length_when_opened_ > 0) TARVIK_TRY(file.Truncate());
  file.length_when_opened_ = 0;
  return file;
}

// The source is left with kNoHandle, so its destructor releases nothing and the handle has one
// owner.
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
  // Without this test a self-move would release the handle and then go on holding it as if it were
  // open.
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
  // A second call keeps the Turns already made, since threads may be using it.
  if (!write_turns_) write_turns_ = std::make_unique<Turns>(kMostWritingThreads);
}

File::~File() {
  if (descriptor_ != kNoHandle) Release(descriptor_);
}

// `prefix_` is copied from `path_`, as the parameter has been moved from by then; `path_` must
// therefore be declared before `prefix_`. With '/' as the separator, "out" gives the prefix
// "out/", and "out/" stays as it is. An empty path keeps an empty prefix, so names are not turned
// into paths from the root.
Folder::Folder(File::Handle handle, std::string path)
    : handle_(handle), path_(std::move(path)), prefix_(path_) {
  if (!prefix_.empty() && kPathSeparators.find(prefix_.back()) == std::string_view::npos) {
    prefix_ += kPathSeparator;
  }
}

Folder::Folder(Folder&& other) noexcept
    : handle_(std::exchange(other.handle_, File::kNoHandle)),
      path_(std::move(other.path_)),
      prefix_(std::move(other.prefix_)),
      disk_prefix_(std::move(other.disk_prefix_)),
      exists_(other.exists_) {}

Folder::~Folder() {
  if (handle_ != File::kNoHandle) File::Release(handle_);
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, File::kNoHandle)) {}

FolderLock::~FolderLock() {
  if (handle_ != File::kNoHandle) File::Release(handle_);
}

// Changes the name the folder goes by, not where it is. If "tmp" is shown as "out", PathOf("a")
// gives "out/a" while DiskPathOf("a") still gives "tmp/a".
void Folder::ShowAs(std::string path) {
  if (handle_ == File::kNoHandle) return;
  // A temporary folder works out the new prefix by the constructor's rule; having no handle, it
  // releases nothing.
  Folder shown(File::kNoHandle, std::move(path));
  // Only the first change records the prefix, as by the second one `prefix_` is already a shown
  // name.
  if (disk_prefix_.empty()) disk_prefix_ = prefix_;
  path_ = std::move(shown.path_);
  prefix_ = std::move(shown.prefix_);
}

std::string Folder::DiskPathOf(std::string_view name) const {
  return std::string(disk_prefix_.empty() ? prefix_ : disk_prefix_).append(name);
}

void File::ShowAs(std::string path) {
  if (disk_path_.empty() && ObservingDiskChanges()) disk_path_ = path_;
  path_ = std::move(path);
}

// Unlike ShowAs, this replaces a disk path noted earlier, because the file itself now has another
// place.
void File::MovedTo(const Folder& folder, std::string_view name) {
  path_ = folder.PathOf(name);
  disk_path_ = ObservingDiskChanges() ? folder.DiskPathOf(name) : std::string();
}

void File::NoteDiskPath(const Folder* within) {
  if (within == nullptr || !ObservingDiskChanges()) return;
  if (const char* name = within->NameWithin(path_)) disk_path_ = within->DiskPathOf(name);
}

std::string Folder::PathOf(std::string_view name) const {
  std::string path;
  path.reserve(prefix_.size() + name.size());
  path.append(prefix_).append(name);
  return path;
}

// The result points into the caller's string and is good only while that string lives unchanged.
// With the prefix "out/", "out/a/b" gives "a/b"; "out/" alone gives nullptr, as no name is left.
const char* Folder::NameWithin(const std::string& path) const {
  if (handle_ == File::kNoHandle || path.size() <= prefix_.size() ||
      std::string_view(path).substr(0, prefix_.size()) != prefix_) {
    return nullptr;
  }
  return path.c_str() + prefix_.size();
}

Status File::WriteAll(std::span<const std::uint8_t> bytes) {
  // The fault point is passed before any byte goes out, so an injected failure leaves the file as
  // it was before this call.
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

// One read may bring fewer bytes than asked, so this goes on until the buffer is full. For 10
// bytes at offset 100, a read of 4 leaves 6 to fetch at 104. A count of zero with bytes still
// wanted means the file is too short.
Status File::ReadExactAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  while (!buffer.empty()) {
    TARVIK_ASSIGN(count, ReadSomeAt(offset, buffer));
    if (count == 0) return EndOfFileError(path());
    offset += count;
    buffer = buffer.subspan(count);
  }
  return {};
}

SequentialReader::SequentialReader(File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size) {}

// Unread bytes lie between `begin_` and `end_`, and `next_offset_` is where the next refill
// starts. With a buffer of 8, a request for 5 leaves 3; a request for 6 then takes those 3,
// refills from offset 8 and takes 3 more.
Status SequentialReader::ReadExact(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    if (begin_ == end_) {
      TARVIK_ASSIGN(count, file_.ReadSomeAt(next_offset_, buffer_));
      if (count == 0) return EndOfFileError(file_.path());
      next_offset_ += count;
      begin_ = 0;
      end_ = count;
    }
    std::size_t take = std::min(bytes.size(), end_ - begin_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), take, bytes.begin());
    begin_ += take;
    bytes = bytes.subspan(take);
  }
  return {};
}

Status MakeDirectoryUnlessThere(const fs::path& path) {
  // Making comes before looking, so a directory that another program makes at the same moment
  // counts as success. If something else stands there, the first error is the one returned.
  Status made = MakeDirectory(path);
  if (made) return made;
  auto there = StatEntryNoFollow(path);
  return there.ok() && there->kind == EntryKind::kDirectory ? Status() : made;
}

namespace {

// What stands at `path` (not following a link), unless it is a file in `kept`: that is the
// failure. Nothing there, or a look that fails, answers kMissing.
Result<EntryInfo> EntryUnlessKept(const fs::path& path, const KeptFiles& kept) {
  auto entry = StatEntryNoFollow(path);
  if (!entry) return EntryInfo{};
  if (entry->kind == EntryKind::kMissing) return *entry;
  if (auto what = kept.Find(entry->identity)) return KeptFileError(path, *what);
  return *entry;
}

}  // namespace

Status MakeDirectoryAndParents(const fs::path& path) {
  TARVIK_ASSIGN(entry, StatEntry(path));
  if (entry.kind == EntryKind::kDirectory) return {};
  fs::path parent = path.parent_path();
  // With only "/a" there, "/a/b/c" recurses to "/a", then makes "b" and "c" on the way back. An
  // empty parent ends a relative path, and a parent equal to the path ends at the root.
  if (entry.kind == EntryKind::kMissing && !parent.empty() && parent != path) {
    TARVIK_TRY(MakeDirectoryAndParents(parent));
  }
  return MakeDirectoryUnlessThere(path);
}

// Fails only for a kept file; a removal that does not succeed is not reported.
Status RemoveUnlessKept(const fs::path& path, const KeptFiles& kept) {
  TARVIK_ASSIGN(entry, EntryUnlessKept(path, kept));
  if (entry.kind != EntryKind::kMissing) (void)RemoveFile(path);
  return {};
}

Status CheckNotKept(const fs::path& path, const KeptFiles& kept) {
  return EntryUnlessKept(path, kept).status();
}

// The name alone proves nothing, as another file may have taken it, so the identity must match
// too. Links are not followed: a link to the right file is refused.
Status CheckStillTheFile(const fs::path& path, FileIdentity identity) {
  TARVIK_ASSIGN(entry, StatEntryNoFollow(path));
  if (entry.kind == EntryKind::kRegularFile && entry.identity == identity) return {};
  return Error{TextOfPath(path),
               "this is no longer the file this run wrote (another program replaced or removed "
               "it), so it is not put in place"};
}

}  // namespace tarvik
