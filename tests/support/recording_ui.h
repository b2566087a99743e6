#pragma once
// A recording fake of the window's seam: every change the operations make is kept as one
// line of text ("status Extracting QUEEN.JAS...", "ProgressAll.Value 1", "busy end"), and
// the inputs (path, lists, answers) are plain members that a test sets.

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ui.h"
#include "settings/settings.h"

namespace tarvik::testing {

class RecordingUi : public Ui {
 public:
  RecordingUi();

  // Inputs.
  std::string master_path;
  std::array<ListSelection, 3> lists;
  int selected_option = kDefaultAttributesOption;
  // The answers the questions give, in order; when it is empty, Cancel to AskOkCancel and
  // No to AskYesNo.
  std::deque<int> answers;
  // Runs after every SetAttributesCaption, as the label's change handling would.
  std::function<void()> on_attributes_caption_changed;
  // Runs while a question waits for its answer, as the user may act meanwhile.
  std::function<void()> on_question;

  // What the operations did.
  std::vector<std::string> events;
  std::string status;
  std::string cause;
  std::string attributes_caption;
  std::string information_caption;
  bool busy = false;

  // The recorded events that begin with `prefix`, prefix removed.
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const;

  std::string MasterPath() const override { return master_path; }
  void ShowStatus(const std::string& message, const std::string& cause) override;
  ProgressBar& Progress(Bar bar) override { return bar == Bar::kAll ? all_ : current_; }
  ListSelection Selection(AttributeList list) const override {
    return lists.at(static_cast<std::size_t>(list));
  }
  std::string AttributesCaption() const override { return attributes_caption; }
  void SetAttributesCaption(const std::string& caption) override;
  void SetInformationCaption(const std::string& caption) override;
  bool OptionSelected(int index) const override { return index == selected_option; }
  void ShowInfoPanel(InfoPanel panel) override;
  void SetBusy(bool busy) override;
  int AskOkCancel(const std::string& title, const std::string& text) override;
  int AskYesNo(const std::string& title, const std::string& text) override;

 private:
  int NextAnswer(int when_none);

  ProgressBar all_;
  ProgressBar current_;
};

}  // namespace tarvik::testing
