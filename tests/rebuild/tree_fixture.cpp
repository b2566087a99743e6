/*
 * Turns record names into paths below a root and writes the records' data there, creating
 * directories as needed.
 */
#include "rebuild/tree_fixture.h"

#include <stdexcept>

#include "format/master_file.h"

namespace tarvik::testing {

fs::path TreePathOf(const fs::path& root, const std::string& name) {
  std::string stored;
  // Zero bytes in a stored name are no part of the file name: QU\0EEN.JAS becomes JAS/QUEEN.JAS
  // below the root.
  for (char c : name) {
    if (c != '\0') stored.push_back(c);
  }
  auto filetype = FiletypeOf(stored);
  if (!filetype) throw std::invalid_argument("no file type: " + stored);
  return filetype->empty() ? root / stored : root / *filetype / stored;
}

void WriteTree(const fs::path& root, const std::vector<FixtureRecord>& records) {
  for (const FixtureRecord& record : records) {
    fs::path path = TreePathOf(root, record.name);
    fs::create_directories(path.parent_path());
    WriteBytes(path, ToBytes(record.data));
  }
}

}  // namespace tarvik::testing
