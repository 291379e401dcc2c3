#pragma once
// The launcher's own texts, by number. The launcher shares nothing with the
// viewer, its language libraries included: these texts are English only.

enum SetupStringId {
  kSetupEnglish = 1,
  kSetupPortuguese = 2,
  kSetupSpanish = 3,
  kSetupSelectLanguage = 4,
  kSetupEnglishInstaller = 5,
  kSetupPortugueseInstaller = 6,
  kSetupSpanishInstaller = 7,
  kSetupSelectPrompt = 8,
  kSetupCaption = 9,
  kSetupLanguageChoices = 10,
  kSetupStartFailed = 11,
  kSetupInstalling = 12,
  kSetupInstalled = 13,
  kSetupFailed = 14,
  kSetupCancelled = 15,
  kSetupClose = 16,
};

// The text of `id` in UTF-8; "" for a number the table does not hold.
const char* SetupString(int id);
