#pragma once
// The table of a master data file as `list` prints it.

#include <cstdint>
#include <ostream>
#include <string>

#include "format/table_reader.h"

namespace tarvik {

// A size for people: bytes below 1 KiB ("512 B"), else one decimal of the largest binary
// unit that it reaches ("1.5 KiB", "54.0 MiB").
std::string HumanReadableSize(std::uint64_t bytes);

// One line per record, tab-separated: name, type, offset, size. For scripts.
void PrintPlainTable(std::ostream& out, const MasterTable& table);

// Aligned columns under a header line, the size also for people, and a total line.
void PrintLongTable(std::ostream& out, const MasterTable& table);

}  // namespace tarvik
