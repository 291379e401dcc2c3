// setup: the launcher on the installation media. Asks for the language to
// install the viewer in and starts that language's installer beside it.
// Arguments are ignored.

#include <QApplication>
#include <QLocale>

#include "setup/language_setup_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  LanguageSetupDialog dialog(QLocale::system().language(), LanguageSetupDialog::LauncherFolder());
  dialog.exec();
  return 0;
}
