#include "tree/tree_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "core/text_fields.h"
#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_separator.h"
#include "io/process.h"

namespace tarvik {
namespace {

// The endings of the two kinds of work file.
constexpr std::string_view kSpareEnding = ".tmp";
constexpr std::string_view kOwnFolderEnding = ".new";
// How deep the folders of a work folder go: the type folders in it, and their files.
constexpr int kWorkFolderDepth = 1;

// How many names a work file or folder tries before the writer gives up: a name where
// something not this run's own stands already is skipped.
constexpr int kWorkNameAttempts = 16;

// A random part of every work name of this process, beside its number: the number alone is
// not unique across PID namespaces or once the process is gone.
const std::string& ProcessToken() {
  static const std::string token = [] {
    std::random_device source;
    std::uint64_t value = (std::uint64_t{source()} << 32) ^ source();
    std::array<char, 16> digits{};
    auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return std::string(digits.data(), written.ptr);
  }();
  return token;
}

// The work names that this process's extractions hold now. In a tree whose lock an extraction
// holds, every other name of the work form is left over by a run that has ended.
class LiveWorkNames {
 public:
  // A new name, ".tarvik-P-R-N" and `ending` (P the process's number, R its random part, N the
  // name's within it), held until it is given back.
  std::string Take(std::string_view ending) {
    std::lock_guard lock(mutex_);
    std::string name(kWorkFilePrefix);
    name.append(std::to_string(ThisProcessNumber())).append("-").append(ProcessToken());
    name.append("-").append(std::to_string(++last_)).append(ending);
    live_.insert(name);
    return name;
  }
  void GiveBack(const std::string& name) {
    std::lock_guard lock(mutex_);
    live_.erase(name);
  }
  bool Holds(const std::string& name) {
    std::lock_guard lock(mutex_);
    return live_.contains(name);
  }

 private:
  std::mutex mutex_;
  std::set<std::string, std::less<>> live_;
  std::uint64_t last_ = 0;
};

LiveWorkNames& Live() {
  static LiveWorkNames live;
  return live;
}

bool AllDigits(std::string_view text, bool hexadecimal) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [hexadecimal](char c) {
    return (c >= '0' && c <= '9') || (hexadecimal && c >= 'a' && c <= 'f');
  });
}

// Whether `name` has the work form: ".tarvik-P-R-N" (or ".tarvik-P-N", as earlier versions
// made them) and one of the two work endings. Its ending, if so.
std::optional<std::string_view> WorkNameEnding(std::string_view name) {
  if (!name.starts_with(kWorkFilePrefix)) return std::nullopt;
  std::string_view rest = name.substr(kWorkFilePrefix.size());
  std::optional<std::string_view> ending;
  for (std::string_view candidate : {kSpareEnding, kOwnFolderEnding}) {
    if (rest.ends_with(candidate)) ending = candidate;
  }
  if (!ending) return std::nullopt;
  rest.remove_suffix(ending->size());
  std::vector<std::string_view> parts = FieldsOf(rest, '-');
  bool numbers = (parts.size() == 2 || parts.size() == 3) && AllDigits(parts.front(), false) &&
                 AllDigits(parts.back(), false) && (parts.size() == 2 || AllDigits(parts[1], true));
  return numbers ? ending : std::nullopt;
}

// The last name of a path given as text.
std::string_view LastName(std::string_view path) {
  std::size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool SameOwnership(const FileOwnership& a, const FileOwnership& b) {
  return a.mode == b.mode && a.owner == b.owner && a.group == b.group;
}

// Removes the folder `name` of `parent` with what it holds, down to `depth` folders below it;
// nothing is followed through a link.
Status RemoveWorkFolder(const Folder& parent, const std::string& name, int depth) {
  TARVIK_ASSIGN(folder, Folder::HoldWithin(parent, name));
  TARVIK_ASSIGN(names, ListDirectory(folder));
  for (const std::string& entry : names) {
    TARVIK_ASSIGN(info, StatWithinNoFollow(folder, entry));
    if (info.kind == EntryKind::kDirectory && depth > 0) {
      TARVIK_TRY(RemoveWorkFolder(folder, entry, depth - 1));
    } else {
      TARVIK_TRY(RemoveWithin(folder, entry));
    }
  }
  return RemoveWithin(parent, name, true);
}

}  // namespace

TreeWriter::TreeWriter(TreeIndex& tree) : tree_(tree) {
  tree_.MakeNewFoldersWith(
      [this](const Folder& root, std::string_view name) { return MakeFolder(root, name); });
  tree_.OnWorkFiles(
      [this](const Folder& folder, const std::string& name) { RemoveIfLeftOver(folder, name); });
}

// The threads' writers make new files without a name where the platform can: one thread alone
// makes them faster under their names, and only threads queue on a folder's lock.
TreeWriter::TreeWriter(TreeIndex& tree, const TreeWriter& main)
    : tree_(tree), main_(&main), hooks_tree_(false), unnamed_(kFilesCanBeMadeUnnamed) {}

TreeWriter::~TreeWriter() {
  try {
    (void)Finish();
  } catch (...) {
    // Work files that cannot be removed now are removed by the next extraction.
  }
  if (hooks_tree_) {
    tree_.MakeNewFoldersWith({});
    tree_.OnWorkFiles({});
  }
  for (const std::string& name : names_) Live().GiveBack(name);
}

void TreeWriter::TakeOver(const TreeWriter& worker) {
  spoilt_folders_.insert(spoilt_folders_.end(), worker.spoilt_folders_.begin(),
                         worker.spoilt_folders_.end());
}

std::string TreeWriter::TakeWorkName(std::string_view ending) {
  names_.push_back(Live().Take(ending));
  return names_.back();
}

void TreeWriter::RemoveIfLeftOver(const Folder& folder, const std::string& name) {
  std::optional<std::string_view> ending = WorkNameEnding(name);
  if (!ending || Live().Holds(name)) return;
  // One that cannot be removed is no tree file all the same; the next extraction tries again.
  if (*ending == kOwnFolderEnding) {
    (void)RemoveWorkFolder(folder, name, kWorkFolderDepth);
  } else {
    (void)RemoveWithin(folder, name);
  }
}

TreeWriter::FolderState& TreeWriter::StateOf(const Folder& folder) {
  auto [state, added] = states_.try_emplace(&folder);
  if (added) state->second.made = (main_ != nullptr ? *main_ : *this).Made(folder);
  return state->second;
}

bool TreeWriter::Made(const Folder& folder) const {
  std::lock_guard lock(made_mutex_);
  return std::find(made_folders_.begin(), made_folders_.end(), folder.path()) !=
         made_folders_.end();
}

Error TreeWriter::NoFreeWorkName(const Folder& folder) {
  return Error{folder.path(),
               "every work name tried is taken by something that is not this extraction's",
               ErrorKind::kExists};
}

Result<const Folder*> TreeWriter::OwnFolder(const Folder& root) {
  if (own_folder_) return &*own_folder_;
  for (int attempt = 0; attempt < kWorkNameAttempts; ++attempt) {
    std::string name = TakeWorkName(kOwnFolderEnding);
    Status made = MakeDirectoryWithin(root, name);
    // What stands at the name is not this run's: it is left alone.
    if (!made && made.error().kind == ErrorKind::kExists) continue;
    TARVIK_TRY(made);
    own_folder_name_ = std::move(name);
    TARVIK_ASSIGN(folder, Folder::HoldWithin(root, own_folder_name_));
    own_folder_.emplace(std::move(folder));
    return &*own_folder_;
  }
  return NoFreeWorkName(root);
}

Result<Folder> TreeWriter::MakeFolder(const Folder& root, std::string_view name) {
  TARVIK_ASSIGN(own, OwnFolder(root));
  TARVIK_TRY(MakeDirectoryWithin(*own, name));
  TARVIK_ASSIGN(folder, Folder::HoldWithin(*own, name));
  // Its files are named as they will be once it is in place.
  folder.ShowAs(root.PathOf(name));
  made_names_.emplace_back(name);
  std::lock_guard lock(made_mutex_);
  made_folders_.push_back(folder.path());
  return folder;
}

bool TreeWriter::MakesNewFilesUnnamed() const {
  return unnamed_ && !(main_ != nullptr ? *main_ : *this).unnamed_refused_.load();
}

void TreeWriter::RefuseUnnamed() const {
  (main_ != nullptr ? *main_ : *this).unnamed_refused_.store(true);
}

Result<File*> TreeWriter::Begin(const TreeIndex::Place& place, const KeptFiles& kept,
                                std::uint64_t length) {
  Current& current = current_.emplace(Current{});
  current.place = &place;
  current.state = &StateOf(*place.folder);
  auto begun = BeginFile(current, kept, length);
  if (!begun) current_.reset();
  return begun;
}

Result<File*> TreeWriter::BeginFile(Current& current, const KeptFiles& kept, std::uint64_t length) {
  const TreeIndex::Place& place = *current.place;
  if (place.new_name && MakesNewFilesUnnamed()) {
    TARVIK_ASSIGN(unnamed, File::CreateUnnamedWithin(*place.folder, place.path));
    if (unnamed) return current.output = &current.unnamed.emplace(std::move(*unnamed));
    RefuseUnnamed();
  }
  if (current.state->made && place.new_name) {
    // Nobody sees a folder of this extraction's own: the file is written under its name.
    TARVIK_ASSIGN(file, File::OpenForOverwrite(place.path, kept, place.folder));
    return current.output = &current.direct.emplace(std::move(file));
  }
  if (!place.new_name) {
    TARVIK_ASSIGN(old, File::OpenExistingToReplace(place.path, place.folder));
    if (old) TARVIK_TRY(kept.Check(old->identity(), place.path));
    current.old = std::move(old);
  }
  // Taken last: nothing fails once the spare is out of its folder's.
  TARVIK_ASSIGN(spare, TakeSpare(*place.folder, *current.state, length));
  Spare& taken = current.spare.emplace(std::move(spare));
  // A failure while it is written names the tree file.
  taken.file.ShowAs(place.path);
  return current.output = &taken.file;
}

Status TreeWriter::End(Status written) {
  if (!current_) return written;
  Current& current = *current_;
  // Begun without a file: an exception ended its Begin before one was made or taken.
  if (current.output == nullptr) {
    current_.reset();
    return written;
  }
  Status outcome = written ? current.output->CutBehindPosition() : written;
  if (current.unnamed) {
    outcome = EndUnnamed(current, std::move(outcome));
  } else if (current.direct) {
    outcome = EndDirect(current, std::move(outcome));
  } else {
    outcome = EndOnSpare(current, std::move(outcome));
  }
  current_.reset();
  return outcome;
}

void TreeWriter::RemoveFailedNewFile(const TreeIndex::Place& place) {
  if (!RemoveFileText(place.path, place.folder) && Made(*place.folder)) {
    spoilt_folders_.push_back(place.folder->path());
  }
}

Status TreeWriter::EndUnnamed(Current& current, Status outcome) {
  // The file is named while it is open: its handle is what names it.
  if (outcome) outcome = NameUnnamed(current);
  bool named = outcome.ok();
  Status closed = current.output->Close();
  if (named && !closed) {
    RemoveFailedNewFile(*current.place);
    return closed;
  }
  return outcome;
}

Status TreeWriter::EndDirect(Current& current, Status outcome) {
  if (outcome) outcome = current.output->Close();
  if (!outcome) {
    (void)current.output->Close();
    RemoveFailedNewFile(*current.place);
  }
  return outcome;
}

Status TreeWriter::EndOnSpare(Current& current, Status outcome) {
  if (outcome) outcome = current.output->Close();
  Spare spare = std::move(*current.spare);
  current.spare.reset();
  if (!outcome) {
    current.state->left_names.push_back(std::move(spare.name));
    return outcome;
  }
  return PutInPlace(current, std::move(spare.name));
}

Status TreeWriter::NameUnnamed(Current& current) {
  const Folder& folder = *current.place->folder;
  std::string_view name = LastName(current.place->path);
  Status linked = current.output->LinkWithin(folder, name);
  if (linked || linked.error().kind != ErrorKind::kExists) return linked;
  // Something took the name since the folder was listed: the new file is named under a work
  // name and takes the tree file's name from there in one step, as a spare does.
  FolderState& state = *current.state;
  TARVIK_ASSIGN(work, MakeUnderWorkName(folder, state, [&](const std::string& work_name) {
                  return current.output->LinkWithin(folder, work_name);
                }));
  Status renamed = RenameWithin(folder, work, folder, name, true);
  (renamed ? state.free_names : state.left_names).push_back(std::move(work));
  return renamed;
}

Result<std::string> TreeWriter::MakeUnderWorkName(
    const Folder& folder, FolderState& state,
    const std::function<Status(const std::string&)>& make) {
  for (int attempt = 0; attempt < kWorkNameAttempts; ++attempt) {
    std::string name;
    if (state.free_names.empty()) {
      name = TakeWorkName(kSpareEnding);
    } else {
      name = std::move(state.free_names.back());
      state.free_names.pop_back();
    }
    Status made = make(name);
    if (made) return name;
    if (made.error().kind != ErrorKind::kExists) {
      state.free_names.push_back(std::move(name));
      return made.error();
    }
    // What stands at the name is not this run's: it is left alone.
  }
  return NoFreeWorkName(folder);
}

namespace {

// How many spares a folder keeps for later files at most: enough that most files find one whose
// disk space fits, few enough that the open files of every writer's folders stay few.
constexpr std::size_t kMostSpares = 16;

// The units of disk space that `bytes` take in units of `unit` bytes.
std::uint64_t UnitsOf(std::uint64_t bytes, std::uint64_t unit) { return (bytes + unit - 1) / unit; }

}  // namespace

Result<TreeWriter::Spare> TreeWriter::TakeSpare(const Folder& folder, FolderState& state,
                                                std::uint64_t length) {
  // The spare with the most disk space that the file fills (cut behind its bytes, it gives no
  // block back), else, once the folder keeps all the spares it may, the one with the least.
  auto units = [length](const Spare& spare) {
    std::uint64_t unit = spare.file.AllocationUnit();
    return std::pair{UnitsOf(spare.file.AllocatedWhenOpened(), unit), UnitsOf(length, unit)};
  };
  auto filled = state.spares.end();
  auto smallest = state.spares.end();
  for (auto spare = state.spares.begin(); spare != state.spares.end(); ++spare) {
    auto [held, needed] = units(*spare);
    if (held <= needed && (filled == state.spares.end() || held > units(*filled).first)) {
      filled = spare;
    }
    if (smallest == state.spares.end() || held < units(*smallest).first) smallest = spare;
  }
  auto chosen = filled != state.spares.end()         ? filled
                : state.spares.size() == kMostSpares ? smallest
                                                     : state.spares.end();
  if (chosen == state.spares.end()) return NewSpare(folder, state);
  Spare spare = std::move(*chosen);
  state.spares.erase(chosen);
  return spare;
}

Result<TreeWriter::Spare> TreeWriter::NewSpare(const Folder& folder, FolderState& state) {
  std::optional<File> created;
  TARVIK_ASSIGN(name, MakeUnderWorkName(folder, state, [&](const std::string& work_name) {
                  auto file = File::CreateExclusiveText(folder.PathOf(work_name), &folder);
                  if (!file) return Status(file.error());
                  created.emplace(std::move(file.value()));
                  return Status();
                }));
  if (!state.fresh) state.fresh = created->ownership();
  return Spare{std::move(*created), std::move(name)};
}

Status TreeWriter::PutInPlace(Current& current, std::string spare_name) {
  const Folder& folder = *current.place->folder;
  FolderState& state = *current.state;
  std::string_view name = LastName(current.place->path);
  if (current.old) {
    File old = std::move(*current.old);
    current.old.reset();
    auto exchanged = ExchangeWithin(folder, spare_name, name);
    // A file that went meanwhile leaves its name free for the new one.
    if (!exchanged && exchanged.error().kind != ErrorKind::kNotFound) {
      state.left_names.push_back(std::move(spare_name));
      return exchanged.error();
    }
    if (exchanged && *exchanged) {
      return TakeBackSwappedOut(folder, state, std::move(old), std::move(spare_name));
    }
  }
  // Where a file that is open cannot be replaced, it is closed first (the old one, at the end of
  // the block above).
  Status renamed = RenameWithin(folder, spare_name, folder, name, true);
  (renamed ? state.free_names : state.left_names).push_back(std::move(spare_name));
  return renamed;
}

Status TreeWriter::TakeBackSwappedOut(const Folder& folder, FolderState& state, File old,
                                      std::string spare_name) {
  // The spare's name holds what stood at the tree file's name: the old file, unless another
  // program put a file of its own there since the old one was opened. Only the old file itself
  // serves as a spare; the other program's is never written under another name.
  auto swapped_out = StatWithinNoFollow(folder, spare_name);
  if (!swapped_out) {
    state.left_names.push_back(std::move(spare_name));
    return swapped_out.error();
  }
  bool old_file =
      swapped_out->kind == EntryKind::kRegularFile && swapped_out->identity == old.identity();
  if (old_file && old.LinkCountWhenOpened() == 1 && state.fresh &&
      SameOwnership(old.ownership(), *state.fresh) && state.spares.size() < kMostSpares) {
    old.MovedTo(folder, spare_name);
    state.spares.push_back(Spare{std::move(old), std::move(spare_name)});
    return {};
  }
  // It closes unasked: nothing was written to it, so there is nothing a close could report.
  if (old_file) {
    Status removed = RemoveWithin(folder, spare_name);
    (removed ? state.free_names : state.left_names).push_back(std::move(spare_name));
    return removed;
  }
  // What the other program put there goes as the old file would have; where it cannot (a
  // folder), it is left alone, and its name is not taken again.
  if (swapped_out->kind == EntryKind::kMissing || RemoveWithin(folder, spare_name)) {
    state.free_names.push_back(std::move(spare_name));
  }
  return {};
}

Status TreeWriter::PutMadeFolderInPlace(const Folder& root, const std::string& name) {
  Status moved = RenameWithin(*own_folder_, name, root, name, false);
  if (moved || moved.error().kind != ErrorKind::kExists) return moved;
  // Another extraction made the folder meanwhile: the files go into it one by one, each whole.
  TARVIK_ASSIGN(into, Folder::HoldWithin(root, name));
  TARVIK_ASSIGN(from, Folder::HoldWithin(*own_folder_, name));
  TARVIK_ASSIGN(names, ListDirectory(from));
  for (const std::string& file : names) TARVIK_TRY(RenameWithin(from, file, into, file, true));
  return RemoveWithin(*own_folder_, name, true);
}

Status TreeWriter::Finish() {
  if (finished_) return {};
  finished_ = true;
  Status outcome;
  auto note = [&outcome](Status status) {
    if (outcome && !status) outcome = std::move(status);
  };
  if (current_) (void)End(Error{"", "the extraction stopped"});
  for (auto& [folder, state] : states_) {
    for (Spare& spare : state.spares) state.left_names.push_back(std::move(spare.name));
    state.spares.clear();
    for (const std::string& name : state.left_names) note(RemoveWithin(*folder, name));
    state.left_names.clear();
  }
  if (own_folder_) {
    TARVIK_ASSIGN(root, tree_.Root());
    for (std::size_t i = 0; i < made_names_.size(); ++i) {
      bool spoilt = std::find(spoilt_folders_.begin(), spoilt_folders_.end(), made_folders_[i]) !=
                    spoilt_folders_.end();
      if (!spoilt) note(PutMadeFolderInPlace(*root, made_names_[i]));
    }
    note(RemoveWorkFolder(*root, own_folder_name_, kWorkFolderDepth));
    own_folder_.reset();
  }
  return outcome;
}

}  // namespace tarvik
