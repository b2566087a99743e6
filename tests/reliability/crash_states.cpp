#include "reliability/crash_states.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace tarvik::testing {
namespace {

using Kind = DiskChangeKind;

// One logged change as the replay of the whole log found it.
struct Step {
  const LoggedChange* change = nullptr;
  std::size_t node = 0;                // the node it concerns (none for a flush of a folder)
  bool names = false;                  // a change of names that the disk may keep or lose
  bool replaces = false;               // a rename over an existing entry
  std::vector<std::string> changed;    // the names it gives or takes
  std::vector<std::string> folders;    // the folders that hold them
  std::vector<std::size_t> builds_on;  // the earlier changes of names it needs kept
};

bool IsData(Kind kind) { return kind == Kind::kWrite || kind == Kind::kTruncate; }

std::vector<std::string> WithAncestors(const std::vector<std::string>& names) {
  std::vector<std::string> all;
  for (std::string name : names) {
    while (!name.empty()) {
      all.push_back(name);
      name = ParentOf(name);
    }
  }
  return all;
}

// Gives the entry `from`, and everything below it, the name `to`.
void MoveName(std::map<std::string, std::size_t>& names, const std::string& from,
              const std::string& to) {
  std::vector<std::pair<std::string, std::size_t>> moved;
  for (auto it = names.begin(); it != names.end();) {
    if (it->first == from || it->first.starts_with(from + "/")) {
      moved.emplace_back(to + it->first.substr(from.size()), it->second);
      it = names.erase(it);
    } else {
      ++it;
    }
  }
  // What stood at `to` is replaced.
  for (auto it = names.begin(); it != names.end();) {
    bool below = it->first == to || it->first.starts_with(to + "/");
    it = below ? names.erase(it) : std::next(it);
  }
  for (auto& entry : moved) names.insert(entry);
}

// Applies a change of names to `names`.
void ApplyNames(const Step& step, std::map<std::string, std::size_t>& names) {
  const LoggedChange& change = *step.change;
  switch (change.kind) {
    case Kind::kCreate:
    case Kind::kMakeFolder:
      names[change.path] = step.node;
      break;
    case Kind::kRename:
      MoveName(names, change.path, change.new_name);
      break;
    case Kind::kExchange: {
      const std::string aside = "\x01aside";  // no name of the log is like it
      MoveName(names, change.path, aside);
      MoveName(names, change.new_name, change.path);
      MoveName(names, aside, change.new_name);
      break;
    }
    case Kind::kLink:
      names[change.new_name] = step.node;
      break;
    case Kind::kRemove:
      names.erase(change.path);
      break;
    default:
      break;
  }
}

// Drops the names whose folder has no name left: a folder's removal kept while a rename out
// of it was lost. Nothing can reach such an entry after the cut (a check of the file system
// would find it in lost+found), so for the commands it is gone.
void DropUnreachable(std::map<std::string, std::size_t>& names) {
  // A folder comes before what it holds in the order of the names.
  for (auto it = names.begin(); it != names.end();) {
    std::string parent = ParentOf(it->first);
    bool reachable = parent.empty() || names.contains(parent);
    it = reachable ? std::next(it) : names.erase(it);
  }
}

// The log replayed whole: the node of every change, which changes of names each builds on.
class Replay {
 public:
  Replay(const DiskImage& start, const std::vector<LoggedChange>& log) : image_(start) {
    for (const LoggedChange& change : log) steps_.push_back(Take(change));
    for (std::size_t i = 0; i < steps_.size(); ++i) FindWhatItBuildsOn(i);
  }

  const std::vector<Step>& steps() const { return steps_; }
  const std::vector<DiskNode>& nodes() const { return image_.nodes; }

 private:
  std::size_t NodeOf(const std::string& name) const {
    auto node = image_.Find(name);
    if (!node) {
      auto unnamed = unnamed_.find(name);
      if (unnamed != unnamed_.end()) return unnamed->second;
      throw std::runtime_error("the log names what is not there: " + name);
    }
    return *node;
  }

  // The file a write or flush goes to: the node of its name, a link followed.
  std::size_t FileNodeOf(const std::string& name) const {
    std::size_t node = NodeOf(name);
    if (image_.nodes[node].kind == DiskNode::Kind::kSymlink) {
      throw std::runtime_error("a file written through a link: " + name);
    }
    return node;
  }

  std::size_t NewNode(DiskNode::Kind kind) {
    image_.nodes.push_back(DiskNode{kind, {}, {}});
    return image_.nodes.size() - 1;
  }

  Step Take(const LoggedChange& change) {
    Step step;
    step.change = &change;
    switch (change.kind) {
      case Kind::kCreate:
      case Kind::kMakeFolder:
        if (auto there = image_.Find(change.path)) {
          step.node = *there;  // an open of what stands there: no change of names
          return step;
        }
        step.node =
            NewNode(change.kind == Kind::kCreate ? DiskNode::Kind::kFile : DiskNode::Kind::kFolder);
        step.changed = {change.path};
        break;
      case Kind::kCreateUnnamed:
        // No name changes: only a link gives the file one, and a cut before it leaves nothing.
        step.node = NewNode(DiskNode::Kind::kFile);
        unnamed_[change.path] = step.node;
        return step;
      case Kind::kWrite:
      case Kind::kTruncate:
      case Kind::kFlushFile:
        step.node = FileNodeOf(change.path);
        return step;
      case Kind::kFlushFolder:
        return step;
      case Kind::kRename:
        step.node = NodeOf(change.path);
        step.replaces = image_.Find(change.new_name).has_value();
        step.changed = {change.path, change.new_name};
        break;
      case Kind::kLink:
        step.node = NodeOf(change.path);
        step.changed = {change.new_name};
        break;
      case Kind::kExchange:
        // Unlike a rename over a file, a swap does not have the file system write either
        // file's data first.
        step.node = NodeOf(change.path);
        step.changed = {change.path, change.new_name};
        break;
      case Kind::kRemove:
        step.node = NodeOf(change.path);
        step.changed = {change.path};
        break;
    }
    step.names = true;
    for (const std::string& name : step.changed) step.folders.push_back(ParentOf(name));
    ApplyNames(step, image_.names);
    return step;
  }

  // A change of names builds on every earlier one that gave or took a name it changes, reads
  // (a link's file) or goes through (the folders above).
  void FindWhatItBuildsOn(std::size_t index) {
    Step& step = steps_[index];
    if (!step.names) return;
    std::vector<std::string> used = step.changed;
    if (step.change->kind == Kind::kLink) used.push_back(step.change->path);
    std::vector<std::string> touched = WithAncestors(used);
    std::set<std::string> touched_set(touched.begin(), touched.end());
    for (std::size_t earlier = 0; earlier < index; ++earlier) {
      const Step& before = steps_[earlier];
      if (!before.names) continue;
      bool shares = std::any_of(before.changed.begin(), before.changed.end(),
                                [&](const std::string& name) { return touched_set.count(name); });
      if (shares) step.builds_on.push_back(earlier);
    }
  }

  DiskImage image_;
  // The files made without a name, by the names the log knows them by.
  std::map<std::string, std::size_t> unnamed_;
  std::vector<Step> steps_;
};

// A part of a file's data change: a block of a write, or a new length.
struct Piece {
  bool truncate = false;
  std::uint64_t offset = 0;  // or the new length
  Bytes bytes;
};

void Apply(const Piece& piece, Bytes& data) {
  if (piece.truncate) {
    data.resize(static_cast<std::size_t>(piece.offset));
    return;
  }
  auto end = static_cast<std::size_t>(piece.offset) + piece.bytes.size();
  if (data.size() < end) data.resize(end);
  std::copy(piece.bytes.begin(), piece.bytes.end(),
            data.begin() + static_cast<std::ptrdiff_t>(piece.offset));
}

// The pieces of a change of data: a write cut at the block boundaries of the disk.
std::vector<Piece> PiecesOf(const LoggedChange& change) {
  if (change.kind == Kind::kTruncate) return {Piece{true, change.offset, {}}};
  std::vector<Piece> pieces;
  std::uint64_t at = change.offset;
  std::size_t done = 0;
  while (done < change.bytes.size()) {
    std::size_t room = kCrashBlockSize - static_cast<std::size_t>(at % kCrashBlockSize);
    std::size_t take = std::min(room, change.bytes.size() - done);
    auto begin = change.bytes.begin() + static_cast<std::ptrdiff_t>(done);
    pieces.push_back(Piece{false, at, Bytes(begin, begin + static_cast<std::ptrdiff_t>(take))});
    at += take;
    done += take;
  }
  return pieces;
}

// The states of the disk after a cut right before change `cut`.
class CutPoint {
 public:
  CutPoint(const DiskImage& start, const Replay& replay, std::size_t cut, CrashModel model)
      : start_(start), replay_(replay), steps_(replay.steps()), cut_(cut), model_(model) {}

  void AddStates(std::unordered_set<std::string>& seen, std::vector<DiskImage>& states) const {
    for (const std::vector<bool>& kept : NameChoices()) {
      DiskImage image{replay_.nodes(), start_.names};
      for (std::size_t i = 0; i < cut_; ++i) {
        if (kept[i]) ApplyNames(steps_[i], image.names);
      }
      DropUnreachable(image.names);
      for (const std::vector<std::pair<std::size_t, Bytes>>& data : DataChoices(image, kept)) {
        for (const auto& [node, bytes] : data) image.nodes[node].data = bytes;
        if (seen.insert(ImageKey(image)).second) states.push_back(image);
      }
    }
  }

 private:
  // The changes of names before the cut, by their index.
  std::vector<std::size_t> NameChanges() const {
    std::vector<std::size_t> changes;
    for (std::size_t i = 0; i < cut_; ++i) {
      if (steps_[i].names) changes.push_back(i);
    }
    return changes;
  }

  // Whether every folder the change `index` changes was flushed after it, before the cut.
  bool Settled(std::size_t index) const {
    return std::all_of(steps_[index].folders.begin(), steps_[index].folders.end(),
                       [&](const std::string& f) {
                         for (std::size_t j = index + 1; j < cut_; ++j) {
                           const LoggedChange& change = *steps_[j].change;
                           if (change.kind == Kind::kFlushFolder && change.path == f) return true;
                         }
                         return false;
                       });
  }

  // Adds to `kept` what the changes in it build on.
  void Close(std::vector<bool>& kept) const {
    for (std::size_t i = cut_; i-- > 0;) {
      if (!kept[i]) continue;
      for (std::size_t earlier : steps_[i].builds_on) kept[earlier] = true;
    }
  }

  bool IsClosed(const std::vector<bool>& kept) const {
    for (std::size_t i = 0; i < cut_; ++i) {
      if (!kept[i]) continue;
      for (std::size_t earlier : steps_[i].builds_on) {
        if (!kept[earlier]) return false;
      }
    }
    return true;
  }

  // Which changes of names the disk kept, each choice as a flag for every change before the cut.
  std::vector<std::vector<bool>> NameChoices() const {
    std::vector<std::size_t> changes = NameChanges();
    std::vector<std::vector<bool>> choices;
    if (model_ == CrashModel::kOrdered) {
      // Kept in order; all of those before the last flush of anything.
      std::size_t last_flush = 0;
      for (std::size_t i = 0; i < cut_; ++i) {
        Kind kind = steps_[i].change->kind;
        if (kind == Kind::kFlushFile || kind == Kind::kFlushFolder) last_flush = i;
      }
      for (std::size_t count = 0; count <= changes.size(); ++count) {
        if (count < changes.size() && changes[count] < last_flush) continue;
        std::vector<bool> kept(cut_, false);
        for (std::size_t i = 0; i < count; ++i) kept[changes[i]] = true;
        choices.push_back(kept);
      }
      return choices;
    }
    std::vector<bool> forced(cut_, false);
    for (std::size_t change : changes) forced[change] = Settled(change);
    Close(forced);
    std::vector<std::size_t> free;
    for (std::size_t change : changes) {
      if (!forced[change]) free.push_back(change);
    }
    auto add_closed = [&](const std::vector<bool>& kept) {
      if (IsClosed(kept)) choices.push_back(kept);
    };
    if (free.size() <= kMostFreeNameChanges) {
      for (std::uint32_t mask = 0; mask < (1u << free.size()); ++mask) {
        std::vector<bool> kept = forced;
        for (std::size_t bit = 0; bit < free.size(); ++bit) {
          if ((mask >> bit) & 1u) kept[free[bit]] = true;
        }
        add_closed(kept);
      }
      return choices;
    }
    for (std::size_t count = 0; count <= free.size(); ++count) {
      std::vector<bool> kept = forced;
      for (std::size_t i = 0; i < count; ++i) kept[free[i]] = true;
      add_closed(kept);
    }
    for (std::size_t left_out : free) {
      std::vector<bool> alone = forced;
      alone[left_out] = true;
      Close(alone);
      choices.push_back(alone);
      // All but this one and what builds on it.
      std::vector<bool> kept(cut_, false);
      std::vector<bool> lost(cut_, false);
      lost[left_out] = true;
      for (std::size_t i = 0; i < cut_; ++i) {
        for (std::size_t earlier : steps_[i].builds_on) lost[i] = lost[i] || lost[earlier];
        kept[i] = steps_[i].names && (forced[i] || !lost[i]);
      }
      add_closed(kept);
    }
    return choices;
  }

  // The data of one file node: what it holds for sure, then the ways the pieces changed since
  // may have been kept.
  std::vector<Bytes> DataWays(std::size_t node, const std::vector<bool>& kept_names) const {
    std::size_t durable = 0;  // every change of data before this index is on the disk
    std::vector<std::size_t> changes;
    for (std::size_t i = 0; i < cut_; ++i) {
      const Step& step = steps_[i];
      if (step.node != node) continue;
      Kind kind = step.change->kind;
      if (IsData(kind)) changes.push_back(i);
      if (kind == Kind::kFlushFile) durable = i;
      // A rename over a file writes the renamed file's data first.
      if (model_ == CrashModel::kOrdered && kind == Kind::kRename && step.replaces &&
          kept_names[i]) {
        durable = std::max(durable, i);
      }
    }
    Bytes sure = node < start_.nodes.size() ? start_.nodes[node].data : Bytes{};
    std::vector<Piece> pending;
    for (std::size_t i : changes) {
      if (i < durable) {
        for (const Piece& piece : PiecesOf(*steps_[i].change)) Apply(piece, sure);
      } else {
        for (Piece& piece : PiecesOf(*steps_[i].change)) pending.push_back(std::move(piece));
      }
    }
    std::vector<Bytes> ways;
    Bytes kept = sure;
    ways.push_back(kept);
    for (const Piece& piece : pending) {  // every prefix
      Apply(piece, kept);
      ways.push_back(kept);
    }
    if (model_ == CrashModel::kWeak) {
      std::size_t length = kept.size();
      for (std::size_t lost = 0; lost < pending.size(); ++lost) {  // all but one, length kept
        Bytes way = sure;
        for (std::size_t i = 0; i < pending.size(); ++i) {
          if (i != lost) Apply(pending[i], way);
        }
        if (way.size() < length) way.resize(length);
        ways.push_back(way);
      }
    }
    std::sort(ways.begin(), ways.end());
    ways.erase(std::unique(ways.begin(), ways.end()), ways.end());
    return ways;
  }

  // The combinations of the data of the files that `image` names.
  std::vector<std::vector<std::pair<std::size_t, Bytes>>> DataChoices(
      const DiskImage& image, const std::vector<bool>& kept_names) const {
    std::set<std::size_t> files;
    for (const auto& [name, node] : image.names) {
      if (image.nodes[node].kind == DiskNode::Kind::kFile) files.insert(node);
    }
    std::vector<std::pair<std::size_t, std::vector<Bytes>>> ways;
    std::size_t combinations = 1;
    for (std::size_t node : files) {
      ways.emplace_back(node, DataWays(node, kept_names));
      combinations = std::min(combinations * ways.back().second.size(), kMostDataCombinations + 1);
    }
    std::vector<std::vector<std::pair<std::size_t, Bytes>>> choices;
    if (combinations <= kMostDataCombinations) {
      std::vector<std::size_t> chosen(ways.size(), 0);
      for (;;) {
        std::vector<std::pair<std::size_t, Bytes>> choice;
        for (std::size_t i = 0; i < ways.size(); ++i)
          choice.emplace_back(ways[i].first, ways[i].second[chosen[i]]);
        choices.push_back(std::move(choice));
        std::size_t i = 0;
        while (i < ways.size() && ++chosen[i] == ways[i].second.size()) chosen[i++] = 0;
        if (i == ways.size()) break;
      }
      return choices;
    }
    // Each file's ways with the others whole (the longest way), and all of them at their first.
    auto whole = [](const std::vector<Bytes>& list) {
      return *std::max_element(list.begin(), list.end(),
                               [](const Bytes& a, const Bytes& b) { return a.size() < b.size(); });
    };
    for (std::size_t varied = 0; varied < ways.size(); ++varied) {
      for (const Bytes& way : ways[varied].second) {
        std::vector<std::pair<std::size_t, Bytes>> choice;
        for (std::size_t i = 0; i < ways.size(); ++i)
          choice.emplace_back(ways[i].first, i == varied ? way : whole(ways[i].second));
        choices.push_back(std::move(choice));
      }
    }
    std::vector<std::pair<std::size_t, Bytes>> first;
    for (const auto& [node, list] : ways) first.emplace_back(node, list.front());
    choices.push_back(std::move(first));
    return choices;
  }

  const DiskImage& start_;
  const Replay& replay_;
  const std::vector<Step>& steps_;
  std::size_t cut_;
  CrashModel model_;
};

}  // namespace

const char* CrashModelName(CrashModel model) {
  return model == CrashModel::kOrdered ? "ordered" : "weak";
}

std::vector<DiskImage> CrashStates(const DiskImage& start, const std::vector<LoggedChange>& log,
                                   CrashModel model) {
  Replay replay(start, log);
  std::unordered_set<std::string> seen;
  std::vector<DiskImage> states;
  for (std::size_t cut = 0; cut <= log.size(); ++cut) {
    CutPoint(start, replay, cut, model).AddStates(seen, states);
  }
  return states;
}

}  // namespace tarvik::testing
