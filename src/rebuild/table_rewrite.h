#pragma once
// The table of a rebuilt master data file: every record of the old table copied with its
// name and bundle byte, and given a new offset and size that fit the extracted tree.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/error.h"
#include "io/file_io.h"
#include "rebuild/rebuild_state.h"
#include "tree/tree_forms.h"
#include "tree/tree_index.h"

namespace tarvik {

// The value that the hexadecimal digits denote, narrowed to 16 bits. With `to_integer` false
// the digits are read as a 32-bit two's-complement number (FFFF gives 65535, which does not
// fit); with `to_integer` true a value up to FFFF is read as a 16-bit one (FFFF gives -1).
// A result outside -32768..32767, an empty text, more than eight digits or another character
// than a hexadecimal digit is a failure.
Result<std::int16_t> HexToDec(std::string_view hex_value, bool to_integer);

// The four bytes of an offset or size as the table holds it: the value as a big-endian
// number, the bytes that its eight hexadecimal digits give pair by pair (HexToDec). A value
// beyond 2147483647 (kLastDataPosition), the largest the table holds, is a failure.
Result<std::array<std::uint8_t, 4>> EncodeTableValue(std::uint64_t value);

// A record as the table pass laid it down, for the append pass: its name and type, the place
// of its tree file and the length the table gives it.
struct RecordToAppend {
  std::string filename;
  std::string filetype;
  TreeIndex::Place tree_file;
  std::uint64_t size = 0;
  // Where the record's bytes lie in the master data file when it keeps them there (a partial
  // rebuild whose tree lacks its file); none when they come from its tree file.
  std::optional<std::uint64_t> kept_at = std::nullopt;
  // The record's bytes made from its tree file held in another form, appended instead of it.
  std::shared_ptr<const std::vector<std::uint8_t>> in_form = nullptr;
};

// A record whose tree file is empty: the file's place as text, the record's TYPE/NAME (control
// bytes escaped) and its size in the old table. Where that size is not 0 (for records that share
// the file, the last one's), a crash or a power cut has likely emptied a file being written.
struct RecordOfEmptyFile {
  std::string tree_file;
  std::string name;
  std::uint64_t old_size = 0;
};

// What the rewrite of one record works with: the old table read in sequence, the new
// master data file's bytes as they are laid down, and the extracted tree. `to_append`
// receives each record, in table order, so that the append pass copies the very files whose
// lengths the table holds (their paths kept as text: small for 32767 files).
struct TableRewrite {
  SequentialReader& old_table;
  std::vector<std::uint8_t>& new_table;
  TreeIndex& tree;
  std::vector<RecordToAppend>& to_append;
  // When given, receives every tree file read, so that nothing writes over it.
  KeptFiles* read_files = nullptr;
  // In a partial rebuild, the length of the master data file: a record whose tree file is
  // missing keeps its own bytes of it instead, which must lie inside it as an extraction
  // needs them. None: a missing tree file is a failure.
  std::optional<std::uint64_t> partial_master_length = std::nullopt;
  // When given, receives every record whose tree file is empty, in table order.
  std::vector<RecordOfEmptyFile>* empty_tree_files = nullptr;
  // The master data file that holds the records' own bytes, of `master_length` bytes: a record
  // that the tree's note of forms holds in a form, whose file in the form is there, takes the
  // bytes the form makes from it. Where that file is not there, the record's file is looked
  // for as its bytes. None: every record's file is its bytes.
  File* master = nullptr;
  std::uint64_t master_length = 0;
  // The note, read at the first record.
  std::optional<TreeFormsNote> forms = std::nullopt;
};

// Copies the next 21-byte record from the old table to the new one, the name and bundle byte
// unchanged. Its offset is where the record before ends (the first record's: where the data
// area begins, behind the table); its size is the length of its file in the extracted tree, or
// in a partial rebuild, for a record whose tree file is missing, its old size (checked as an
// extraction checks a record). Sets file_name, file_type, offset and size; previous_offset and
// previous_size follow. Expects current_file to number the record from 1. A failure leaves the
// bytes laid down so far.
Status RewriteTableRecord(TableRewrite& rewrite, RebuildState& state);

}  // namespace tarvik
