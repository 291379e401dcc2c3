/*
 * Lets the user pick a language and starts the installer belonging to it. The list row ties
 * everything together: the constructor fills the list from kLanguageNames and preselects
 * RowForLanguage, and accept turns the selected row into a file name through InstallerName. Once
 * the process is confirmed as started, accept keeps it in installer_ and closes the dialog, and
 * TakeInstaller hands it to the caller. Any problem before that leaves the dialog open for another
 * try.
 */
#include "setup/language_setup_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "setup/setup_strings.h"

namespace {

QString Text(int id) { return QString::fromUtf8(SetupString(id)); }

// Both arrays are indexed by list row, and RowForLanguage returns the same rows, so a language
// added or moved must change in all three places.
constexpr int kLanguageNames[] = {kSetupEnglish, kSetupPortuguese, kSetupSpanish};
constexpr int kInstallerNames[] = {kSetupEnglishInstaller, kSetupPortugueseInstaller, kSetupSpanishInstaller};

// Why `path` cannot be run, or "" when it looks runnable.
QString CannotRun(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("The file does not exist.");
  // Folders usually carry the execute permission, so without this test one would pass the check
  // below.
  if (info.isDir()) return QStringLiteral("It is a folder, not a program.");
  if (!info.isExecutable()) return QStringLiteral("The file is not executable.");
  return {};
}

}  // namespace

LanguageSetupDialog::LanguageSetupDialog(QLocale::Language systemLanguage, const QString& installerFolder,
                                         QWidget* parent)
    : QDialog(parent), folder_(installerFolder) {
  setWindowTitle(Text(kSetupCaption));
  const QIcon icon(QStringLiteral(":/setup/icon.png"));
  setWindowIcon(icon);

  auto* banner = new QLabel(this);
  banner->setObjectName(QStringLiteral("banner"));
  banner->setPixmap(QPixmap(QStringLiteral(":/setup/banner.png")));
  banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* group = new QGroupBox(Text(kSetupLanguageChoices), this);
  list_ = new QListWidget(group);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows stand for languages by position; sorting would part them from kInstallerNames.
  list_->setSortingEnabled(false);
  for (int id : kLanguageNames) list_->addItem(Text(id));
  // Three rows and the frame: no empty space below the last language.
  list_->setFixedHeight(list_->sizeHintForRow(0) * 3 + 2 * list_->frameWidth() + 4);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(list_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &LanguageSetupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &LanguageSetupDialog::reject);
  // A double click is a choice and OK in one.
  connect(list_, &QListWidget::itemDoubleClicked, this, &LanguageSetupDialog::accept);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 10, 12, 12);
  body->setSpacing(10);
  body->addWidget(group);
  body->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addLayout(body);
  // Keeps the dialog at the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  const int row = RowForLanguage(systemLanguage);
  // For another system language nothing is selected, and accept asks for a choice instead of
  // assuming one.
  if (row >= 0) list_->setCurrentRow(row);
  list_->setFocus();
}

int LanguageSetupDialog::RowForLanguage(QLocale::Language language) {
  switch (language) {
    case QLocale::English:
      return 0;
    case QLocale::Portuguese:
      return 1;
    case QLocale::Spanish:
      return 2;
    default:
      return -1;
  }
}

QString LanguageSetupDialog::InstallerName(int row) {
  // With three installers, rows 0 to 2 pass; -1, the answer of RowForLanguage for other languages,
  // and 3 give an empty name.
  if (row < 0 || row >= static_cast<int>(std::size(kInstallerNames))) return {};
  return Text(kInstallerNames[row]);
}

// Defined here because the header only declares QProcess, and destroying the unique_ptr needs the
// complete type.
LanguageSetupDialog::~LanguageSetupDialog() = default;

// Moves the process out, so a second call returns null.
std::unique_ptr<QProcess> LanguageSetupDialog::TakeInstaller() { return std::move(installer_); }

QString LanguageSetupDialog::LauncherFolder() { return QCoreApplication::applicationDirPath(); }

void LanguageSetupDialog::accept() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) {
    QMessageBox::information(this, Text(kSetupSelectLanguage), Text(kSetupSelectPrompt));
    return;
  }
  // Row 1 with the folder /media/disc gives /media/disc/Setup Portuguese.
  const QString path = QDir(folder_).absoluteFilePath(InstallerName(list_->row(selected.first())));

  // The installer runs with the launcher's environment and current folder
  // and no arguments; the launcher then shows its run (InstallerRun).
  QString reason = CannotRun(path);
  if (reason.isEmpty()) {
    auto installer = std::make_unique<QProcess>();
    installer->setProgram(path);
    installer->setArguments({});
    // Must be set before start(); it keeps output and error lines in the order they were printed
    // when InstallerRun shows them.
    installer->setProcessChannelMode(QProcess::MergedChannels);
    installer->start();
    // start() only begins the launch, so a failure shows here at the earliest. The wait blocks the
    // dialog for at most 10 seconds; on failure the local pointer deletes the process and
    // installer_ stays unchanged.
    if (installer->waitForStarted(10000)) {
      installer_ = std::move(installer);
    } else {
      reason = installer->errorString();
      if (reason.isEmpty()) reason = QStringLiteral("The system refused to start it.");
    }
  }
  if (!reason.isEmpty()) {
    // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the path is left as it
    // is.
    QMessageBox::warning(this, Text(kSetupCaption), Text(kSetupStartFailed).arg(QDir::toNativeSeparators(path), reason));
    return;
  }
  started_ = path;
  QDialog::accept();
}
