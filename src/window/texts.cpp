/*
 * Builds the Help and About texts by joining fixed lines with kLineBreak, and picks the captions
 * and tooltips for the update mode. AboutText derives its title from the caption it is given, so
 * the two stay in step.
 */
#include "window/texts.h"

#include <initializer_list>

#include "settings/settings.h"

namespace tarvik::window {
namespace {

constexpr char kNoticeLine[] = "Copyright (C) 2026 Wendlemar";

std::string JoinedLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  bool first = true;
  for (std::string_view line : lines) {
    // The break goes between lines only; an empty last line therefore makes the text end with a
    // break.
    if (!first) text += kLineBreak;
    text += line;
    first = false;
  }
  return text;
}

}  // namespace

std::string HelpText() {
  return JoinedLines({
      "Type the full path for the ScummVM master data file.",
      "Press the \"Extract\" button and the files will be",
      "created in subdirectories. After editing them, press",
      "the \"Create\" button and a second master data",
      "file with .NEW at the end of its name will be created",
      "in the same directory.",
  });
}

std::string AboutText(std::string_view caption) {
  // The first character is dropped whatever it is; the check keeps substr from throwing on an
  // empty caption.
  std::string title(caption.substr(caption.empty() ? 0 : 1));
  std::string by = std::string(kLineBreak) + "by ";
  // "A - B" becomes "A", a line break and "by B"; the search goes on behind the inserted text.
  for (std::size_t at = title.find(" - "); at != std::string::npos;
       at = title.find(" - ", at + by.size())) {
    title.replace(at, 3, by);
  }
  title += ".";
  return JoinedLines({
      title,
      "Tarvik can extract the data files that are inside a ScummVM master data file or "
      "create it from them.",
      "",
      kNoticeLine,
      "",
  });
}

UpdateModeLook UpdateModeFor(CheckState update) {
  // A dimmed box counts as unchecked here.
  if (update == CheckState::kChecked) {
    return {"Update existing master data file", true, "The master data file will be updated"};
  }
  return {"Create new master data file", false,
          "A new master data file, named as the original with the extension \".new\" will be "
          "created in the same directory"};
}

}  // namespace tarvik::window
