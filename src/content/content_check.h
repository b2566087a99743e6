#pragma once
// The form of a record's contents the game reads, told by the record's original bytes, and the
// check of an edited file against it: one finding a line, in the words of someone who edits the
// game's pictures and sounds.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Whether a record that begins with this byte can be of a checked form: every picture begins
// with the PCX manufacturer byte, every sound with the first byte of a frame's sync. Spares the
// reading of the tree files of other records.
bool MayBeCheckedForm(std::uint8_t first_byte);

// The findings about `edited`, the tree file `name` (TYPE/NAME), against `original`, its
// record's bytes in the master data file. The original tells the form: a picture when it decodes
// as a PCX picture of the game's form, a sound when it is bare MPEG audio frames; an original of
// any other form (or one only in part) is not checked. None when the edit keeps the form, else
// lines such as "PCX/B1.PCX: 24-bit picture with 4 planes; the game's pictures are 8-bit with a
// 256-colour palette".
std::vector<std::string> CheckContent(std::string_view name, std::span<const std::uint8_t> original,
                                      std::span<const std::uint8_t> edited);

// Records larger than this are not looked at: no picture or sound of the game comes near it,
// and the check holds both files in memory.
inline constexpr std::uint64_t kLargestCheckedRecord = 4 << 20;

}  // namespace tarvik
