/*
 * Writes the records to a stream in table order, as bare tab-separated fields or as padded columns
 * with a header and totals. Both forms take names and types from the same helpers, so they show
 * the same text. The padded form walks the records twice, because the column widths must be known
 * before its first line.
 */
#include "cli/table_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iomanip>
#include <string_view>

#include "core/printable_text.h"

namespace tarvik {
namespace {

constexpr std::array<std::string_view, 4> kBinaryUnits = {"KiB", "MiB", "GiB", "TiB"};
constexpr std::uint64_t kUnitStep = 1024;

// Offsets and sizes are below 2^31: ten digits.
constexpr int kNumberWidth = 10;

// The name and type as they are shown: control bytes escaped.
std::string NameOf(const TableRecord& record) { return PrintableText(record.name); }
// A name without a type gives empty text, so its column stays in place.
std::string TypeOf(const TableRecord& record) {
  return PrintableText(FiletypeOf(record.name).value_or(""));
}

}  // namespace

std::string HumanReadableSize(std::uint64_t bytes) {
  if (bytes < kUnitStep) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / kUnitStep;
  std::size_t unit = 0;
  // 1536 bytes stop at once as 1.5 KiB. The last unit has no successor, so larger values stay in
  // TiB, such as 2048.0 TiB.
  while (value >= kUnitStep && unit + 1 < kBinaryUnits.size()) {
    value /= kUnitStep;
    ++unit;
  }
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f %s", value, kBinaryUnits[unit].data());
  return text.data();
}

void PrintPlainTable(std::ostream& out, const MasterTable& table) {
  for (const TableRecord& record : table.records) {
    out << NameOf(record) << '\t' << TypeOf(record) << '\t' << record.offset << '\t' << record.size
        << '\n';
  }
}

void PrintLongTable(std::ostream& out, const MasterTable& table) {
  // Starting from the header words keeps the columns wide enough for them, even with no records.
  std::size_t name_width = std::string_view("Name").size();
  std::size_t type_width = std::string_view("Type").size();
  std::uint64_t total = 0;
  for (const TableRecord& record : table.records) {
    name_width = std::max(name_width, NameOf(record).size());
    type_width = std::max(type_width, TypeOf(record).size());
    total += record.size;
  }
  auto name_column = static_cast<int>(name_width);
  auto type_column = static_cast<int>(type_width);
  out << std::left << std::setw(name_column) << "Name"
      << "  " << std::setw(type_column) << "Type" << std::right << "  " << std::setw(kNumberWidth)
      << "Offset"
      << "  " << std::setw(kNumberWidth) << "Size" << '\n';
  for (const TableRecord& record : table.records) {
    // The width holds for one field only, while the alignment persists, so each row sets left
    // again after the right-aligned numbers before it.
    out << std::left << std::setw(name_column) << NameOf(record) << "  " << std::setw(type_column)
        << TypeOf(record) << std::right << "  " << std::setw(kNumberWidth) << record.offset << "  "
        << std::setw(kNumberWidth) << record.size << "  " << HumanReadableSize(record.size) << '\n';
  }
  std::size_t count = table.records.size();
  out << count << (count == 1 ? " record, " : " records, ") << total
      << (total == 1 ? " byte (" : " bytes (") << HumanReadableSize(total) << ")\n";
}

}  // namespace tarvik
