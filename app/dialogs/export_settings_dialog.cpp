/*
 * Builds the modal dialog for the export switches and carries their values in and out.
 * EditExportSettings takes a copy of the switches, ShowExportSettingsDialog runs the dialog on
 * that copy, and only an accepted dialog leads to the setter call on the document or the master
 * report. Inside the dialog, options_ follows the check boxes through their toggled signals, so
 * the result is read without asking the boxes.
 */
#include "app/dialogs/export_settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/dialog_texts.h"
#include "app/fdat_viewer_doc.h"
#include "app/master_report.h"
#include "core/program_services.h"
#include "core/string_ids.h"

namespace {

// A check box with its explanation beneath, indented to the box's text.
QLabel* Explanation(uint32_t id) {
  auto* label = new QLabel(fdat_dialogs::StringText(id));
  label->setWordWrap(true);
  label->setContentsMargins(20, 0, 0, 6);
  return label;
}

}  // namespace

CExportSettingsDialog::CExportSettingsDialog(QWidget* parent)
    : CExportSettingsDialog(theProgramServices.GetConfigFile(), parent) {}

CExportSettingsDialog::CExportSettingsDialog(KFX_ConfigFile& config, QWidget* parent) : QDialog(parent) {
  setWindowTitle(fdat_dialogs::StringText(IDS_EXPORT_SETTINGS));
  weather_ = new ExportWeatherDialog(config, this);

  zeroRate_ = new QCheckBox(fdat_dialogs::StringText(IDS_SHOW_VEHICLE_PATH));
  filter_ = new QCheckBox(fdat_dialogs::StringText(IDS_FILTER_BOOM_OVERLAP));
  connect(zeroRate_, &QCheckBox::toggled, this, [this](bool on) { options_.zeroRate = on; });
  connect(filter_, &QCheckBox::toggled, this, [this](bool on) { options_.filter = on; });
  holes_ = new QCheckBox(fdat_dialogs::StringText(IDS_EXPORT_HOLES_LAYER));
  connect(holes_, &QCheckBox::toggled, this, [this](bool on) { options_.holesLayer = on; });

  auto* settings = new QGroupBox(fdat_dialogs::StringText(IDS_SETTINGS));
  auto* settingsLayout = new QVBoxLayout(settings);
  settingsLayout->addWidget(zeroRate_);
  settingsLayout->addWidget(Explanation(IDS_SHOW_VEHICLE_PATH_NOTE));
  settingsLayout->addWidget(filter_);
  settingsLayout->addWidget(Explanation(IDS_FILTER_BOOM_OVERLAP_NOTE));
  settingsLayout->addWidget(holes_);

  weatherButton_ = new QPushButton(fdat_dialogs::StringText(IDS_EXPORT_WEATHER_SETTINGS));
  // Push buttons in a QDialog are auto-default, so without this Enter could open the weather
  // settings instead of reaching the dialog's default button.
  weatherButton_->setAutoDefault(false);
  connect(weatherButton_, &QPushButton::clicked, this, &CExportSettingsDialog::ShowWeatherSettings);
  auto* weatherRow = new QHBoxLayout;
  weatherRow->addWidget(weatherButton_);
  weatherRow->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(settings);
  layout->addLayout(weatherRow);
  layout->addWidget(fdat_dialogs::MakeButtons(this));
  // The dialog stays at its size hint and cannot be resized, so the minimum width below is what
  // gives the word-wrapped explanations their room.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  settings->setMinimumWidth(380);
  // Check boxes start unticked; this brings them in line with the defaults in options_ before a
  // caller sets anything.
  SetOptions(options_);
}

// A box emits toggled only when its state changes, and its handler then writes the same value into
// options_ again. The constructor passes options_ itself, which works because each handler touches
// only its own switch.
void CExportSettingsDialog::SetOptions(const ExportOptions& options) {
  options_ = options;
  zeroRate_->setChecked(options.zeroRate);
  filter_->setChecked(options.filter);
  holes_->setChecked(options.holesLayer);
}

void CExportSettingsDialog::ShowWeatherSettings() { weather_->exec(); }

bool ShowExportSettingsDialog(QWidget* parent, ExportOptions& options) {
  CExportSettingsDialog dialog(parent);
  dialog.SetOptions(options);
  if (dialog.exec() != QDialog::Accepted) return false;
  options = dialog.GetOptions();
  return true;
}

bool EditExportSettings(QWidget* parent, CFdatViewerDoc* document) {
  ExportOptions options = document ? document->GetExportOptions() : TheMasterReport().GetExportOptions();
  if (!ShowExportSettingsDialog(parent, options)) return false;
  if (document)
    document->SetExportOptions(options);
  else
    TheMasterReport().SetExportOptions(options);
  return true;
}
