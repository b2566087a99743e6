// The window as it opens: every control's place and the rules the layout keeps, texts, colours,
// fonts, states, pictures and tab order.

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <string>

#include "window/layout.h"
#include "window/qt/widgets.h"
#include "window_fixture.h"

using namespace tarvik;
using namespace tarvik::window;
using namespace tarvik::window::testing;

class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void PlacesAsLaidOut_data();
  void PlacesAsLaidOut();
  void EveryControlIsOfItsKind();
  void NoTwoControlsOfAContainerOverlap();
  void FramesHoldTheirControls();
  void TextsAndColoursAsLaidOut_data();
  void TextsAndColoursAsLaidOut();
  void NamedFontsOrCloseStandIns();
  void EveryCaptionFitsItsControl_data();
  void EveryCaptionFitsItsControl();
  void InitialStates();
  void FixedSizeWindowWithoutMinimizeOrMaximize();
  void CentredOnTheScreen();
  void PicturesOfTheirSizes();
  void TabMovesThroughTheControlsInOrder();
};

// Every control of the form, in its container, at the pixel place of the form's twips (15 to
// a pixel). The rows are the form's own, written out here, so that a wrong place in the table
// the window is built from shows. The tall layout ("Show progress per file" stored as 1) is the
// one the form lays out.
struct FormPlace {
  const char* name;
  Container container;
  int left;
  int top;
  int width;
  int height;
};
// clang-format off
const FormPlace kFormPlaces[] = {
    {"settings_frame", Container::kWindow, 3530, 1620, 3390, 2160},
    {"show_progress_check_box", Container::kSettingsFrame, 180, 1160, 3015, 255},
    {"backup_check_box", Container::kSettingsFrame, 180, 1600, 2055, 255},
    {"update_master_check_box", Container::kSettingsFrame, 180, 1380, 2535, 255},
    {"new_attributes_option", Container::kSettingsFrame, 180, 930, 2655, 195},
    {"attributes_by_operation_option", Container::kSettingsFrame, 180, 720, 2535, 195},
    {"attributes_from_jas_option", Container::kSettingsFrame, 180, 510, 2655, 195},
    {"attributes_from_master_option", Container::kSettingsFrame, 180, 300, 2775, 195},
    {"always_on_top_check_box", Container::kSettingsFrame, 180, 1830, 1340, 255},
    {"exit_button", Container::kWindow, 5820, 4710, 1100, 600},
    {"about_button", Container::kWindow, 4740, 4710, 1100, 600},
    {"help_button", Container::kWindow, 3660, 4710, 1100, 600},
    {"create_button", Container::kWindow, 1860, 4710, 1815, 600},
    {"extract_button", Container::kWindow, 60, 4710, 1815, 600},
    {"attributes_frame", Container::kWindow, 60, 1620, 3390, 2160},
    {"attributes_editor", Container::kAttributesFrame, 120, 1920, 1920, 285},
    {"version_list", Container::kAttributesFrame, 1280, 970, 1920, 315},
    {"platform_list", Container::kAttributesFrame, 1280, 280, 1920, 315},
    {"language_list", Container::kAttributesFrame, 1280, 630, 1920, 315},
    {"information_label", Container::kAttributesFrame, 1275, 1660, 2055, 420},
    {"information_heading", Container::kAttributesFrame, 60, 1660, 1155, 255},
    {"attributes_string_label", Container::kAttributesFrame, 1280, 1360, 1700, 255},
    {"attributes_string_heading", Container::kAttributesFrame, 60, 1360, 1155, 255},
    {"platform_heading", Container::kAttributesFrame, 60, 340, 1155, 255},
    {"language_heading", Container::kAttributesFrame, 60, 680, 1155, 255},
    {"version_heading", Container::kAttributesFrame, 60, 1020, 1155, 255},
    {"browse_button", Container::kWindow, 60, 3855, 340, 300},
    {"overall_bar", Container::kWindow, 60, 4440, 6855, 195},
    {"file_name_box", Container::kWindow, 465, 3855, 6450, 290},
    {"current_file_bar", Container::kWindow, 60, 4200, 6855, 195},
    {"status_line", Container::kWindow, 120, 5300, 6375, 240},
    {"title_picture", Container::kWindow, 60, 60, 1830, 1530},
    {"logo_panel", Container::kWindow, 1800, 240, 5175, 1215},
    {"about_panel", Container::kWindow, 2160, 180, 4575, 1380},
    {"help_panel", Container::kWindow, 2160, 180, 4575, 1380},
};
// clang-format on

void WindowLayoutTest::PlacesAsLaidOut_data() {
  QTest::addColumn<int>("row");
  for (std::size_t row = 0; row < std::size(kFormPlaces); ++row) {
    QTest::newRow(kFormPlaces[row].name) << static_cast<int>(row);
  }
}

// The window, or the frame, that holds the controls of a container.
QWidget* ContainerOf(WindowUnderTest& ui, Container container) {
  switch (container) {
    case Container::kSettingsFrame:
      return ui.Find<QWidget>("settings_frame");
    case Container::kAttributesFrame:
      return ui.Find<QWidget>("attributes_frame");
    case Container::kWindow:
      break;
  }
  return &ui.window();
}

void WindowLayoutTest::PlacesAsLaidOut() {
  QFETCH(int, row);
  const FormPlace& laid_out = kFormPlaces[row];
  WindowUnderTest ui(StoredValues{{"Show progress per file", "1"}});
  auto* control = ui.Find<QWidget>(laid_out.name);
  QCOMPARE(control->parentWidget(), ContainerOf(ui, laid_out.container));
  // Within half a pixel of the form's place, edges rounded to whole pixels.
  constexpr int kHalfPixel = kTwipsPerPixel / 2;
  QRect place = control->geometry();
  QVERIFY(std::abs(place.left() * kTwipsPerPixel - laid_out.left) <= kHalfPixel);
  QVERIFY(std::abs(place.top() * kTwipsPerPixel - laid_out.top) <= kHalfPixel);
  QVERIFY(std::abs((place.left() + place.width()) * kTwipsPerPixel -
                   (laid_out.left + laid_out.width)) <= kHalfPixel);
  QVERIFY(std::abs((place.top() + place.height()) * kTwipsPerPixel -
                   (laid_out.top + laid_out.height)) <= kHalfPixel);
}

// What a control of the window is, by its widget.
ControlKind KindOfWidget(QWidget& control) {
  if (qobject_cast<QGroupBox*>(&control)) return ControlKind::kFrame;
  if (qobject_cast<QCheckBox*>(&control)) return ControlKind::kCheckBox;
  if (qobject_cast<QRadioButton*>(&control)) return ControlKind::kOption;
  if (qobject_cast<QPushButton*>(&control)) return ControlKind::kButton;
  if (qobject_cast<QLineEdit*>(&control)) return ControlKind::kEdit;
  if (qobject_cast<QComboBox*>(&control)) return ControlKind::kList;
  if (qobject_cast<QProgressBar*>(&control)) return ControlKind::kProgress;
  auto* label = qobject_cast<QLabel*>(&control);
  return label && !label->pixmap().isNull() ? ControlKind::kPicture : ControlKind::kLabel;
}

// Every control is what the table says it is, the kind by which the Win32 window makes its
// native control.
void WindowLayoutTest::EveryControlIsOfItsKind() {
  WindowUnderTest ui;
  for (const ControlRow& row : kControls) {
    std::string name(row.name);
    QVERIFY2(KindOfWidget(*ui.Find<QWidget>(name.c_str())) == row.kind, name.c_str());
  }
}

// The controls of one container that the layout lays over each other on purpose, and how deep
// (in pixels, the narrower side of the overlap); no other two controls of a container overlap.
constexpr int kAnyDepth = 1 << 20;
struct LaidOver {
  const char* first;
  const char* second;
  int depth;
};
const LaidOver kLaidOver[] = {
    // The three panels at one place, one shown at a time; the logo's box reaches over the
    // picture's right edge.
    {"logo_panel", "about_panel", kAnyDepth},
    {"logo_panel", "help_panel", kAnyDepth},
    {"about_panel", "help_panel", kAnyDepth},
    {"title_picture", "logo_panel", 6},
    // The buttons of the bottom row share their edges, and the status line's top row lies
    // under their bottom row.
    {"extract_button", "create_button", 1},
    {"create_button", "help_button", 1},
    {"help_button", "about_button", 1},
    {"about_button", "exit_button", 1},
    {"status_line", "extract_button", 1},
    {"status_line", "create_button", 1},
    {"status_line", "help_button", 1},
    {"status_line", "about_button", 1},
    {"status_line", "exit_button", 1},
    // The check boxes of the settings, a row apart, are taller than a row.
    {"show_progress_check_box", "update_master_check_box", 2},
    {"update_master_check_box", "backup_check_box", 2},
    {"backup_check_box", "always_on_top_check_box", 2},
    // The attributes string's editor waits hidden at its place (it opens over the string).
    {"attributes_editor", "information_label", kAnyDepth},
};

// The controls that wait hidden where the table places them, and may lie partly outside
// their frame there: the attributes string's editor, which opens over the string.
const char* const kWaitingHidden[] = {"attributes_editor"};

// How deep the two named controls may overlap: 0 unless the layout lays them over each other.
int DepthLaidOver(std::string_view first, std::string_view second) {
  for (const LaidOver& over : kLaidOver) {
    if ((first == over.first && second == over.second) ||
        (first == over.second && second == over.first)) {
      return over.depth;
    }
  }
  return 0;
}

QString NameOf(const ControlRow& row) {
  return QString::fromUtf8(row.name.data(), static_cast<qsizetype>(row.name.size()));
}

void WindowLayoutTest::NoTwoControlsOfAContainerOverlap() {
  WindowUnderTest ui(StoredValues{{"Show progress per file", "1"}});
  QStringList overlapping;
  for (std::size_t first = 0; first < kControls.size(); ++first) {
    for (std::size_t second = first + 1; second < kControls.size(); ++second) {
      const ControlRow& a = kControls[first];
      const ControlRow& b = kControls[second];
      if (a.container != b.container) continue;
      QRect overlap = ui.Find<QWidget>(qPrintable(NameOf(a)))
                          ->geometry()
                          .intersected(ui.Find<QWidget>(qPrintable(NameOf(b)))->geometry());
      if (overlap.isEmpty()) continue;
      int depth = std::min(overlap.width(), overlap.height());
      if (depth > DepthLaidOver(a.name, b.name)) {
        overlapping << QString("%1 and %2 by %3 pixels").arg(NameOf(a), NameOf(b)).arg(depth);
      }
    }
  }
  QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join("; ")));
}

// Each frame holds its controls inside its bounds, but for those that wait hidden.
void WindowLayoutTest::FramesHoldTheirControls() {
  WindowUnderTest ui(StoredValues{{"Show progress per file", "1"}});
  for (const char* name : kWaitingHidden) {
    QVERIFY2(ui.Find<QWidget>(name)->isHidden(), name);
  }
  for (const ControlRow& row : kControls) {
    if (row.container == Container::kWindow) continue;
    if (std::find(std::begin(kWaitingHidden), std::end(kWaitingHidden), row.name) !=
        std::end(kWaitingHidden)) {
      continue;
    }
    QWidget* frame = ContainerOf(ui, row.container);
    QWidget* control = ui.Find<QWidget>(qPrintable(NameOf(row)));
    QVERIFY2(frame->rect().contains(control->geometry()), qPrintable(NameOf(row)));
  }
}

void WindowLayoutTest::TextsAndColoursAsLaidOut_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QColor>("background");
  QTest::addColumn<QColor>("foreground");
  const QColor window_blue(0x80, 0x80, 0xFF);
  const QColor light_blue(0xC0, 0xC0, 0xFF);
  const QColor none;
  struct Row {
    const char* name;
    const char* text;
    QColor background;
    QColor foreground;
  };
  const Row rows[] = {
      {"settings_frame", "Settings", window_blue, none},
      {"show_progress_check_box", "Show progress per file (slower)", window_blue, none},
      {"backup_check_box", "Backup master data file", window_blue, none},
      {"update_master_check_box", "Update existing master data file", window_blue, none},
      {"new_attributes_option", "Use new attributes from left pane", window_blue, none},
      {"attributes_by_operation_option", "Attributes depend on operation", window_blue, none},
      {"attributes_from_jas_option", "Get attributes from file queen.jas", window_blue, none},
      {"attributes_from_master_option", "Get attributes from master data file", window_blue, none},
      {"always_on_top_check_box", "Always on top", window_blue, none},
      {"exit_button", "Exit", light_blue, none},
      {"about_button", "About", light_blue, none},
      {"help_button", "Help", light_blue, none},
      {"extract_button", "Extract data files from master file", light_blue, none},
      {"attributes_frame", "New attributes", window_blue, none},
      {"version_list", "Full game", light_blue, Qt::black},
      {"platform_list", "PC CD-Rom", light_blue, Qt::black},
      {"language_list", "English", light_blue, Qt::black},
      {"information_heading", "Information:", window_blue, none},
      {"attributes_string_label", "CEM10", window_blue, none},
      {"attributes_string_heading", "Attributes string:", window_blue, none},
      {"platform_heading", "Platform:", window_blue, none},
      {"language_heading", "Language:", window_blue, none},
      {"version_heading", "Version:", window_blue, none},
      {"file_name_box", "", light_blue, QColor(0x00, 0x00, 0x40)},
      {"status_line", "", window_blue, Qt::black},
      {"logo_panel", "TARVIK", window_blue, light_blue},
  };
  for (const Row& row : rows) {
    QTest::newRow(row.name) << QString(row.text) << row.background << row.foreground;
  }
}

QString TextOf(QWidget& control) {
  if (auto* label = qobject_cast<QLabel*>(&control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) return button->text();
  if (auto* frame = qobject_cast<QGroupBox*>(&control)) return frame->title();
  if (auto* box = qobject_cast<QLineEdit*>(&control)) return box->text();
  if (auto* list = qobject_cast<QComboBox*>(&control)) return list->currentText();
  return {};
}

// The colour that shows behind and in front of a control of its kind.
QPalette::ColorRole BackgroundRole(QWidget& control) {
  if (qobject_cast<QPushButton*>(&control) || qobject_cast<QComboBox*>(&control)) {
    return QPalette::Button;
  }
  if (qobject_cast<QLineEdit*>(&control)) return QPalette::Base;
  return QPalette::Window;
}

QPalette::ColorRole ForegroundRole(QWidget& control) {
  if (qobject_cast<QComboBox*>(&control)) return QPalette::ButtonText;
  if (qobject_cast<QLineEdit*>(&control)) return QPalette::Text;
  return QPalette::WindowText;
}

void WindowLayoutTest::TextsAndColoursAsLaidOut() {
  QFETCH(QString, text);
  QFETCH(QColor, background);
  QFETCH(QColor, foreground);
  WindowUnderTest ui;
  QWidget& control = *ui.Find<QWidget>(QTest::currentDataTag());
  QCOMPARE(TextOf(control), text);
  QCOMPARE(control.palette().color(BackgroundRole(control)), background);
  if (foreground.isValid()) {
    QCOMPARE(control.palette().color(ForegroundRole(control)), foreground);
    // A given colour holds while the window is busy as well.
    QCOMPARE(control.palette().color(QPalette::Disabled, ForegroundRole(control)), foreground);
  }
}

// The named family where the machine has it; otherwise a stand-in of the same kind.
void WindowLayoutTest::NamedFontsOrCloseStandIns() {
  WindowUnderTest ui;
  QFont logo = ui.Find<QLabel>("logo_panel")->font();
  QCOMPARE(logo.families().value(0), QString("Book Antiqua"));
  QCOMPARE(logo.pointSizeF(), 48.0);
  QVERIFY(logo.bold());
  for (const char* name : {"extract_button", "exit_button", "attributes_string_label",
                           "information_label", "attributes_editor"}) {
    QFont font = ui.Find<QWidget>(name)->font();
    QCOMPARE(font.families().value(0), QString("MS Sans Serif"));
    QCOMPARE(font.pointSizeF(), 8.25);
    QVERIFY2(font.bold(), name);
    // One of the faces asked for is there, not whatever the machine falls back to.
    QVERIFY2(font.families().contains(QFontInfo(font).family()),
             qPrintable(QFontInfo(font).family()));
  }
  // The controls without a named font, inside the frames too, have the window's.
  QCOMPARE(ui.window().font().pointSizeF(), 8.25);
  for (const char* name :
       {"show_progress_check_box", "attributes_from_master_option", "platform_heading",
        "language_list", "settings_frame", "file_name_box"}) {
    QFont font = ui.Find<QWidget>(name)->font();
    QCOMPARE(font.families(), ui.window().font().families());
    QCOMPARE(font.pointSizeF(), 8.25);
    QVERIFY2(!font.bold(), name);
  }
  for (const char* name : {"about_panel", "help_panel"}) {
    QFont font = ui.Find<QWidget>(name)->font();
    QCOMPARE(font.families().value(0), QString("MS Reference Sans Serif"));
    QCOMPARE(font.pointSizeF(), 8.25);
    QVERIFY(!font.bold());
    QVERIFY2(font.families().contains(QFontInfo(font).family()),
             qPrintable(QFontInfo(font).family()));
  }
  QFontInfo resolved(logo);
  QVERIFY2(resolved.bold() || resolved.weight() >= QFont::DemiBold, qPrintable(resolved.family()));
}

// Every text a control can show fits into it in the font it has: on one line, or within its
// lines where it wraps (buttons, the description and the info panels).
void WindowLayoutTest::EveryCaptionFitsItsControl_data() {
  QTest::addColumn<QStringList>("texts");
  const char* as_shown[] = {"settings_frame",
                            "show_progress_check_box",
                            "backup_check_box",
                            "update_master_check_box",
                            "new_attributes_option",
                            "attributes_by_operation_option",
                            "attributes_from_jas_option",
                            "attributes_from_master_option",
                            "always_on_top_check_box",
                            "exit_button",
                            "about_button",
                            "help_button",
                            "extract_button",
                            "attributes_frame",
                            "information_heading",
                            "attributes_string_label",
                            "attributes_string_heading",
                            "platform_heading",
                            "language_heading",
                            "version_heading",
                            "about_panel",
                            "help_panel"};
  for (const char* name : as_shown) QTest::newRow(name) << QStringList();
  QTest::newRow("create_button") << QStringList{"Create new master data file",
                                                "Update existing master data file"};
  QTest::newRow("attributes_editor") << QStringList{"CEM10", "PBint", "Pgint"};
  // The lists' entries, and the description of every string the lists compose.
  for (const char* name : {"platform_list", "language_list", "version_list"}) {
    QTest::newRow(name) << QStringList();
  }
  QTest::newRow("information_label") << QStringList{"Invalid platform byte"};
}

QStringList TextsShownBy(WindowUnderTest& ui, QWidget& control) {
  QStringList texts;
  if (auto* list = qobject_cast<QComboBox*>(&control)) {
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  } else if (control.objectName() == "information_label") {
    auto* platform = ui.Find<QComboBox>("platform_list");
    auto* language = ui.Find<QComboBox>("language_list");
    auto* version = ui.Find<QComboBox>("version_list");
    for (int p = 0; p < platform->count(); ++p) {
      for (int l = 0; l < language->count(); ++l) {
        for (int v = 0; v < version->count(); ++v) {
          platform->setCurrentIndex(p);
          language->setCurrentIndex(l);
          version->setCurrentIndex(v);
          texts << static_cast<QLabel&>(control).text();
        }
      }
    }
  } else {
    texts << TextOf(control);
  }
  return texts;
}

// Where a control's text must fit, and whether it may wrap there.
QRect TextRoomOf(QWidget& control, bool* wraps) {
  *wraps = false;
  if (qobject_cast<ColourButton*>(&control)) {
    *wraps = true;
    return control.rect().adjusted(3, 2, -3, -2);
  }
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    *wraps = label->wordWrap();
    return label->contentsRect();
  }
  if (auto* list = qobject_cast<QComboBox*>(&control)) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                         list);
  }
  if (auto* box = qobject_cast<QLineEdit*>(&control))
    return box->contentsRect().adjusted(2, 0, -2, 0);
  return control.rect();
}

void WindowLayoutTest::EveryCaptionFitsItsControl() {
  QFETCH(QStringList, texts);
  WindowUnderTest ui;
  QWidget& control = *ui.Find<QWidget>(QTest::currentDataTag());
  texts << TextsShownBy(ui, control);
  QFontMetrics metrics(control.font());
  for (const QString& text : texts) {
    if (text.isEmpty()) continue;
    if (auto* button = qobject_cast<QCheckBox*>(&control);
        button || qobject_cast<QRadioButton*>(&control)) {
      auto& check = static_cast<QAbstractButton&>(control);
      check.setText(text);
      QVERIFY2(check.sizeHint().width() <= check.width(), qPrintable(text));
      QVERIFY2(metrics.height() <= check.height(), qPrintable(text));
      continue;
    }
    if (auto* frame = qobject_cast<QGroupBox*>(&control)) {
      QStyleOptionGroupBox option;
      option.initFrom(frame);
      option.text = text;
      option.subControls = QStyle::SC_GroupBoxLabel;
      QRect caption = frame->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                     QStyle::SC_GroupBoxLabel, frame);
      QVERIFY2(metrics.horizontalAdvance(text) <= caption.width(), qPrintable(text));
      QVERIFY2(caption.right() < frame->width(), qPrintable(text));
      continue;
    }
    bool wraps = false;
    QRect room = TextRoomOf(control, &wraps);
    QRect needed = metrics.boundingRect(
        room, Qt::AlignLeft | Qt::AlignTop | (wraps ? Qt::TextWordWrap : 0), text);
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QString("%1 needs %2 x %3, has %4 x %5")
                            .arg(text)
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
  }
}

void WindowLayoutTest::InitialStates() {
  WindowUnderTest ui;
  QVERIFY(ui.Find<QLabel>("logo_panel")->isVisible());
  QVERIFY(!ui.Find<QLabel>("about_panel")->isVisible());
  QVERIFY(!ui.Find<QLabel>("help_panel")->isVisible());
  QVERIFY(ui.Find<QLabel>("status_line")->text().isEmpty());
  QVERIFY(!ui.Find<QLineEdit>("attributes_editor")->isVisible());
  QCOMPARE(ui.Find<QLineEdit>("attributes_editor")->maxLength(), 5);
  QCOMPARE(ui.Find<QLineEdit>("file_name_box")->maxLength(), 32767);
  QVERIFY(ui.Find<QComboBox>("platform_list")->isEditable() == false);

  const char* disabled[] = {"attributes_from_master_option", "attributes_from_jas_option",
                            "new_attributes_option"};
  for (const char* name : disabled) QVERIFY2(!ui.Find<QWidget>(name)->isEnabled(), name);
  QVERIFY(ui.Find<QRadioButton>("attributes_by_operation_option")->isChecked());
  QCOMPARE(ui.Find<QWidget>("attributes_by_operation_option")->toolTip(),
           QString("The file queen.jas will get the attributes of the master data file and "
                   "reverse, depending on which file you create"));
  QCOMPARE(ui.Find<QWidget>("new_attributes_option")->toolTip(),
           QString("Update the attributes of queen.jas or the master data file with the ones on "
                   "the left"));
  QCOMPARE(ui.Find<QProgressBar>("overall_bar")->value(), 0);
  QCOMPARE(ui.window().logic().Progress(Bar::kAll).Min(), 0.0001f);
  QCOMPARE(ui.window().logic().Progress(Bar::kAll).Max(), 100.0f);
  QCOMPARE(QApplication::focusWidget(), ui.Find<QWidget>("browse_button"));
}

void WindowLayoutTest::FixedSizeWindowWithoutMinimizeOrMaximize() {
  WindowUnderTest ui;
  MainWindow& window = ui.window();
  QCOMPARE(window.objectName(), QString("main_window"));
  QCOMPARE(window.windowTitle(),
           QString(" Tarvik data files extractor and inserter v.0.9.1 - Wendlemar"));
  Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QCOMPARE(window.minimumSize(), window.maximumSize());
  QCOMPARE(window.width() * kTwipsPerPixel, 6990);
}

void WindowLayoutTest::CentredOnTheScreen() {
  WindowUnderTest ui;
  QRect screen = ui.window().screen()->availableGeometry();
  QPoint centre = ui.window().geometry().center();
  // The outer frame counts: the client area sits a title bar's height below the middle.
  QVERIFY(std::abs(centre.x() - screen.center().x()) <= 4);
  QVERIFY(std::abs(centre.y() - screen.center().y()) <= 14);
}

void WindowLayoutTest::PicturesOfTheirSizes() {
  WindowUnderTest ui;
  QList<QSize> icon_sizes = ui.window().windowIcon().availableSizes();
  QVERIFY(icon_sizes.contains(QSize(32, 32)));
  QVERIFY(icon_sizes.contains(QSize(16, 16)));
  QImage icon = ui.window().windowIcon().pixmap(32, 32).toImage();
  QVERIFY(icon.hasAlphaChannel());

  auto* image = ui.Find<QLabel>("title_picture");
  QCOMPARE(image->pixmap().size(), QSize(120, 100));
  QCOMPARE(image->size(), QSize(122, 102));  // one pixel of border on each side
  QCOMPARE(image->lineWidth(), 1);

  // The Browse button shows its picture and no text.
  auto* browse = ui.Find<QPushButton>("browse_button");
  QVERIFY(browse->text().isEmpty());
  QImage face = browse->grab().toImage();
  QColor middle = face.pixelColor(face.rect().center());
  QVERIFY2(middle != browse->palette().color(QPalette::Button), "the folder shows");
}

// Tab from the start: the file-name box, the three lists, the selected option, the four
// check boxes, the five buttons; hidden and disabled controls passed over.
void WindowLayoutTest::TabMovesThroughTheControlsInOrder() {
  WindowUnderTest ui;
  QStringList visited;
  for (int step = 0; step < 13; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  QCOMPARE(visited,
           QStringList({"file_name_box", "platform_list", "language_list", "version_list",
                        "attributes_by_operation_option", "show_progress_check_box",
                        "update_master_check_box", "backup_check_box", "always_on_top_check_box",
                        "extract_button", "create_button", "help_button", "about_button"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget()->objectName(), QString("exit_button"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget()->objectName(), QString("browse_button"));
}

TARVIK_WINDOW_TEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
