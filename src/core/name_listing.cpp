/*
 * Hashing and comparison both read names through FoldedChar, so names that differ only in case
 * share a hash and a probe run. Add, Find and FindOrAdd take the upper hash half and go through
 * Look; the empty place it reports is where Store puts a new name. Store calls Grow when the table
 * would pass half full, which moves places in the table but not the strings.
 */
#include "core/name_listing.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tarvik {
namespace {

// FNV-1a over the folded bytes.
constexpr std::uint64_t kHashStart = 14695981039346656037u;
constexpr std::uint64_t kHashFactor = 1099511628211u;

// The table keeps the upper half of each hash, the better mixed one.
constexpr int kSlotHashShift = 32;
// A power of two, because Look and Grow wrap with a mask of count - 1.
constexpr std::size_t kFirstSlotCount = 16;

}  // namespace

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldedChar(c);
  return folded;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the common case, one comparison of the bytes
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldedChar(a[i]) != FoldedChar(b[i])) return false;
  }
  return true;
}

std::uint64_t HashIgnoringCase(std::string_view name) {
  std::uint64_t hash = kHashStart;
  for (char c : name) {
    // Without the unsigned cast, a byte above 127 could be sign-extended and flip the upper hash
    // bits too.
    hash ^= static_cast<unsigned char>(FoldedChar(c));
    hash *= kHashFactor;
  }
  return hash;
}

void NameListing::Add(std::string_view name) {
  auto hash = static_cast<std::uint32_t>(HashIgnoringCase(name) >> kSlotHashShift);
  Probe probe = Look(name, hash);
  // A name alike but for case does not stop the storing: "Readme" and "README" can both be held.
  if (!probe.exact) Store(name, hash, probe.empty_slot);
}

const std::string* NameListing::Find(std::string_view name) const {
  if (names_.empty()) return nullptr;
  return Look(name, static_cast<std::uint32_t>(HashIgnoringCase(name) >> kSlotHashShift)).found;
}

const std::string& NameListing::FindOrAdd(std::string_view name) {
  auto hash = static_cast<std::uint32_t>(HashIgnoringCase(name) >> kSlotHashShift);
  Probe probe = Look(name, hash);
  return probe.found != nullptr ? *probe.found : Store(name, hash, probe.empty_slot);
}

void NameListing::Reserve(std::size_t names) {
  // Reserve(100) asks for 200 places, which Grow rounds up to 256.
  if (names * 2 > slots_.size()) Grow(names * 2);
}

NameListing::Probe NameListing::Look(std::string_view name, std::uint32_t hash) const {
  Probe probe;
  if (slots_.empty()) return probe;
  std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  for (; slots_[at].name != 0; at = (at + 1) & mask) {
    if (slots_[at].hash != hash) continue;
    const std::string& stored = names_[slots_[at].name - 1];
    if (!EqualIgnoringCase(stored, name)) continue;
    if (stored == name) {
      probe.found = &stored;
      probe.exact = true;
      return probe;
    }
    // The smallest in byte order wins, so "readme" finds "README" before "Readme" whichever was
    // stored first.
    if (probe.found == nullptr || stored < *probe.found) probe.found = &stored;
  }
  probe.empty_slot = at;
  return probe;
}

const std::string& NameListing::Store(std::string_view name, std::uint32_t hash, std::size_t slot) {
  // With 16 places the eighth name still fits; the ninth needs 18, so the table doubles to 32.
  if ((names_.size() + 1) * 2 > slots_.size()) {
    Grow(std::max(kFirstSlotCount, slots_.size() * 2));
    // Growing changed the mask and the places, so the slot passed in no longer holds.
    slot = Look(name, hash).empty_slot;
  }
  names_.emplace_back(name);
  // The size after the insertion is the name's number from 1, keeping 0 for empty places.
  slots_[slot] = Slot{hash, static_cast<std::uint32_t>(names_.size())};
  return names_.back();
}

void NameListing::Grow(std::size_t slots) {
  std::size_t count = kFirstSlotCount;
  while (count < slots) count *= 2;
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(count));
  std::size_t mask = count - 1;
  for (const Slot& slot : old) {
    if (slot.name == 0) continue;
    // The stored hash half is enough to find the new place, so no name is read or hashed again.
    std::size_t at = slot.hash & mask;
    while (slots_[at].name != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace tarvik
