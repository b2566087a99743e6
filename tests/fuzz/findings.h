#pragma once
// Every input with which a fuzz harness once found a fault, kept so that the fault stays
// mended: the reliability tests run each through its harness's check, and the seed corpus
// carries them, so that every fuzz run under the sanitizers begins with them.

#include <ostream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace tarvik::testing {

enum class Harness { kDecode, kExtract, kRebuild };

struct Finding {
  std::string name;
  Harness harness;
  Bytes input;
  bool show_progress = false;
  friend void PrintTo(const Finding& row, std::ostream* out) { *out << row.name; }
};

std::vector<Finding> FuzzFindings();

}  // namespace tarvik::testing
