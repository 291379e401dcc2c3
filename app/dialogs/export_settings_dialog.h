#pragma once
// CExportSettingsDialog: Options > Export Settings. The two switches of the
// shapefile export ("Show Entire Vehicle Path": zero-rate shapes; "Filter
// Boom Overlap"; "Export holes layer": a polygon layer of each product's
// holes) and the way to the weather export settings. The switches are not
// stored: a change lasts until the program ends, and the next start reads
// "Export.ZeroRate", "Export.Filter" and "Export.HolesLayer" again. The weather settings
// are stored by their own dialog's OK, whatever this dialog ends with.

#include <QDialog>

#include "app/dialogs/export_weather_dialog.h"
#include "jobdata/job_settings.h"

class QCheckBox;
class QPushButton;
class KFX_ConfigFile;
class CFdatViewerDoc;

class CExportSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // The weather dialog reads and writes `config` (the program's settings
  // store by default).
  explicit CExportSettingsDialog(QWidget* parent = nullptr);
  CExportSettingsDialog(KFX_ConfigFile& config, QWidget* parent = nullptr);

  void SetOptions(const ExportOptions& options);
  ExportOptions GetOptions() const { return options_; }

  // Shows the weather export settings (modal).
  void ShowWeatherSettings();

  QCheckBox* ZeroRateBox() const { return zeroRate_; }
  QCheckBox* FilterBox() const { return filter_; }
  QCheckBox* HolesBox() const { return holes_; }
  QPushButton* WeatherButton() const { return weatherButton_; }
  ExportWeatherDialog& WeatherDialog() { return *weather_; }

 private:
  ExportOptions options_;
  QCheckBox* zeroRate_;
  QCheckBox* filter_;
  QCheckBox* holes_;
  QPushButton* weatherButton_;
  ExportWeatherDialog* weather_;  // a child of this dialog
};

// Shows the dialog preset with `options`; on OK they take the dialog's
// switches and the result is true. Cancel leaves them alone.
bool ShowExportSettingsDialog(QWidget* parent, ExportOptions& options);

// The Export Settings command: the dialog preset with the document's export
// switches (the master report's without a document); on OK they go to the
// document, which passes them on to the master report, so every later export
// uses them. True on OK (the caller repaints).
bool EditExportSettings(QWidget* parent, CFdatViewerDoc* document);
