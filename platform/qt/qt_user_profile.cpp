#include "platform/qt/qt_user_profile.h"

#include <QSettings>
#include <QString>

#include "platform/program_identity.h"

namespace {

QString Key(const char* section, const char* entry) {
  return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(entry);
}

QSettings Profile() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, kfx_identity::kOrganisation,
                   kfx_identity::kApplication);
}

}  // namespace

std::string KFX_QtUserProfile::GetString(const char* section, const char* entry, const std::string& defaultValue) {
  QVariant value = Profile().value(Key(section, entry));
  return value.isValid() ? value.toString().toStdString() : defaultValue;
}

int KFX_QtUserProfile::GetInt(const char* section, const char* entry, int defaultValue) {
  bool ok = false;
  int value = Profile().value(Key(section, entry)).toInt(&ok);
  return ok ? value : defaultValue;
}

// A value the profile holds already is not written again: writing the
// profile locks it and waits for the disk, which after a large export
// takes longer than the export's last steps.
void KFX_QtUserProfile::SetString(const char* section, const char* entry, const std::string& value) {
  QSettings profile = Profile();
  const QString key = Key(section, entry), text = QString::fromStdString(value);
  const QVariant stored = profile.value(key);
  if (stored.isValid() && stored.toString() == text) return;
  profile.setValue(key, text);
}

void KFX_QtUserProfile::SetInt(const char* section, const char* entry, int value) {
  QSettings profile = Profile();
  const QString key = Key(section, entry);
  bool ok = false;
  const int stored = profile.value(key).toInt(&ok);
  if (ok && stored == value) return;
  profile.setValue(key, value);
}
