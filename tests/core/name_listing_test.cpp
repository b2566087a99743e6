/*
 * Checks the comparison of names that ignores ASCII case, and the listing that finds stored names
 * by it. Comparison, hash and fold have to agree, because names that count as alike but hash apart
 * would be lost to a hashed lookup. On top of that, the listing prefers an exact match, falls back
 * to the first alike name in byte order, and stores a new name through FindOrAdd only when neither
 * exists. What it hands out points to the stored name and must stay valid while the listing grows.
 */
#include "core/name_listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

struct AlikeCase {
  // Also becomes the end of the test's name through the lambda below the rows, so it must be
  // unique and hold only letters, digits and underscores.
  const char* name;
  std::string a;
  std::string b;
  bool alike;
  friend void PrintTo(const AlikeCase& c, std::ostream* os) { *os << c.name; }
};

class EqualIgnoringCaseTest : public ::testing::TestWithParam<AlikeCase> {};

// Only ASCII letters fold: the bytes around them, and bytes above 0x7F whose lower seven bits
// are a letter's, stay apart.
TEST_P(EqualIgnoringCaseTest, FoldsAsciiLettersOnly) {
  const AlikeCase& c = GetParam();
  EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.alike);
  // Both orders are tried, since the answer must not depend on which name comes first.
  EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.alike);
  // Only this direction is a rule: names that differ may still share a hash.
  if (c.alike) {
    EXPECT_EQ(HashIgnoringCase(c.a), HashIgnoringCase(c.b));
  }
}

// The pairs that stay apart differ by a single bit, mostly the one that separates the cases: "@"
// is 0x40 and the backquote 0x60, just as "A" is 0x41 and "a" 0x61. Ignoring that bit without
// checking for a letter would join them.
INSTANTIATE_TEST_SUITE_P(
    Names, EqualIgnoringCaseTest,
    ::testing::Values(AlikeCase{"Same", "QUEEN.JAS", "QUEEN.JAS", true},
                      AlikeCase{"OtherCase", "queen.jas", "QUEEN.JAS", true},
                      AlikeCase{"MixedCase", "QuEeN.jAs", "qUeEn.JaS", true},
                      AlikeCase{"Empty", "", "", true},
                      AlikeCase{"LongerThanAWord", "abcdefghijklmnopqrstuvwxyz",
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
                      AlikeCase{"OtherLength", "A.JAS", "A.JASX", false},
                      AlikeCase{"OtherLetter", "A.JAS", "B.JAS", false},
                      AlikeCase{"AtAndBackquote", "@", "`", false},
                      AlikeCase{"BracketAndBrace", "[", "{", false},
                      AlikeCase{"AccentedLetters", "\xC3\xA9.JAS", "\xC3\x89.JAS", false},
                      AlikeCase{"HighByteOfALetter", "\xE1", "\xC1", false},
                      AlikeCase{"HighByteAndLetter", "\xE1", "a", false},
                      AlikeCase{"DigitsAndDots", "020001P2.SB", "020001p2.sb", true}),
    [](const auto& info) { return info.param.name; });

TEST(HashIgnoringCase, EveryByteAnywhereHashesAsItsFoldedForm) {
  // Lengths on and around multiples of 8 put the byte into full groups of eight as well as into a
  // shorter rest.
  for (std::size_t length : {1, 7, 8, 9, 16, 17}) {
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string name(length, 'x');
        // Values from 128 up turn negative where char is signed, so a sign carried into the hash
        // or the fold would show here.
        name[at] = static_cast<char>(byte);
        EXPECT_EQ(HashIgnoringCase(name), HashIgnoringCase(FoldCase(name))) << byte << " " << at;
        EXPECT_TRUE(EqualIgnoringCase(name, FoldCase(name)));
      }
    }
  }
}

struct FindCase {
  const char* name;
  std::vector<std::string> stored;  // in the order they are added
  std::string looked_up;
  std::optional<std::string> found;
  friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class NameListingFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(NameListingFindTest, FindsTheExactNameFirstThenTheFirstAlikeInByteOrder) {
  const FindCase& c = GetParam();
  NameListing listing;
  for (const std::string& name : c.stored) listing.Add(name);
  const std::string* found = listing.Find(c.looked_up);
  ASSERT_EQ(found != nullptr, c.found.has_value());
  if (found != nullptr) {
    EXPECT_EQ(*found, *c.found);
  }

  // FindOrAdd finds the same; where nothing is found it stores the name as given.
  const std::string& found_or_added = listing.FindOrAdd(c.looked_up);
  EXPECT_EQ(found_or_added, c.found.value_or(c.looked_up));
  // Compares addresses, not text: FindOrAdd must return the stored string itself, and a second
  // lookup must lead to the same one.
  EXPECT_EQ(listing.Find(c.looked_up), &found_or_added);
}

// Capitals come before small letters in byte order. For "b.JAS" nothing matches exactly, and
// "B.JAS" goes before "B.jas" because "J" is 0x4A and "j" 0x6A, whatever the order of adding.
INSTANTIATE_TEST_SUITE_P(
    Listings, NameListingFindTest,
    ::testing::Values(
        FindCase{"Exact", {"QUEEN.JAS"}, "QUEEN.JAS", "QUEEN.JAS"},
        FindCase{"OtherCase", {"Other.JAS"}, "OTHER.JAS", "Other.JAS"},
        FindCase{"None", {"QUEEN.JAS"}, "NEW.JAS", std::nullopt},
        FindCase{"EmptyListing", {}, "NEW.JAS", std::nullopt},
        FindCase{"ExactBeforeTwin", {"queen.jas", "QUEEN.JAS"}, "queen.jas", "queen.jas"},
        FindCase{"ExactTwinAddedFirst", {"QUEEN.JAS", "queen.jas"}, "queen.jas", "queen.jas"},
        FindCase{"FirstOfThreeInByteOrder", {"b.jas", "B.jas", "B.JAS"}, "b.JAS", "B.JAS"},
        FindCase{"FirstInByteOrderAddedLast", {"b.jas", "B.JAS", "B.jas"}, "b.JAS", "B.JAS"},
        FindCase{"ExactAmongThree", {"b.jas", "B.JAS", "B.jas"}, "B.jas", "B.jas"},
        FindCase{"AddedTwice", {"A.SB", "A.SB"}, "a.sb", "A.SB"},
        FindCase{"AccentedLetterStaysApart", {"\xC3\xA9.JAS"}, "\xC3\x89.JAS", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(NameListing, CountsEachNameOnce) {
  NameListing listing;
  listing.Add("A.SB");
  listing.Add("A.SB");
  listing.Add("a.sb");
  // Two stored names are alike and neither is exact, so the first in byte order is returned and
  // nothing is added. That leaves A.SB, counted once, and a.sb.
  EXPECT_EQ(listing.FindOrAdd("A.sb"), "A.SB");
  EXPECT_EQ(listing.size(), 2u);
}

// Thousands of names, as a type's folder holds, each found in any case; a name found early
// keeps its place while thousands more are stored.
TEST(NameListing, FindsEveryNameOfALargeListing) {
  // The mixed case means that neither an all-capital nor an all-small lookup is an exact match.
  auto name_of = [](int i) { return "room" + std::to_string(i) + ".Sb"; };
  NameListing listing;
  // Far fewer than the 20,000 names that follow, so the listing has to grow past its reserve while
  // the pointer below is held.
  listing.Reserve(100);
  listing.Add(name_of(0));
  const std::string* first = listing.Find("ROOM0.SB");
  ASSERT_NE(first, nullptr);
  for (int i = 1; i < 20000; ++i) {
    if (i % 2 == 0) {
      listing.Add(name_of(i));
    } else {
      listing.FindOrAdd(name_of(i));
    }
  }
  EXPECT_EQ(listing.size(), 20000u);
  EXPECT_EQ(listing.Find("ROOM0.SB"), first);
  EXPECT_EQ(*first, "room0.Sb");
  for (int i = 0; i < 20000; ++i) {
    std::string name = name_of(i);
    const std::string* found = listing.Find(FoldCase(name));
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(*found, name);
  }
  EXPECT_EQ(listing.Find("ROOM20000.SB"), nullptr);
}

}  // namespace
}  // namespace tarvik
