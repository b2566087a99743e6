#include "format/selection.h"

#include "core/printable_text.h"

namespace tarvik {
namespace {

constexpr char kSeparator = '/';

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The next character of a pattern at `i`, a "\" taking the one behind it as it is.
char TakeCharacter(std::string_view pattern, std::size_t& i) {
  if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
  return pattern[i++];
}

bool InRange(char c, char low, char high) {
  return (c >= low && c <= high) || (Fold(c) >= Fold(low) && Fold(c) <= Fold(high));
}

struct SetMatch {
  bool closed;  // false: no "]" closes it, and the "[" stands for itself
  bool matched;
  std::size_t end;  // behind the closing "]"
};

// Matches the bracket expression that starts at pattern[start] ("[") against `c`.
SetMatch MatchSet(std::string_view pattern, std::size_t start, char c) {
  std::size_t i = start + 1;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  for (bool first = true; i < pattern.size(); first = false) {
    if (pattern[i] == ']' && !first) return {true, matched != negated && c != kSeparator, i + 1};
    char low = TakeCharacter(pattern, i);
    char high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      high = TakeCharacter(pattern, i);
    }
    if (InRange(c, low, high)) matched = true;
  }
  return {false, false, start};
}

// Matches the one pattern element at pattern[p] ("?", a set, or a character) against `c`;
// sets `next` behind the element.
bool MatchElement(std::string_view pattern, std::size_t p, char c, std::size_t& next) {
  if (pattern[p] == '?') {
    next = p + 1;
    return c != kSeparator;
  }
  if (pattern[p] == '[') {
    SetMatch set = MatchSet(pattern, p, c);
    if (set.closed) {
      next = set.end;
      return set.matched;
    }
  }
  next = p;
  return Fold(TakeCharacter(pattern, next)) == Fold(c);
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view text) {
  // The usual walk with one point to come back to: the place of the last "*" and the text
  // it has taken so far.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
      continue;
    }
    std::size_t next = p;
    if (p < pattern.size() && MatchElement(pattern, p, text[t], next)) {
      p = next;
      ++t;
      continue;
    }
    // Give the last "*" one more character, unless that character is the separator.
    if (star == std::string_view::npos || text[star_text] == kSeparator) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool RecordMatches(std::string_view pattern, const TableRecord& record) {
  if (MatchesPattern(pattern, record.name)) return true;
  auto filetype = FiletypeOf(record.name);
  return filetype && !filetype->empty() &&
         MatchesPattern(pattern, *filetype + kSeparator + record.name);
}

Result<std::vector<bool>> SelectRecords(const std::vector<TableRecord>& records,
                                        const std::vector<std::string>& patterns) {
  std::vector<bool> selected(records.size(), patterns.empty());
  std::string unmatched;
  std::size_t unmatched_count = 0;
  for (const std::string& pattern : patterns) {
    bool any = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (RecordMatches(pattern, records[i])) selected[i] = any = true;
    }
    if (any) continue;
    unmatched += (unmatched.empty() ? "\"" : ", \"") + PrintableText(pattern) + "\"";
    ++unmatched_count;
  }
  if (unmatched_count > 0) {
    return Error{
        "",
        (unmatched_count > 1 ? "no packed file matches the patterns " : "no packed file matches ") +
            unmatched,
        ErrorKind::kNoMatch};
  }
  return selected;
}

}  // namespace tarvik
