#include "format/selection.h"

#include "core/printable_text.h"

namespace tarvik {
namespace {

constexpr char kSeparator = '/';

// Letters are compared in lower case, as the C library's pattern match without regard to case
// folds them: a range is taken in lower case too ("[Z-a]" holds nothing), while a class is
// asked about the character as it stands ("[[:upper:]]" holds Q but not q).
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The character classes of a bracket expression ("[[:alpha:]]"), over ASCII as in the C locale.
struct CharacterClass {
  std::string_view name;
  bool (*holds)(unsigned char c);
};

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(unsigned char c) { return IsUpper(c) || IsLower(c); }
bool IsAlnum(unsigned char c) { return IsAlpha(c) || IsDigit(c); }
bool IsXdigit(unsigned char c) {
  return IsDigit(c) || (Fold(static_cast<char>(c)) >= 'a' && Fold(static_cast<char>(c)) <= 'f');
}
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsCntrl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsPrint(unsigned char c) { return c >= 0x20 && c < 0x7F; }
bool IsGraph(unsigned char c) { return c > 0x20 && c < 0x7F; }
bool IsPunct(unsigned char c) { return IsGraph(c) && !IsAlnum(c); }

constexpr CharacterClass kClasses[] = {
    {"alnum", IsAlnum}, {"alpha", IsAlpha}, {"blank", IsBlank}, {"cntrl", IsCntrl},
    {"digit", IsDigit}, {"graph", IsGraph}, {"lower", IsLower}, {"print", IsPrint},
    {"punct", IsPunct}, {"space", IsSpace}, {"upper", IsUpper}, {"xdigit", IsXdigit},
};

// The next character of a pattern at `i`, a "\" taking the one behind it as it is.
char TakeCharacter(std::string_view pattern, std::size_t& i) {
  if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
  return pattern[i++];
}

// A class "[:name:]" at pattern[i]: sets `holds` and moves `i` behind it. An unknown name makes
// the whole bracket expression match nothing, as the C library has it.
bool TakeClass(std::string_view pattern, std::size_t& i, bool& known, bool& holds, char c) {
  if (pattern.substr(i, 2) != "[:") return false;
  std::size_t end = pattern.find(":]", i + 2);
  if (end == std::string_view::npos) return false;
  std::string_view name = pattern.substr(i + 2, end - i - 2);
  i = end + 2;
  known = false;
  for (const CharacterClass& character_class : kClasses) {
    if (character_class.name != name) continue;
    known = true;
    holds = character_class.holds(static_cast<unsigned char>(c));
  }
  return true;
}

struct SetMatch {
  bool closed;  // false: no "]" closes it, and the "[" stands for itself
  bool matched;
  std::size_t end;  // behind the closing "]"
};

// Matches the bracket expression that starts at pattern[start] ("[") against `c`: its classes
// against the character as it stands, its characters and ranges against it folded.
SetMatch MatchSet(std::string_view pattern, std::size_t start, char c) {
  char folded = Fold(c);
  std::size_t i = start + 1;
  bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  bool matched = false;
  bool valid = true;
  for (bool first = true; i < pattern.size(); first = false) {
    if (pattern[i] == ']' && !first) {
      bool in_set = valid && matched != negated;
      return {true, in_set && c != kSeparator, i + 1};
    }
    bool known = true;
    bool holds = false;
    if (TakeClass(pattern, i, known, holds, c)) {
      valid = valid && known;
      matched = matched || holds;
      continue;
    }
    char low = Fold(TakeCharacter(pattern, i));
    char high = low;
    if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
      ++i;
      high = Fold(TakeCharacter(pattern, i));
    }
    if (folded >= low && folded <= high) matched = true;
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

std::string LiteralPattern(std::string_view text) {
  constexpr std::string_view kSpecial = "*?[\\";
  constexpr unsigned char kFirstPrintable = 0x20;
  constexpr unsigned char kDelete = 0x7F;
  std::string pattern;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (kSpecial.find(c) != std::string_view::npos) {
      pattern.append(1, '\\').append(1, c);
    } else if (byte < kFirstPrintable || byte >= kDelete) {
      pattern += '?';
    } else {
      pattern += c;
    }
  }
  return pattern;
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
