/*
 * Predicts a rebuild in one pass over the table. Each record's name is looked up in the map that
 * ReadTreeFiles fills, and the new table and the data grow in two buffers that are joined at the
 * end. The first record that cannot be served ends the prediction with nothing, so a half-built
 * file is never returned.
 */
#include "fuzz/rebuild_model.h"

#include "format/master_file.h"
#include "io/path_text.h"
#include "rebuild/table_rewrite.h"
#include "tree/tree_index.h"

namespace tarvik::testing {
namespace {

// The tree file that a record's name finds, looked up ignoring case, an exact match first.
const Bytes* FindTreeFile(const TreeFiles& tree, const std::string& name) {
  auto filetype = FiletypeOf(name);
  if (!filetype || !CheckTreeName(name)) return nullptr;
  std::string stored = StoredFileName(name);
  std::string path = filetype->empty() ? stored : *filetype + "/" + stored;
  if (auto exact = tree.find(path); exact != tree.end()) return &exact->second;
  // Without an exact match the first path in the map's byte order wins: for JAS/a.JAS, JAS/A.JAS
  // is taken before JAS/a.jas.
  for (const auto& [stored, bytes] : tree) {
    if (FoldCase(stored) == FoldCase(path)) return &bytes;
  }
  return nullptr;
}

// Whether an extraction takes the bytes of the record (a name it can place given): its bundle
// byte is 1, and its data lie inside the file and end where a signed 32-bit position does.
bool TakesItsBytes(const TableRecord& record, std::uint64_t file_length) {
  if (record.bundle_byte != 1) return false;
  // Added in 64 bits, because 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass.
  std::uint64_t end = std::uint64_t{record.offset} + record.size;
  return record.size == 0 || (end <= file_length && end <= 2147483647);
}

}  // namespace

TreeFiles ReadTreeFiles(const fs::path& tree) {
  TreeFiles files;
  for (const std::string& file : FilesBelow(tree))
    files[file] = ReadBytes(tree / PathFromText(file));
  return files;
}

std::optional<Bytes> PredictRebuild(std::span<const std::uint8_t> master, const TreeFiles& tree,
                                    bool partial) {
  if (master.size() < kHeaderSize) return std::nullopt;
  auto header = DecodeHeader(master.first<kHeaderSize>());
  if (!header) return std::nullopt;
  auto count = static_cast<std::uint64_t>(header->file_count);
  if (master.size() < DataAreaOffset(count)) return std::nullopt;

  Bytes rebuilt(master.begin(), master.begin() + kHeaderSize);
  Bytes data;
  std::uint64_t offset = DataAreaOffset(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    auto record = master.subspan(DataAreaOffset(i)).first<kRecordSize>();
    TableRecord decoded = DecodeRecord(record);
    const Bytes* file = FindTreeFile(tree, decoded.name);
    // Declared outside the block that fills it, since `file` may point to it until the bytes are
    // copied below.
    Bytes kept;
    if (file == nullptr && partial && FiletypeOf(decoded.name) && CheckTreeName(decoded.name) &&
        TakesItsBytes(decoded, master.size())) {
      kept.assign(master.begin() + decoded.offset, master.begin() + decoded.offset + decoded.size);
      file = &kept;
    }
    // Offset and size are each checked, not their sum, so the last file may end beyond the limit.
    if (file == nullptr || offset > kLastDataPosition || file->size() > kLastDataPosition) {
      return std::nullopt;
    }
    rebuilt.insert(rebuilt.end(), record.begin(), record.begin() + kOffsetFieldOffset);
    PutBigEndian32(rebuilt, static_cast<std::uint32_t>(offset));
    PutBigEndian32(rebuilt, static_cast<std::uint32_t>(file->size()));
    data.insert(data.end(), file->begin(), file->end());
    // With two records the data begin at 15 + 2 * 21 = 57; after a first file of 3 bytes the
    // second gets offset 60.
    offset += file->size();
  }
  rebuilt.insert(rebuilt.end(), data.begin(), data.end());
  return rebuilt;
}

}  // namespace tarvik::testing
