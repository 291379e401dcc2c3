#pragma once
// ExportWeatherDialog: which weather columns the shapefile export adds
// ("Create Fields") and to which of its files ("Apply To"). The choice lives
// in the settings store under "Export.WeatherSettings" as two hexadecimal
// masks, "FF,2F" by default: the field mask (bit k = field box k) and the
// file mask (bits 0 to 4 = products 1 to 5, bit 5 = the GPS points). The
// dialog reads the stored value each time it is shown and OK stores the
// boxes at once; Cancel stores nothing.

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class KFX_ConfigFile;

class ExportWeatherDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kFieldCount = 7;
  static constexpr int kFileCount = 6;
  static constexpr const char* kSettingsKey = "Export.WeatherSettings";
  static constexpr const char* kDefaultSettings = "FF,2F";

  // Reads and writes `config`; the program's settings store by default.
  explicit ExportWeatherDialog(QWidget* parent = nullptr);
  ExportWeatherDialog(KFX_ConfigFile& config, QWidget* parent = nullptr);

  // Reads the stored value (writing the default when it is missing) and
  // ticks the boxes; showing the dialog does this.
  void LoadSettings();
  // Builds the masks from the boxes and stores them.
  void SaveSettings();

  // The masks as last read or stored; a bit outside the boxes is false.
  bool FieldSelected(int field) const;
  bool FileSelected(int file) const;
  uint32_t FieldMask() const { return fieldMask_; }
  uint32_t FileMask() const { return fileMask_; }

  // The stored form of two masks: "%02x,%02x".
  static std::string FormatSettings(uint32_t fieldMask, uint32_t fileMask);

  QCheckBox* FieldBox(int field) const { return fields_.at(static_cast<std::size_t>(field)); }
  QCheckBox* FileBox(int file) const { return files_.at(static_cast<std::size_t>(file)); }

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  KFX_ConfigFile& config_;
  uint32_t fieldMask_ = 0;
  uint32_t fileMask_ = 0;
  std::array<QCheckBox*, kFieldCount> fields_{};
  std::array<QCheckBox*, kFileCount> files_{};
};
