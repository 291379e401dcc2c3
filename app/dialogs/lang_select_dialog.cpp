/*
 * Fills a sorted single-choice list from one comma-separated string and writes the name chosen
 * there to the settings. An item holds its name twice: as the text shown, and as Windows-1252
 * bytes in its data. accept() reads the bytes back, so the setting, ChosenLanguage() and the
 * closing message get that encoding and not the one on screen. ChooseLanguage() runs the dialog
 * modally and reads the choice only after OK.
 */
#include "app/dialogs/lang_select_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_texts.h"
#include "app/language_library.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/qt/windows1252.h"

using fdat_dialogs::StringText;

namespace {

constexpr int kWindows1252Role = Qt::UserRole;

// The parts of the comma-separated list, without the blanks and commas at
// their ends.
QStringList LanguageNames() {
  QStringList names;
  // " English, ,Portuguese " splits into three parts and gives two names, "English" and
  // "Portuguese": the middle part is empty once trimmed and is dropped, so a doubled or trailing
  // comma adds no blank row.
  for (const QString& part : StringText(IDS_LANGUAGE_NAMES).split(QLatin1Char(','))) {
    QString name = part;
    while (!name.isEmpty() && (name.front() == QLatin1Char(' ') || name.front() == QLatin1Char(','))) name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == QLatin1Char(' ') || name.back() == QLatin1Char(','))) name.chop(1);
    if (!name.isEmpty()) names << name;
  }
  return names;
}

}  // namespace

CLangSelectDialog::CLangSelectDialog(KFX_ConfigFile& config, QWidget* parent, QLocale::Language system)
    : QDialog(parent), config_(config) {
  setWindowTitle(StringText(IDS_LANGUAGE_SETUP));
  setWindowIcon(QApplication::windowIcon());
  group_ = new QGroupBox(StringText(IDS_LANGUAGE));
  list_ = new QListWidget;
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(true);
  for (const QString& name : LanguageNames()) {
    auto* item = new QListWidgetItem(name);
    item->setData(kWindows1252Role, QByteArray::fromStdString(KFX_ToWindows1252(name)));
    list_->addItem(item);
  }
  const char* preselect = system == QLocale::English      ? "English"
                          : system == QLocale::Portuguese ? "Portuguese"
                                                          : nullptr;
  // Starts with no current row, so accept() has nothing to write until the user picks a language
  // or the preselection below finds its name in the list.
  list_->setCurrentItem(nullptr);
  if (preselect) {
    const QList<QListWidgetItem*> found = list_->findItems(QLatin1String(preselect), Qt::MatchExactly);
    if (!found.isEmpty()) list_->setCurrentItem(found.front());
  }
  connect(list_, &QListWidget::itemDoubleClicked, this, &CLangSelectDialog::accept);

  auto* groupLayout = new QVBoxLayout(group_);
  groupLayout->addWidget(list_);
  // Room for four rows plus the frame above and below: rows of 17 pixels and a frame of 1 give 4 *
  // 17 + 2 = 70. The row height is measured on row 0, so the list has to be filled first.
  list_->setMinimumHeight(list_->sizeHintForRow(0) * 4 + 2 * list_->frameWidth());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group_);
  layout->addWidget(fdat_dialogs::MakeButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CLangSelectDialog::accept() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  const std::string language = selected.front()->data(kWindows1252Role).toByteArray().toStdString();
  WriteLanguageSetting(config_, language);
  // Set before the dialog closes, because ChooseLanguage() reads it as soon as exec() returns.
  chosen_ = language;
  QDialog::accept();
}

bool ChooseLanguage(QWidget* parent) {
  CLangSelectDialog dialog(theProgramServices.GetConfigFile(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const std::string message = KFX_FormatStringId(IDS_LANGUAGE_CHANGED, dialog.ChosenLanguage().c_str());
  theProgramServices.ShowMessage(message.c_str(), KFX_LoadString(IDS_APP_TITLE).c_str(),
                                 KFX_MessageIcon::Information);
  return true;
}
