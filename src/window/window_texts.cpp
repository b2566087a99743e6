/*
 * Builds the window's longer texts from fixed lines, and picks the wording that goes with an
 * update value.
 */
#include "window/window_texts.h"

#include <array>

#include "core/ui.h"

namespace tarvik::window {
namespace {

constexpr std::string_view kNoticeLine = "Copyright (C) 2026 Wendlemar";

template <std::size_t N>
std::string JoinLines(const std::array<std::string, N>& lines) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    // Breaks go between lines only; the empty last entry in AboutText is what ends that text with
    // one.
    if (i > 0) text += kLineBreak;
    text += lines[i];
  }
  return text;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again. An empty `from` would match forever.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

std::string HelpText() {
  return JoinLines(std::array<std::string, 6>{
      "Type the full path for the ScummVM master data file.",
      "Press the \"Extract\" button and the files will be",
      "created in subdirectories. After editing them, press",
      "the \"Create\" button and a second master data",
      "file with .NEW at the end of its name will be created",
      "in the same directory.",
  });
}

std::string AboutText(std::string_view caption) {
  // Drops the caption's first character, whatever it is; the test for empty keeps substr(1) from
  // throwing. " Name - Maker" becomes "Name", a line break and "by Maker.".
  std::string title(caption.empty() ? caption : caption.substr(1));
  title = ReplaceAll(title, " - ", std::string(kLineBreak) + "by ") + ".";
  return JoinLines(std::array<std::string, 5>{
      title,
      "Tarvik can extract the data files that are inside a ScummVM master data file or "
      "create it from them.",
      "",
      std::string(kNoticeLine),
      "",
  });
}

UpdateModeLook UpdateModeFor(int update_value) {
  // Every value but kChecked, kDimmed among them, means a new file.
  if (update_value == kChecked) {
    return {"Update existing master data file", true, "The master data file will be updated"};
  }
  return {"Create new master data file", false,
          "A new master data file, named as the original with the extension \".new\" will be "
          "created in the same directory"};
}

}  // namespace tarvik::window
