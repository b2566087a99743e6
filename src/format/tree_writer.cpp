#include "format/tree_writer.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

#include "io/path_separator.h"

namespace tarvik {
namespace {

// The endings of the two kinds of work file.
constexpr std::string_view kSpareEnding = ".tmp";
constexpr std::string_view kOwnFolderEnding = ".new";
// How deep the folders of a work folder go: the type folders in it, and their files.
constexpr int kWorkFolderDepth = 1;

// The extractions of this process that run now, each by its number.
class RunningExtractions {
 public:
  std::uint64_t Start() {
    std::lock_guard lock(mutex_);
    running_.insert(++last_);
    return last_;
  }
  void End(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    running_.erase(run);
  }
  bool Runs(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    return running_.contains(run);
  }

 private:
  std::mutex mutex_;
  std::set<std::uint64_t> running_;
  std::uint64_t last_ = 0;
};

RunningExtractions& Running() {
  static RunningExtractions running;
  return running;
}

std::string WorkName(std::uint64_t run, std::string_view ending) {
  std::string name(kWorkFilePrefix);
  name.append(std::to_string(ThisProcessNumber())).append("-").append(std::to_string(run));
  name.append(ending);
  return name;
}

// The process and extraction that a work file's name gives, and its ending; none for a name
// of another form.
struct WorkNameParts {
  std::uint64_t process = 0;
  std::uint64_t run = 0;
  std::string_view ending;
};

std::optional<WorkNameParts> ReadWorkName(std::string_view name) {
  if (!name.starts_with(kWorkFilePrefix)) return std::nullopt;
  std::string_view rest = name.substr(kWorkFilePrefix.size());
  WorkNameParts parts;
  auto number = [&rest](std::uint64_t& value) {
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data()) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
  };
  if (!number(parts.process) || !rest.starts_with('-')) return std::nullopt;
  rest.remove_prefix(1);
  if (!number(parts.run) || (rest != kSpareEnding && rest != kOwnFolderEnding)) {
    return std::nullopt;
  }
  parts.ending = rest;
  return parts;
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

TreeWriter::TreeWriter(TreeIndex& tree)
    : tree_(tree),
      run_(Running().Start()),
      spare_name_(WorkName(run_, kSpareEnding)),
      own_folder_name_(WorkName(run_, kOwnFolderEnding)) {
  tree_.MakeNewFoldersWith(
      [this](const Folder& root, std::string_view name) { return MakeFolder(root, name); });
  tree_.OnWorkFiles(
      [this](const Folder& folder, const std::string& name) { RemoveIfLeftOver(folder, name); });
}

TreeWriter::TreeWriter(TreeIndex& tree, const TreeWriter& main)
    : tree_(tree),
      run_(Running().Start()),
      spare_name_(WorkName(run_, kSpareEnding)),
      own_folder_name_(WorkName(run_, kOwnFolderEnding)),
      main_(&main),
      hooks_tree_(false) {}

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
  Running().End(run_);
}

void TreeWriter::TakeOver(const TreeWriter& worker) {
  spoilt_folders_.insert(spoilt_folders_.end(), worker.spoilt_folders_.begin(),
                         worker.spoilt_folders_.end());
}

bool TreeWriter::IsLeftOver(std::string_view name) {
  std::optional<WorkNameParts> parts = ReadWorkName(name);
  if (!parts) return false;
  if (parts->process == ThisProcessNumber()) return !Running().Runs(parts->run);
  return ProcessHasEnded(parts->process);
}

void TreeWriter::RemoveIfLeftOver(const Folder& folder, const std::string& name) {
  if (!IsLeftOver(name)) return;
  // One that cannot be removed is no tree file all the same; the next extraction tries again.
  if (ReadWorkName(name)->ending == kOwnFolderEnding) {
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

Result<const Folder*> TreeWriter::OwnFolder(const Folder& root) {
  if (own_folder_) return &*own_folder_;
  Status made = MakeDirectoryWithin(root, own_folder_name_);
  if (!made && made.error().kind == ErrorKind::kExists) {
    // Left by an earlier process of this number.
    (void)RemoveWorkFolder(root, own_folder_name_, kWorkFolderDepth);
    made = MakeDirectoryWithin(root, own_folder_name_);
  }
  TARVIK_TRY(made);
  TARVIK_ASSIGN(folder, Folder::HoldWithin(root, own_folder_name_));
  own_folder_.emplace(std::move(folder));
  return &*own_folder_;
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
  std::string path = folder.PathOf(spare_name_);
  if (state.spare_named) {
    TARVIK_TRY(RemoveWithin(folder, spare_name_));
    state.spare_named = false;
  }
  auto created = File::CreateExclusiveText(path, &folder);
  if (!created && created.error().kind == ErrorKind::kExists) {
    // Left by an earlier process of this number.
    TARVIK_TRY(RemoveWithin(folder, spare_name_));
    created = File::CreateExclusiveText(path, &folder);
  }
  if (!created) return created.error();
  if (!state.fresh) state.fresh = created->ownership();
  state.spare.emplace(std::move(created.value()));
  state.spare_named = true;
  return &*state.spare;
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
    auto exchanged = ExchangeWithin(folder, spare_name_, name);
    // A file that went meanwhile leaves its name free for the new one.
    if (!exchanged && exchanged.error().kind != ErrorKind::kNotFound) return exchanged.error();
    if (exchanged && *exchanged) {
      // The old file holds the spare's name now.
      if (old.LinkCountWhenOpened() == 1 && state.fresh &&
          SameOwnership(old.ownership(), *state.fresh)) {
        state.spare.emplace(std::move(old));
        return {};
      }
      // It closes unasked: nothing was written to it, so there is nothing a close could report.
      TARVIK_TRY(RemoveWithin(folder, spare_name_));
      state.spare_named = false;
      return {};
    }
  }
  // Where a file that is open cannot be replaced, it is closed first (the old one, at the end of
  // the block above).
  TARVIK_TRY(RenameWithin(folder, spare_name_, folder, name, true));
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
    if (state.spare_named) note(RemoveWithin(*folder, spare_name_));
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
