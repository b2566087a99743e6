#pragma once
// The manifest of a mod: a small text file in the root of a partial tree made by
// `diff --extract`, which says what the mod was made from and what it expects to find in the
// master data file it is put into. One fact to a line, the fields separated by tabs:
//
//   format	tarvik-mod 1
//   tool	tarvik 1.0.0
//   old-size	54169086
//   old-sha256	<64 hexadecimal digits>
//   new-size	54169136
//   new-sha256	<64 hexadecimal digits>
//   attributes	CXM10
//   changed	JAS/QUEEN2.JAS	<SHA-256 of the bytes it replaces>	<SHA-256 of its new bytes>
//   changed	SB/020001P2.SB	added	<SHA-256 of its bytes>   (a record only the new file has)
//   removed	SAM/BAT.SAM	<SHA-256 of the bytes it had>
//
// A record line ends in a tab and "record 2 of that name" where several records have its name.
// The name is longer than any record's name (12 bytes) and lies in the tree's root, where no
// record's tree file and no type folder can stand, and begins otherwise than the extraction's
// work files (".tarvik-").

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/data_window.h"
#include "format/master_file.h"
#include "io/error.h"
#include "io/file.h"

namespace tarvik {

inline constexpr std::string_view kModManifestName = "tarvik-mod.txt";
// The first line, which tells the manifest's format and its version.
inline constexpr std::string_view kModManifestFormat = "tarvik-mod 1";
// Written in place of the SHA-256 of the bytes an added record replaces: it has none.
inline constexpr std::string_view kAddedMark = "added";

// One record that the mod changes, adds or removes.
struct ModRecord {
  enum class Kind { kChanged, kAdded, kRemoved };
  Kind kind = Kind::kChanged;
  // TYPE/NAME as `diff` shows it.
  std::string path;
  // Where several records have this name: which of them it is, from 1; else 0.
  std::size_t of_its_name = 0;
  std::string old_sha256;  // changed, removed: of the bytes the old file holds
  std::string new_sha256;  // changed, added: of the bytes the new file holds
};

struct ModManifest {
  std::string tool;  // "tarvik 1.0.0"
  std::uint64_t old_size = 0;
  std::string old_sha256;
  std::uint64_t new_size = 0;
  std::string new_sha256;
  // The new file's attributes string, as printable text.
  std::string attributes;
  std::vector<ModRecord> records;
};

// The manifest's lines, each ended by a line feed.
std::string ManifestText(const ModManifest& manifest);

// Reads a manifest's text; `path` names it in a failure, which gives the number of the line
// that is not as written.
Result<ModManifest> ParseManifest(std::string_view text, const std::string& path);

// The manifest in the root of `tree`, or none when it holds none (a partial tree made by hand).
Result<std::optional<ModManifest>> ReadManifest(const std::filesystem::path& tree);

// Writes the manifest into the root of `tree` (made when missing), whole: under a work name
// first, which then takes the manifest's name.
Status WriteManifest(const std::filesystem::path& tree, const ModManifest& manifest);

// The SHA-256 of a record's bytes, read through `window` in blocks; of the first `length`
// bytes of a file; of the `length` bytes at `offset`, read exactly.
Result<std::string> RecordSha256(DataWindow& window, const TableRecord& record);
Result<std::string> FileSha256(File& file, std::uint64_t length);
Result<std::string> RangeSha256(File& file, std::uint64_t offset, std::uint64_t length);

}  // namespace tarvik
