/*
 * Turns a mod's manifest into text and back, stores it in a tree, and computes the SHA-256 digests
 * it is made of. The text has one fact per line, its fields parted by tabs, and begins with a
 * format line that the parser demands before it looks at anything else. ManifestText and
 * ParseManifest share the same keys and must change together. Reading tells a missing manifest
 * from a bad one, and writing goes through a work file that is renamed into place, so a failed
 * write leaves an earlier manifest as it was.
 */
#include "commands/mod_manifest.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/sha256.h"
#include "core/text_fields.h"
#include "io/copier.h"
#include "io/entries.h"
#include "io/entry_info.h"
#include "io/path_text.h"

namespace tarvik {
namespace {

constexpr std::string_view kFormatKey = "format";
constexpr std::string_view kToolKey = "tool";
constexpr std::string_view kOldSizeKey = "old-size";
constexpr std::string_view kOldShaKey = "old-sha256";
constexpr std::string_view kNewSizeKey = "new-size";
constexpr std::string_view kNewShaKey = "new-sha256";
constexpr std::string_view kAttributesKey = "attributes";
// Added records have no key of their own: they are "changed" lines with kAddedMark where the
// replaced bytes' digest would stand.
constexpr std::string_view kChangedKey = "changed";
constexpr std::string_view kRemovedKey = "removed";
constexpr std::string_view kOfItsNamePrefix = "record ";
constexpr std::string_view kOfItsNameSuffix = " of that name";
// Where the manifest is written before it takes its name.
constexpr std::string_view kWorkSuffix = ".TEMP";
// A manifest of the largest table takes a few MiB; anything much longer is no manifest.
constexpr std::uint64_t kLongestManifest = 64 << 20;

// Two hexadecimal digits for each byte of the digest. Capitals are refused because digests are
// compared as text, where another spelling of the same value would not match.
bool IsSha256Hex(std::string_view text) {
  return text.size() == 2 * kSha256Size && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::uint64_t> NumberOf(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12" gives 12, while "12x", "+12", an empty text and a
  // value beyond 64 bits give none.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "record 2 of that name": 2.
std::optional<std::size_t> OfItsNameIn(std::string_view text) {
  if (!text.starts_with(kOfItsNamePrefix) || !text.ends_with(kOfItsNameSuffix)) {
    return std::nullopt;
  }
  text.remove_prefix(kOfItsNamePrefix.size());
  text.remove_suffix(kOfItsNameSuffix.size());
  auto number = NumberOf(text);
  // 0 is refused because in a ModRecord it means that the name is one record's alone, which is
  // written by leaving the field out.
  if (!number || *number == 0) return std::nullopt;
  return static_cast<std::size_t>(*number);
}

// A removed record has a path and one digest, the others a path and two. ParseRecord tells the
// forms apart by key and number of fields, so a new field here needs a change there.
std::string RecordLine(const ModRecord& record) {
  std::string line;
  if (record.kind == ModRecord::Kind::kRemoved) {
    line = std::string(kRemovedKey) + '\t' + record.path + '\t' + record.old_sha256;
  } else {
    std::string replaced =
        record.kind == ModRecord::Kind::kAdded ? std::string(kAddedMark) : record.old_sha256;
    line =
        std::string(kChangedKey) + '\t' + record.path + '\t' + replaced + '\t' + record.new_sha256;
  }
  if (record.of_its_name > 0) {
    line += '\t' + std::string(kOfItsNamePrefix) + std::to_string(record.of_its_name) +
            std::string(kOfItsNameSuffix);
  }
  return line;
}

// A record line's fields behind its key: the path, the digests, and perhaps which record of
// its name it is.
std::optional<ModRecord> ParseRecord(std::string_view key, std::vector<std::string_view> fields) {
  ModRecord record;
  // Without its key a removed line has 2 fields, or 3 with the record's number; a changed line has
  // 3 or 4. Four fields on a changed line equal 2 + 2, so the last is taken as the number and
  // dropped, leaving the path and two digests.
  std::size_t digests = key == kRemovedKey ? 1 : 2;
  if (fields.size() == digests + 2) {
    auto of_its_name = OfItsNameIn(fields.back());
    if (!of_its_name) return std::nullopt;
    record.of_its_name = *of_its_name;
    fields.pop_back();
  }
  // This count also guards the indexing below: `fields[2]` is read only for lines with two
  // digests.
  if (fields.size() != digests + 1 || fields[0].empty()) return std::nullopt;
  record.path = std::string(fields[0]);
  if (key == kRemovedKey) {
    record.kind = ModRecord::Kind::kRemoved;
    record.old_sha256 = std::string(fields[1]);
    return IsSha256Hex(record.old_sha256) ? std::optional(record) : std::nullopt;
  }
  // For an added record `old_sha256` stays empty, so only its new digest is checked below.
  record.kind = fields[1] == kAddedMark ? ModRecord::Kind::kAdded : ModRecord::Kind::kChanged;
  if (record.kind == ModRecord::Kind::kChanged) record.old_sha256 = std::string(fields[1]);
  record.new_sha256 = std::string(fields[2]);
  bool digests_valid = IsSha256Hex(record.new_sha256) &&
                       (record.kind == ModRecord::Kind::kAdded || IsSha256Hex(record.old_sha256));
  return digests_valid ? std::optional(record) : std::nullopt;
}

// Takes one line of facts into the manifest; false when the line is not as written.
bool TakeLine(std::string_view line, ModManifest& manifest) {
  std::vector<std::string_view> fields = FieldsOf(line, '\t');
  std::string_view key = fields.front();
  // With the key gone, ParseRecord finds the path at 0 and the digests behind it.
  fields.erase(fields.begin());
  if (key == kChangedKey || key == kRemovedKey) {
    auto record = ParseRecord(key, fields);
    if (!record) return false;
    manifest.records.push_back(std::move(*record));
    return true;
  }
  // Every key other than the record keys takes exactly one value. If such a key comes twice, the
  // later value replaces the earlier.
  if (fields.size() != 1) return false;
  std::string value(fields.front());
  if (key == kToolKey) {
    manifest.tool = value;
  } else if (key == kOldSizeKey || key == kNewSizeKey) {
    auto size = NumberOf(value);
    if (!size) return false;
    (key == kOldSizeKey ? manifest.old_size : manifest.new_size) = *size;
  } else if (key == kOldShaKey || key == kNewShaKey) {
    if (!IsSha256Hex(value)) return false;
    (key == kOldShaKey ? manifest.old_sha256 : manifest.new_sha256) = value;
  } else if (key == kAttributesKey) {
    manifest.attributes = value;
  } else {
    // An unknown key fails the whole manifest instead of being skipped, so a new key also needs a
    // new format line if older readers are to say why they refuse it.
    return false;
  }
  return true;
}

}  // namespace

std::string ManifestText(const ModManifest& manifest) {
  // The format line must stay first, as ParseManifest looks for it only there; the order of the
  // rest is free. Values are written as they stand, so none may hold a tab or a line break, which
  // part fields and lines.
  std::vector<std::string> lines = {
      std::string(kFormatKey) + '\t' + std::string(kModManifestFormat),
      std::string(kToolKey) + '\t' + manifest.tool,
      std::string(kOldSizeKey) + '\t' + std::to_string(manifest.old_size),
      std::string(kOldShaKey) + '\t' + manifest.old_sha256,
      std::string(kNewSizeKey) + '\t' + std::to_string(manifest.new_size),
      std::string(kNewShaKey) + '\t' + manifest.new_sha256,
      std::string(kAttributesKey) + '\t' + manifest.attributes,
  };
  for (const ModRecord& record : manifest.records) lines.push_back(RecordLine(record));
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

Result<ModManifest> ParseManifest(std::string_view text, const std::string& path) {
  ModManifest manifest;
  std::size_t number = 0;
  while (!text.empty()) {
    // Empty lines are counted too, so the number in an error is the line's place in the text.
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed is taken whole. It needs its own case: `npos + 1` wraps to
    // 0, nothing would be removed and the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Allows for a manifest saved with CR LF line ends; otherwise the CR would become part of the
    // last field.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (number == 1) {
      if (line != std::string(kFormatKey) + '\t' + std::string(kModManifestFormat)) {
        return Error{path,
                     "not a mod manifest of this version: its first line is not \"format\t" +
                         std::string(kModManifestFormat) + "\"",
                     ErrorKind::kFormat};
      }
      continue;
    }
    if (line.empty()) continue;
    if (!TakeLine(line, manifest)) {
      return Error{path,
                   "line " + std::to_string(number) + " of the mod manifest is not as written",
                   ErrorKind::kFormat};
    }
  }
  // Only a text of no bytes gets here with 0; one that begins with an empty line already failed at
  // the format check.
  if (number == 0) return Error{path, "the mod manifest is empty", ErrorKind::kFormat};
  return manifest;
}

Result<std::optional<ModManifest>> ReadManifest(const fs::path& tree) {
  fs::path path = tree / PathFromText(kModManifestName);
  std::string text_path = TextOfPath(path);
  // Asked before opening, so that only a missing entry means "no manifest"; a file that is there
  // but cannot be opened is an error.
  TARVIK_ASSIGN(entry, StatEntry(path));
  if (entry.kind == EntryKind::kMissing) return std::optional<ModManifest>();
  TARVIK_ASSIGN(file, File::OpenForReading(path));
  TARVIK_ASSIGN(length, file.Length());
  // Checked before the text is allocated, since the length comes from the file. The limit is 64 <<
  // 20, or 67108864 bytes, and a file of just that length is still read.
  if (length > kLongestManifest) {
    return Error{text_path, "too long for a mod manifest", ErrorKind::kFormat};
  }
  std::string text(static_cast<std::size_t>(length), '\0');
  TARVIK_TRY(
      file.ReadExactAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
  TARVIK_ASSIGN(manifest, ParseManifest(text, text_path));
  return std::optional<ModManifest>(std::move(manifest));
}

// The manifest gets its name only after its bytes are written, synced and closed, so a reader
// finds the earlier manifest or the whole new one. Work file and manifest lie in the same
// directory, which keeps the rename within one file system.
Status WriteManifest(const fs::path& tree, const ModManifest& manifest) {
  TARVIK_TRY(MakeDirectoryUnlessThere(tree));
  fs::path path = tree / PathFromText(kModManifestName);
  fs::path work = tree / PathFromText(std::string(kModManifestName) + std::string(kWorkSuffix));
  std::string text = ManifestText(manifest);
  TARVIK_ASSIGN(file, File::Create(work));
  // `written` keeps the first failure: each later step runs or counts only while it is still good.
  Status written =
      file.WriteAll(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (written) written = file.Sync();
  // Closed whatever happened before, so that the file can be removed below; its own error counts
  // only when nothing failed earlier.
  Status closed = file.Close();
  if (written) written = closed;
  if (written) written = RenameFile(work, path);
  // A failure to remove the work file is ignored, so the caller gets the error that caused it.
  if (!written) {
    (void)RemoveFile(work);
    return written;
  }
  // The rename is an entry in the directory, and syncing the file does not cover that, so the
  // directory is synced too.
  return SyncDirectory(tree);
}

// Hashes block by block through the caller's window, so a large record is not held in memory
// whole. A record of size 0 reads nothing and gives the digest of empty input.
Result<std::string> RecordSha256(DataWindow& window, const TableRecord& record) {
  Sha256 hash;
  for (std::uint64_t done = 0; done < record.size;) {
    std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(kComparisonBlockSize, record.size - done));
    TARVIK_ASSIGN(bytes, window.Bytes(record.offset + done, length));
    hash.Update(bytes);
    done += length;
  }
  return HexOfDigest(hash.Finish());
}

Result<std::string> FileSha256(File& file, std::uint64_t length) {
  return RangeSha256(file, 0, length);
}

Result<std::string> RangeSha256(File& file, std::uint64_t offset, std::uint64_t length) {
  Sha256 hash;
  // No larger than the range, so a small record costs a small buffer. A length of 0 makes an empty
  // block, but then the loop is not entered.
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlockSize, length)));
  for (std::uint64_t done = 0; done < length;) {
    // The last piece is what is left: with a block of 4 bytes, a range of 10 is read as 4, 4 and
    // 2.
    std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - done));
    // A short read is an error, so no digest is given for only part of the range.
    TARVIK_TRY(file.ReadExactAt(offset + done, std::span(block).first(piece)));
    hash.Update(std::span(block).first(piece));
    done += piece;
  }
  return HexOfDigest(hash.Finish());
}

}  // namespace tarvik
