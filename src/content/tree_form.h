#pragma once
// The forms a record's tree file may be held in other than the record's own bytes, for tools
// that do not write the game's forms: each a row of one table, which says which records it
// holds, how it makes the tree file from the record's bytes and the record's bytes back from an
// edited tree file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The record's bytes made from a tree file held in a form.
struct FormConversion {
  // Empty where `refusal` says why none could be made.
  std::vector<std::uint8_t> bytes;
  // What the conversion had to change or found unlike the original, one line each, behind the
  // tree file's name; none where the tree file fits the record's form.
  std::vector<std::string> findings;
  // Why the tree file gives no record at all (not a file of the form), behind its name.
  std::string refusal;
};

struct TreeFormRow {
  // The option's kind ("pictures" of --pictures=png) and the form's name (its value), which
  // the note of the tree's forms names it by.
  std::string_view kind;
  std::string_view name;
  // What takes the place of the record's extension in the tree file's name.
  std::string_view extension;
  // Whether a record that begins with this byte may be held in the form, which spares the
  // reading of every other record; and whether a record of these bytes is.
  bool (*may_hold)(std::uint8_t first_byte);
  bool (*holds)(std::span<const std::uint8_t> record);
  // The tree file of a record that the form holds.
  std::vector<std::uint8_t> (*to_tree)(std::span<const std::uint8_t> record);
  // Whether `tree_file` shows the record as its bytes are: then the record keeps them.
  bool (*shows)(std::span<const std::uint8_t> tree_file, std::span<const std::uint8_t> record);
  // The record's bytes from `tree_file`, the record's tree file `name` (TYPE/NAME) edited, in
  // the form of `record`, its bytes in the master data file: exactly those where the tree file
  // shows them.
  FormConversion (*from_tree)(std::string_view name, std::span<const std::uint8_t> tree_file,
                              std::span<const std::uint8_t> record);
  // Why this build cannot hold records in the form, one line; none where it can (nullptr, or
  // empty text).
  std::string_view (*unavailable)() = nullptr;
};

// Why this build cannot write records in `form`, as the command line says it
// ("--sounds=wav: this build cannot convert sounds: ..."); empty where it can.
std::string FormUnavailable(const TreeFormRow& form);

// A tree file in a form larger than this is no picture or sound of the game's: changed, unread
// (a WAV holds about eleven times the bytes of its frames, a minute of 44,100 Hz stereo 10 MB).
inline constexpr std::uint64_t kLargestFormFile = 64 << 20;

// Every form, one row each.
std::span<const TreeFormRow> TreeForms();

// The form of that kind and name, or none.
const TreeFormRow* FindTreeForm(std::string_view kind, std::string_view name);
// The form the note names so, or none.
const TreeFormRow* TreeFormNamed(std::string_view name);

}  // namespace tarvik
