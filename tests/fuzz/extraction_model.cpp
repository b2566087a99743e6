#include "fuzz/extraction_model.h"

#include "format/master_file.h"
#include "tree/tree_index.h"

namespace tarvik::testing {
namespace {

// The names a fresh tree comes to hold: a name is looked up ignoring case, so the first
// name created for a folded name is the one every later look-up finds.
class FreshTreeNames {
 public:
  // The stored form of `name` inside the folder `folder` ("" for the root).
  const std::string& StoredName(const std::string& folder, const std::string& name) {
    std::string stored = StoredFileName(name);
    return names_.try_emplace(FoldCase(folder) + "/" + FoldCase(stored), stored).first->second;
  }

 private:
  std::map<std::string, std::string> names_;
};

// The bytes of one record's entry, or nothing when the extraction refuses the record.
std::optional<Bytes> EntryData(std::span<const std::uint8_t> master, const TableRecord& record) {
  if (record.bundle_byte != kBundleByte || !FiletypeOf(record.name) ||
      !CheckTreeName(record.name)) {
    return std::nullopt;
  }
  if (record.size == 0) return Bytes{};
  std::uint64_t end = std::uint64_t{record.offset} + record.size;
  if (end > kLastDataPosition || end > master.size()) return std::nullopt;
  auto data = master.subspan(record.offset, record.size);
  return Bytes(data.begin(), data.end());
}

}  // namespace

ExpectedExtraction PredictExtraction(std::span<const std::uint8_t> master) {
  ExpectedExtraction expected;
  if (master.size() < kHeaderSize) return expected;
  auto header = DecodeHeader(master.first<kHeaderSize>());
  if (!header) return expected;
  FreshTreeNames names;
  for (std::int16_t i = 0; i < header->file_count; ++i) {
    std::uint64_t at = DataAreaOffset(static_cast<std::uint64_t>(i));
    if (at + kRecordSize > master.size()) return expected;
    TableRecord record = DecodeRecord(master.subspan(at).first<kRecordSize>());
    auto data = EntryData(master, record);
    if (!data) return expected;
    std::string filetype = *FiletypeOf(record.name);
    std::string folder = filetype.empty() ? "" : names.StoredName("", filetype);
    std::string file = names.StoredName(folder, record.name);
    std::string path = folder.empty() ? file : folder + "/" + file;
    expected.files[path] = *data;
    expected.writes.push_back({path, std::move(*data)});
  }
  expected.succeeds = true;
  return expected;
}

}  // namespace tarvik::testing
