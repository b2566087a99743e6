#pragma once
// Tree files held in another form than their records' bytes (a picture as PNG, see
// content/tree_form.h), and the note in the tree's root that says which: one line a record,
// the form's name, the record's TYPE/NAME as the table has it and the name of the file that
// holds it in the record's type folder, separated by tabs, below a line that names the note's
// format:
//
//     format	tarvik-forms 1
//     png	PCX/B1.PCX	B1.PNG
//
// A record the note does not name is held as its bytes, under its own name. The note's name is
// longer than any record's and does not begin as the work files' do, so it is no tree file.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/tree_form.h"
#include "format/master_file.h"
#include "io/error.h"
#include "tree/tree_index.h"

namespace tarvik {

inline constexpr std::string_view kTreeFormsNoteName = "tarvik-forms.txt";
inline constexpr std::string_view kTreeFormsNoteFormat = "tarvik-forms 1";

// A record's tree file in a form: the form, none for the record's own bytes, and the file's
// name in the record's type folder.
struct HeldForm {
  const TreeFormRow* form = nullptr;
  std::string name;
};

class TreeFormsNote {
 public:
  // Reads the note's text; `path` names it in a failure (a line of no known form, or of
  // another format).
  static Result<TreeFormsNote> Parse(std::string_view text, const std::string& path);
  std::string Text() const;
  bool empty() const { return rows_.empty(); }

  // How the note holds the record of TYPE/NAME `record_path`, or none.
  const HeldForm* Find(std::string_view record_path) const;
  void Set(const std::string& record_path, HeldForm held) { rows_[record_path] = std::move(held); }
  void Erase(const std::string& record_path) { rows_.erase(record_path); }

 private:
  std::map<std::string, HeldForm, std::less<>> rows_;
};

// The note of the tree; an empty one where the tree holds none.
Result<TreeFormsNote> ReadTreeFormsNote(TreeIndex& tree);

// Writes `note` into the tree's root whole, in place of the one there, with `writer`'s rule (see
// tree_writer.h); an empty note removes the file instead.
class TreeWriter;
Status WriteTreeFormsNote(TreeIndex& tree, TreeWriter& writer, const TreeFormsNote& note);

// The place of the record's file in `form` as the tree shows it: TYPE/NAME, or the name alone in
// the root (see TreePathOf).
std::string TreePathInForm(const TableRecord& record, std::string_view name_in_form);

// By record: how the note holds it. A record that shares its tree file with another (names
// alike but for case) is held as its bytes whatever the note says.
std::vector<HeldForm> HeldFormsOf(const std::vector<TableRecord>& records,
                                  const TreeFormsNote& note);

// By record: the name its file takes in `form`, its name with the form's extension in place of
// its own (behind a name without one). Where another record's file, or another record's file in
// the form, would have that name in the same folder (names alike but for case), the record's
// own name. Empty for a record that shares its tree file with another, which stays as its bytes.
std::vector<std::string> NamesInForm(const std::vector<TableRecord>& records,
                                     const TreeFormRow& form);

}  // namespace tarvik
