#include "window/qt/qt_settings_store.h"

#include <QFileInfo>
#include <QString>
#include <QVariant>
#include <cstdio>

#include "core/printable_text.h"
#include "io/entries.h"
#include "io/entry_info.h"
#include "window/qt/qt_text.h"

namespace tarvik {
namespace {

// An organization without a settings file: a QSettings for it tells the folder of the user's
// settings files (as the platform or QSettings::setPath gives it) without reading any.
constexpr char kFolderProbe[] = "Tarvik settings folder";

// The files that QSettings reads for this application: its own and its organization's.
std::vector<std::string> SettingsFiles() {
  QSettings probe(QSettings::NativeFormat, QSettings::UserScope, kFolderProbe);
  QString folder = QFileInfo(probe.fileName()).path();
  QString organization = folder + "/" + kSettingsOrganization;
  return {(organization + "/" + kSettingsApplication + ".conf").toStdString(),
          (organization + ".conf").toStdString()};
}

// The first settings file that is there and is not a regular file, if there is one. Opening
// a FIFO would wait for good, and writing would replace a device with a text file.
std::optional<std::string> UnusableSettingsFile() {
  for (const std::string& file : SettingsFiles()) {
    auto entry = StatEntry(file);
    if (!entry || (entry->kind != EntryKind::kMissing && entry->kind != EntryKind::kRegularFile)) {
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace

QtSettingsStore::QtSettingsStore() {
  if (auto unusable = UnusableSettingsFile()) {
    std::fprintf(stderr,
                 "tarvik: the settings file %s is not a regular file; the window runs on its "
                 "defaults and keeps no settings\n",
                 PrintableText(*unusable).c_str());
    return;
  }
  settings_.emplace(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganization,
                    kSettingsApplication);
}

bool QtSettingsStore::Sync() {
  if (!settings_) return false;
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::optional<std::string> QtSettingsStore::Read(std::string_view name) {
  if (!settings_) return std::nullopt;
  Sync();
  QVariant value = settings_->value(ToQString(name));
  // Only a single text counts; a list (as a hand-edited "a, b" reads) is not one.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

bool QtSettingsStore::Delete(std::string_view name) {
  QString key = ToQString(name);
  if (!settings_) return false;
  Sync();
  if (!settings_->contains(key)) return false;
  settings_->remove(key);
  return Sync();
}

bool QtSettingsStore::Write(std::string_view name, std::string_view value) {
  if (!settings_) return false;
  settings_->setValue(ToQString(name), ToQString(value));
  return Sync();
}

}  // namespace tarvik
