#include "window/win32/win32_window.h"

// After windows.h, which they build on:
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "attributes/composition.h"
#include "core/exit_status.h"
#include "core/printable_text.h"
#include "window/win32/resources.h"
#include "window/win32/utf16.h"

namespace tarvik::window {
namespace {

constexpr wchar_t kWindowClass[] = L"TarvikWindow";
// The message with which a paint put off by PaintLater comes back.
constexpr UINT kPaintPending = WM_APP + 1;

// The native control of each kind: its window class and style.
struct NativeControl {
  ControlKind kind;
  const wchar_t* window_class;
  DWORD style;
};
constexpr std::array<NativeControl, 8> kNativeControls = {{
    {ControlKind::kButton, L"BUTTON", BS_OWNERDRAW},
    {ControlKind::kCheckBox, L"BUTTON", BS_3STATE},
    {ControlKind::kOption, L"BUTTON", BS_RADIOBUTTON},
    {ControlKind::kList, L"COMBOBOX",
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL},
    {ControlKind::kEdit, L"EDIT", ES_AUTOHSCROLL | WS_BORDER},
    {ControlKind::kProgress, PROGRESS_CLASSW, 0},
    {ControlKind::kPicture, L"STATIC", SS_OWNERDRAW},
    {ControlKind::kLabel, L"STATIC", SS_NOPREFIX | SS_NOTIFY},
}};

const NativeControl& NativeControlOf(ControlKind kind) {
  return *std::find_if(kNativeControls.begin(), kNativeControls.end(),
                       [kind](const NativeControl& row) { return row.kind == kind; });
}

// Whether the control takes the user's input, and so is disabled while the window is busy.
bool TakesInput(ControlKind kind) {
  return kind == ControlKind::kButton || kind == ControlKind::kCheckBox ||
         kind == ControlKind::kOption || kind == ControlKind::kList || kind == ControlKind::kEdit;
}

// The window's texts are short, and its own: a conversion never fails on them.
std::wstring Wide(std::string_view text) { return Utf16FromUtf8(text).value_or(std::wstring()); }

std::string Narrow(std::wstring_view wide) { return Utf8FromUtf16(wide).value_or(std::string()); }

std::string TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  int length = ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(length, 0)));
  return Narrow(text);
}

// Lines of the window's texts are joined by a line feed; static controls break lines at a
// carriage return and line feed.
std::string WithCarriageReturns(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n' && (shown.empty() || shown.back() != '\r')) shown += '\r';
    shown += c;
  }
  return shown;
}

COLORREF ColourRef(Colour colour) {
  return RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

// The place of `name` in a table of control names.
std::size_t IndexIn(const auto& names, std::string_view name) {
  return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

bool IsUserInput(const MSG& message) {
  UINT m = message.message;
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST)) {
    return true;
  }
  // The title bar still moves the window; its close button does nothing.
  bool non_client_press = m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
  return non_client_press && message.wParam == HTCLOSE;
}

// The monitor's scale: per monitor where the system knows it, else the system's.
UINT DpiOf(HWND window) {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  static auto get_dpi = reinterpret_cast<GetDpiForWindowCall>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32"), "GetDpiForWindow")));
  if (get_dpi && window) {
    UINT dpi = get_dpi(window);
    if (dpi != 0) return dpi;
  }
  HDC screen = ::GetDC(nullptr);
  int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

void BecomeDpiAware() {
  using SetContextCall = BOOL(WINAPI*)(HANDLE);
  auto set_context = reinterpret_cast<SetContextCall>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"user32"), "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (set_context && set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
  ::SetProcessDPIAware();
}

}  // namespace

Win32Window::Win32Window(SettingsStore& store, std::filesystem::path program_directory)
    : logic_(*this, store, std::move(program_directory)) {
  BecomeDpiAware();
  INITCOMMONCONTROLSEX common{sizeof(common), ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                  ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&common);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  window_brush_ = ::CreateSolidBrush(ColourRef(kWindowBlue));
  face_brush_ = ::CreateSolidBrush(ColourRef(kLightBlue));
  title_picture_ = static_cast<HBITMAP>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(kTitlePictureResource), IMAGE_BITMAP, 0, 0, 0));
  browse_ = static_cast<HBITMAP>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(kBrowseResource), IMAGE_BITMAP, 0, 0, 0));

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Win32Window::Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = window_brush_;
  window_class.lpszClassName = kWindowClass;
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  window_class.hIconSm = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                   ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
  ::RegisterClassExW(&window_class);
  window_ =
      ::CreateWindowExW(0, kWindowClass, Wide(kWindowCaption).c_str(),
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT,
                        CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, this);
  // Without a desktop to show it on (as under Wine without a display) there is no window.
  if (!window_) return;
  dpi_ = DpiOf(window_);
  MakeFonts();
  CreateControls();
  PlaceControls();
  logic_.ShowInitialStates();
  logic_.Load();
  ::SetFocus(Control("browse_button"));
  if (const wchar_t* log = ::_wgetenv(L"TARVIK_WINDOW_LAYOUT_LOG")) WriteLayoutLog(log);
}

// Whether the caption of a control fits it in its font: on one line, a check box's and an
// option button's beside their box; a button's on as many lines as its height holds, broken
// at spaces; the multi-line labels are left out.
bool Win32Window::CaptionFits(std::size_t row) const {
  HWND control = controls_[row];
  ControlKind kind = kControls[row].kind;
  std::string_view name = kControls[row].name;
  if (!control || !kControls[row].look || name == "about_panel" || name == "help_panel" ||
      name == "information_label" || kind == ControlKind::kEdit || kind == ControlKind::kList) {
    return true;
  }
  std::wstring text = Wide(TextOf(control));
  RECT place{};
  ::GetClientRect(control, &place);
  int width = place.right - place.left;
  int height = place.bottom - place.top;
  if (kind == ControlKind::kCheckBox || kind == ControlKind::kOption) {
    width -= ::GetSystemMetrics(SM_CXMENUCHECK) + Pixels(60);
  }
  if (kind == ControlKind::kButton) width -= 6;
  HDC dc = ::GetDC(control);
  HGDIOBJ old =
      ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT needed{0, 0, width, 0};
  UINT format =
      DT_CALCRECT | DT_NOPREFIX | (kind == ControlKind::kButton ? DT_WORDBREAK : DT_SINGLELINE);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, format);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  return needed.right - needed.left <= width && needed.bottom - needed.top <= height;
}

// For the window's tests: one line a control, its name, place and size in pixels and whether
// its caption fits ("fits" or "overflows"), into a file that must not exist yet.
void Win32Window::WriteLayoutLog(const std::wstring& path) const {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string log;
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    if (!controls_[row]) continue;
    RECT place{};
    ::GetWindowRect(controls_[row], &place);
    ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
    log += std::string(kControls[row].name) + " " + std::to_string(place.left) + " " +
           std::to_string(place.top) + " " + std::to_string(place.right - place.left) + " " +
           std::to_string(place.bottom - place.top) +
           (CaptionFits(row) ? " fits\n" : " overflows\n");
  }
  DWORD written = 0;
  ::WriteFile(file, log.data(), static_cast<DWORD>(log.size()), &written, nullptr);
  ::CloseHandle(file);
}

Win32Window::~Win32Window() {
  if (window_) ::DestroyWindow(window_);
  for (HFONT font : fonts_) ::DeleteObject(font);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(window_brush_), static_cast<HGDIOBJ>(face_brush_),
                         static_cast<HGDIOBJ>(title_picture_), static_cast<HGDIOBJ>(browse_)}) {
    if (object) ::DeleteObject(object);
  }
}

int Win32Window::Pixels(double twips) const {
  return static_cast<int>(std::lround(twips / kTwipsPerPixel * dpi_ / USER_DEFAULT_SCREEN_DPI));
}

// The fonts of FontKind at the window's scale.
void Win32Window::MakeFonts() {
  for (HFONT font : fonts_) {
    if (font) ::DeleteObject(font);
  }
  auto make = [this](const wchar_t* face, double points, bool bold) {
    int height = -static_cast<int>(std::lround(points * dpi_ / 72.0));
    return ::CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, face);
  };
  fonts_[static_cast<std::size_t>(FontKind::kDefault)] = make(L"MS Sans Serif", 8.25, false);
  fonts_[static_cast<std::size_t>(FontKind::kBold)] = make(L"MS Sans Serif", 8.25, true);
  fonts_[static_cast<std::size_t>(FontKind::kLogo)] = make(L"Book Antiqua", 48, true);
  fonts_[static_cast<std::size_t>(FontKind::kInfo)] = make(L"MS Reference Sans Serif", 8.25, false);
}

// The place of a row in the window's client area: a control in a frame is placed from the
// frame's corner.
RECT Win32Window::RectOf(std::size_t row) const {
  const ControlRow& place = kControls[row];
  double left = place.left;
  double top = tops_[row];
  if (place.container != Container::kWindow) {
    const ControlRow& frame =
        RowOf(place.container == Container::kSettingsFrame ? "settings_frame" : "attributes_frame");
    left += frame.left;
    top += frame.top;
  }
  return RECT{Pixels(left), Pixels(top), Pixels(left + place.width), Pixels(top + place.height)};
}

// Every control of the table, in the order of the tab stops first (the order in which the
// keyboard moves through them), then the rest.
void Win32Window::CreateControls() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  std::vector<std::size_t> order(kControls.size());
  for (std::size_t row = 0; row < order.size(); ++row) order[row] = row;
  std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
    auto key = [](std::size_t row) {
      return kControls[row].tab == kNoTabStop ? 1000 : kControls[row].tab;
    };
    return key(a) < key(b);
  });
  for (std::size_t row : order) {
    const ControlRow& control = kControls[row];
    tops_[row] = static_cast<float>(control.top);
    ControlKind kind = control.kind;
    if (kind == ControlKind::kFrame) continue;  // drawn by the window itself
    const NativeControl& native = NativeControlOf(kind);
    DWORD style = WS_CHILD | WS_VISIBLE | native.style;
    if (kind == ControlKind::kLabel && control.look) {
      if (control.look->alignment == Alignment::kRight) style |= SS_RIGHT;
      if (control.look->alignment == Alignment::kCentre) style |= SS_CENTER;
    }
    if (control.tab != kNoTabStop) style |= WS_TABSTOP;
    std::wstring text = control.look ? Wide(control.look->text) : std::wstring();
    if (kind == ControlKind::kPicture) text.clear();
    controls_[row] = ::CreateWindowExW(
        0, native.window_class, text.c_str(), style, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(row + 1)), instance, nullptr);
  }
  for (std::string_view name : kDisabledControls) ::EnableWindow(Control(name), FALSE);
  ::SendMessageW(Control("attributes_editor"), EM_LIMITTEXT, kAttributesLength, 0);
  ::ShowWindow(Control("attributes_editor"), SW_HIDE);
  for (std::string_view hidden : {"about_panel", "help_panel"})
    ::ShowWindow(Control(hidden), SW_HIDE);
  for (std::string_view bar : {"overall_bar", "current_file_bar"}) {
    ::SendMessageW(Control(bar), PBM_SETRANGE32, 0, kProgressSteps);
  }
  tooltips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                                nullptr, instance, nullptr);
  for (const ControlTooltip& tooltip : kControlTooltips) {
    AddTooltip(Control(tooltip.name), std::string(tooltip.text));
  }
  AddTooltip(Control("status_line"), "");
  AddTooltip(Control("update_master_check_box"), "");
}

// Places every control and gives it its font, at the window's scale.
void Win32Window::PlaceControls() {
  for (std::size_t row = 0; row < kControls.size(); ++row) PlaceControl(row);
  ::SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, Pixels(6000));
  if (outer_height_ > 0) ResizeToOuterHeight(outer_height_);
}

void Win32Window::PlaceControl(std::size_t row) {
  HWND control = controls_[row];
  if (!control) return;
  RECT place = RectOf(row);
  int height = place.bottom - place.top;
  // A drop-down list's height is that of the field and its open list together.
  if (kControls[row].kind == ControlKind::kList) height = Pixels(2400);
  ::MoveWindow(control, place.left, place.top, place.right - place.left, height, TRUE);
  if (const auto& look = kControls[row].look) {
    ::SendMessageW(control, WM_SETFONT,
                   reinterpret_cast<WPARAM>(fonts_[static_cast<std::size_t>(look->font)]), TRUE);
  }
  if (kControls[row].kind == ControlKind::kList) {
    int field = Pixels(kControls[row].height) - 6;
    ::SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    ::SendMessageW(control, CB_SETITEMHEIGHT, 0, Pixels(195));
  }
}

// The window's client area for an outer height in twips, title bar and borders counted.
void Win32Window::ResizeToOuterHeight(float outer_height) {
  outer_height_ = outer_height;
  RECT outer{0, 0, Pixels(kClientWidthTwips), Pixels(ClientHeightTwips(outer_height))};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       0);
  ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::ShowCentred() {
  RECT place{};
  ::GetWindowRect(window_, &place);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  int width = place.right - place.left;
  int height = place.bottom - place.top;
  ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(window_, SW_SHOW);
  ::UpdateWindow(window_);
}

int Win32Window::Run() {
  if (!window_) {
    std::fputs(
        "tarvik: the window cannot be opened here; the command line works without it "
        "(tarvik --help)\n",
        stderr);
    return kExitFailure;
  }
  ShowCentred();
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (PreTranslate(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// The keys the window handles itself: Tab and Shift+Tab through the table's tab order, Enter
// on a button presses it, any key in the file-name box empties the status line, and Enter's
// release in the attributes editor commits it.
bool Win32Window::PreTranslate(const MSG& message) {
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
    MoveFocus(::GetKeyState(VK_SHIFT) < 0);
    return true;
  }
  std::size_t row = RowIndexOf(message.hwnd);
  if (row == kControls.size()) return false;
  ControlKind kind = kControls[row].kind;
  if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
      kind == ControlKind::kButton) {
    ::SendMessageW(message.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  if (message.message == WM_KEYDOWN && kControls[row].name == "file_name_box") {
    logic_.FileNameBoxKeyDown();
  }
  if (message.message == WM_KEYUP && message.wParam == VK_RETURN &&
      kControls[row].name == "attributes_editor") {
    logic_.AttributesEditorCommit();
    return true;
  }
  // Enter in an edit box would beep.
  return message.message == WM_CHAR && message.wParam == L'\r' && kind == ControlKind::kEdit;
}

void Win32Window::MoveFocus(bool backwards) {
  std::vector<std::size_t> stops;
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    HWND control = controls_[row];
    if (kControls[row].tab != kNoTabStop && control && ::IsWindowVisible(control) &&
        ::IsWindowEnabled(control)) {
      stops.push_back(row);
    }
  }
  if (stops.empty()) return;
  std::sort(stops.begin(), stops.end(),
            [](std::size_t a, std::size_t b) { return kControls[a].tab < kControls[b].tab; });
  std::size_t current = RowIndexOf(::GetFocus());
  auto at = std::find(stops.begin(), stops.end(), current);
  std::size_t index = 0;
  if (at != stops.end()) {
    std::size_t position = static_cast<std::size_t>(at - stops.begin());
    index =
        backwards ? (position + stops.size() - 1) % stops.size() : (position + 1) % stops.size();
  }
  ::SetFocus(controls_[stops[index]]);
}

LRESULT CALLBACK Win32Window::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && message == WM_NCCREATE) self->window_ = window;
  if (self && self->window_ == window) return self->Handle(message, w, l);
  return ::DefWindowProcW(window, message, w, l);
}

LRESULT Win32Window::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(reinterpret_cast<HWND>(l), HIWORD(w));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      return ColourOf(reinterpret_cast<HWND>(l), reinterpret_cast<HDC>(w));
    case WM_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window_, &paint);
      DrawFrames(dc);
      ::EndPaint(window_, &paint);
      return 0;
    }
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE: {
      // The focus the system gives back on activation is no move between controls.
      activating_ = true;
      LRESULT result = ::DefWindowProcW(window_, message, w, l);
      activating_ = false;
      return result;
    }
    case kPaintPending:
      logic_.PaintPending();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(w), *reinterpret_cast<const RECT*>(l));
      return 0;
    case WM_CLOSE:
      if (busy_) return 0;
      break;
    case WM_SYSCOMMAND:
      if (busy_ && (w & 0xFFF0) == SC_CLOSE) return 0;
      break;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, w, l);
}

void Win32Window::OnDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  MakeFonts();
  PlaceControls();
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(window_, nullptr, TRUE);
}

// What the user did with a control reaches the logic; what the logic shows does not.
void Win32Window::OnCommand(HWND control, int code) {
  std::size_t row = RowIndexOf(control);
  if (row == kControls.size() || showing_) return;
  std::string_view name = kControls[row].name;
  switch (kControls[row].kind) {
    case ControlKind::kButton:
      // The second click of a double click is no second command.
      if (code != BN_CLICKED) return;
      if (name == "extract_button") logic_.ExtractButtonClick();
      if (name == "create_button") logic_.CreateButtonClick();
      if (name == "browse_button") logic_.BrowseButtonClick();
      if (name == "about_button") logic_.AboutButtonClick();
      if (name == "help_button") logic_.HelpButtonClick();
      if (name == "exit_button") logic_.ExitButtonClick();
      return;
    case ControlKind::kCheckBox:
      if (code == BN_CLICKED) {
        auto box = static_cast<CheckBox>(IndexIn(kCheckBoxControls, name));
        // A click only ever checks or unchecks the box.
        CheckState state = logic_.CheckStateOf(box) == CheckState::kChecked ? CheckState::kUnchecked
                                                                            : CheckState::kChecked;
        ShowCheckState(box, state);
        logic_.CheckBoxClick(box, state);
      }
      return;
    case ControlKind::kOption:
      if (code == BN_CLICKED) {
        int option = static_cast<int>(IndexIn(kOptionControls, name));
        ShowOptionSelected(option);
        logic_.AttributesOptionClick(option);
      }
      return;
    case ControlKind::kList:
      if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
        auto list = static_cast<AttributeList>(IndexIn(kListControls, name));
        logic_.ListClick(list, static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0)));
      }
      return;
    case ControlKind::kEdit:
      if (name == "file_name_box") {
        if (code == EN_CHANGE) logic_.FileNameBoxChange(TextOf(control));
        if (code == EN_SETFOCUS && !activating_) logic_.FileNameBoxGotFocus();
      } else {
        if (code == EN_CHANGE) logic_.AttributesEditorChange(TextOf(control));
        if (code == EN_KILLFOCUS && ::IsWindowVisible(control)) logic_.AttributesEditorCommit();
      }
      return;
    case ControlKind::kLabel:
      if (name == "attributes_string_label" && (code == STN_CLICKED || code == STN_DBLCLK)) {
        logic_.AttributesStringLabelClick();
      }
      return;
    default:
      return;
  }
}

// Every control holds its colours of the table in every state, so that the status line and
// the lists stay readable while the window is busy.
LRESULT Win32Window::ColourOf(HWND control, HDC dc) {
  std::size_t row = RowIndexOf(control);
  Colour background = kWindowBlue;
  Colour foreground = kBlack;
  if (row < kControls.size() && kControls[row].look) {
    background = kControls[row].look->background.value_or(kWindowBlue);
    foreground = kControls[row].look->foreground.value_or(kBlack);
  }
  if (row == kControls.size()) background = kLightBlue;  // the open list of a drop-down list
  ::SetTextColor(dc, ColourRef(foreground));
  ::SetBkColor(dc, ColourRef(background));
  return reinterpret_cast<LRESULT>(background == kLightBlue ? face_brush_ : window_brush_);
}

// The buttons: a flat face in their colour inside a raised edge, sunken while pressed, a
// dotted frame while focused. The lists' entries: white on navy where selected.
void Win32Window::DrawItem(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT area = item.rcItem;
  std::size_t row = RowIndexOf(item.hwndItem);
  if (row == kControls.size()) return;
  if (item.CtlType == ODT_COMBOBOX) {
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    ::SetBkColor(dc, ColourRef(selected ? kNavy : kLightBlue));
    ::SetTextColor(dc, ColourRef(selected ? kEdgeLight : kBlack));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
    if (item.itemID == static_cast<UINT>(-1)) return;
    std::wstring text(
        static_cast<std::size_t>(::SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0)) +
            1,
        L'\0');
    int length = static_cast<int>(::SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID,
                                                 reinterpret_cast<LPARAM>(text.data())));
    RECT text_area = area;
    text_area.left += Pixels(45);
    ::DrawTextW(dc, text.c_str(), std::max(length, 0), &text_area,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return;
  }
  if (item.CtlType == ODT_STATIC) {  // the picture in its frame
    ::FillRect(dc, &area, window_brush_);
    ::FrameRect(dc, &area, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    DrawPicture(dc, title_picture_, area, 0);
    return;
  }
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  ::FillRect(dc, &area, face_brush_);
  ::DrawEdge(dc, &area, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int shift = pressed ? 1 : 0;
  if (kControls[row].name == "browse_button") {
    DrawPicture(dc, browse_, area, shift);
  } else {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(item.hwndItem)) + 1, L'\0');
    int length = ::GetWindowTextW(item.hwndItem, text.data(), static_cast<int>(text.size()));
    RECT text_area{area.left + 3 + shift, area.top + 2 + shift, area.right - 3 + shift,
                   area.bottom - 2 + shift};
    RECT measured = text_area;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(
        dc, (item.itemState & ODS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT) : ColourRef(kBlack));
    ::DrawTextW(dc, text.c_str(), length, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    int text_height = measured.bottom - measured.top;
    text_area.top += (text_area.bottom - text_area.top - text_height) / 2;
    ::DrawTextW(dc, text.c_str(), length, &text_area, DT_CENTER | DT_WORDBREAK);
  }
  if (item.itemState & ODS_FOCUS) {
    RECT focus{area.left + 3, area.top + 3, area.right - 3, area.bottom - 3};
    ::DrawFocusRect(dc, &focus);
  }
}

// A picture in the middle of `area` (moved by `shift` pixels), at the window's scale.
void Win32Window::DrawPicture(HDC dc, HBITMAP picture, const RECT& area, int shift) const {
  if (!picture) return;
  BITMAP size{};
  ::GetObjectW(picture, sizeof(size), &size);
  int width = Pixels(size.bmWidth * kTwipsPerPixel);
  int height = Pixels(size.bmHeight * kTwipsPerPixel);
  int left = (area.left + area.right - width) / 2 + shift;
  int top = (area.top + area.bottom - height) / 2 + shift;
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ old = ::SelectObject(source, picture);
  ::SetStretchBltMode(dc, HALFTONE);
  ::StretchBlt(dc, left, top, width, height, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

// The two frames: an etched edge whose top runs through the middle of the caption.
void Win32Window::DrawFrames(HDC dc) {
  for (std::string_view name : {"settings_frame", "attributes_frame"}) {
    const ControlRow& frame = RowOf(name);
    RECT area{Pixels(frame.left), Pixels(frame.top), Pixels(frame.left + frame.width),
              Pixels(frame.top + frame.height)};
    HGDIOBJ old = ::SelectObject(dc, fonts_[static_cast<std::size_t>(FontKind::kDefault)]);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    RECT edge = area;
    edge.top += metrics.tmHeight / 2;
    ::DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    std::wstring caption = Wide(frame.look ? frame.look->text : std::string_view());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    RECT caption_area{area.left + Pixels(90), area.top, area.left + Pixels(90) + size.cx + 4,
                      area.top + metrics.tmHeight};
    ::SetBkColor(dc, ColourRef(kWindowBlue));
    ::SetTextColor(dc, ColourRef(kBlack));
    ::ExtTextOutW(dc, caption_area.left + 2, caption_area.top, ETO_OPAQUE, &caption_area,
                  caption.c_str(), static_cast<UINT>(caption.size()), nullptr);
    ::SelectObject(dc, old);
  }
}

HWND Win32Window::Control(std::string_view name) const {
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    if (kControls[row].name == name) return controls_[row];
  }
  return nullptr;
}

std::size_t Win32Window::RowIndexOf(HWND control) const {
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    if (control != nullptr && controls_[row] == control) return row;
  }
  return kControls.size();
}

HWND Win32Window::CheckBoxOf(CheckBox box) const {
  return Control(kCheckBoxControls.at(static_cast<std::size_t>(box)));
}

HWND Win32Window::ListOf(AttributeList list) const {
  return Control(kListControls.at(static_cast<std::size_t>(list)));
}

void Win32Window::SetText(HWND control, const std::string& text) {
  showing_ = true;
  ::SetWindowTextW(control, Wide(text).c_str());
  showing_ = false;
}

void Win32Window::AddTooltip(HWND control, const std::string& text) {
  SendTooltip(TTM_ADDTOOLW, control, text);
}

void Win32Window::SetTooltip(HWND control, const std::string& text) {
  SendTooltip(TTM_UPDATETIPTEXTW, control, text);
}

// A tooltip of the whole control, shown while the pointer rests on it.
void Win32Window::SendTooltip(UINT message, HWND control, const std::string& text) {
  std::wstring wide = Wide(text);
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  ::SendMessageW(tooltips_, message, 0, reinterpret_cast<LPARAM>(&tool));
}

// The view.

void Win32Window::ShowInfoTexts(const std::string& help, const std::string& about) {
  SetText(Control("help_panel"), WithCarriageReturns(help));
  SetText(Control("about_panel"), WithCarriageReturns(about));
}

void Win32Window::ShowInfoPanel(InfoPanel panel) {
  ::ShowWindow(Control("help_panel"), panel == InfoPanel::kHelp ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Control("about_panel"), panel == InfoPanel::kAbout ? SW_SHOW : SW_HIDE);
  ::ShowWindow(Control("logo_panel"), panel == InfoPanel::kLogo ? SW_SHOW : SW_HIDE);
}

void Win32Window::ShowFilename(const std::string& text) { SetText(Control("file_name_box"), text); }

void Win32Window::FocusFilename() { ::SetFocus(Control("file_name_box")); }

void Win32Window::ShowStatus(const std::string& text, const std::string& tooltip) {
  SetTooltip(Control("status_line"), PrintableLines(tooltip));
  SetText(Control("status_line"), PrintableText(text));
}

void Win32Window::ShowCheckState(CheckBox box, CheckState state) {
  WPARAM shown = state == CheckState::kChecked  ? BST_CHECKED
                 : state == CheckState::kDimmed ? BST_INDETERMINATE
                                                : BST_UNCHECKED;
  ::SendMessageW(CheckBoxOf(box), BM_SETCHECK, shown, 0);
}

void Win32Window::ShowOptionSelected(int option) {
  for (std::size_t index = 0; index < kOptionControls.size(); ++index) {
    bool selected = static_cast<int>(index) == option;
    ::SendMessageW(Control(kOptionControls[index]), BM_SETCHECK,
                   selected ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

void Win32Window::FillList(AttributeList list, const std::vector<std::string_view>& entries) {
  HWND combo = ListOf(list);
  showing_ = true;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (std::string_view entry : entries) {
    std::wstring wide = Wide(entry);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  showing_ = false;
}

void Win32Window::ShowListSelected(AttributeList list, int index) {
  showing_ = true;
  ::SendMessageW(ListOf(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  showing_ = false;
}

void Win32Window::ShowAttributesCaption(const std::string& caption) {
  SetText(Control("attributes_string_label"), caption);
}

void Win32Window::ShowInformationCaption(const std::string& caption) {
  SetText(Control("information_label"), caption);
}

void Win32Window::OpenAttributesEditor(const std::string& text, int caret) {
  HWND editor = Control("attributes_editor");
  RECT label{};
  ::GetWindowRect(Control("attributes_string_label"), &label);
  ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&label), 2);
  RECT own = RectOf(RowIndexOf(editor));
  ::MoveWindow(editor, label.left, label.top, own.right - own.left, own.bottom - own.top, TRUE);
  SetText(editor, text);
  ::ShowWindow(editor, SW_SHOW);
  ::SetWindowPos(editor, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetFocus(editor);
  ::SendMessageW(editor, EM_SETSEL, static_cast<WPARAM>(caret), caret);
}

void Win32Window::CloseAttributesEditor() {
  HWND editor = Control("attributes_editor");
  bool had_focus = ::GetFocus() == editor;
  ::ShowWindow(editor, SW_HIDE);
  if (had_focus) MoveFocus(false);
}

void Win32Window::ShowUpdateMode(const UpdateModeLook& look) {
  SetText(Control("create_button"), std::string(look.insert_caption));
  ::ShowWindow(Control("backup_check_box"), look.backup_visible ? SW_SHOW : SW_HIDE);
  SetTooltip(Control("update_master_check_box"), std::string(look.update_tooltip));
}

void Win32Window::ShowProgressLayout(const ProgressLayout& layout) {
  auto place = [this](std::string_view name, float top) {
    std::size_t row = RowIndexOf(Control(name));
    tops_[row] = top;
    PlaceControl(row);
  };
  place("overall_bar", layout.all_top);
  ::ShowWindow(Control("current_file_bar"), layout.current_visible ? SW_SHOW : SW_HIDE);
  for (std::string_view button :
       {"extract_button", "create_button", "about_button", "help_button", "exit_button"}) {
    place(button, layout.buttons_top);
  }
  place("status_line", layout.status_top);
  ResizeToOuterHeight(layout.outer_height);
}

void Win32Window::ShowProgressStep(Bar bar, int step) {
  ::SendMessageW(Control(bar == Bar::kAll ? "overall_bar" : "current_file_bar"), PBM_SETPOS,
                 static_cast<WPARAM>(step), 0);
}

// While a command runs, the window still answers the system at each paint (an uncovered part
// is painted again, the window moves); the user's input meanwhile is dropped.
void Win32Window::PaintNow(bool busy) {
  if (busy) {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      if (IsUserInput(message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  ::RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Win32Window::PaintLater() { ::PostMessageW(window_, kPaintPending, 0, 0); }

void Win32Window::DropUserInput() {
  MSG message{};
  while (::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

void Win32Window::EnterBusy() {
  busy_ = true;
  focus_before_busy_ = ::GetFocus();
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    if (controls_[row] && TakesInput(kControls[row].kind)) {
      ::EnableWindow(controls_[row], FALSE);
    }
  }
}

void Win32Window::LeaveBusy() {
  // Clicks and keys given while the command ran are dropped before the window takes input.
  DropUserInput();
  for (std::size_t row = 0; row < kControls.size(); ++row) {
    if (controls_[row] && TakesInput(kControls[row].kind)) {
      ::EnableWindow(controls_[row], TRUE);
    }
  }
  for (std::string_view name : kDisabledControls) ::EnableWindow(Control(name), FALSE);
  if (focus_before_busy_ && ::IsWindowVisible(focus_before_busy_)) {
    activating_ = true;
    ::SetFocus(focus_before_busy_);
    activating_ = false;
  }
  busy_ = false;
  POINT pointer{};
  ::GetCursorPos(&pointer);
  ::SetCursorPos(pointer.x, pointer.y);  // the pointer takes its usual shape again
}

void Win32Window::SetTopmost(bool topmost) {
  ::SetWindowPos(window_, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// A question has no icon, as every question of the tool.
Answer Win32Window::Ask(const std::string& title, const std::string& text,
                        QuestionButtons buttons) {
  bool ok_cancel = buttons == QuestionButtons::kOkCancel;
  int answer = ::MessageBoxW(window_, Wide(WithCarriageReturns(text)).c_str(), Wide(title).c_str(),
                             ok_cancel ? MB_OKCANCEL : MB_YESNO);
  if (ok_cancel) return answer == IDOK ? Answer::kOk : Answer::kCancel;
  return answer == IDYES ? Answer::kYes : Answer::kNo;
}

std::optional<std::string> Win32Window::ChooseFile(const OpenDialog& dialog) {
  std::wstring directory = Wide(dialog.directory);
  std::wstring title = Wide(dialog.title);
  std::wstring filter = Wide(dialog.filter_name) + L'\0' + L"*.*" + L'\0' + L'\0';
  std::wstring file = Wide(dialog.file_name);
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
  OPENFILENAMEW open{};
  open.lStructSize = sizeof(open);
  open.hwndOwner = window_;
  open.lpstrFilter = filter.c_str();
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  open.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  open.lpstrTitle = title.c_str();
  open.Flags =
      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&open)) return std::nullopt;
  return Narrow(file.c_str());
}

void Win32Window::Close() { ::DestroyWindow(window_); }

}  // namespace tarvik::window
