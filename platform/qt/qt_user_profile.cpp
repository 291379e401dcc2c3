#include "platform/qt/qt_user_profile.h"

#include <QSettings>
#include <QString>

namespace {

QString Key(const char* section, const char* entry) {
  return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(entry);
}

QSettings Profile() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Talvo", "FdatViewer"); }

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

void KFX_QtUserProfile::SetString(const char* section, const char* entry, const std::string& value) {
  Profile().setValue(Key(section, entry), QString::fromStdString(value));
}

void KFX_QtUserProfile::SetInt(const char* section, const char* entry, int value) {
  Profile().setValue(Key(section, entry), value);
}
