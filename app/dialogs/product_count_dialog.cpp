/*
 * Asks for a product count and lets the dialog close with OK only on a valid one. The text field
 * holds the state, and ParseCount is the single range check behind the OK button, accept() and
 * Count(). Each text change passes through UpdateOk, so the button follows the field.
 */
#include "app/dialogs/product_count_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/dialogs/dialog_texts.h"
#include "core/string_ids.h"
#include "jobdata/job_rules.h"

namespace {

// The count in `text`, or 0 when it holds none in range.
int ParseCount(const QString& text) {
  // Zero can stand for "no count" because valid counts start at 1. Empty text fails in toInt and
  // gives 0, "0" fails the lower bound, and "007" gives 7.
  bool ok = false;
  const int count = text.toInt(&ok, 10);
  return ok && count >= 1 && count <= CProductCount::MaxCount() ? count : 0;
}

}  // namespace

int CProductCount::MaxCount() { return FDAT_MAX_PRODUCTS; }

CProductCount::CProductCount(QWidget* parent) : QDialog(parent) {
  setWindowTitle(fdat_dialogs::StringText(IDS_NEW_REPORT));
  auto* label = new QLabel(fdat_dialogs::StringText(IDS_NUMBER_OF_PRODUCTS));
  count_ = new QLineEdit;
  // Limits typing to four digits and lets the field be emptied while editing. It does not check
  // the range, and text put in by setText() is not held to it, so ParseCount still has to decide.
  count_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), count_));
  count_->setMaximumWidth(80);
  label->setBuddy(count_);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(count_);
  row->addStretch(1);

  auto* note = new QLabel(fdat_dialogs::StringText(IDS_NEW_REPORT_NOTE));
  note->setWordWrap(true);
  note->setMinimumWidth(300);

  QDialogButtonBox* buttons = fdat_dialogs::MakeButtons(this, false);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  help_ = std::make_unique<fdat_dialogs::HelpButton>(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(note);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // ok_ must be set by now, since UpdateOk uses it as soon as the text changes.
  connect(count_, &QLineEdit::textChanged, this, &CProductCount::UpdateOk);
  SetCountText("1");
}

CProductCount::~CProductCount() = default;

void CProductCount::SetCountText(const std::string& text) {
  count_->setText(QString::fromStdString(text));
  // textChanged is not emitted when the new text equals the old, so the button is updated here as
  // well.
  UpdateOk();
}

std::string CProductCount::GetCountText() const { return count_->text().toStdString(); }

int CProductCount::Count() const {
  const int count = ParseCount(count_->text());
  return count ? count : kDefaultCount;
}

void CProductCount::SetHelpHandler(std::function<void()> handler) { help_->SetHandler(std::move(handler)); }

QPushButton* CProductCount::HelpButton() const { return help_->Button(); }

void CProductCount::accept() {
  // Enter in the field accepts through the default button even when it is
  // disabled; only a count in range is taken.
  if (!ParseCount(count_->text())) return;
  QDialog::accept();
}

void CProductCount::UpdateOk() { ok_->setEnabled(ParseCount(count_->text()) != 0); }

bool AskProductCount(QWidget* parent, int& count, std::function<void()> help) {
  CProductCount dialog(parent);
  dialog.SetCountText("1");
  dialog.SetHelpHandler(std::move(help));
  if (dialog.exec() != QDialog::Accepted) return false;
  // accept() has already turned down anything out of range, so after OK this is the number entered
  // and not the fallback.
  count = dialog.Count();
  return true;
}
