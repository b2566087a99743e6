/*
 * Turns each call that operations make on the user interface into a line of text in one shared
 * list, so a test can compare the order of everything that happened. Progress bars report through
 * listeners set in the constructor, the other calls append directly, and the latest captions and
 * status are also kept as plain members. Questions are answered from a queue that the test fills
 * beforehand.
 */
#include "support/recording_ui.h"

#include <iomanip>
#include <sstream>

namespace tarvik::testing {
namespace {

std::string Number(float value) {
  std::ostringstream text;
  // Seven digits keep a whole number such as 1048576 in full, where the default six would give
  // 1.04858e+06; 0.0001 stays as it is.
  text << std::setprecision(7) << value;
  return text.str();
}

void RecordBar(std::vector<std::string>& events, const std::string& name, ProgressBar& bar) {
  // The listener holds a reference to the event list, which must outlive it, but its own copy of
  // the name, since the argument is a temporary.
  bar.SetListener([&events, name](const ProgressBar& changed, ProgressBar::Change change) {
    if (change == ProgressBar::Change::kMax) {
      events.push_back(name + ".Max " + Number(changed.Max()));
    } else {
      events.push_back(name + ".Value " + Number(changed.Value()));
    }
  });
}

}  // namespace

RecordingUi::RecordingUi() {
  RecordBar(events, "ProgressAll", all_);
  RecordBar(events, "ProgressCurrent", current_);
}

std::vector<std::string> RecordingUi::EventsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& event : events) {
    // Matches at position 0 only: "ProgressAll." turns "ProgressAll.Max 4" into "Max 4".
    if (event.rfind(prefix, 0) == 0) found.push_back(event.substr(prefix.size()));
  }
  return found;
}

void RecordingUi::ShowStatus(const std::string& message, const std::string& failure_cause) {
  status = message;
  cause = failure_cause;
  // The cause is left out of the line, so tests look for it in `cause`, which holds that of the
  // latest status only.
  events.push_back("status " + message);
}

void RecordingUi::SetAttributesCaption(const std::string& caption) {
  attributes_caption = caption;
  events.push_back("attributes " + caption);
  // Runs last, so the hook sees the new caption and whatever it records follows this event.
  if (on_attributes_caption_changed) on_attributes_caption_changed();
}

void RecordingUi::SetInformationCaption(const std::string& caption) {
  information_caption = caption;
  events.push_back("information " + caption);
}

void RecordingUi::WorkBegins() { events.push_back("work begins"); }

void RecordingUi::SetBusy(bool now_busy) {
  busy = now_busy;
  events.push_back(now_busy ? "busy begin" : "busy end");
}

Answer RecordingUi::NextAnswer(Answer when_none) {
  // An empty queue gives the caller's default, which declines the question in both cases.
  if (answers.empty()) return when_none;
  Answer answer = answers.front();
  answers.pop_front();
  return answer;
}

Answer RecordingUi::AskOkCancel(const std::string& title, const std::string& text) {
  events.push_back("ask " + title + "\n" + text);
  return NextAnswer(Answer::kCancel);
}

Answer RecordingUi::AskYesNo(const std::string& title, const std::string& text) {
  events.push_back("ask yes/no " + title + "\n" + text);
  // Comes before the answer is taken, so the hook can still queue the answer to this very
  // question.
  if (on_question) on_question();
  return NextAnswer(Answer::kNo);
}

}  // namespace tarvik::testing
