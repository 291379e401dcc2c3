// setup: the launcher on the installation media. Asks for the language to
// install the viewer in, starts that language's installer beside it, and
// shows the installer's run and its result. Arguments are ignored; the
// status is 0 when the viewer was installed.

#include <QApplication>
#include <QLocale>

#include <QProcess>

#include "setup/installer_run.h"
#include "setup/language_setup_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  LanguageSetupDialog dialog(QLocale::system().language(), LanguageSetupDialog::LauncherFolder());
  if (dialog.exec() != QDialog::Accepted) return 0;
  InstallerRun run(dialog.TakeInstaller());
  run.exec();
  return run.Result() == InstallerRun::Outcome::Installed ? 0 : 1;
}
