// An experiment beside app/main.cpp: the same command-line program, with the
// profile read through the toolkit's settings store (Qt Core only) instead
// of the reader without the toolkit (platform/posix/ini_profile.h).
// bench/run-start.sh times it against FdatViewer and FdatViewer-desktop.
// Requests it does not run itself end with status 3.

#include <QSettings>
#include <QString>
#include <csignal>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/language_library.h"
#include "platform/program_identity.h"
#include "platform/qt/qt_user_profile.h"

int main(int argc, char** argv) {
  using namespace kfx_identity;
  const ProgramRequest request = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  std::signal(SIGXFSZ, SIG_IGN);
  if (request.NeedsDesktop()) return 3;
  const QString layout = QString::fromLatin1(kLayoutSection) + QLatin1Char('/') + QString::fromLatin1(kDefaultEntry);
  const QString units = QString::fromLatin1(kUnitsSection) + QLatin1Char('/') + QString::fromLatin1(kDefaultEntry);
  {
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    bool ok = false;
    store.value(units).toInt(&ok);
    if (!store.contains(layout) || !ok) return 3;
  }
  CLanguageScope language;
  KFX_QtUserProfile profile;
  return RunCommandLineProgram(request, profile, CommandLineHooks());
}
