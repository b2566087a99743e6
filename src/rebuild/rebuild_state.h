#pragma once
// The running values of a rebuild besides the header and the current record.

#include <cstdint>
#include <string>

#include "format/table_state.h"

namespace tarvik {

struct RebuildState : TableState {
  // The record the table pass is at, from 1.
  std::int16_t current_file = 0;
  // Where the record before lies in the new file, and its length.
  std::uint64_t previous_offset = 0;
  std::uint64_t previous_size = 0;
  // The file the rebuild writes: <master>.NEW or <master>.TEMP.
  std::string new_data_file;
};

}  // namespace tarvik
