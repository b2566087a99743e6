#include "window/qt/controls.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <algorithm>
#include <string>
#include <vector>

#include "attributes/composition.h"
#include "window/layout.h"
#include "window/qt/pictures.h"
#include "window/qt/qt_text.h"
#include "window/texts.h"
#include "window/view.h"

namespace tarvik::window {
namespace {

QRect PixelRect(const ControlRow& place) {
  int left = PixelsOf(place.left);
  int top = PixelsOf(place.top);
  return QRect(left, top, PixelsOf(place.left + place.width) - left,
               PixelsOf(place.top + place.height) - top);
}

// The named families first, then stand-ins that Linux desktops have. MS Sans Serif is
// narrow: every caption fits its control in Liberation Sans Narrow (or its twins) at the
// named size too, where the wider sans faces would overflow the option buttons.
QFont FontOf(FontKind kind) {
  QFont font;
  switch (kind) {
    case FontKind::kDefault:
    case FontKind::kBold:
      font.setFamilies({"MS Sans Serif", "Liberation Sans Narrow", "Arial Narrow",
                        "Nimbus Sans Narrow", "DejaVu Sans Condensed"});
      font.setStyleHint(QFont::SansSerif);
      font.setPointSizeF(8.25);
      font.setBold(kind == FontKind::kBold);
      break;
    case FontKind::kLogo:
      font.setFamilies({"Book Antiqua", "Palatino Linotype", "URW Palladio L", "P052",
                        "TeX Gyre Pagella", "Palatino", "DejaVu Serif"});
      font.setStyleHint(QFont::Serif);
      font.setPointSizeF(48);
      font.setBold(true);
      break;
    case FontKind::kInfo:
      font.setFamilies({"MS Reference Sans Serif", "Verdana", "DejaVu Sans"});
      font.setStyleHint(QFont::SansSerif);
      font.setPointSizeF(8.25);
      break;
  }
  return font;
}

QString ColourName(Colour colour) { return QColor::fromRgb(colour).name(); }

// The lists and the frames are drawn flat in their own colours, as laid out, instead of the
// platform style's shaded faces: a list with a sunken edge, a frame with an edge that runs
// through the middle of its caption, so that the controls inside stay clear of it. A list
// with the focus shows its entry as a selected one, in white on navy.
void ApplyFlatFace(QWidget& control, const ControlLook& look) {
  if (!look.background) return;
  QString face = ColourName(*look.background);
  QString shadow = ColourName(kEdgeShadow);
  QString light = ColourName(kEdgeLight);
  if (qobject_cast<QComboBox*>(&control)) {
    QString text = ColourName(look.foreground.value_or(kBlack));
    control.setStyleSheet(QString(R"(
      QComboBox { background-color: %1; color: %2; padding-left: 3px;
                  border: 1px solid; border-color: %3 %4 %4 %3; }
      QComboBox:focus { border-color: %5; color: %4; background-color: %5; }
      QComboBox QAbstractItemView { background-color: %1; color: %2;
                                    selection-background-color: %5; selection-color: %4; })")
                              .arg(face, text, shadow, light, ColourName(kNavy)));
  } else if (qobject_cast<QGroupBox*>(&control)) {
    control.setStyleSheet(QString(R"(
      QGroupBox { background-color: %1; margin-top: %2px; border: 1px solid;
                  border-color: %3 %4 %4 %3; }
      QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;
                         left: 6px; padding: 0px 2px; background-color: %1; })")
                              .arg(face)
                              .arg(control.fontMetrics().height() / 2)
                              .arg(shadow, light));
  }
}

// A colour given for a control holds in every state, so that the status line and the lists
// stay readable while the window is busy.
void ApplyColours(QWidget& control, const ControlLook& look) {
  QPalette palette = control.palette();
  if (look.background) {
    QColor colour = QColor::fromRgb(*look.background);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) {
      palette.setColor(role, colour);
    }
  }
  if (look.foreground) {
    QColor colour = QColor::fromRgb(*look.foreground);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(role, colour);
    }
  }
  control.setPalette(palette);
  ApplyFlatFace(control, look);
}

Qt::Alignment AlignmentOf(Alignment alignment) {
  switch (alignment) {
    case Alignment::kRight:
      return Qt::AlignRight | Qt::AlignTop;
    case Alignment::kCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::kLeft:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

void ApplyText(QWidget& control, const ControlLook& look) {
  QString text = ToQString(look.text);
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    label->setText(text);
    label->setAlignment(AlignmentOf(look.alignment));
  } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setText(text);
  } else if (auto* frame = qobject_cast<QGroupBox*>(&control)) {
    frame->setTitle(text);
  } else if (auto* box = qobject_cast<QLineEdit*>(&control)) {
    box->setText(text);
  }
}

class Builder {
 public:
  explicit Builder(QWidget& window) : containers_{&window, nullptr, nullptr} {}

  // Creates the named control in its container, at its place, with its look.
  template <class Control>
  Control* Make(std::string_view name) {
    const ControlRow& row = RowOf(name);
    auto* control = new Control(ContainerOf(row.container));
    control->setObjectName(ToQString(name));
    control->setGeometry(PixelRect(row));
    // A label shows its text as it is: a name from a file that looks like markup stays text.
    if (auto* label = qobject_cast<QLabel*>(control)) label->setTextFormat(Qt::PlainText);
    if (const std::optional<ControlLook>& look = row.look) {
      // Every control names its font: a frame's style sheet would otherwise give the
      // controls in it the application's font instead of the window's.
      control->setFont(FontOf(look->font));
      ApplyColours(*control, *look);
      ApplyText(*control, *look);
    }
    return control;
  }

  void SetFrames(QGroupBox* settings, QGroupBox* attributes) {
    if (settings) containers_[static_cast<std::size_t>(Container::kSettingsFrame)] = settings;
    if (attributes) {
      containers_[static_cast<std::size_t>(Container::kAttributesFrame)] = attributes;
    }
  }

 private:
  QWidget* ContainerOf(Container container) const {
    return containers_.at(static_cast<std::size_t>(container));
  }

  // By Container: the window, and each frame once it is made.
  std::array<QWidget*, 3> containers_;
};

void SetUpWindow(QWidget& window) {
  window.setObjectName("main_window");
  window.setWindowTitle(ToQString(kWindowCaption));
  window.setWindowIcon(WindowIcon());
  window.setFont(FontOf(FontKind::kDefault));
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(kWindowBlue));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  // A fixed single border with the close button only.
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
}

void SetUpSettingsFrame(Builder& make, Controls& c) {
  c.settings_frame = make.Make<QGroupBox>("settings_frame");
  make.SetFrames(c.settings_frame, nullptr);
  c.show_progress_check_box = make.Make<CheckBoxControl>("show_progress_check_box");
  c.backup_check_box = make.Make<CheckBoxControl>("backup_check_box");
  c.update_master_check_box = make.Make<CheckBoxControl>("update_master_check_box");
  for (std::size_t index = kOptionControls.size(); index-- > 0;) {
    c.attribute_options[index] = make.Make<QRadioButton>(kOptionControls[index]);
  }
  c.always_on_top_check_box = make.Make<CheckBoxControl>("always_on_top_check_box");
}

void SetUpButtons(Builder& make, Controls& c) {
  c.exit_button = make.Make<ColourButton>("exit_button");
  c.about_button = make.Make<ColourButton>("about_button");
  c.help_button = make.Make<ColourButton>("help_button");
  c.create_button = make.Make<ColourButton>("create_button");
  c.extract_button = make.Make<ColourButton>("extract_button");
  for (ColourButton* button :
       {c.exit_button, c.about_button, c.help_button, c.create_button, c.extract_button}) {
    button->SetOneCommandPerDoubleClick();
  }
}

void SetUpAttributesFrame(Builder& make, Controls& c) {
  c.attributes_frame = make.Make<QGroupBox>("attributes_frame");
  make.SetFrames(nullptr, c.attributes_frame);
  c.attributes_editor = make.Make<QLineEdit>("attributes_editor");
  c.attributes_editor->setMaxLength(static_cast<int>(kAttributesLength));
  c.attributes_editor->hide();
  c.version_list = make.Make<QComboBox>("version_list");
  c.platform_list = make.Make<QComboBox>("platform_list");
  c.language_list = make.Make<QComboBox>("language_list");
  c.information_label = make.Make<QLabel>("information_label");
  c.information_label->setWordWrap(true);
  c.information_heading = make.Make<QLabel>("information_heading");
  c.attributes_string_label = make.Make<ClickableLabel>("attributes_string_label");
  c.attributes_string_heading = make.Make<QLabel>("attributes_string_heading");
  c.platform_heading = make.Make<QLabel>("platform_heading");
  c.language_heading = make.Make<QLabel>("language_heading");
  c.version_heading = make.Make<QLabel>("version_heading");
}

QProgressBar* MakeProgressBar(Builder& make, std::string_view name) {
  auto* bar = make.Make<QProgressBar>(name);
  bar->setRange(0, kProgressSteps);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

void SetUpLowerRows(QWidget& window, Builder& make, Controls& c) {
  c.open_dialog = new QFileDialog(&window);
  c.open_dialog->setObjectName("open_dialog");
  c.browse_button = make.Make<ColourButton>("browse_button");
  c.browse_button->SetPicture(BrowsePicture(c.browse_button->palette().color(QPalette::Button)));
  c.overall_bar = MakeProgressBar(make, "overall_bar");
  c.file_name_box = make.Make<QLineEdit>("file_name_box");
  c.current_file_bar = MakeProgressBar(make, "current_file_bar");
  c.status_line = make.Make<QLabel>("status_line");
}

void SetUpTopBand(Builder& make, Controls& c) {
  c.title_picture = make.Make<QLabel>("title_picture");
  c.title_picture->setFrameStyle(QFrame::Box | QFrame::Plain);
  c.title_picture->setLineWidth(1);
  c.title_picture->setAlignment(Qt::AlignCenter);
  c.title_picture->setPixmap(QPixmap::fromImage(TitlePicture()));
  c.logo_panel = make.Make<QLabel>("logo_panel");
  c.about_panel = make.Make<QLabel>("about_panel");
  c.about_panel->setWordWrap(true);
  c.about_panel->hide();
  c.help_panel = make.Make<QLabel>("help_panel");
  c.help_panel->setWordWrap(true);
  c.help_panel->hide();
}

// The controls that start disabled and the tooltips they start with, as the tables say.
void SetInitialStates(QWidget& window) {
  for (std::string_view name : kDisabledControls) {
    window.findChild<QWidget*>(ToQString(name))->setEnabled(false);
  }
  for (const ControlTooltip& tooltip : kControlTooltips) {
    window.findChild<QWidget*>(ToQString(tooltip.name))->setToolTip(ToQString(tooltip.text));
  }
}

// The tab order of the table; every control that takes the focus takes it on click too.
void SetTabOrder(QWidget& window) {
  std::vector<const ControlRow*> stops;
  for (const ControlRow& row : kControls) {
    if (row.tab != kNoTabStop) stops.push_back(&row);
  }
  std::sort(stops.begin(), stops.end(),
            [](const ControlRow* a, const ControlRow* b) { return a->tab < b->tab; });
  QWidget* previous = nullptr;
  for (const ControlRow* place : stops) {
    auto* control = window.findChild<QWidget*>(ToQString(place->name));
    control->setFocusPolicy(Qt::StrongFocus);
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace

Controls BuildControls(QWidget& window) {
  SetUpWindow(window);
  Builder make(window);
  Controls c;
  SetUpSettingsFrame(make, c);
  SetUpButtons(make, c);
  SetUpAttributesFrame(make, c);
  SetUpLowerRows(window, make, c);
  SetUpTopBand(make, c);
  SetInitialStates(window);
  SetTabOrder(window);
  return c;
}

}  // namespace tarvik::window
