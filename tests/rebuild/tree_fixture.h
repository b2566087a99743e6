#pragma once
// The extracted tree of a master data file fixture, written in code.

#include <filesystem>
#include <vector>

#include "support/fixtures.h"

namespace tarvik::testing {

// Writes every record's data as the extraction places it: <root>/<file_type>/<file_name>, a
// name without a type after its last dot directly in the root.
void WriteTree(const fs::path& root, const std::vector<FixtureRecord>& records);

// The place of a record's file in the tree.
fs::path TreePathOf(const fs::path& root, const std::string& name);

}  // namespace tarvik::testing
