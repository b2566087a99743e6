#include "content/deflate.h"

#include <algorithm>
#include <array>

namespace tarvik {
namespace {

constexpr std::uint8_t kZlibMethod = 0x78;  // deflate, a window of 32 KiB
constexpr std::uint8_t kZlibFlags = 0x01;   // no dictionary, fastest; (0x78 << 8 | 0x01) % 31 == 0
constexpr unsigned kFinalFixedBlock = 0b011;  // BFINAL 1, BTYPE 01, read from the low bit up
constexpr unsigned kEndOfBlock = 256;
constexpr std::size_t kShortestMatch = 3;
constexpr std::size_t kLongestMatch = 258;
constexpr std::size_t kFarthestMatch = 32768;
constexpr std::uint32_t kAdlerModulus = 65521;

// The first length and the extra bits of each length code from 257 on, and of each distance code.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Huffman codes are sent from their highest bit down, everything else from the lowest bit up.
unsigned Reversed(unsigned code, int length) {
  unsigned reversed = 0;
  for (int bit = 0; bit < length; ++bit) reversed |= (code >> bit & 1) << (length - 1 - bit);
  return reversed;
}

// The fixed code of each literal and length symbol, reversed for sending, and its length.
struct Code {
  std::uint16_t bits = 0;
  std::uint8_t length = 0;
};
const std::array<Code, 288>& FixedCodes() {
  static const std::array<Code, 288> kCodes = [] {
    std::array<Code, 288> codes{};
    for (unsigned symbol = 0; symbol < codes.size(); ++symbol) {
      auto [first, base, length] = symbol < 144   ? std::array<unsigned, 3>{0, 0x30, 8}
                                   : symbol < 256 ? std::array<unsigned, 3>{144, 0x190, 9}
                                   : symbol < 280 ? std::array<unsigned, 3>{256, 0, 7}
                                                  : std::array<unsigned, 3>{280, 0xC0, 8};
      int bits = static_cast<int>(length);
      codes[symbol] = {static_cast<std::uint16_t>(Reversed(base + symbol - first, bits)),
                       static_cast<std::uint8_t>(bits)};
    }
    return codes;
  }();
  return kCodes;
}

// Sends bits into `out` from the lowest up, which holds room for every bit sent: no byte is
// appended one by one.
class BitWriter {
 public:
  BitWriter(std::vector<std::uint8_t>& out, std::size_t most_bytes) : out_(out), at_(out.size()) {
    out_.resize(at_ + most_bytes + sizeof(buffer_));
  }
  void Put(unsigned bits, int count) {
    buffer_ |= std::uint64_t{bits} << filled_;
    filled_ += count;
    if (filled_ < 32) return;
    for (int byte = 0; byte < 4; ++byte)
      out_[at_++] = static_cast<std::uint8_t>(buffer_ >> 8 * byte);
    buffer_ >>= 32;
    filled_ -= 32;
  }
  void PutSymbol(unsigned symbol) {
    const Code& code = FixedCodes()[symbol];
    Put(code.bits, code.length);
  }
  // Sends the bits still held, the last byte filled with zero bits, and ends `out` there.
  void Finish() {
    for (; filled_ > 0; filled_ -= 8, buffer_ >>= 8)
      out_[at_++] = static_cast<std::uint8_t>(buffer_);
    filled_ = 0;
    out_.resize(at_);
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t at_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

void PutMatch(BitWriter& writer, std::size_t length, std::size_t distance) {
  std::size_t code = static_cast<std::size_t>(
      std::upper_bound(kLengthBase.begin(), kLengthBase.end(), length) - kLengthBase.begin() - 1);
  writer.PutSymbol(static_cast<unsigned>(257 + code));
  writer.Put(static_cast<unsigned>(length - kLengthBase[code]), kLengthExtra[code]);
  std::size_t distance_code = static_cast<std::size_t>(
      std::upper_bound(kDistanceBase.begin(), kDistanceBase.end(), distance) -
      kDistanceBase.begin() - 1);
  writer.Put(Reversed(static_cast<unsigned>(distance_code), 5), 5);
  writer.Put(static_cast<unsigned>(distance - kDistanceBase[distance_code]),
             kDistanceExtra[distance_code]);
}

// How many bytes from `at` on repeat those `distance` bytes before them, at most kLongestMatch.
std::size_t MatchLength(std::span<const std::uint8_t> data, std::size_t at, std::size_t distance) {
  if (distance == 0 || distance > at) return 0;
  std::size_t most = std::min(kLongestMatch, data.size() - at);
  std::size_t length = 0;
  while (length < most && data[at + length] == data[at + length - distance]) ++length;
  return length;
}

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  // 5552 bytes keep b below 2^32 before the modulus is taken.
  for (std::size_t start = 0; start < data.size(); start += 5552) {
    std::size_t end = std::min(data.size(), start + 5552);
    for (std::size_t at = start; at < end; ++at) {
      a += data[at];
      b += a;
    }
    a %= kAdlerModulus;
    b %= kAdlerModulus;
  }
  return b << 16 | a;
}

}  // namespace

std::vector<std::uint8_t> DeflateRuns(std::span<const std::uint8_t> data, std::size_t line_length) {
  std::vector<std::uint8_t> out = {kZlibMethod, kZlibFlags};
  // A literal takes at most 9 bits, a match of at least 3 bytes at most 31: 9 bits a byte.
  BitWriter writer(out, data.size() / 8 * 9 + 16);
  writer.Put(kFinalFixedBlock, 3);
  std::size_t above = line_length <= kFarthestMatch ? line_length : 0;
  for (std::size_t at = 0; at < data.size();) {
    std::size_t run = MatchLength(data, at, 1);
    // A run as long as a match may be needs no look above.
    std::size_t upper = run < kLongestMatch ? MatchLength(data, at, above) : 0;
    std::size_t length = std::max(run, upper);
    if (length >= kShortestMatch) {
      PutMatch(writer, length, upper > run ? above : 1);
      at += length;
    } else {
      writer.PutSymbol(data[at]);
      ++at;
    }
  }
  writer.PutSymbol(kEndOfBlock);
  writer.Finish();
  std::uint32_t adler = Adler32(data);
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(adler >> shift));
  return out;
}

}  // namespace tarvik
