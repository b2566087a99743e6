/*
 * Turns a folder into an in-memory image and back, and records the changes made below it. An image
 * maps relative paths to indices into a list of nodes, so two hard links are two names with one
 * index, and reading, writing and comparing images all keep that sharing. A DiskLog takes its
 * starting image when it is made, then appends each reported change with its paths made relative
 * to the same root, so log and image use the same names.
 */
#include "reliability/disk_log.h"

#include <sys/stat.h>

#include <stdexcept>

namespace tarvik::testing {
namespace {

// `relative` read from the folder `folder` ("" the root), ".." and "." taken away.
std::string JoinWithin(const std::string& folder, const std::string& relative) {
  // An absolute target is refused even if it points below the root: the image knows relative names
  // only.
  if (!relative.empty() && relative.front() == '/') {
    throw std::runtime_error("a link that leads outside the image: " + relative);
  }
  // The stack of folders entered so far; ".." pops one, so folder "work" with target "../tree/A"
  // goes from [work] to [] to [tree, A] and gives "tree/A".
  std::vector<std::string> parts;
  auto take = [&parts](const std::string& path) {
    std::size_t begin = 0;
    while (begin <= path.size()) {
      std::size_t end = path.find('/', begin);
      if (end == std::string::npos) end = path.size();
      std::string part = path.substr(begin, end - begin);
      if (part == "..") {
        if (parts.empty()) throw std::runtime_error("a link that leads outside the image");
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      begin = end + 1;
    }
  };
  take(folder);
  take(relative);
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// A chain of eight links still resolves, since the loop looks up one entry more than this; a
// longer chain or a cycle ends with none.
constexpr int kMostLinksFollowed = 8;

}  // namespace

std::string ParentOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::optional<std::size_t> DiskImage::Find(const std::string& name) const {
  auto found = names.find(name);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

std::optional<Bytes> DiskImage::FileBytes(const std::string& name) const {
  std::string path = name;
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    auto node = Find(path);
    if (!node) return std::nullopt;
    const DiskNode& entry = nodes[*node];
    if (entry.kind == DiskNode::Kind::kFile) return entry.data;
    if (entry.kind != DiskNode::Kind::kSymlink) return std::nullopt;
    // A target counts from the folder that holds the link, not from the root. Only a link at the
    // end of the path is followed, as Find looks the whole path up as one name.
    path = JoinWithin(ParentOf(path), entry.target);
  }
  return std::nullopt;
}

DiskImage ReadImage(const fs::path& root) {
  DiskImage image;
  std::map<std::pair<dev_t, ino_t>, std::size_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = entry.path().lexically_relative(root).generic_string();
    fs::file_status status = entry.symlink_status();
    DiskNode node;
    if (fs::is_symlink(status)) {
      node.kind = DiskNode::Kind::kSymlink;
      node.target = fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      node.kind = DiskNode::Kind::kFolder;
    } else if (fs::is_regular_file(status)) {
      struct stat info {};
      ::lstat(entry.path().c_str(), &info);
      // Device and inode together identify a file. The index stored is the one the node gets when
      // it is pushed below, so nothing may be pushed in between; a further name of a known file
      // reuses that index and adds no node.
      auto [known, is_new] = files.try_emplace({info.st_dev, info.st_ino}, image.nodes.size());
      if (!is_new) {
        image.names[name] = known->second;
        continue;
      }
      node.data = ReadBytes(entry.path());
    } else {
      throw std::runtime_error("neither a file, a folder nor a link: " + name);
    }
    image.names[name] = image.nodes.size();
    image.nodes.push_back(std::move(node));
  }
  return image;
}

void WriteImage(const DiskImage& image, const fs::path& root) {
  std::map<std::size_t, fs::path> written;
  // In the order of the names a folder comes before what it holds.
  for (const auto& [name, index] : image.names) {
    fs::path path = root / name;
    const DiskNode& node = image.nodes[index];
    switch (node.kind) {
      case DiskNode::Kind::kFolder:
        fs::create_directory(path);
        break;
      case DiskNode::Kind::kSymlink:
        fs::create_symlink(node.target, path);
        break;
      case DiskNode::Kind::kFile:
        // A later name of a node already written is linked to the first, so a write through either
        // name shows in both.
        if (auto first = written.find(index); first != written.end()) {
          fs::create_hard_link(first->second, path);
        } else {
          WriteBytes(path, node.data);
          written[index] = path;
        }
        break;
    }
  }
}

std::string ImageKey(const DiskImage& image) {
  std::map<std::size_t, std::size_t> first_name;
  std::string key;
  for (const auto& [name, index] : image.names) {
    const DiskNode& node = image.nodes[index];
    // Nodes are numbered by first appearance in name order, not by their index, so images whose
    // node lists are ordered differently can still match. With a and b on node 5 and c on node 2,
    // the numbers are 0, 0, 1. A node that no name refers to leaves no trace in the key.
    auto [known, is_new] = first_name.try_emplace(index, first_name.size());
    key += name;
    key += '\0';
    key += std::to_string(static_cast<int>(node.kind)) + ":" + std::to_string(known->second) + ":";
    if (is_new) key.append(node.data.begin(), node.data.end()).append(node.target);
    key += '\0';
  }
  return key;
}

std::string DescribeChange(const LoggedChange& change) {
  // Indexed by the numeric value of the kind, so the order must follow DiskChangeKind.
  static const char* const kNames[] = {"create",   "create unnamed", "make folder",  "write",
                                       "truncate", "flush file",     "flush folder", "rename",
                                       "exchange", "link",           "remove"};
  std::string text = std::string(kNames[static_cast<int>(change.kind)]) + " " + change.path;
  if (!change.new_name.empty()) text += " -> " + change.new_name;
  if (change.kind == DiskChangeKind::kWrite) {
    text += " @" + std::to_string(change.offset) + "+" + std::to_string(change.bytes.size());
  }
  // For a truncation the offset field carries the new length.
  if (change.kind == DiskChangeKind::kTruncate) text += " to " + std::to_string(change.offset);
  return text;
}

// The root is made canonical first, and start_ is read from it; this relies on root_ being
// declared before start_.
DiskLog::DiskLog(const fs::path& root) : root_(fs::canonical(root)), start_(ReadImage(root_)) {}

void DiskLog::OmitFlush(DiskChangeKind kind, std::string ending) {
  // One omission is pending at a time: a second call replaces the first.
  omitted_.emplace(kind, std::move(ending));
}

std::optional<std::string> DiskLog::Relative(std::string_view path) const {
  // Worked out from the text of the path alone, so it also serves a path that no longer exists
  // after a rename or removal. With root /r, "/r/work/A" gives "work/A" and "/r" itself gives "",
  // which is distinct from none.
  fs::path absolute = fs::absolute(fs::path(path)).lexically_normal();
  std::string relative = absolute.lexically_relative(root_).generic_string();
  if (relative.empty() || relative.starts_with("..")) return std::nullopt;
  if (relative == ".") return std::string();
  if (relative.ends_with('/')) relative.pop_back();
  return relative;
}

void DiskLog::Changed(const DiskChange& change) {
  std::lock_guard lock(mutex_);
  auto path = Relative(change.path);
  // An empty new_name means the change has no second path, so it must not be resolved as one.
  auto new_name =
      change.new_name.empty() ? std::optional<std::string>("") : Relative(change.new_name);
  // A change with either path outside is noted there whole and stays out of the log.
  if (!path || !new_name) {
    outside_.push_back(std::string(change.path) + " " + std::string(change.new_name));
    return;
  }
  if (omitted_ && change.kind == omitted_->first && path->ends_with(omitted_->second)) {
    // Cleared at the first match, so later flushes of the same path are logged as usual.
    omitted_.reset();
    return;
  }
  changes_.push_back({change.kind, *path, *new_name, change.offset,
                      Bytes(change.bytes.begin(), change.bytes.end())});
}

}  // namespace tarvik::testing
