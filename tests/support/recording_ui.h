#pragma once
// A recording fake of the seam and of the attributes panel: every change the operations make is
// kept as one line of text ("status Extracting QUEEN.JAS...", "ProgressAll.Value 1", "busy end"),
// and the inputs (lists, answers) are plain members that a test sets.

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "attributes/panel.h"
#include "core/ui.h"

namespace tarvik::testing {

class RecordingUi : public Ui, public AttributesPanel {
 public:
  RecordingUi();

  // Inputs.
  std::array<ListSelection, 3> lists;
  // The answers the questions give, in order; when it is empty, Cancel to AskOkCancel and
  // No to AskYesNo.
  std::deque<Answer> answers;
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

  void ShowStatus(const std::string& message, const std::string& cause) override;
  ProgressBar& Progress(Bar bar) override { return bar == Bar::kAll ? all_ : current_; }
  ListSelection Selection(AttributeList list) const override {
    return lists.at(static_cast<std::size_t>(list));
  }
  std::string AttributesCaption() const override { return attributes_caption; }
  void SetAttributesCaption(const std::string& caption) override;
  void SetInformationCaption(const std::string& caption) override;
  void SetBusy(bool busy) override;
  Answer AskOkCancel(const std::string& title, const std::string& text) override;
  Answer AskYesNo(const std::string& title, const std::string& text) override;
  void WorkBegins() override;

 private:
  Answer NextAnswer(Answer when_none);

  ProgressBar all_;
  ProgressBar current_;
};

}  // namespace tarvik::testing
