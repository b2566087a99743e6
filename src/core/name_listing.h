#pragma once
// Names compared without regard to case (ASCII letters), and the names of one directory found
// that way. A name is folded as it is read, never copied to be compared or hashed.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The byte in upper case when it is an ASCII letter, else as it is.
constexpr char FoldedChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name in upper case, for comparisons that ignore case (ASCII letters).
std::string FoldCase(std::string_view name);

// Whether the two names are alike but for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// A hash of the name's folded form: names alike but for case hash alike.
std::uint64_t HashIgnoringCase(std::string_view name);

// Hash and equality of names ignoring case, for the standard containers; a name given as a
// view finds its element without a copy.
struct CaseBlindHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return static_cast<std::size_t>(HashIgnoringCase(name));
  }
};
struct CaseBlindEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualIgnoringCase(a, b); }
};

// The names in one directory. A name finds the stored name equal to it where there is one,
// else the first stored name in byte order that is alike but for case. Each look-up and each
// name stored hashes the name once and allocates nothing of its own: the names lie in blocks
// of many, their places in one table.
class NameListing {
 public:
  // Stores `name` unless it is stored already.
  void Add(std::string_view name);
  // The stored name that `name` finds, or nullptr when there is none.
  const std::string* Find(std::string_view name) const;
  // The stored name that `name` finds; where there is none, `name` is stored and found.
  const std::string& FindOrAdd(std::string_view name);
  std::size_t size() const { return names_.size(); }
  // Calls `use` with every stored name that begins with `prefix`, in the order stored.
  template <typename Use>
  void ForEachStartingWith(std::string_view prefix, Use use) const {
    for (const std::string& name : names_) {
      if (name.starts_with(prefix)) use(name);
    }
  }
  // Makes room for `names` names in all, so that storing them never grows the table.
  void Reserve(std::size_t names);

 private:
  // A place in the table: the upper half of a name's hash and its number in `names_` from 1;
  // 0 marks an empty place.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t name = 0;
  };
  // What a look-up found: the stored name (exact, else the first alike in byte order, else
  // none) and, unless it found the exact one, the empty place where the name would go.
  struct Probe {
    const std::string* found = nullptr;
    bool exact = false;
    std::size_t empty_slot = 0;
  };

  Probe Look(std::string_view name, std::uint32_t hash) const;
  const std::string& Store(std::string_view name, std::uint32_t hash, std::size_t slot);
  void Grow(std::size_t slots);

  // Stable places: a stored name keeps its address while others are added.
  std::deque<std::string> names_;
  // Open addressing with linear probing over a power of two places, at most half of them in
  // use, so that a look-up ends at an empty place after a step or two.
  std::vector<Slot> slots_;
};

}  // namespace tarvik
