/*
 * Follows a started installer to its end and turns its output and exit status into a result on
 * screen. The constructor builds the widgets and connects the process signals; from then on Read
 * appends output as it arrives, and Finished collects the rest, settles the outcome and words the
 * message. While outcome_ is still Running, reject asks the installer to stop instead of closing
 * the window, and cancelling_ carries that request over to Finished.
 */
#include "setup/installer_run.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "setup/setup_strings.h"

namespace {

QString Text(int id) { return QString::fromUtf8(SetupString(id)); }

// The installer's last line that says something: its own summary.
QString LastLine(const QString& output) {
  // The split drops empty lines only; a line of blanks or a lone \r is still there, hence the
  // trimming below. "Copying\nDone.\r\n  \n" gives "Done.".
  const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (auto it = lines.crbegin(); it != lines.crend(); ++it)
    if (!it->trimmed().isEmpty()) return it->trimmed();
  return {};
}

}  // namespace

InstallerRun::InstallerRun(std::unique_ptr<QProcess> installer, QWidget* parent)
    : QDialog(parent), installer_(std::move(installer)) {
  setWindowTitle(Text(kSetupCaption));
  setWindowIcon(QIcon(QStringLiteral(":/setup/icon.png")));
  message_ = new QLabel(Text(kSetupInstalling), this);
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  busy_ = new QProgressBar(this);
  busy_->setRange(0, 0);  // no steps to count: busy until it ends
  details_ = new QPlainTextEdit(this);
  details_->setReadOnly(true);
  details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  details_->setMinimumSize(520, 160);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  button_ = buttons->button(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::rejected, this, &InstallerRun::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(busy_);
  layout->addWidget(details_, 1);
  layout->addWidget(buttons);

  // Started with its channels merged (in order); both are read either way.
  connect(installer_.get(), &QProcess::readyReadStandardOutput, this, &InstallerRun::Read);
  connect(installer_.get(), &QProcess::readyReadStandardError, this, &InstallerRun::Read);
  connect(installer_.get(), &QProcess::finished, this, &InstallerRun::Finished);
  if (installer_->state() == QProcess::NotRunning) Finished(-1, QProcess::CrashExit);
}

InstallerRun::~InstallerRun() {
  if (installer_ && installer_->state() != QProcess::NotRunning) {
    // waitForFinished can emit the process signals itself, which would run Read and Finished on a
    // window being destroyed.
    installer_->disconnect(this);
    installer_->terminate();
    // An installer still running 3 seconds after the polite request is killed; the last wait
    // returns at once if it has already ended.
    if (!installer_->waitForFinished(3000)) installer_->kill();
    installer_->waitForFinished(1000);
  }
}

void InstallerRun::Read() {
  QByteArray bytes = installer_->readAllStandardOutput();
  // With merged channels standard error has already come in with the standard output.
  if (installer_->processChannelMode() != QProcess::MergedChannels) bytes += installer_->readAllStandardError();
  const QString more = QString::fromLocal8Bit(bytes);
  output_ += more;
  // The user may have clicked elsewhere in the text, and insertPlainText writes at the cursor. It
  // also adds no line break, so a line that arrives in two pieces stays one line.
  details_->moveCursor(QTextCursor::End);
  details_->insertPlainText(more);
  details_->ensureCursorVisible();
}

void InstallerRun::Finished(int exitCode, QProcess::ExitStatus status) {
  // Output may still be waiting when the process ends, and LastLine needs the final line.
  Read();
  busy_->hide();
  button_->setText(Text(kSetupClose));
  // Tested first, since an installer stopped by terminate() may end with a crash status or a
  // non-zero code, which would otherwise count as a failure.
  if (cancelling_) {
    outcome_ = Outcome::Cancelled;
    message_->setText(Text(kSetupCancelled));
  } else if (status == QProcess::NormalExit && exitCode == 0) {
    outcome_ = Outcome::Installed;
    const QString summary = LastLine(output_);
    message_->setText(summary.isEmpty() ? Text(kSetupInstalled) : summary);
  } else {
    outcome_ = Outcome::Failed;
    const QString why = LastLine(output_);
    message_->setText(Text(kSetupFailed).arg(why.isEmpty() ? installer_->errorString() : why));
  }
  setWindowIcon(style()->standardIcon(outcome_ == Outcome::Installed ? QStyle::SP_MessageBoxInformation
                                                                     : QStyle::SP_MessageBoxWarning));
}

void InstallerRun::reject() {
  if (outcome_ != Outcome::Running) {
    QDialog::reject();
    return;
  }
  // Cancel stops the installer; the window then says so and stays open.
  if (cancelling_) return;
  // Set before terminate(), so that Finished sees the request however soon the process ends.
  cancelling_ = true;
  button_->setEnabled(false);
  installer_->terminate();
}
