#pragma once
// The set of files that an operation must leave as they are, and the failure that names one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/entry_info.h"
#include "io/error.h"

namespace tarvik {

// Files that an operation reads and must therefore never create anew, truncate or delete:
// the master data file, the tree files a rebuild takes in. Each with what it is, for the cause:
// `what` followed by `name` ("the tree file of " and the record's name). The text is put
// together only when a cause is given, not for each of the thousands of files a rebuild reads.
class KeptFiles {
 public:
  void Add(FileIdentity identity, std::string_view what, std::string name = {});
  // What the kept file with this identity is, or none when it is none of them.
  std::optional<std::string> Find(FileIdentity identity) const;
  // Fails, naming what it is, when the file at `path` with this identity is a kept file.
  Status Check(FileIdentity identity, const std::string& path) const;

 private:
  struct Kept {
    FileIdentity identity;
    std::string_view what;  // text that lasts as long as the program
    std::string name;
  };
  std::vector<Kept> files_;
};

}  // namespace tarvik
