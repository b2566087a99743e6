#pragma once
// The state of the operations that the window keeps for the whole run, under the names
// the operations use. Running values are reset at the start of each command.

#include <array>
#include <cstdint>
#include <string>

namespace tarvik {

struct OperationState {
  // The master data file's header, as last read.
  std::string HeaderID;
  std::array<std::uint8_t, 9> Header{};
  std::int16_t NumberOfFiles = 0;

  // The current table record.
  std::string Filename;
  std::string Filetype;
  double Offset = 0;
  double Size = 0;

  // The running values of a rebuild.
  std::int16_t CurrentFile = 0;
  double PreviousOffset = 0;
  double PreviousSize = 0;
  std::string NewDatafile;

  // The attributes panel.
  std::string AttributesString;
  std::string InformationString;
  std::int16_t SupportedByScummVM = 0;
};

}  // namespace tarvik
