#include "rebuild/insertion.h"

#include <cmath>
#include <string>

#include "io/path_text.h"

namespace tarvik {
namespace {

constexpr float kAdvancesPerFile = 100.0f;

// The advances of the per-file bar while one file is copied, given block by block: the
// bar receives the same advances as if it were told after every single read attempt.
class PerFileProgress {
 public:
  PerFileProgress(ProgressBar& bar, bool advancing)
      : bar_(bar),
        advance_(bar.Max() / kAdvancesPerFile),
        step_(advancing ? PerFileProgressStep(bar.Max()) : 0) {}

  // The count of read attempts has reached `attempts`.
  void Reached(std::uint64_t attempts) {
    std::uint64_t due = ProgressAdvancesUpTo(attempts, step_);
    for (; given_ < due; ++given_) bar_.Advance(advance_);  // a refused value is not shown
  }

 private:
  ProgressBar& bar_;
  float advance_;
  std::uint64_t step_;
  std::uint64_t given_ = 0;
};

// Opens the record's tree file, from its type folder where that is held; the path found in the
// table pass goes to the opened file.
Result<File> OpenTreeFile(InsertionTarget& target) {
  return File::OpenForReadingText(std::move(target.tree_file.path), target.tree_file.folder);
}

// Checks that the opened tree file still has the length `size` the table gave it.
Status CheckLength(const File& file, std::uint64_t size) {
  std::uint64_t length = file.LengthWhenOpened();
  if (length == size) return {};
  return Error{TextOfPath(file.path()), "the file changed during the rebuild: it holds " +
                                            std::to_string(length) + " bytes, the table gave it " +
                                            std::to_string(size)};
}

}  // namespace

std::uint64_t PerFileProgressStep(float max) {
  float quotient = max / kAdvancesPerFile;
  float whole = std::floor(quotient);
  float fraction = quotient - whole;
  bool odd = std::fmod(whole, 2.0f) != 0.0f;
  if (fraction > 0.5f || (fraction == 0.5f && odd)) whole += 1.0f;
  return static_cast<std::uint64_t>(whole);
}

std::uint64_t ProgressAdvancesUpTo(std::uint64_t attempts, std::uint64_t step) {
  return step == 0 ? 0 : attempts / step;
}

Status InsertFile(Ui& /*ui*/, const TableState& state, InsertionTarget& target) {
  TARVIK_ASSIGN(file, OpenTreeFile(target));
  TARVIK_TRY(CheckLength(file, state.size));
  return target.copier.Copy(file, 0, target.new_datafile, state.size);
}

Status InsertFileAt(InsertionTarget& target, std::uint64_t size, std::uint64_t at) {
  TARVIK_ASSIGN(file, OpenTreeFile(target));
  TARVIK_TRY(CheckLength(file, size));
  return target.copier.CopyTo(file, 0, target.new_datafile, at, size);
}

Status InsertFileWithProgress(Ui& ui, const TableState& state, InsertionTarget& target,
                              FileProgress file_progress) {
  TARVIK_ASSIGN(file, OpenTreeFile(target));
  TARVIK_TRY(CheckLength(file, state.size));
  return AppendWithProgress(ui, state, {file, 0}, target.new_datafile, target.copier,
                            file_progress);
}

Status AppendWithProgress(Ui& ui, const TableState& state, const RecordBytes& bytes,
                          File& new_datafile, Copier& copier, FileProgress file_progress) {
  auto length = state.size;
  ProgressBar& bar = ui.Progress(Bar::kCurrent);
  if (!bar.SetMax(static_cast<float>(length))) {
    return Error{TextOfPath(bytes.file.path()), "the progress bar refused the file's length"};
  }
  // Ticked, the box lets the bar advance; dimmed, the bar only shows the length.
  PerFileProgress progress(bar, file_progress == FileProgress::kAdvancing);
  TARVIK_TRY(copier.Copy(bytes.file, bytes.offset, new_datafile, length,
                         [&progress](std::uint64_t copied) { progress.Reached(copied); }));
  progress.Reached(length + 1);  // the last read attempt, which finds the end
  bar.SetValue(bar.Min());
  return {};
}

}  // namespace tarvik
