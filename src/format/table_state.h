#pragma once
// The master data file's header as last read and the current table record, under the names the
// extraction and the rebuild use. Running values: reset at the start of each command.

#include <array>
#include <cstdint>
#include <string>

namespace tarvik {

struct TableState {
  // The master data file's header, as last read.
  std::string HeaderID;
  std::array<std::uint8_t, 9> Header{};
  std::int16_t NumberOfFiles = 0;

  // The current table record.
  std::string Filename;
  std::string Filetype;
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
};

}  // namespace tarvik
