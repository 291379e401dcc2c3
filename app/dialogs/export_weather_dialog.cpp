/*
 * Maps two rows of check boxes to two bit masks and keeps them as text in the settings store.
 * Showing the dialog loads the text into masks and boxes; accepting it builds the masks from the
 * boxes and writes them back. Between those two moments the masks do not follow the boxes, so the
 * query methods answer for the last load or save and not for ticks still being edited.
 */
#include "app/dialogs/export_weather_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "app/dialogs/dialog_texts.h"
#include "core/config_file.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "export/coverage_map_shapefile.h"

namespace {

// The position in this array is the bit number in the stored field mask. Reordering the entries
// would change the meaning of settings already stored; the same holds for the file names below.
constexpr uint32_t kFieldNames[ExportWeatherDialog::kFieldCount] = {
    IDS_WEATHER_TEMPERATURE, IDS_WEATHER_WIND_DIRECTION, IDS_WEATHER_PRESSURE, IDS_WEATHER_HUMIDITY,
    IDS_WEATHER_WIND_SPEED,  IDS_WEATHER_DEW_POINT,      IDS_WEATHER_MAX_WIND};
constexpr uint32_t kFileNames[ExportWeatherDialog::kFileCount] = {IDS_APPLY_PRODUCT_1, IDS_APPLY_PRODUCT_2,
                                                                  IDS_APPLY_PRODUCT_3, IDS_APPLY_PRODUCT_4,
                                                                  IDS_APPLY_PRODUCT_5, IDS_APPLY_GPS_POINTS};

}  // namespace

ExportWeatherDialog::ExportWeatherDialog(QWidget* parent)
    : ExportWeatherDialog(theProgramServices.GetConfigFile(), parent) {}

// Keeps a reference to `config`, which must outlive the dialog. Nothing is read here: both masks
// stay 0 until the first load.
ExportWeatherDialog::ExportWeatherDialog(KFX_ConfigFile& config, QWidget* parent)
    : QDialog(parent), config_(config) {
  setWindowTitle(fdat_dialogs::StringText(IDS_EXPORT_WEATHER_SETTINGS));

  auto* fieldGroup = new QGroupBox(fdat_dialogs::StringText(IDS_CREATE_FIELDS));
  auto* fieldLayout = new QVBoxLayout(fieldGroup);
  for (int k = 0; k < kFieldCount; ++k) {
    fields_[static_cast<std::size_t>(k)] = new QCheckBox(fdat_dialogs::StringText(kFieldNames[k]));
    fieldLayout->addWidget(fields_[static_cast<std::size_t>(k)]);
  }
  fieldLayout->addStretch(1);

  auto* fileGroup = new QGroupBox(fdat_dialogs::StringText(IDS_APPLY_TO));
  auto* fileLayout = new QVBoxLayout(fileGroup);
  for (int i = 0; i < kFileCount; ++i) {
    files_[static_cast<std::size_t>(i)] = new QCheckBox(fdat_dialogs::StringText(kFileNames[i]));
    fileLayout->addWidget(files_[static_cast<std::size_t>(i)]);
  }
  fileLayout->addStretch(1);

  auto* groups = new QHBoxLayout;
  groups->addWidget(fieldGroup);
  groups->addWidget(fileGroup);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(groups);
  layout->addWidget(fdat_dialogs::MakeButtons(this));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ExportWeatherDialog::LoadSettings() {
  const std::string stored = config_.GetString(kSettingsKey, kDefaultSettings, true);
  const coverage::WeatherExportMasks masks = TALVO::REPORT::ParseWeatherSettings(stored);
  fieldMask_ = masks.fields;
  fileMask_ = masks.files;
  // The shift binds tighter than the `&`, so this tests bit k. The default field mask FF ticks all
  // seven boxes, and its bit 7 has no box. The default file mask 2F is binary 101111 and ticks all
  // but box 4, product 5.
  for (int k = 0; k < kFieldCount; ++k) FieldBox(k)->setChecked(fieldMask_ >> k & 1u);
  for (int i = 0; i < kFileCount; ++i) FileBox(i)->setChecked(fileMask_ >> i & 1u);
}

// The masks are built from 0, so bits without a box are lost: a loaded field mask FF with all its
// boxes ticked is stored as 7f.
void ExportWeatherDialog::SaveSettings() {
  uint32_t fieldMask = 0;
  uint32_t fileMask = 0;
  for (int k = 0; k < kFieldCount; ++k)
    if (FieldBox(k)->isChecked()) fieldMask |= 1u << k;
  for (int i = 0; i < kFileCount; ++i)
    if (FileBox(i)->isChecked()) fileMask |= 1u << i;
  fieldMask_ = fieldMask;
  fileMask_ = fileMask;
  config_.SetString(kSettingsKey, FormatSettings(fieldMask, fileMask).c_str());
}

// The range is checked before the shift, since shifting by a negative or too large count is
// undefined.
bool ExportWeatherDialog::FieldSelected(int field) const {
  return field >= 0 && field < kFieldCount && (fieldMask_ >> field & 1u);
}

bool ExportWeatherDialog::FileSelected(int file) const {
  return file >= 0 && file < kFileCount && (fileMask_ >> file & 1u);
}

// Each mask is cut to its low byte, so the text is always two lower-case digits, a comma and two
// digits: 0x7F and 0x2F give "7f,2f".
std::string ExportWeatherDialog::FormatSettings(uint32_t fieldMask, uint32_t fileMask) {
  char text[32];
  std::snprintf(text, sizeof text, "%02x,%02x", fieldMask & 0xFFu, fileMask & 0xFFu);
  return text;
}

// The OK button reaches this override because QDialog::accept is virtual. Saving first means the
// masks and the store are up to date when exec returns.
void ExportWeatherDialog::accept() {
  SaveSettings();
  QDialog::accept();
}

// A spontaneous show event comes from the window system, for example when a minimized window is
// restored. Loading then would throw away ticks not yet saved.
void ExportWeatherDialog::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) LoadSettings();
  QDialog::showEvent(event);
}
