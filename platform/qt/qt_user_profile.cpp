#include "platform/qt/qt_user_profile.h"

#include <QSettings>
#include <QString>

#include <sys/stat.h>

#include "platform/files.h"
#include "platform/program_identity.h"
#include "platform/program_paths.h"

namespace {

QString Key(const char* section, const char* entry) {
  return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(entry);
}

std::string KeptKey(const char* section, const char* entry) { return std::string(section) + '/' + entry; }

QSettings Profile() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, kfx_identity::kOrganisation,
                   kfx_identity::kApplication);
}

// The store reads its files when it is made: a FIFO in place of one would
// hold the program there for ever, and a folder or a device is no profile.
// These are the user's two files it reads (the application's and the
// organisation's).
bool ProfileUsable() {
  const std::string folder = KFX_UserConfigFolder();
  if (folder.empty()) return true;
  for (const std::string& name : {std::string(kfx_identity::kProfileFile), std::string(kfx_identity::kOrganisation) + ".conf"}) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (!KFX_IsRegularFile(path)) return false;
  }
  return true;
}

}  // namespace

KFX_QtUserProfile::KFX_QtUserProfile(bool keepInMemory) : keepInMemory_(keepInMemory), usable_(ProfileUsable()) {}

bool KFX_QtUserProfile::Holds(const char* section, const char* entry) const {
  if (kept_.count(KeptKey(section, entry))) return true;
  return usable_ && Profile().contains(Key(section, entry));
}

bool KFX_QtUserProfile::HoldsInt(const char* section, const char* entry) const {
  auto kept = kept_.find(KeptKey(section, entry));
  bool ok = false;
  if (kept != kept_.end()) {
    QString::fromStdString(kept->second).toInt(&ok);
    return ok;
  }
  if (!usable_) return false;
  Profile().value(Key(section, entry)).toInt(&ok);
  return ok;
}

std::string KFX_QtUserProfile::GetString(const char* section, const char* entry, const std::string& defaultValue) {
  auto kept = kept_.find(KeptKey(section, entry));
  if (kept != kept_.end()) return kept->second;
  if (!usable_) return defaultValue;
  QVariant value = Profile().value(Key(section, entry));
  return value.isValid() ? value.toString().toStdString() : defaultValue;
}

int KFX_QtUserProfile::GetInt(const char* section, const char* entry, int defaultValue) {
  bool ok = false;
  auto kept = kept_.find(KeptKey(section, entry));
  if (kept != kept_.end()) {
    const int value = QString::fromStdString(kept->second).toInt(&ok);
    return ok ? value : defaultValue;
  }
  if (!usable_) return defaultValue;
  int value = Profile().value(Key(section, entry)).toInt(&ok);
  return ok ? value : defaultValue;
}

// A value the profile holds already is not written again: writing the
// profile locks it and waits for the disk, which after a large export
// takes longer than the export's last steps.
void KFX_QtUserProfile::SetString(const char* section, const char* entry, const std::string& value) {
  if (keepInMemory_) {
    kept_[KeptKey(section, entry)] = value;
    return;
  }
  if (!usable_) return;
  QSettings profile = Profile();
  const QString key = Key(section, entry), text = QString::fromStdString(value);
  const QVariant stored = profile.value(key);
  if (stored.isValid() && stored.toString() == text) return;
  profile.setValue(key, text);
}

void KFX_QtUserProfile::SetInt(const char* section, const char* entry, int value) {
  if (keepInMemory_) {
    kept_[KeptKey(section, entry)] = std::to_string(value);
    return;
  }
  if (!usable_) return;
  QSettings profile = Profile();
  const QString key = Key(section, entry);
  bool ok = false;
  const int stored = profile.value(key).toInt(&ok);
  if (ok && stored == value) return;
  profile.setValue(key, value);
}
