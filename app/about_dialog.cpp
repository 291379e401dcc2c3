/*
 * Builds the About box: the program's name, its version line and its purpose beside a drawn icon,
 * with an OK button that closes the dialog as accepted.
 */
#include "app/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/command_icons.h"
#include "app/command_ids.h"
#include "app/dialogs/dialog_texts.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/qt/windows1252.h"

QString CAboutDlg::VersionText() {
  // The string numbers its three values the way message formatting does
  // ("%1!u!"); they are filled in order.
  QString format = KFX_FromWindows1252(KFX_LoadString(IDS_ABOUT_VERSION));
  const int values[] = {FDAT_VERSION_MAJOR, FDAT_VERSION_MINOR, FDAT_VERSION_PATCH};
  // In "%%1!u!" the first percent sign stays and %1 takes the number, so i = 0 looks for "%1!u!"
  // and i = 2 for "%3!u!".
  for (int i = 0; i < 3; ++i)
    format.replace(QStringLiteral("%%1!u!").arg(i + 1), QString::number(values[i]));
  return format;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  const QString name = KFX_FromWindows1252(KFX_LoadString(IDS_APP_TITLE));
  setWindowTitle(fdat_dialogs::StringText(IDS_ABOUT_CAPTION, {name}));
  auto* icon = new QLabel;
  icon->setPixmap(DrawnCommandIcon(cmd::kMultiColor).pixmap(48, 48));
  // The bold tags make the label show rich text, so the name is escaped first; an ampersand or
  // angle bracket in it would otherwise be read as markup.
  auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()));
  auto* version = new QLabel(VersionText());
  version->setObjectName(QStringLiteral("version"));
  auto* text = new QVBoxLayout;
  text->addWidget(title);
  text->addWidget(version);
  text->addWidget(new QLabel(fdat_dialogs::StringText(IDS_ABOUT_PURPOSE)));
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // The widgets were made without a parent; adding them under the dialog's own layout hands them
  // to the dialog, which deletes them.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}
