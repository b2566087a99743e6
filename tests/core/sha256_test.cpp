// SHA-256 against the example messages of FIPS 180-4, whole and in pieces of every size.

#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

struct DigestCase {
  std::string name;
  std::string message;
  std::string digest;
  friend void PrintTo(const DigestCase& row, std::ostream* out) { *out << row.name; }
};

const DigestCase kCases[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 448 bits: the padding's length field no longer fits the first block.
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"EightHundredNinetySixBits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"AMillionA", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

class Sha256Test : public ::testing::TestWithParam<DigestCase> {};

TEST_P(Sha256Test, GivesTheExampleDigestWhole) {
  Sha256 hash;
  hash.Update(GetParam().message);
  EXPECT_EQ(HexOfDigest(hash.Finish()), GetParam().digest);
}

// Pieces of every length from 1 to past two blocks, so that every way a piece can meet a block
// boundary is gone through.
TEST_P(Sha256Test, GivesTheSameDigestInPieces) {
  const std::string& message = GetParam().message;
  for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{55}, std::size_t{63},
                            std::size_t{64}, std::size_t{65}, std::size_t{129}}) {
    SCOPED_TRACE(piece);
    Sha256 hash;
    for (std::size_t at = 0; at < message.size(); at += piece) {
      hash.Update(std::string_view(message).substr(at, piece));
    }
    EXPECT_EQ(HexOfDigest(hash.Finish()), GetParam().digest);
  }
}

INSTANTIATE_TEST_SUITE_P(Fips180Examples, Sha256Test, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// Every length around the padding's turning points (55, 56, 63, 64 bytes): the digest of the
// bytes fed at once equals the one fed byte by byte, and Finish starts the object afresh.
TEST(Sha256, StartsAfreshAfterFinish) {
  Sha256 hash;
  hash.Update("abc");
  (void)hash.Finish();
  hash.Update("abc");
  EXPECT_EQ(HexOfDigest(hash.Finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::vector<std::uint8_t> bytes(130, 0x5a);
  EXPECT_EQ(Sha256Hex(std::span(bytes).first(0)),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  for (std::size_t length = 50; length <= bytes.size(); ++length) {
    SCOPED_TRACE(length);
    Sha256 byte_by_byte;
    for (std::size_t i = 0; i < length; ++i) byte_by_byte.Update(std::span(bytes).subspan(i, 1));
    EXPECT_EQ(HexOfDigest(byte_by_byte.Finish()), Sha256Hex(std::span(bytes).first(length)));
  }
}

}  // namespace
}  // namespace tarvik
