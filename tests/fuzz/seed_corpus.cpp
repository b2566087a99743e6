/*
 * Builds the seeds in memory, the master data files through MasterFixture and the pictures and
 * sounds through their own fixtures. SeedMasters begins with the files of ValidMasters and appends
 * broken ones. The corpus writer uses the seed names as file names in one folder, so a name must
 * be unique across SeedMasters and ContentSeeds, or the later seed overwrites the earlier.
 */
#include "fuzz/seed_corpus.h"

#include <stdexcept>

#include "support/content_fixtures.h"

namespace tarvik::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::vector<FixtureRecord> Records(const Entries& entries) {
  std::vector<FixtureRecord> records;
  // The 1 is the bundle byte that an extraction demands; offset and size stay unset, so that the
  // fixture works them out.
  for (const auto& [name, data] : entries) records.push_back({name, data, 1, {}, {}});
  return records;
}

// A master data file of the given entries (name, data), laid out as the rebuild writes it.
Bytes Build(const Entries& entries, const std::string& header_bytes = std::string(9, '\0')) {
  MasterFixture fixture;
  fixture.header_bytes = ToBytes(header_bytes);
  fixture.records = Records(entries);
  return fixture.Build();
}

}  // namespace

std::vector<NamedMaster> ValidMasters() {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside a name, where a plain literal would end at "QU".
  // Names that differ only in case share one tree file: a.jas is written first, then A.JAS
  // replaces its bytes with "second".
  return {
      {"empty-table", Build({})},
      {"one-entry", Build({{"QUEEN.JAS", "jas data"}}, "CEM10\x01\x02\x03\x04")},
      {"every-kind-of-name", Build({{"QUEEN.JAS", "jas"},
                                    {"ROOMDATA", "rooms"},
                                    {"ROOM.", "root"},
                                    {"ROOM.ABCDE", "long type"},
                                    {"E.SB", ""},
                                    {"QU\0EEN.J\0S"s, "zero in name"}})},
      {"names-alike-but-for-case",
       Build({{"a.jas", "first"}, {"A.JAS", "second"}, {"b.JAS", "b"}})},
      {"same-name-twice", Build({{"X.BIN", "old"}, {"X.BIN", "newer"}})},
      {"per-file-progress", Build({{"BIG.DAT", std::string(4100, 'b')}, {"S.DAT", "s"}})},
  };
}

Bytes ValidMaster(std::string_view name) {
  for (const NamedMaster& master : ValidMasters()) {
    if (master.name == name) return master.bytes;
  }
  // An unknown name throws, so a misspelt one cannot pass for an empty file.
  throw std::invalid_argument("no master data file named " + std::string(name));
}

std::vector<NamedMaster> SeedMasters() {
  std::vector<NamedMaster> masters = ValidMasters();
  MasterFixture lower_case;
  lower_case.identifier = "qtbl";
  lower_case.records = Records({{"QUEEN.JAS", "x"}});
  masters.push_back({"identifier-in-lower-case", lower_case.Build()});

  MasterFixture too_many;
  // One more than 32767, the largest signed 16-bit count.
  too_many.count = 0x8000;
  masters.push_back({"record-count-too-large", too_many.Build()});

  MasterFixture short_table;
  // Five records would end at 15 + 5 * 21 = 120, but only two are there.
  short_table.count = 5;
  short_table.records = Records({{"A.JAS", "a"}, {"B.JAS", "b"}});
  masters.push_back({"table-shorter-than-its-count", short_table.Build()});

  MasterFixture refused_records;
  refused_records.records = Records({{"OK.JAS", "ok"}, {"ABC", "no type"}, {"../X.BAT", "out"}});
  refused_records.records.push_back({"ZERO.JAS", "z", 0, {}, {}});
  // Ends at 0x7FFFFFF0 + 0x20 = 0x80000010, beyond the last signed 32-bit position. An extraction
  // in table order already stops at ABC, the second record.
  refused_records.records.push_back({"FAR.JAS", "", 1, 0x7FFFFFF0, 0x20});
  masters.push_back({"refused-records", refused_records.Build()});
  return masters;
}

std::vector<NamedMaster> ContentSeeds() {
  // Fields not named keep their fixture's defaults, so each variant differs from the plain seed
  // only in what it sets.
  return {
      {"picture", PcxFixture{}.Build()},
      {"picture-rgba", PcxFixture{.planes = 4}.Build()},
      {"picture-without-palette", PcxFixture{.palette = false}.Build()},
      {"sound", MpegFixture{}.Build()},
      {"sound-mpeg1-stereo",
       MpegFixture{.version_bits = 3, .bit_rate_index = 9, .channel_bits = 0}.Build()},
      {"sound-tagged", Joined(Id3v2Header(), Joined(MpegFixture{}.Build(), Id3v1Tag()))},
      {"sound-info-frame", Joined(InfoFrame(MpegFixture{}, "Info"), MpegFixture{}.Build())},
      {"wav", WavFixture{}.Build()},
      {"wav-stereo-with-list", WavFixture{.channels = 2, .list_chunk_first = true}.Build()},
      {"wav-extensible", WavFixture{.format_tag = 0xFFFE}.Build()},
  };
}

}  // namespace tarvik::testing
