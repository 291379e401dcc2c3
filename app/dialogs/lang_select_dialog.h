#pragma once
// CLangSelectDialog: Options > Language. The languages of string 61654 in a
// sorted list; OK writes the chosen one to "Language.Current", and the new
// language takes effect at the next start.

#include <QDialog>
#include <QLocale>
#include <string>

class QGroupBox;
class QListWidget;
class KFX_ConfigFile;

class CLangSelectDialog : public QDialog {
  Q_OBJECT

 public:
  // Preselects from `system`'s language: English selects "English",
  // Portuguese "Portuguese", any other language nothing.
  explicit CLangSelectDialog(KFX_ConfigFile& config, QWidget* parent = nullptr,
                             QLocale::Language system = QLocale::system().language());

  // The language written by OK (Windows-1252); "" before that.
  const std::string& ChosenLanguage() const { return chosen_; }

  QListWidget* List() const { return list_; }
  QGroupBox* Group() const { return group_; }

  // With a language selected: writes it and closes with OK. Without one the
  // dialog stays open and the setting is left as it was.
  void accept() override;

 private:
  KFX_ConfigFile& config_;
  QGroupBox* group_;
  QListWidget* list_;
  std::string chosen_;
};

// Shows the language dialog on the program's settings; after OK, the message
// that the language changes at the next start (string 61657). True on OK.
bool ChooseLanguage(QWidget* parent);
