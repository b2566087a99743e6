#pragma once
// A zlib stream (RFC 1950) of one deflate block of the fixed codes (RFC 1951) that repeats only
// what a picture of palette indices mostly repeats: a run of one index, and the same pixels on
// the line above. It asks one look back for each, so that a picture is deflated about as fast
// as its bytes are read; a general compressor searches far more places for a few bytes less.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik {

// `data` deflated, its repeats found at one byte back and at `line_length` bytes back (the line
// above, where lines are that long; 0 for none).
std::vector<std::uint8_t> DeflateRuns(std::span<const std::uint8_t> data, std::size_t line_length);

}  // namespace tarvik
