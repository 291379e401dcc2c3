/*
 * Offers English or metric units as two radio buttons and translates between them and the unit
 * numbers 1 and 2. The caller's value is preset before the dialog runs and replaced only after OK.
 */
#include "app/dialogs/units_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_texts.h"
#include "core/string_ids.h"

using fdat_dialogs::StringText;

CUnitsDialog::CUnitsDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(StringText(IDS_UNITS));
  english_ = new QRadioButton(StringText(IDS_UNITS_ENGLISH));
  metric_ = new QRadioButton(StringText(IDS_UNITS_METRIC));
  // The group is exclusive, so checking one button clears the other and SetUnits needs to touch
  // only one. Its ids 0 and 1 are not the unit numbers.
  auto* group = new QButtonGroup(this);
  group->addButton(english_, 0);
  group->addButton(metric_, 1);

  auto* notes = new QGroupBox(StringText(IDS_NOTES));
  auto* note = new QLabel(StringText(IDS_UNITS_CHANGE_NOTE));
  note->setWordWrap(true);
  auto* notesLayout = new QVBoxLayout(notes);
  notesLayout->addWidget(note);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(english_);
  layout->addWidget(metric_);
  layout->addWidget(notes);
  layout->addWidget(fdat_dialogs::MakeButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  note->setMinimumWidth(260);
  SetUnits(1);
}

void CUnitsDialog::SetUnits(int units) { (units == 2 ? metric_ : english_)->setChecked(true); }

// Any preset other than 2 comes back as 1: with 5, English is selected and OK returns 1.
int CUnitsDialog::GetUnits() const { return metric_->isChecked() ? 2 : 1; }

bool ShowUnitsDialog(QWidget* parent, int& units) {
  CUnitsDialog dialog(parent);
  dialog.SetUnits(units);
  if (dialog.exec() != QDialog::Accepted) return false;
  units = dialog.GetUnits();
  return true;
}
