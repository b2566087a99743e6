#pragma once
// The running values of a rebuild besides the header and the current record.

#include <cstdint>
#include <string>

#include "format/table_state.h"

namespace tarvik {

struct RebuildState : TableState {
  // The record the table pass is at, from 1.
  std::int16_t CurrentFile = 0;
  // Where the record before lies in the new file, and its length.
  std::uint64_t PreviousOffset = 0;
  std::uint64_t PreviousSize = 0;
  // The file the rebuild writes: <master>.NEW or <master>.TEMP.
  std::string NewDatafile;
};

}  // namespace tarvik
