#pragma once
// What a rebuild of a master data file from a given tree must write, worked out from the
// bytes with the format's decoders alone: the header copied, every record with its name and
// bundle byte and a new offset and size, the tree files' bytes right behind the table.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "support/fixtures.h"

namespace tarvik::testing {

// The files of a tree, by their path relative to it ("JAS/QUEEN.JAS"), with their bytes.
using TreeFiles = std::map<std::string, Bytes>;

TreeFiles ReadTreeFiles(const fs::path& tree);

// The new master data file, or nothing when the rebuild must fail: a header or table it
// refuses, a name without a type or one that leaves its folder, a tree file that is missing,
// an offset or size beyond 2147483647. With `partial` a record whose tree file is missing
// takes its own bytes of `master` instead, unless an extraction would refuse them.
std::optional<Bytes> PredictRebuild(std::span<const std::uint8_t> master, const TreeFiles& tree,
                                    bool partial = false);

}  // namespace tarvik::testing
