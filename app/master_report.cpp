/*
 * Carries report settings between the settings store and a single master report that lives as long
 * as the process. Loading fills the master with the colour override, the three colours and the
 * export options; saving reads only the override and the colours back out of it. A save therefore
 * writes whatever the master holds at that moment, so it belongs after a load.
 */
#include "app/master_report.h"

#include "core/config_file.h"
#include "export/coverage_map_shapefile.h"

using TALVO::REPORT::TEMPLATE;

TEMPLATE& TheMasterReport() {
  static TEMPLATE master;
  return master;
}

void LoadReportSettings(KFX_ConfigFile& config) {
  TEMPLATE& master = TheMasterReport();
  master.SetColorOverride(config.GetBool("CoverageMap.Colors.Override", false, false));
  TALVO::REPORT::CoverageColors colors;
  // The store deals in int and the master in uint32_t, hence the casts here and the reverse ones
  // in SaveReportSettings.
  colors.high = static_cast<uint32_t>(config.GetInt("CoverageMap.Colors.high", 16711680, false));
  colors.ok = static_cast<uint32_t>(config.GetInt("CoverageMap.Colors.ok", 65280, false));
  colors.low = static_cast<uint32_t>(config.GetInt("CoverageMap.Colors.low", 255, false));
  master.SetCoverageColors(colors);
  TALVO::REPORT::ExportOptions options;
  options.zeroRate = config.GetBool("Export.ZeroRate", true, true);
  options.filter = config.GetBool("Export.Filter", true, true);
  options.holesLayer = config.GetBool("Export.HolesLayer", false, true);
  options.weather = ExportWeatherSetting(config);
  master.SetExportOptions(options);
}

coverage::WeatherExportMasks ExportWeatherSetting(KFX_ConfigFile& config) {
  return TALVO::REPORT::ParseWeatherSettings(config.GetString("Export.WeatherSettings", "FF,2F", false));
}

void SaveReportSettings(KFX_ConfigFile& config) {
  TEMPLATE& master = TheMasterReport();
  config.SetBool("CoverageMap.Colors.Override", master.GetColorOverride());
  const TALVO::REPORT::CoverageColors& colors = master.GetCoverageColors();
  config.SetInt("CoverageMap.Colors.high", static_cast<int>(colors.high));
  config.SetInt("CoverageMap.Colors.ok", static_cast<int>(colors.ok));
  config.SetInt("CoverageMap.Colors.low", static_cast<int>(colors.low));
}
