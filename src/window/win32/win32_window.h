#pragma once
// The window in native Win32 controls (user32, comctl32, comdlg32): the controls of the layout
// table, drawn in their colours and fonts at the monitor's scale, as the window's logic says,
// forwarding what the user does to it.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <array>
#include <filesystem>
#include <string>

#include "settings/settings_store.h"
#include "window/layout.h"
#include "window/view.h"
#include "window/window_logic.h"

namespace tarvik::window {

class Win32Window final : public View {
 public:
  // Builds the window and runs its start-up; `program_directory` is the root of the extracted
  // tree.
  Win32Window(SettingsStore& store, std::filesystem::path program_directory);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Shows the window in the middle of its screen and handles its messages until it closes;
  // the exit status of the program.
  int Run();
  // Shows the window in the middle of its screen.
  void ShowCentred();

  WindowLogic& logic() { return logic_; }
  // The native control of a row of the layout table (none for a frame, which the window draws).
  HWND Control(std::string_view name) const;

  // The view.
  void ShowInfoTexts(const std::string& help, const std::string& about) override;
  void ShowInfoPanel(InfoPanel panel) override;
  void ShowFilename(const std::string& text) override;
  void FocusFilename() override;
  void ShowStatus(const std::string& text, const std::string& tooltip) override;
  void ShowCheckState(CheckBox box, CheckState state) override;
  void ShowOptionSelected(int option) override;
  void FillList(AttributeList list, const std::vector<std::string_view>& entries) override;
  void ShowListSelected(AttributeList list, int index) override;
  void ShowAttributesCaption(const std::string& caption) override;
  void ShowInformationCaption(const std::string& caption) override;
  void OpenAttributesEditor(const std::string& text, int caret) override;
  void CloseAttributesEditor() override;
  void ShowUpdateMode(const UpdateModeLook& look) override;
  void ShowProgressLayout(const ProgressLayout& layout) override;
  void ShowProgressStep(Bar bar, int step) override;
  void PaintNow(bool busy) override;
  void PaintLater() override;
  void EnterBusy() override;
  void LeaveBusy() override;
  void SetTopmost(bool topmost) override;
  Answer Ask(const std::string& title, const std::string& text, QuestionButtons buttons) override;
  std::optional<std::string> ChooseFile(const OpenDialog& dialog) override;
  void Close() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  void MakeFonts();
  void PlaceControls();
  void PlaceControl(std::size_t row);
  void ResizeToOuterHeight(float outer_height);
  void OnCommand(HWND control, int code);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  bool PreTranslate(const MSG& message);
  void MoveFocus(bool backwards);
  void DropUserInput();
  LRESULT ColourOf(HWND control, HDC dc);
  void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawPicture(HDC dc, HBITMAP picture, const RECT& area, int shift) const;
  void DrawFrames(HDC dc);
  bool CaptionFits(std::size_t row) const;
  void WriteLayoutLog(const std::wstring& path) const;
  void SetText(HWND control, const std::string& text);
  void AddTooltip(HWND control, const std::string& text);
  void SetTooltip(HWND control, const std::string& text);
  void SendTooltip(UINT message, HWND control, const std::string& text);
  int Pixels(double twips) const;
  RECT RectOf(std::size_t row) const;

  HWND CheckBoxOf(CheckBox box) const;
  HWND ListOf(AttributeList list) const;
  std::size_t RowIndexOf(HWND control) const;

  HWND window_ = nullptr;
  HWND tooltips_ = nullptr;
  std::array<HWND, kControls.size()> controls_{};
  // The top of each control in twips as the logic last placed it, by row.
  std::array<float, kControls.size()> tops_{};
  float outer_height_ = 0;
  std::array<HFONT, 4> fonts_{};
  HBRUSH window_brush_ = nullptr;
  HBRUSH face_brush_ = nullptr;
  HBITMAP title_picture_ = nullptr;
  HBITMAP browse_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  bool showing_ = false;  // the logic's change being shown: no event goes back to it
  bool busy_ = false;
  bool activating_ = false;
  HWND focus_before_busy_ = nullptr;
  WindowLogic logic_;
};

}  // namespace tarvik::window
