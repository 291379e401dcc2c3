/*
 * Lets the user type or browse for a layout path and hands it back as the file system's bytes. The
 * edit field is the only place the path is kept: the preset goes into it, the file dialog starts
 * from it and writes back to it, and the result is read from it after OK. Nothing here checks that
 * a typed path exists.
 */
#include "app/dialogs/layout_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_texts.h"
#include "core/string_ids.h"

using fdat_dialogs::StringText;

CLayoutDialog::CLayoutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(StringText(IDS_DEFAULT_LAYOUT));
  auto* label = new QLabel(StringText(IDS_LAYOUT_TEMPLATE));
  path_ = new QLineEdit;
  path_->setMinimumWidth(360);
  label->setBuddy(path_);
  browse_ = new QPushButton(StringText(IDS_BROWSE));
  // Push buttons in a QDialog are auto-default, so without this Enter could open the file dialog
  // instead of accepting the path.
  browse_->setAutoDefault(false);
  connect(browse_, &QPushButton::clicked, this, &CLayoutDialog::Browse);

  auto* row = new QHBoxLayout;
  row->addWidget(path_, 1);
  row->addWidget(browse_);

  QDialogButtonBox* buttons = fdat_dialogs::MakeButtons(this);
  help_ = std::make_unique<fdat_dialogs::HelpButton>(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addLayout(row);
  layout->addSpacing(6);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Defined here because the unique_ptr needs the full HelpButton type, which the header only
// declares.
CLayoutDialog::~CLayoutDialog() = default;

void CLayoutDialog::SetPath(const std::string& path) { path_->setText(QFile::decodeName(path.c_str())); }

std::string CLayoutDialog::GetPath() const { return QFile::encodeName(path_->text()).toStdString(); }

void CLayoutDialog::Browse() {
  QFileDialog dialog(this, StringText(IDS_BROWSE_FOR_LAYOUT));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({StringText(IDS_LAYOUT_FILTER), StringText(IDS_ALL_FILES_FILTER)});
  dialog.setDefaultSuffix(QStringLiteral("flyx"));
  dialog.setOption(QFileDialog::ReadOnly, true);
  const QFileInfo current(path_->text());
  // A folder is opened itself. For "/a/b/x.flyx" the dialog opens in "/a/b" with "x.flyx"
  // preselected; if "/a/b" does not exist, the starting folder is left alone and only the name is
  // filled in. The folder test comes first because absolutePath() of a folder gives its parent.
  if (!path_->text().isEmpty()) {
    if (current.isDir()) {
      dialog.setDirectory(current.absoluteFilePath());
    } else {
      if (current.dir().exists()) dialog.setDirectory(current.absolutePath());
      dialog.selectFile(current.fileName());
    }
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  path_->setText(dialog.selectedFiles().first());
}

void CLayoutDialog::SetHelpHandler(std::function<void()> handler) { help_->SetHandler(std::move(handler)); }

QPushButton* CLayoutDialog::HelpButton() const { return help_->Button(); }

bool ShowLayoutDialog(QWidget* parent, std::string& path, std::function<void()> help) {
  CLayoutDialog dialog(parent);
  dialog.SetPath(path);
  dialog.SetHelpHandler(std::move(help));
  if (dialog.exec() != QDialog::Accepted) return false;
  path = dialog.GetPath();
  return true;
}
