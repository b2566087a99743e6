#include "window/window_logic.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "attributes/composition.h"
#include "attributes/description.h"
#include "core/workers.h"
#include "format/master_path.h"
#include "io/path_text.h"
#include "window/layout.h"

namespace tarvik::window {
namespace {

// The time that paces the paints. Changes can come by the hundred thousand, so the clock is
// the coarse one where there is one: a few milliseconds of resolution are enough for frames.
std::chrono::nanoseconds PaceNow() {
#ifdef CLOCK_MONOTONIC_COARSE
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
#else
  return std::chrono::steady_clock::now().time_since_epoch();
#endif
}

std::size_t IndexOf(auto value) { return static_cast<std::size_t>(value); }

// The entries of a list, by AttributeList.
std::vector<std::string_view> EntriesOf(AttributeList list) {
  switch (list) {
    case AttributeList::kPlatform:
      return {kPlatformEntries.begin(), kPlatformEntries.end()};
    case AttributeList::kLanguage:
      return {kLanguageEntries.begin(), kLanguageEntries.end()};
    case AttributeList::kVersion:
      break;
  }
  return {kVersionEntries.begin(), kVersionEntries.end()};
}

// The text a control of the layout table shows at first.
std::string InitialText(std::string_view control) {
  const ControlRow& row = RowOf(control);
  return row.look ? std::string(row.look->text) : std::string();
}

// The name part of a path: behind its last separator.
std::string NamePart(const std::string& path) {
  std::size_t separator = path.find_last_of(kPathSeparators);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The text as the attributes editor holds it: its first five characters at most.
std::string EditorText(const std::string& text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    bool begins_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (begins_character && ++characters > kAttributesLength) return text.substr(0, at);
  }
  return text;
}

// The per-file progress that the box "Show progress per file" stands for: ticked, the bar
// advances through each file; dimmed, it shows each file's length only.
FileProgress FileProgressOf(CheckState show_progress) {
  switch (show_progress) {
    case CheckState::kChecked:
      return FileProgress::kAdvancing;
    case CheckState::kDimmed:
      return FileProgress::kLengthOnly;
    case CheckState::kUnchecked:
      break;
  }
  return FileProgress::kNone;
}

// The step of a bar's view that shows the model's value within Min..Max.
int StepOf(const ProgressBar& model) {
  float span = model.Max() - model.Min();
  long steps = 0;
  if (span > 0) steps = std::lround((model.Value() - model.Min()) / span * kProgressSteps);
  return static_cast<int>(std::clamp(steps, 0L, static_cast<long>(kProgressSteps)));
}

}  // namespace

WindowLogic::WindowLogic(View& view, SettingsStore& store, std::filesystem::path program_directory)
    : view_(view),
      store_(store),
      program_directory_(std::move(program_directory)),
      attributes_caption_(InitialText("attributes_string_label")),
      editor_text_(EditorText(InitialText("attributes_editor"))) {
  for (ProgressBar* model : {&progress_all_, &progress_current_}) {
    model->SetListener([this](const ProgressBar&, ProgressBar::Change) { ShowChange(); });
  }
}

// The check boxes and option buttons as they stand when no setting is stored, before any
// handler runs.
void WindowLogic::ShowInitialStates() {
  for (const CheckBoxSetting& setting : kCheckBoxSettings) {
    check_states_[IndexOf(setting.box)] = setting.default_state;
    view_.ShowCheckState(setting.box, setting.default_state);
  }
  option_ = kDefaultAttributesOption;
  view_.ShowOptionSelected(option_);
}

// The start-up: the texts of the info panels, then the stored values, each step from the path
// on passed over when its value is missing or unreadable.
void WindowLogic::Load() {
  view_.ShowInfoTexts(HelpText(), AboutText(kWindowCaption));
  if (auto path = ReadMasterPath(store_)) SetFilename(*path);
  FillList(AttributeList::kVersion);
  FillList(AttributeList::kPlatform);
  FillList(AttributeList::kLanguage);
  if (auto option = ReadAttributesOption(store_)) SelectOption(*option);
  for (const CheckBoxSetting& setting : kCheckBoxSettings) {
    if (auto state = ReadCheckState(store_, setting.name)) SetCheckState(setting.box, *state);
  }
  ApplyUpdateMode();
  CheckBoxChanged(CheckBox::kShowProgress);
}

// Setting the text of the file-name box from code runs its Change handling, as typing does.
void WindowLogic::SetFilename(const std::string& text) {
  if (text == filename_) return;
  view_.ShowFilename(text);
  FileNameBoxChange(text);
}

// A check box set from code runs its Click handling when its state changes.
void WindowLogic::SetCheckState(CheckBox box, CheckState state) {
  if (check_states_[IndexOf(box)] == state) return;
  view_.ShowCheckState(box, state);
  CheckBoxClick(box, state);
}

// Selecting an option button in code runs the group's Click when it was not selected yet.
void WindowLogic::SelectOption(int option) {
  if (option == option_) return;
  view_.ShowOptionSelected(option);
  AttributesOptionClick(option);
}

// Clears and fills a list without selecting anything, then selects its second entry, which
// runs the list's Click.
void WindowLogic::FillList(AttributeList list) {
  view_.FillList(list, EntriesOf(list));
  list_selected_[IndexOf(list)] = -1;
  SelectListEntry(list, 1);
}

// Selecting a list's entry from code runs the list's Click when the selection changes.
void WindowLogic::SelectListEntry(AttributeList list, int index) {
  if (list_selected_[IndexOf(list)] == index) return;
  view_.ShowListSelected(list, index);
  ListClick(list, index);
}

// A command's options are read from the controls once, at its start: while it runs the window
// takes no input, so they stay as read. Its files are written on as many threads as the command
// line's; the status line still names each record in turn, in table order.
ExtractOptions WindowLogic::ExtractOptionsOfControls() const {
  ExtractOptions options;
  options.master_path = filename_;
  options.tree = program_directory_;
  options.file_progress = FileProgressOf(CheckStateOf(CheckBox::kShowProgress));
  options.jobs = DefaultJobs();
  return options;
}

RebuildOptions WindowLogic::RebuildOptionsOfControls() const {
  RebuildOptions options;
  options.master_path = filename_;
  options.tree = program_directory_;
  options.update = CheckStateOf(CheckBox::kUpdateDataFile) == CheckState::kChecked;
  options.backup = CheckStateOf(CheckBox::kBackup) == CheckState::kChecked;
  options.file_progress = FileProgressOf(CheckStateOf(CheckBox::kShowProgress));
  options.jobs = DefaultJobs();
  return options;
}

void WindowLogic::ExtractButtonClick() {
  std::optional<NewAttributesCheck> check;
  if (option_ == kOptionNewAttributes) check.emplace(*this, attributes_);
  auto extracted = ExtractCommand(*this, ExtractOptionsOfControls(), check);
  if (extracted && *extracted == ExtractEnd::kExtracted) ShowTreeFolder();
}

void WindowLogic::CreateButtonClick() {
  RebuildState rebuild;
  std::vector<std::string> findings;
  if (RebuildCommand(*this, rebuild, RebuildOptionsOfControls(), FormFindings::kWarn, &findings)) {
    ShowTreeFolder(findings);
  }
}

// The status line keeps the command's message; its tooltip says where the tree lies, and below
// that what the content checks found, one finding a line.
void WindowLogic::ShowTreeFolder(const std::vector<std::string>& findings) {
  std::filesystem::path folder = program_directory_;
  std::string tooltip = std::string(kTreeFolderTooltip) + TextOfPath(folder.make_preferred());
  if (!findings.empty()) tooltip += "\n" + std::string(kFormFindingsTooltip);
  for (const std::string& finding : findings) tooltip += "\n" + finding;
  ShowStatus(status_, tooltip);
}

// The file-open sequence; the dialog keeps its initial directory and its file name from one
// use to the next, so a Cancel puts back the file chosen last, or empties the box.
void WindowLogic::BrowseButtonClick() {
  view_.ShowInfoPanel(InfoPanel::kLogo);
  if (auto directory = ReadSetting(store_, kSettingLastDirectory)) dialog_directory_ = *directory;
  OpenDialog dialog{dialog_directory_, NamePart(dialog_file_name_), kDialogTitle,
                    kDialogFilterName};
  if (auto chosen = view_.ChooseFile(dialog)) dialog_file_name_ = *chosen;
  SetFilename(dialog_file_name_);
  view_.FocusFilename();
  ShowStatus("", "");
}

void WindowLogic::AboutButtonClick() {
  view_.ShowInfoPanel(InfoPanel::kAbout);
  ShowStatus("", "");
}

void WindowLogic::HelpButtonClick() { view_.ShowInfoPanel(InfoPanel::kHelp); }

void WindowLogic::ExitButtonClick() { view_.Close(); }

// Stores the path whenever the box names an existing file, as typed.
void WindowLogic::FileNameBoxChange(const std::string& text) {
  filename_ = text;
  if (CheckMasterPath(filename_) != PathCheck::kFound) return;
  StoreMasterPath(store_, filename_);
}

void WindowLogic::FileNameBoxGotFocus() { view_.ShowInfoPanel(InfoPanel::kLogo); }

void WindowLogic::FileNameBoxKeyDown() { ShowStatus("", ""); }

void WindowLogic::CheckBoxClick(CheckBox box, CheckState state) {
  check_states_[IndexOf(box)] = state;
  CheckBoxChanged(box);
}

// What each check box does when its state changes, before its state is stored.
void WindowLogic::CheckBoxChanged(CheckBox box) {
  switch (box) {
    case CheckBox::kShowProgress:
      ApplyProgressLayout();
      break;
    case CheckBox::kUpdateDataFile:
      ApplyUpdateMode();
      break;
    case CheckBox::kAlwaysOnTop:
      view_.SetTopmost(CheckStateOf(CheckBox::kAlwaysOnTop) == CheckState::kChecked);
      break;
    case CheckBox::kBackup:
      break;
  }
  StoreCheckBox(box);
}

void WindowLogic::AttributesOptionClick(int option) {
  option_ = option;
  StoreSetting(store_, kSettingAttributesOption, option_);
}

void WindowLogic::ListClick(AttributeList list, int index) {
  list_selected_[IndexOf(list)] = index;
  ComposeAttributes(*this, attributes_);
}

// Opens the editor over the label, with the label's caption and the caret behind it.
void WindowLogic::AttributesStringLabelClick() {
  std::string text = EditorText(attributes_caption_);
  view_.OpenAttributesEditor(text, static_cast<int>(kAttributesLength));
  if (text != editor_text_) AttributesEditorChange(text);
}

void WindowLogic::AttributesEditorChange(const std::string& text) {
  editor_text_ = EditorText(text);
  SetAttributesCaption(editor_text_);
}

void WindowLogic::AttributesEditorCommit() {
  SetAttributesCaption(editor_text_);
  view_.CloseAttributesEditor();
  CommitAttributesCaption(*this, attributes_);
}

void WindowLogic::ApplyUpdateMode() {
  view_.ShowUpdateMode(UpdateModeFor(CheckStateOf(CheckBox::kUpdateDataFile)));
}

// The per-file bar never moves, and the status line keeps its height.
void WindowLogic::ApplyProgressLayout() {
  view_.ShowProgressLayout(ComputeProgressLayout(CheckStateOf(CheckBox::kShowProgress),
                                                 static_cast<float>(RowOf("current_file_bar").top),
                                                 static_cast<float>(RowOf("status_line").height)));
}

void WindowLogic::StoreCheckBox(CheckBox box) {
  StoreCheckState(store_, SettingOf(box).name, CheckStateOf(box));
}

CheckState WindowLogic::CheckStateOf(CheckBox box) const { return check_states_[IndexOf(box)]; }

// The seam.

void WindowLogic::ShowStatus(const std::string& message, const std::string& cause) {
  if (message == status_ && cause == status_tooltip_) return;
  bool text_changed = message != status_;
  status_ = message;
  status_tooltip_ = cause;
  view_.ShowStatus(status_, status_tooltip_);
  if (text_changed) ShowChange();
}

ProgressBar& WindowLogic::Progress(Bar bar) {
  return bar == Bar::kAll ? progress_all_ : progress_current_;
}

// The status line's Change and the bars' changes are painted at once, so that what a long
// command writes shows while it runs. Changes that come faster than the screen shows them
// are painted together, once a frame's time has passed since the last paint, and when the
// command ends; the bars' views follow their models at each paint.
void WindowLogic::ShowChange() {
  if (PaceNow() - last_paint_ >= paint_interval_) {
    PaintChanges();
    return;
  }
  // A change that waits is painted with the next one, at the end of the command, or at the
  // latest when the window's event loop runs again.
  if (paint_waiting_) return;
  paint_waiting_ = true;
  view_.PaintLater();
}

void WindowLogic::PaintPending() {
  if (paint_waiting_) PaintChanges();
}

void WindowLogic::PaintChanges() {
  paint_waiting_ = false;
  last_paint_ = PaceNow();
  for (Bar bar : {Bar::kAll, Bar::kCurrent}) {
    int step = StepOf(Progress(bar));
    int& shown = progress_steps_[IndexOf(bar)];
    if (step == shown) continue;
    shown = step;
    view_.ShowProgressStep(bar, step);
  }
  view_.PaintNow(busy_);
}

void WindowLogic::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    view_.EnterBusy();
    PaintChanges();
    return;
  }
  PaintChanges();
  view_.LeaveBusy();
}

Answer WindowLogic::AskOkCancel(const std::string& title, const std::string& text) {
  return view_.Ask(title, text, QuestionButtons::kOkCancel);
}

Answer WindowLogic::AskYesNo(const std::string& title, const std::string& text) {
  return view_.Ask(title, text, QuestionButtons::kYesNo);
}

void WindowLogic::WorkBegins() { view_.ShowInfoPanel(InfoPanel::kLogo); }

// The attributes panel.

ListSelection WindowLogic::Selection(AttributeList list) const {
  int index = list_selected_[IndexOf(list)];
  std::vector<std::string_view> entries = EntriesOf(list);
  if (index < 0 || IndexOf(index) >= entries.size()) return {};
  return {index, std::string(entries[IndexOf(index)])};
}

// Sets the label's caption and runs its change handling: the description follows.
void WindowLogic::SetAttributesCaption(const std::string& caption) {
  attributes_caption_ = caption;
  view_.ShowAttributesCaption(attributes_caption_);
  ShowAttributesDescription(*this, attributes_);
}

void WindowLogic::SetInformationCaption(const std::string& caption) {
  view_.ShowInformationCaption(caption);
}

}  // namespace tarvik::window
