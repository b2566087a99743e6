#pragma once
// The window's controls, under the names the window's handlers use, built from the layout
// table with their places, texts, colours, fonts and tab order.

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QWidget>
#include <array>

#include "window/qt/qt_twips.h"
#include "window/qt/widgets.h"

namespace tarvik::window {

struct Controls {
  QGroupBox* FrameSettings = nullptr;
  CheckBoxControl* CheckShowProgressCurrent = nullptr;
  CheckBoxControl* CheckBackup = nullptr;
  CheckBoxControl* CheckUpdateDataFile = nullptr;
  std::array<QRadioButton*, 4> OptionAttributes{};
  CheckBoxControl* CheckAlwaysOnTop = nullptr;
  ColourButton* btnExit = nullptr;
  ColourButton* btnAbout = nullptr;
  ColourButton* btnHelp = nullptr;
  ColourButton* btnInsert = nullptr;
  ColourButton* btnExtract = nullptr;
  QGroupBox* FrameAttributes = nullptr;
  QLineEdit* TextInputAttributes = nullptr;
  QComboBox* ComboVersion = nullptr;
  QComboBox* ComboPlatform = nullptr;
  QComboBox* ComboLanguage = nullptr;
  QLabel* LabelInformation = nullptr;
  QLabel* LabelInformationLabel = nullptr;
  ClickableLabel* LabelAttributesString = nullptr;
  QLabel* LabelAttributesStringLabel = nullptr;
  QLabel* LabelPlatform = nullptr;
  QLabel* LabelLanguage = nullptr;
  QLabel* LabelVersion = nullptr;
  QFileDialog* CD1 = nullptr;
  ColourButton* btnBrowse = nullptr;
  QProgressBar* ProgressAll = nullptr;
  QLineEdit* TextFilename = nullptr;
  QProgressBar* ProgressCurrent = nullptr;
  QLabel* LabelInfo = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Logo = nullptr;
  QLabel* About = nullptr;
  QLabel* Help = nullptr;
};

// Sets the window's caption, icon, colours and font, and creates every control on it.
Controls BuildControls(QWidget& window);

}  // namespace tarvik::window
