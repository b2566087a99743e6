#pragma once
// Small master data files built in code: the seed corpus of the fuzz harnesses and the
// starting points of the corruption sweeps.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"

namespace tarvik::testing {

struct NamedMaster {
  std::string name;
  Bytes bytes;
  friend void PrintTo(const NamedMaster& row, std::ostream* out) { *out << row.name; }
};

// Master data files that extract and rebuild without a failure, with their data right behind
// the table in table order, as the rebuild lays it out.
std::vector<NamedMaster> ValidMasters();

// The one of ValidMasters with this name.
Bytes ValidMaster(std::string_view name);

// ValidMasters, and a few that are refused in different places.
std::vector<NamedMaster> SeedMasters();

// Pictures and sounds in the game's form and in the forms ordinary tools write: the seeds of
// the picture and sound harnesses.
std::vector<NamedMaster> ContentSeeds();

}  // namespace tarvik::testing
