#pragma once
// The language choice of the installation media: the user picks English,
// Portuguese or Spanish, and OK starts that language's installer, which lies
// in the launcher's own folder. The launcher then shows the installer's run
// and its result (InstallerRun).

#include <QDialog>
#include <QLocale>
#include <QString>
#include <memory>

class QProcess;

class QListWidget;

class LanguageSetupDialog : public QDialog {
  Q_OBJECT

 public:
  // `systemLanguage` preselects the matching entry (none for a language the
  // list does not hold); the installers are taken from `installerFolder`.
  LanguageSetupDialog(QLocale::Language systemLanguage, const QString& installerFolder, QWidget* parent = nullptr);
  ~LanguageSetupDialog() override;

  // The list row for a system language: 0 English, 1 Portuguese, 2 Spanish,
  // -1 for any other.
  static int RowForLanguage(QLocale::Language language);
  // The installer's file name for a list row ("" for a row out of range).
  static QString InstallerName(int row);
  // The folder the launcher program lies in.
  static QString LauncherFolder();

  QListWidget* List() const { return list_; }
  // Full path of the installer last started (empty before).
  const QString& StartedInstaller() const { return started_; }
  // The installer started by OK, running (null before); the caller then owns
  // it. An installer not taken is stopped with the dialog.
  std::unique_ptr<QProcess> TakeInstaller();

 public slots:
  // Starts the selected installer and closes the dialog; without a
  // selection, or when the installer cannot be started, says so and stays open.
  void accept() override;

 private:
  QListWidget* list_ = nullptr;
  QString folder_;
  QString started_;
  std::unique_ptr<QProcess> installer_;
};
