/*
 * Finds a launcher text by its number in a constant table; the dialogs convert the UTF-8 result to
 * QString.
 */
#include "setup/setup_strings.h"

namespace {

struct Entry {
  int id;
  const char* text;
};

// The two installers' callers aside, the "Setup ..." texts double as file names:
// LanguageSetupDialog builds the path it starts from them, so rewording one changes which file is
// run.
constexpr Entry kStrings[] = {
    {kSetupEnglish, "English"},
    {kSetupPortuguese, "Portuguese"},
    {kSetupSpanish, "Espa\xC3\xB1ol"},
    {kSetupSelectLanguage, "Select Language"},
    {kSetupEnglishInstaller, "Setup English"},
    {kSetupPortugueseInstaller, "Setup Portuguese"},
    {kSetupSpanishInstaller, "Setup Spanish"},
    {kSetupSelectPrompt, "Select a language listed above, or press Cancel to Exit."},
    {kSetupCaption, "FDat Viewer - Language Selection"},
    {kSetupLanguageChoices, "Language Choices:"},
    // %1 the installer's path, %2 why it did not start.
    {kSetupStartFailed, "The installer could not be started:\n%1\n\n%2"},
    {kSetupInstalling, "Installing FdatViewer..."},
    {kSetupInstalled, "FdatViewer is installed."},
    // %1 the installer's last message.
    {kSetupFailed, "The installation failed: %1"},
    {kSetupCancelled, "The installation was cancelled."},
    {kSetupClose, "Close"},
};

}  // namespace

const char* SetupString(int id) {
  for (const Entry& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  // Not null, so callers can convert the result without a check.
  return "";
}
