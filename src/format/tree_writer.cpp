#include "format/tree_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "core/text_fields.h"
#include "io/path_separator.h"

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

TreeWriter::TreeWriter(TreeIndex& tree, const TreeWriter& main)
    : tree_(tree), main_(&main), hooks_tree_(false) {}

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

Result<File*> TreeWriter::Spare(const Folder& folder, FolderState& state) {
  if (state.spare) return &*state.spare;
  if (state.spare_named) {
    TARVIK_TRY(RemoveWithin(folder, state.spare_name));
    state.spare_named = false;
  }
  for (int attempt = 0; attempt < kWorkNameAttempts; ++attempt) {
    if (state.spare_name.empty()) state.spare_name = TakeWorkName(kSpareEnding);
    auto created = File::CreateExclusiveText(folder.PathOf(state.spare_name), &folder);
    if (created) {
      if (!state.fresh) state.fresh = created->ownership();
      state.spare.emplace(std::move(created.value()));
      state.spare_named = true;
      return &*state.spare;
    }
    if (created.error().kind != ErrorKind::kExists) return created.error();
    // What stands at the name is not this run's: it is left alone.
    state.spare_name.clear();
  }
  return NoFreeWorkName(folder);
}

Result<File*> TreeWriter::Begin(const TreeIndex::Place& place, const KeptFiles& kept) {
  FolderState& state = StateOf(*place.folder);
  Current& current = current_.emplace(Current{&place, &state, nullptr, std::nullopt, std::nullopt});
  if (state.made && place.new_name) {
    // Nobody sees a folder of this extraction's own: the file is written under its name.
    auto file = File::OpenForOverwrite(place.path, kept, place.folder);
    if (!file) {
      current_.reset();
      return file.error();
    }
    current.output = &current.direct.emplace(std::move(file.value()));
    return current.output;
  }
  if (!place.new_name) {
    auto old = File::OpenExistingToReplace(place.path, place.folder);
    Status refused = !old   ? Status(old.error())
                     : *old ? kept.Check((*old)->identity(), place.path)
                            : Status();
    if (!refused) {
      current_.reset();
      return refused.error();
    }
    current.old = std::move(old.value());
  }
  auto spare = Spare(*place.folder, state);
  if (!spare) {
    current_.reset();
    return spare.error();
  }
  // A failure while it is written names the tree file.
  (*spare)->ShowAs(place.path);
  current.output = *spare;
  return current.output;
}

Status TreeWriter::End(Status written) {
  if (!current_) return written;
  Current& current = *current_;
  Status cut = written ? current.output->CutBehindPosition() : Status();
  Status outcome = !written ? written : !cut ? cut : current.output->Close();
  if (current.direct) {
    if (!outcome) {
      (void)current.output->Close();
      // A file that was not there goes again; where it cannot, its folder stays out of place.
      const TreeIndex::Place& place = *current.place;
      if (!RemoveFileText(place.path, place.folder)) {
        spoilt_folders_.push_back(place.folder->path());
      }
    }
  } else {
    current.state->spare.reset();
    if (outcome) outcome = PutInPlace(current);
  }
  current_.reset();
  return outcome;
}

Status TreeWriter::PutInPlace(Current& current) {
  const Folder& folder = *current.place->folder;
  FolderState& state = *current.state;
  std::string_view name = LastName(current.place->path);
  if (current.old) {
    File old = std::move(*current.old);
    current.old.reset();
    auto exchanged = ExchangeWithin(folder, state.spare_name, name);
    // A file that went meanwhile leaves its name free for the new one.
    if (!exchanged && exchanged.error().kind != ErrorKind::kNotFound) return exchanged.error();
    if (exchanged && *exchanged) return TakeBackSwappedOut(folder, state, std::move(old));
  }
  // Where a file that is open cannot be replaced, it is closed first (the old one, at the end of
  // the block above).
  TARVIK_TRY(RenameWithin(folder, state.spare_name, folder, name, true));
  state.spare_named = false;
  return {};
}

Status TreeWriter::TakeBackSwappedOut(const Folder& folder, FolderState& state, File old) {
  // The spare's name holds what stood at the tree file's name: the old file, unless another
  // program put a file of its own there since the old one was opened. Only the old file itself
  // serves as the next spare; the other program's is never written under another name.
  TARVIK_ASSIGN(swapped_out, StatWithinNoFollow(folder, state.spare_name));
  bool old_file =
      swapped_out.kind == EntryKind::kRegularFile && swapped_out.identity == old.identity();
  if (old_file && old.LinkCountWhenOpened() == 1 && state.fresh &&
      SameOwnership(old.ownership(), *state.fresh)) {
    state.spare.emplace(std::move(old));
    return {};
  }
  // It closes unasked: nothing was written to it, so there is nothing a close could report.
  if (old_file) {
    TARVIK_TRY(RemoveWithin(folder, state.spare_name));
  } else if (swapped_out.kind != EntryKind::kMissing && !RemoveWithin(folder, state.spare_name)) {
    // What the other program put there goes as the old file would have; where it cannot (a
    // folder), it is left alone, and the next file takes a spare of another name.
    state.spare_name.clear();
  }
  state.spare_named = false;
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
    state.spare.reset();
    if (state.spare_named) note(RemoveWithin(*folder, state.spare_name));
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
