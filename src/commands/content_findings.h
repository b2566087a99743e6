#pragma once
// The content checks of a tree: for every tree file that differs from its record's bytes in the
// master data file, whether it keeps the form the game reads (a picture or a sound, as the
// record's bytes in the master are), one finding a line.

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "format/master_file.h"
#include "io/error.h"
#include "io/file.h"
#include "tree/tree_comparison.h"

namespace tarvik {

// What create does with findings: names them and goes on, or writes nothing.
enum class FormFindings { kWarn, kRefuse };

// A rebuild refused for findings: the status line, and the line behind the findings.
inline constexpr std::string_view kMessageTreeFilesOutOfForm =
    "Nothing is written: files of the tree are not in the game's form";

// The findings about the changed tree files of `comparison`, which compared the tree with the
// master data file `master` and its table `records`, in table order of the files.
Result<std::vector<std::string>> CheckChangedContents(File& master,
                                                      const std::vector<TableRecord>& records,
                                                      const TreeComparison& comparison);

// The same for the tree at `tree` and the master data file at `master_path`, compared on `jobs`
// threads: the tree files that may differ are only those whose records begin as a picture or a
// sound does. A tree file that is missing is no finding (a partial tree leaves most out).
Result<std::vector<std::string>> CheckTreeContents(const std::filesystem::path& master_path,
                                                   const std::filesystem::path& tree, int jobs);

// The same with the master data file open already as `master`, named `master_path`.
Result<std::vector<std::string>> CheckTreeContentsOf(File& master, const std::string& master_path,
                                                     const std::filesystem::path& tree, int jobs);

// The content checks of a tree made beside a rebuild, so that they cost it no time of its own:
// the master data file is opened at once (an update that puts a new file in its place meanwhile
// leaves the checks the old one's bytes), the rest runs on a thread of its own, which only reads.
// Where a file held open cannot be replaced (Windows), they run at once and close the file.
class ContentChecksBeside {
 public:
  ContentChecksBeside(const std::filesystem::path& master_path, const std::filesystem::path& tree,
                      int jobs);
  ContentChecksBeside(const ContentChecksBeside&) = delete;
  ContentChecksBeside& operator=(const ContentChecksBeside&) = delete;
  ~ContentChecksBeside();

  // Waits for the checks (or, where no thread could be started, makes them now); their
  // findings, none when they could not read what they need (the rebuild tells such failures
  // itself).
  std::vector<std::string> Findings();

 private:
  Result<std::vector<std::string>> Check();

  std::string master_name_;
  std::filesystem::path tree_;
  int jobs_;
  std::optional<File> master_;
  std::future<Result<std::vector<std::string>>> findings_;
};

// The cause of the refusal: the findings, one to a line.
Error TreeFilesOutOfForm(const std::filesystem::path& tree,
                         const std::vector<std::string>& findings);

}  // namespace tarvik
