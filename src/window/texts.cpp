/*
 * Builds the longer texts line by line, joined with kLineBreak, and picks the captions that go
 * with the update mode.
 */
#include "window/texts.h"

#include <QStringList>

#include "core/ui.h"

namespace tarvik::window {
namespace {

constexpr char kNoticeLine[] = "Copyright (C) 2026 Wendlemar";

}  // namespace

QString HelpText() {
  return QStringList{
      "Type the full path for the ScummVM master data file.",
      "Press the \"Extract\" button and the files will be",
      "created in subdirectories. After editing them, press",
      "the \"Create\" button and a second master data",
      "file with .NEW at the end of its name will be created",
      "in the same directory.",
  }
      .join(kLineBreak);
}

QString AboutText(const QString& caption) {
  QString title = caption.mid(1);
  // Replaces every " - ", so the caption must hold just the one before the name: " X v.1 - Y"
  // becomes "X v.1", then "by Y.".
  title.replace(" - ", kLineBreak + QString("by "));
  title += ".";
  return QStringList{
      title,
      "Tarvik can extract the data files that are inside a ScummVM master data file or "
      "create it from them.",
      "",
      kNoticeLine,
      "",
  }
      .join(kLineBreak);
}

// Only kChecked means updating; any other value, dimmed included, gives the texts for creating.
// The views point to literals, so they stay valid after the return.
UpdateModeLook UpdateModeFor(int update_value) {
  if (update_value == kChecked) {
    return {"Update existing master data file", true, "The master data file will be updated"};
  }
  return {"Create new master data file", false,
          "A new master data file, named as the original with the extension \".new\" will be "
          "created in the same directory"};
}

}  // namespace tarvik::window
