/*
 * Computes SHA-256 over a message that arrives in pieces. Update gathers bytes until a 64-byte
 * block is full and hands each full block to CompressBlock, which mixes it into the running state.
 * Finish sends the padding through that same path, writes the state out as the digest and resets
 * the object for the next message. The two functions at the end turn a digest, or a whole buffer,
 * into hexadecimal text.
 */
#include "core/sha256.h"

#include <algorithm>
#include <bit>

namespace tarvik {
namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// The message's length in bits closes the padding, in this many bytes.
constexpr std::size_t kLengthFieldSize = 8;

// Each byte is widened before its shift: a plain uint8_t would become a signed int, and 0x80
// shifted by 24 would reach the sign bit. Bytes 80 00 00 01 give 0x80000001 on a machine of either
// byte order.
std::uint32_t BigEndianWordAt(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace

Sha256::Sha256() { Reset(); }

void Sha256::Reset() {
  state_ = kInitialState;
  pending_length_ = 0;
  message_length_ = 0;
}

void Sha256::CompressBlock(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> schedule;
  for (std::size_t t = 0; t < 16; ++t) schedule[t] = BigEndianWordAt(block + 4 * t);
  // Words 16 to 63 each derive from four earlier ones, so they must be filled in ascending order.
  // The sums wrap modulo 2^32, as the algorithm requires.
  for (std::size_t t = 16; t < 64; ++t) {
    std::uint32_t w15 = schedule[t - 15];
    std::uint32_t w2 = schedule[t - 2];
    std::uint32_t sigma0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
    std::uint32_t sigma1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
    schedule[t] = sigma1 + schedule[t - 7] + sigma0 + schedule[t - 16];
  }
  // These are copies: state_ keeps its old value through the rounds, since it is added back at the
  // end.
  auto [a, b, c, d, e, f, g, h] = state_;
  for (std::size_t t = 0; t < 64; ++t) {
    std::uint32_t big_sigma1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    std::uint32_t choose = (e & f) ^ (~e & g);
    std::uint32_t t1 = h + big_sigma1 + choose + kRoundConstants[t] + schedule[t];
    std::uint32_t big_sigma0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    std::uint32_t t2 = big_sigma0 + majority;
    // The variables move down from the last to the first, so that each takes its neighbour's value
    // from before this round; e needs the old d, and t1 and t2 are computed beforehand from the
    // old values.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  const std::array<std::uint32_t, 8> worked = {a, b, c, d, e, f, g, h};
  for (std::size_t i = 0; i < state_.size(); ++i) state_[i] += worked[i];
}

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  message_length_ += bytes.size();
  if (pending_length_ > 0) {
    // With 60 bytes pending, a piece of 10 gives 4 to complete the block; the other 6 become the
    // new pending bytes below.
    std::size_t taken = std::min(kBlockSize - pending_length_, bytes.size());
    std::copy_n(bytes.begin(), taken, pending_.begin() + pending_length_);
    pending_length_ += taken;
    bytes = bytes.subspan(taken);
    // Without this return, the copy at the end would set the pending length to 0 and lose the
    // bytes gathered so far.
    if (pending_length_ < kBlockSize) return;
    CompressBlock(pending_.data());
    pending_length_ = 0;
  }
  // Whole blocks are compressed straight from the caller's memory, without passing through
  // pending_.
  while (bytes.size() >= kBlockSize) {
    CompressBlock(bytes.data());
    bytes = bytes.subspan(kBlockSize);
  }
  std::copy(bytes.begin(), bytes.end(), pending_.begin());
  pending_length_ = bytes.size();
}

void Sha256::Update(std::string_view text) {
  Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256::Finish() {
  // Taken before the padding goes through Update, which counts those bytes as well.
  const std::uint64_t bit_length = message_length_ * 8;
  // A 1 bit, then zero bits up to the length field at the end of a block.
  std::array<std::uint8_t, kBlockSize + kLengthFieldSize> padding{};
  padding[0] = 0x80;
  // The bytes in the last block once the 0x80 byte is added. With 55 pending, used is 56 and no
  // zeros are needed: 9 bytes fill the block. With 56 pending, the length no longer fits, so 63
  // zeros run into a second block: 72 bytes, just the size of the array.
  std::size_t used = (pending_length_ + 1) % kBlockSize;
  std::size_t zeros = used <= kBlockSize - kLengthFieldSize
                          ? kBlockSize - kLengthFieldSize - used
                          : 2 * kBlockSize - kLengthFieldSize - used;
  std::size_t padding_length = 1 + zeros;
  for (std::size_t i = 0; i < kLengthFieldSize; ++i) {
    padding[padding_length + i] =
        static_cast<std::uint8_t>(bit_length >> (8 * (kLengthFieldSize - 1 - i)));
  }
  // This ends exactly on a block boundary, so every byte is compressed and state_ is final when it
  // is read below.
  Update(std::span<const std::uint8_t>(padding.data(), padding_length + kLengthFieldSize));
  Sha256Digest digest;
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      // The highest byte of each word comes first, whatever the machine's byte order.
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  Reset();
  return digest;
}

std::string HexOfDigest(const Sha256Digest& digest) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(2 * digest.size());
  for (std::uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return HexOfDigest(hash.Finish());
}

}  // namespace tarvik
