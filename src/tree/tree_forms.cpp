/*
 * Keeps the note at the tree's root that says which records are held in another form and under
 * what file name, and works out those names. Reading finds and parses the note into rows keyed by
 * TYPE/NAME; HeldFormsOf then spreads the rows over the table, one entry per record, which is the
 * shape CompareTree takes. Writing turns the rows back into text that Parse accepts. Names are
 * counted without regard to case, since records alike but for case share one tree file and so
 * cannot be held in a form.
 */
#include "tree/tree_forms.h"

#include <unordered_map>

#include "core/name_listing.h"
#include "core/text_fields.h"
#include "io/file.h"
#include "io/folder.h"
#include "io/kept_files.h"
#include "tree/tree_writer.h"

namespace tarvik {
namespace {

// No note comes near this: one line for each of at most 32,767 records.
constexpr std::uint64_t kLargestNote = 8 << 20;

// Text writes this key and Parse demands it, so the two stay in step; the message in Parse spells
// the first line out by itself.
constexpr std::string_view kFormatKey = "format";

Error BadLine(const std::string& path, std::size_t line, const std::string& why) {
  return Error{path, "line " + std::to_string(line) + ": " + why, ErrorKind::kFormat};
}

// The record's name with the form's extension in place of its own.
std::string NameWithExtension(std::string_view name, std::string_view extension) {
  // Only the last extension goes, and its dot with it, so `extension` must bring its own:
  // "a.b.tga" with ".png" gives "a.b.png". A name without a dot is kept whole and gets the
  // extension added.
  std::size_t dot = name.rfind('.');
  std::string renamed(dot == std::string_view::npos ? name : name.substr(0, dot));
  return renamed.append(extension);
}

// TYPE/NAME with the type folded, so that types alike but for case meet in one folder.
std::string FolderKey(std::string_view filetype, std::string_view name) {
  // The spelling is kept here; keys alike but for case meet through the hash and equality of
  // CaseBlindCount.
  std::string key(filetype);
  key += '/';
  key += name;
  return key;
}

using CaseBlindCount = std::unordered_map<std::string, int, CaseBlindHash, CaseBlindEqual>;

// How many records have each name in their folder, ignoring case.
CaseBlindCount CountNames(const std::vector<TableRecord>& records) {
  CaseBlindCount count;
  for (const TableRecord& record : records) {
    // A record whose name has no type part is left out, so callers check for the type before they
    // look up a count.
    if (auto filetype = FiletypePart(record.name)) ++count[FolderKey(*filetype, record.name)];
  }
  return count;
}

}  // namespace

Result<TreeFormsNote> TreeFormsNote::Parse(std::string_view text, const std::string& path) {
  TreeFormsNote note;
  std::vector<std::string_view> lines = FieldsOf(text, '\n');
  // A closing newline leaves one empty field at the end, which is no line. Any further blank line
  // fails below for want of three fields.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    std::string_view line = lines[number - 1];
    // Otherwise the carriage return of a CRLF ending would stay in the last field and become part
    // of the format or the file's name.
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::vector<std::string_view> fields = FieldsOf(line, '\t');
    if (number == 1) {
      if (fields.size() != 2 || fields[0] != kFormatKey || fields[1] != kTreeFormsNoteFormat) {
        return BadLine(path, number,
                       "not a note of the tree's forms (\"format\ttarvik-forms 1\" first)");
      }
      continue;
    }
    if (fields.size() != 3 || fields[1].empty() || fields[2].empty()) {
      return BadLine(path, number, "not a form, TYPE/NAME and a file's name, tab-separated");
    }
    // The file's name comes from the tree, which may come from anyone: it must name a file in
    // the record's folder, as a record's own name must.
    if (Status name = CheckTreeName(fields[2]); !name.ok()) {
      return BadLine(path, number, std::string(fields[2]) + ": " + name.error().reason);
    }
    const TreeFormRow* form = TreeFormNamed(fields[0]);
    if (form == nullptr) {
      return BadLine(path, number, "no form is named \"" + std::string(fields[0]) + "\"");
    }
    note.Set(std::string(fields[1]), HeldForm{form, std::string(fields[2])});
  }
  return note;
}

std::string TreeFormsNote::Text() const {
  std::string text = std::string(kFormatKey) + '\t' + std::string(kTreeFormsNoteFormat) + '\n';
  for (const auto& [record_path, held] : rows_) {
    text.append(held.form->name).append("\t").append(record_path).append("\t");
    text.append(held.name).append("\n");
  }
  return text;
}

const HeldForm* TreeFormsNote::Find(std::string_view record_path) const {
  auto found = rows_.find(record_path);
  return found != rows_.end() ? &found->second : nullptr;
}

Result<TreeFormsNote> ReadTreeFormsNote(TreeIndex& tree) {
  TARVIK_ASSIGN(listed, tree.FindListed("", kTreeFormsNoteName));
  if (listed.stored_name == nullptr) return TreeFormsNote{};
  std::string path = listed.folder.PathOf(*listed.stored_name);
  TARVIK_ASSIGN(file, File::OpenForReadingText(path, &listed.folder));
  // Checked before the buffer is made, so that the file's length alone cannot demand a huge
  // allocation.
  if (file.LengthWhenOpened() > kLargestNote) {
    return Error{path, "too large for a note of the tree's forms", ErrorKind::kFormat};
  }
  std::string text(static_cast<std::size_t>(file.LengthWhenOpened()), '\0');
  TARVIK_TRY(
      file.ReadExactAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
  return TreeFormsNote::Parse(text, path);
}

Status WriteTreeFormsNote(TreeIndex& tree, TreeWriter& writer, const TreeFormsNote& note) {
  // An empty note is held as no file at all, which ReadTreeFormsNote reads as an empty note; a
  // file left from before is removed.
  if (note.empty()) {
    TARVIK_ASSIGN(listed, tree.FindListed("", kTreeFormsNoteName));
    if (listed.stored_name == nullptr) return {};
    return RemoveWithin(listed.folder, *listed.stored_name);
  }
  std::string text = note.Text();
  std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  TARVIK_ASSIGN(place, tree.PlaceFile("", kTreeFormsNoteName));
  TARVIK_ASSIGN(file, writer.Begin(place, KeptFiles{}, bytes.size()));
  // End is given the outcome of the write, so a failed one reaches the writer too.
  return writer.End(file->WriteAll(bytes));
}

std::string TreePathInForm(const TableRecord& record, std::string_view name_in_form) {
  std::string_view filetype = FiletypePart(record.name).value_or("");
  if (filetype.empty()) return std::string(name_in_form);
  return FolderKey(filetype, name_in_form);
}

std::vector<HeldForm> HeldFormsOf(const std::vector<TableRecord>& records,
                                  const TreeFormsNote& note) {
  std::vector<HeldForm> held(records.size());
  if (note.empty()) return held;
  CaseBlindCount names = CountNames(records);
  for (std::size_t index = 0; index < records.size(); ++index) {
    const HeldForm* noted = note.Find(TreePathOf(records[index]));
    auto filetype = FiletypePart(records[index].name);
    // Records that share a name share one tree file, so a row for them is passed over and they
    // count as held by their bytes.
    if (noted == nullptr || !filetype || names[FolderKey(*filetype, records[index].name)] > 1) {
      continue;
    }
    held[index] = *noted;
  }
  return held;
}

std::vector<std::string> NamesInForm(const std::vector<TableRecord>& records,
                                     const TreeFormRow& form) {
  // Two passes: every new name must be counted before any can be judged free. A record without a
  // type, or whose name is shared, keeps an empty string in the result.
  CaseBlindCount names = CountNames(records);
  CaseBlindCount renamed;
  std::vector<std::string> in_form(records.size());
  for (std::size_t index = 0; index < records.size(); ++index) {
    const std::string& name = records[index].name;
    auto filetype = FiletypePart(name);
    if (!filetype || names[FolderKey(*filetype, name)] > 1) continue;
    in_form[index] = NameWithExtension(name, form.extension);
    ++renamed[FolderKey(*filetype, in_form[index])];
  }
  for (std::size_t index = 0; index < records.size(); ++index) {
    if (in_form[index].empty()) continue;
    std::string key = FolderKey(*FiletypePart(records[index].name), in_form[index]);
    // A new name is taken when two records would get it, or when another record already bears it.
    // A record whose new name equals its own but for case finds only itself in `names`, which is
    // no clash.
    bool taken = renamed[key] > 1 ||
                 (names.contains(key) && !EqualIgnoringCase(in_form[index], records[index].name));
    // Falling back cannot cause a new clash: this name is in `names`, so any other record that
    // would be renamed to it falls back as well.
    if (taken) in_form[index] = records[index].name;
  }
  return in_form;
}

}  // namespace tarvik
