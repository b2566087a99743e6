#pragma once
// What an extraction of a master data file into a fresh, empty tree must leave behind,
// worked out from the bytes with the format's decoders alone, without touching a file.
// The fuzz harnesses and the reliability tests hold every real extraction against it.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace tarvik::testing {

struct ExpectedExtraction {
  struct Write {
    std::string path;  // relative to the tree, "JAS/QUEEN.JAS"
    Bytes bytes;
  };

  bool succeeds = false;
  // The files the extraction writes, in its order; on a failure, those before the failing
  // record. A later write of the same path replaces the earlier one.
  std::vector<Write> writes;
  // The tree when the extraction has ended: every file by its path, with its bytes.
  std::map<std::string, Bytes> files;
};

ExpectedExtraction PredictExtraction(std::span<const std::uint8_t> master);

}  // namespace tarvik::testing
