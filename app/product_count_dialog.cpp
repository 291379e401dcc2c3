/*
 * Builds a small form around one number field and turns the field's text into a count within range
 * when asked.
 */
#include "app/product_count_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CProductCount::CProductCount(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("New Report"));
  field_ = new QLineEdit(QStringLiteral("1"));
  // The validator keeps letters out but lets the field stand empty during editing, and OK does not
  // depend on it, so Count checks the text again.
  field_->setValidator(new QIntValidator(1, kMaxProducts, field_));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Number of Products:"), field_);
  auto* note = new QLabel(QStringLiteral(
      "NOTE:  This does not create or open a FDAT file.  This mode can be used to preview the default Fdat Report "
      "Layout Template."));
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(buttons);
  // The layout's minimum height wins over the 0; only the width is chosen here.
  resize(380, 0);
}

int CProductCount::Count() const {
  bool ok = false;
  const int count = field_->text().toInt(&ok);
  // Empty text leaves ok false, and 0 converts but is below the range; both give 1.
  if (!ok || count < 1) return 1;
  return count > kMaxProducts ? kMaxProducts : count;
}
