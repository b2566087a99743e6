// make_master: writes a synthetic master data file shaped like the game's own, and on request
// the extracted tree that belongs to it. The same options and seed give the same bytes.
//
//   make_master --out FILE [--tree DIR] [--records N] [--total BYTES] [--max-size BYTES]
//               [--seed N] [--speech-share PERCENT] [--game-forms 1]
//
// The file: "QTBL", nine header bytes, the record count, one 21-byte record per entry, then
// every entry's bytes right behind the table, in table order. Entry sizes follow a skewed
// (log-normal) distribution, many small and few large, from a few bytes up to --max-size,
// scaled so that the data add up to --total bytes exactly. Names follow the game's
// patterns (020001P2.SB, QUEEN.JAS, ROOMDATA) over a dozen file types. With --speech-share
// that percentage of the records are speech (SB) and hold the smallest entries, as in the
// game's own file, where one folder of thousands of small speech files stands beside a few
// hundred larger ones. With --game-forms 1 the speech entries hold MPEG-2.5 Layer III frames
// (11,025 Hz, mono, 16 kbit/s, 104 bytes a frame) and the PCX entries 8-bit PCX 3.0 pictures
// 320 pixels wide with their palette, as the game's own do; their sizes are then cut to whole
// frames and whole picture lines, and the data no longer add up to --total exactly.
//
// This tool is independent of the project's code on purpose: it is the yardstick the
// extraction and the rebuild are checked against.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderSize = 15;
constexpr std::size_t kRecordSize = 21;
constexpr std::size_t kNameSize = 12;
constexpr std::uint64_t kLastDataPosition = 2147483647;
constexpr std::size_t kWriteBlock = 1 << 20;

struct Options {
  std::string out;
  std::string tree;
  std::uint32_t records = 7700;
  std::uint64_t total = 54'000'000;
  std::uint64_t max_size = 1 << 20;
  std::uint64_t min_size = 4;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> speech_share;  // in percent; none: by the types' weights
  bool game_forms = false;  // speech as MPEG audio frames, pictures as PCX, as the game has them
};

struct Entry {
  std::string name;
  std::string type;
  std::uint64_t size = 0;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make_master: %s\n", what.c_str());
  std::exit(1);
}

// Words for the stems of names that are not numbered like the speech files.
constexpr std::array<std::string_view, 16> kWords = {
    "QUEEN", "JOE",  "AZURA",  "FRANK", "ANDERSON", "TRADER", "PYGMY", "AMAZON",
    "KLUNK", "JUNG", "TEMPLE", "FLODA", "LOLA",     "DINO",   "CAVE",  "HOTEL"};

// A file type, its share of the records, and whether its names carry no dot (they end in
// the type itself, as ROOMDATA does).
struct TypeShare {
  std::string_view type;
  int weight;
  bool dotless;
};
// The twelve file types: speech (SB) dominates.
constexpr std::array<TypeShare, 12> kTypes = {{{"SB", 60, false},
                                               {"ACT", 6, false},
                                               {"BBK", 5, false},
                                               {"PCX", 5, false},
                                               {"DOG", 4, false},
                                               {"CUT", 4, false},
                                               {"RL", 3, false},
                                               {"DAT", 3, false},
                                               {"AMR", 3, false},
                                               {"JAS", 2, false},
                                               {"TXT", 2, false},
                                               {"DATA", 3, true}}};

// The n-th name of a type, before any clash with an earlier one is resolved.
std::string NameFor(const TypeShare& share, std::uint32_t n) {
  char stem[16];
  if (share.type == "SB") {
    std::snprintf(stem, sizeof stem, "%06uP%u", 10001 + n / 9, n % 9 + 1);
  } else if (share.dotless) {
    if (n == 0) return "ROOMDATA";
    std::snprintf(stem, sizeof stem, "RM%05u", n % 100000);
    return std::string(stem) + std::string(share.type);
  } else if (n < kWords.size()) {
    std::snprintf(stem, sizeof stem, "%s", std::string(kWords[n]).c_str());
  } else {
    std::string word(kWords[n % kWords.size()].substr(0, 4));
    std::snprintf(stem, sizeof stem, "%s%u", word.c_str(),
                  static_cast<unsigned>(n / kWords.size() % 10000));
  }
  return std::string(stem) + "." + std::string(share.type);
}

std::uint64_t ParseNumber(const char* text, const char* option) {
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') Fail(std::string("bad number for ") + option);
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) Fail("missing value for " + std::string(arg));
    const char* value = argv[++i];
    if (arg == "--out") {
      options.out = value;
    } else if (arg == "--tree") {
      options.tree = value;
    } else if (arg == "--records") {
      options.records = static_cast<std::uint32_t>(ParseNumber(value, "--records"));
    } else if (arg == "--total") {
      options.total = ParseNumber(value, "--total");
    } else if (arg == "--max-size") {
      options.max_size = ParseNumber(value, "--max-size");
    } else if (arg == "--seed") {
      options.seed = ParseNumber(value, "--seed");
    } else if (arg == "--speech-share") {
      options.speech_share = ParseNumber(value, "--speech-share");
      if (*options.speech_share > 100) Fail("--speech-share is a percentage");
    } else if (arg == "--game-forms") {
      options.game_forms = ParseNumber(value, "--game-forms") != 0;
    } else {
      Fail("unknown option " + std::string(arg));
    }
  }
  if (options.out.empty()) Fail("--out FILE is required");
  if (options.records > 32767) Fail("a master data file holds at most 32767 records");
  if (options.records == 0 && options.total != 0) Fail("no records cannot hold data");
  if (options.total < options.min_size * options.records ||
      options.total > options.max_size * options.records) {
    Fail("--total does not fit the record count and the size limits");
  }
  if (kHeaderSize + kRecordSize * options.records + options.total > kLastDataPosition) {
    Fail("the data would end behind position 2147483647");
  }
  return options;
}

// A uniform number in (0, 1) from the generator's raw output, so that the sequence is the
// same with every standard library.
double Uniform(std::mt19937_64& random) {
  return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
}

// Log-normal: median about 1 kB, a long tail towards the large entries.
double SkewedSize(std::mt19937_64& random) {
  double u1 = Uniform(random);
  double u2 = Uniform(random);
  double normal = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
  return std::exp(std::log(1000.0) + 2.0 * normal);
}

// Scales the drawn sizes so that, within the limits, they add up to exactly `total`.
std::vector<std::uint64_t> FitSizes(const std::vector<double>& drawn, const Options& options) {
  std::vector<std::uint64_t> sizes(drawn.size());
  double factor = 1.0;
  std::uint64_t sum = 0;
  for (int pass = 0; pass < 60; ++pass) {
    sum = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      double scaled = std::round(drawn[i] * factor);
      sizes[i] = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(scaled, 0.0)),
                                           options.min_size, options.max_size);
      sum += sizes[i];
    }
    if (sum == options.total) return sizes;
    factor *= static_cast<double>(options.total) / static_cast<double>(sum);
  }
  // Spread the last difference over the entries that have room, smallest change first.
  for (std::size_t i = 0; sum != options.total && i < sizes.size(); ++i) {
    if (sum < options.total) {
      std::uint64_t add = std::min(options.total - sum, options.max_size - sizes[i]);
      sizes[i] += add;
      sum += add;
    } else {
      std::uint64_t take = std::min(sum - options.total, sizes[i] - options.min_size);
      sizes[i] -= take;
      sum -= take;
    }
  }
  if (sum != options.total) Fail("could not fit the sizes to --total");
  return sizes;
}

// The index in kTypes of the type of the next record: by the types' weights, or speech with
// the chance of `speech_share` percent and any other type by its weight.
std::size_t PickType(std::mt19937_64& random, std::optional<std::uint64_t> speech_share) {
  std::size_t first = 0;
  if (speech_share) {
    if (random() % 100 < *speech_share) return 0;
    first = 1;
  }
  int weight_sum = 0;
  for (std::size_t t = first; t < kTypes.size(); ++t) weight_sum += kTypes[t].weight;
  int pick = static_cast<int>(random() % static_cast<std::uint64_t>(weight_sum));
  std::size_t t = first;
  while (pick >= kTypes[t].weight) pick -= kTypes[t++].weight;
  return t;
}

bool IsSpeech(const Entry& entry) { return entry.type == kTypes[0].type; }

// Gives the speech entries the smallest of the sizes, in ascending order for each group (the
// table is shuffled afterwards).
void GiveSpeechTheSmallestSizes(const std::vector<Entry>& entries,
                                std::vector<std::uint64_t>& sizes) {
  std::vector<std::uint64_t> ordered = sizes;
  std::sort(ordered.begin(), ordered.end());
  std::size_t next_small = 0;
  auto next_large =
      static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), IsSpeech));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    sizes[i] = ordered[IsSpeech(entries[i]) ? next_small++ : next_large++];
  }
}

std::vector<Entry> MakeEntries(const Options& options, std::mt19937_64& random) {
  std::vector<Entry> entries;
  std::array<std::uint32_t, kTypes.size()> next_index{};
  std::set<std::string> used;
  for (std::uint32_t i = 0; i < options.records; ++i) {
    std::size_t t = PickType(random, options.speech_share);
    std::string name;
    do {
      name = NameFor(kTypes[t], next_index[t]++);
    } while (!used.insert(name).second);
    if (name.size() > kNameSize) Fail("generated a name longer than 12 bytes: " + name);
    entries.push_back({name, std::string(kTypes[t].type), 0});
  }

  std::vector<double> drawn(entries.size());
  for (double& size : drawn) size = SkewedSize(random);
  std::vector<std::uint64_t> sizes = FitSizes(drawn, options);
  if (options.speech_share) GiveSpeechTheSmallestSizes(entries, sizes);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].size = sizes[i];

  // The table is not grouped by type: speech, rooms and pictures interleave.
  std::shuffle(entries.begin(), entries.end(), random);
  return entries;
}

void PutBigEndian32(std::uint64_t value, std::uint8_t* out) {
  for (int i = 3; i >= 0; --i) {
    out[i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

std::vector<std::uint8_t> HeaderAndTable(const std::vector<Entry>& entries, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(kHeaderSize + kRecordSize * entries.size(), 0);
  std::memcpy(bytes.data(), "QTBL", 4);
  // Nine header bytes that nothing interprets: an attributes string and a few seeded bytes.
  std::memcpy(bytes.data() + 4, "CEM10", 5);
  for (int i = 0; i < 4; ++i) bytes[9 + i] = static_cast<std::uint8_t>(seed >> (8 * i));
  bytes[13] = static_cast<std::uint8_t>(entries.size() >> 8);
  bytes[14] = static_cast<std::uint8_t>(entries.size() & 0xFF);
  std::uint64_t offset = bytes.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* record = bytes.data() + kHeaderSize + kRecordSize * i;
    std::memcpy(record, entries[i].name.data(), entries[i].name.size());
    record[12] = 1;
    PutBigEndian32(offset, record + 13);
    PutBigEndian32(entries[i].size, record + 17);
    offset += entries[i].size;
  }
  return bytes;
}

int CreateFile(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) Fail("cannot create " + path + ": " + std::strerror(errno));
  return descriptor;
}

void WriteAll(int descriptor, const std::uint8_t* bytes, std::size_t count,
              const std::string& path) {
  while (count > 0) {
    ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Fail("cannot write " + path + ": " + std::strerror(errno));
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void CloseFile(int descriptor, const std::string& path) {
  if (::close(descriptor) != 0) Fail("cannot close " + path + ": " + std::strerror(errno));
}

// Fills `block` with the entry's next bytes: a cheap seeded stream, so that no two entries
// hold the same bytes.
void FillBlock(std::uint64_t& state, std::uint8_t* block, std::size_t count) {
  for (std::size_t i = 0; i < count; i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(block + i, &state, std::min<std::size_t>(8, count - i));
  }
}

// The game's forms, written from their public descriptions: an MPEG-2.5 Layer III frame header
// (sync, version 2.5, layer III, no CRC; 16 kbit/s, 11,025 Hz; mono) and its frame length
// 72 × 16,000 / 11,025 bytes; a PCX 3.0 header (8 bits, one plane, RLE), lines of 320 bytes
// whose pixels stay below 0xC0, so that each is one byte of the run-length data, and the
// palette behind the marker 0x0C.
constexpr std::uint8_t kFrameHeader[] = {0xFF, 0xE3, 0x20, 0xC0};
constexpr std::uint64_t kFrameLength = 104;
constexpr std::uint64_t kPictureWidth = 320;
constexpr std::uint64_t kPcxHeaderSize = 128;
constexpr std::uint64_t kPaletteTrailer = 1 + 768;

bool IsPicture(const Entry& entry) { return entry.type == "PCX"; }

// The size of an entry of the game's form nearest below its drawn size (at least one frame, one
// line).
std::uint64_t GameFormSize(const Entry& entry) {
  if (IsSpeech(entry)) return std::max<std::uint64_t>(1, entry.size / kFrameLength) * kFrameLength;
  std::uint64_t frame = kPcxHeaderSize + kPaletteTrailer;
  std::uint64_t lines = entry.size > frame ? (entry.size - frame) / kPictureWidth : 0;
  return frame + std::max<std::uint64_t>(1, lines) * kPictureWidth;
}

// The bytes of an entry of the game's form, from the entry's seeded stream.
std::vector<std::uint8_t> GameFormBytes(const Entry& entry, std::uint64_t state) {
  std::vector<std::uint8_t> bytes(entry.size);
  FillBlock(state, bytes.data(), bytes.size());
  if (IsSpeech(entry)) {
    for (std::uint64_t at = 0; at < bytes.size(); at += kFrameLength) {
      std::memcpy(bytes.data() + at, kFrameHeader, sizeof kFrameHeader);
    }
    return bytes;
  }
  std::uint64_t lines = (entry.size - kPcxHeaderSize - kPaletteTrailer) / kPictureWidth;
  std::fill_n(bytes.begin(), kPcxHeaderSize, 0);
  bytes[0] = 0x0A;                                                   // manufacturer
  bytes[1] = 5;                                                      // version 3.0
  bytes[2] = 1;                                                      // RLE
  bytes[3] = 8;                                                      // bits per pixel
  bytes[8] = static_cast<std::uint8_t>((kPictureWidth - 1) & 0xFF);  // x_max
  bytes[9] = static_cast<std::uint8_t>((kPictureWidth - 1) >> 8);
  bytes[10] = static_cast<std::uint8_t>((lines - 1) & 0xFF);  // y_max
  bytes[11] = static_cast<std::uint8_t>((lines - 1) >> 8);
  bytes[65] = 1;                                                // planes
  bytes[66] = static_cast<std::uint8_t>(kPictureWidth & 0xFF);  // bytes per line
  bytes[67] = static_cast<std::uint8_t>(kPictureWidth >> 8);
  std::uint64_t palette_at = entry.size - kPaletteTrailer;
  for (std::uint64_t at = kPcxHeaderSize; at < palette_at; ++at) bytes[at] %= 0xC0;
  bytes[palette_at] = 0x0C;
  return bytes;
}

void WriteEntries(const std::vector<Entry>& entries, const Options& options, int master) {
  std::vector<std::uint8_t> block(kWriteBlock);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    std::string tree_path;
    int tree_file = -1;
    if (!options.tree.empty()) {
      fs::path directory = fs::path(options.tree) / entry.type;
      fs::create_directories(directory);
      tree_path = (directory / entry.name).string();
      tree_file = CreateFile(tree_path);
    }
    std::uint64_t state = (options.seed * 0x9E3779B97F4A7C15ull) ^ (i + 1) * 0xBF58476D1CE4E5B9ull;
    if (state == 0) state = 1;
    if (options.game_forms && (IsSpeech(entry) || IsPicture(entry))) {
      std::vector<std::uint8_t> bytes = GameFormBytes(entry, state);
      WriteAll(master, bytes.data(), bytes.size(), options.out);
      if (tree_file >= 0) WriteAll(tree_file, bytes.data(), bytes.size(), tree_path);
      if (tree_file >= 0) CloseFile(tree_file, tree_path);
      continue;
    }
    for (std::uint64_t left = entry.size; left > 0;) {
      std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kWriteBlock));
      FillBlock(state, block.data(), count);
      WriteAll(master, block.data(), count, options.out);
      if (tree_file >= 0) WriteAll(tree_file, block.data(), count, tree_path);
      left -= count;
    }
    if (tree_file >= 0) CloseFile(tree_file, tree_path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::mt19937_64 random(options.seed);
  std::vector<Entry> entries = MakeEntries(options, random);
  if (options.game_forms) {
    for (Entry& entry : entries) {
      if (IsSpeech(entry) || IsPicture(entry)) entry.size = GameFormSize(entry);
    }
  }

  int master = CreateFile(options.out);
  std::vector<std::uint8_t> table = HeaderAndTable(entries, options.seed);
  WriteAll(master, table.data(), table.size(), options.out);
  WriteEntries(entries, options, master);
  CloseFile(master, options.out);

  std::uint64_t largest = 0;
  std::uint64_t total = 0;
  for (const Entry& entry : entries) {
    largest = std::max(largest, entry.size);
    total += entry.size;
  }
  std::printf("%s: %zu records, %llu data bytes, largest entry %llu bytes\n", options.out.c_str(),
              entries.size(), static_cast<unsigned long long>(total),
              static_cast<unsigned long long>(largest));
  return 0;
}
