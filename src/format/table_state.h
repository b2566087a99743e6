#pragma once
// The master data file's header as last read and the current table record, under the names the
// extraction and the rebuild use. Running values: reset at the start of each command.

#include <array>
#include <cstdint>
#include <string>

namespace tarvik {

struct TableState {
  // The master data file's header, as last read.
  std::string header_id;
  std::array<std::uint8_t, 9> header{};
  std::int16_t number_of_files = 0;

  // The current table record.
  std::string file_name;
  std::string file_type;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

}  // namespace tarvik
