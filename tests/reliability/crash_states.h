#pragma once
// Every state that a power cut at any point of a logged command may leave the disk in, under two
// models of what a file system keeps of the changes that were not flushed.

#include <cstddef>
#include <vector>

#include "reliability/disk_log.h"

namespace tarvik::testing {

enum class CrashModel {
  // What ext4 keeps in its default mode (data=ordered): the changes of names reach the disk in
  // their order, and every one made before a flush of any file or folder is kept (the flush
  // commits the journal); a file's data since its own last flush may be cut short, its writes
  // kept in order up to any point, except that a rename over an existing file has the renamed
  // file's data written first.
  kOrdered,
  // Only what POSIX promises: a file's writes since its last flush may be lost, in any prefix or
  // any subset of their blocks, the file's length kept or not; a change of names (a file
  // created, renamed, linked or removed, a folder made) is surely kept only once every folder
  // it changes was flushed after it. Before that it may be kept or lost, each change whole, but
  // never one kept without the earlier changes of the names it uses.
  kWeak,
};

const char* CrashModelName(CrashModel model);

// A write reaches the disk, or not, in blocks of this size (a disk's sector).
inline constexpr std::size_t kCrashBlockSize = 512;

// The bounds of the enumeration. Up to kMostFreeNameChanges changes of names that may each be
// kept or lost, every subset of them is tried, beyond that the prefixes, each one left out and
// each one kept alone; up to kMostDataCombinations combinations of the files' data, every one,
// beyond that each file's ways with the others' data kept whole, and all of them lost.
inline constexpr std::size_t kMostFreeNameChanges = 6;
inline constexpr std::size_t kMostDataCombinations = 64;

// The distinct states after a cut right before each change of `log` and after its last, the
// disk having held `start` before the first.
std::vector<DiskImage> CrashStates(const DiskImage& start, const std::vector<LoggedChange>& log,
                                   CrashModel model);

}  // namespace tarvik::testing
