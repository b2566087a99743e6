#pragma once
// SHA-256 (FIPS 180-4): the fingerprint a mod's manifest gives each file it expects to find and
// each file it brings, so that a master data file can be checked against it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::size_t kSha256Size = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

// Takes the message in pieces of any length; Finish pads it and gives the digest, after which
// the object starts afresh.
class Sha256 {
 public:
  Sha256();
  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view text);
  Sha256Digest Finish();

 private:
  static constexpr std::size_t kBlockSize = 64;
  void Reset();
  void CompressBlock(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, kBlockSize> pending_;
  std::size_t pending_length_ = 0;
  std::uint64_t message_length_ = 0;  // in bytes
};

// The digest as 64 lower-case hexadecimal digits.
std::string HexOfDigest(const Sha256Digest& digest);

// The digest of `bytes` as hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace tarvik
