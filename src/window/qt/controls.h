#pragma once
// The window's controls, under their names in the layout table, built from that table with
// their places, texts, colours, fonts and tab order.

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
  QGroupBox* settings_frame = nullptr;
  CheckBoxControl* show_progress_check_box = nullptr;
  CheckBoxControl* backup_check_box = nullptr;
  CheckBoxControl* update_master_check_box = nullptr;
  // By number.
  std::array<QRadioButton*, 4> attribute_options{};
  CheckBoxControl* always_on_top_check_box = nullptr;
  ColourButton* exit_button = nullptr;
  ColourButton* about_button = nullptr;
  ColourButton* help_button = nullptr;
  ColourButton* create_button = nullptr;
  ColourButton* extract_button = nullptr;
  QGroupBox* attributes_frame = nullptr;
  QLineEdit* attributes_editor = nullptr;
  QComboBox* version_list = nullptr;
  QComboBox* platform_list = nullptr;
  QComboBox* language_list = nullptr;
  QLabel* information_label = nullptr;
  QLabel* information_heading = nullptr;
  ClickableLabel* attributes_string_label = nullptr;
  QLabel* attributes_string_heading = nullptr;
  QLabel* platform_heading = nullptr;
  QLabel* language_heading = nullptr;
  QLabel* version_heading = nullptr;
  QFileDialog* open_dialog = nullptr;
  ColourButton* browse_button = nullptr;
  QProgressBar* overall_bar = nullptr;
  QLineEdit* file_name_box = nullptr;
  QProgressBar* current_file_bar = nullptr;
  QLabel* status_line = nullptr;
  QLabel* title_picture = nullptr;
  QLabel* logo_panel = nullptr;
  QLabel* about_panel = nullptr;
  QLabel* help_panel = nullptr;
};

// Sets the window's caption, icon, colours and font, and creates every control on it.
Controls BuildControls(QWidget& window);

}  // namespace tarvik::window
