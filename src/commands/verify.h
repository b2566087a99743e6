#pragma once
// A look at a master data file without writing anything: its attributes string, its
// table, the records that cannot be extracted, and what a rebuild would make of it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/error.h"

namespace tarvik {

struct VerifyReport {
  // One finding per line, a tab between the kind and the rest: "attributes", "records",
  // "data", "cannot extract" (each record that cannot be, with its number and name),
  // "note" (records that share a tree file, data that overlap), "layout" (whether a
  // rebuild writes the file byte for byte, or where it would differ) and, with a tree, "form"
  // (a changed tree file that lost its record's form of picture or sound). Control bytes
  // escaped.
  std::vector<std::string> lines;
  std::size_t not_extractable = 0;  // records that cannot be extracted
  std::size_t form_findings = 0;    // "form" lines

  bool every_record_extractable() const { return not_extractable == 0; }
};

// Reads the header and table of the file at `path` and checks every record against the
// file's length. With `tree` it also checks the form of every tree file there that differs
// from its record, when the table is whole. Fails only when the file (or a tree file) cannot be
// read or is not a master data file.
Result<VerifyReport> VerifyMaster(const std::filesystem::path& path,
                                  const std::optional<std::filesystem::path>& tree = std::nullopt);

}  // namespace tarvik
