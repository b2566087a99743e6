/*
 * Keeps named texts in the user's QSettings. Reads and deletions sync first to take in changes
 * made by other processes, and changes sync afterwards so that the result tells whether they were
 * stored.
 */
#include "window/qt_settings_store.h"

#include <QString>
#include <QVariant>

namespace tarvik {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, kSettingsOrganization,
                kSettingsApplication) {}

bool QtSettingsStore::Sync() {
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

std::optional<std::string> QtSettingsStore::Read(std::string_view name) {
  // The result is ignored: after a failed sync the value that QSettings holds still answers.
  Sync();
  QVariant value = settings_.value(ToQString(name));
  // Only a single text counts; a list (as a hand-edited "a, b" reads) is not one.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

bool QtSettingsStore::Delete(std::string_view name) {
  QString key = ToQString(name);
  Sync();
  // False therefore means either that there was nothing to delete or that the sync afterwards
  // failed.
  if (!settings_.contains(key)) return false;
  settings_.remove(key);
  return Sync();
}

bool QtSettingsStore::Write(std::string_view name, std::string_view value) {
  settings_.setValue(ToQString(name), ToQString(value));
  return Sync();
}

}  // namespace tarvik
