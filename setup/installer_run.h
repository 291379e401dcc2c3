#pragma once
// The installer's run as the user sees it: a window that says the
// installation is under way while the installer runs (with Cancel, which
// stops it), and then what came of it: that the viewer is installed, or that
// the installation failed and why, with everything the installer printed.

#include <QDialog>
#include <QProcess>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class InstallerRun : public QDialog {
  Q_OBJECT

 public:
  enum class Outcome { Running, Installed, Failed, Cancelled };

  // Takes over a started installer.
  explicit InstallerRun(std::unique_ptr<QProcess> installer, QWidget* parent = nullptr);
  ~InstallerRun() override;

  Outcome Result() const { return outcome_; }
  // What the installer printed (standard output and error together).
  const QString& Output() const { return output_; }
  QLabel* Message() const { return message_; }
  QPlainTextEdit* Details() const { return details_; }
  QPushButton* Button() const { return button_; }

 protected:
  void reject() override;

 private:
  void Read();
  void Finished(int exitCode, QProcess::ExitStatus status);

  std::unique_ptr<QProcess> installer_;
  Outcome outcome_ = Outcome::Running;
  bool cancelling_ = false;
  QString output_;
  QLabel* message_ = nullptr;
  QProgressBar* busy_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  QPushButton* button_ = nullptr;
};
