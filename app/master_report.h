#pragma once
// The program-wide master report: the loaded layout and the user's report
// settings (coverage colours, colour override, export options, units). It
// never holds a job; every document works on a copy of it.

#include "report/template.h"

class KFX_ConfigFile;

TALVO::REPORT::TEMPLATE& TheMasterReport();

// Reads the colour override, the three coverage colours and the export
// options (the two switches and the weather columns) from the settings store
// into the master report.
void LoadReportSettings(KFX_ConfigFile& config);
// The weather columns of the shapefile export as the settings store holds
// them now ("Export.WeatherSettings", which the weather dialog writes).
coverage::WeatherExportMasks ExportWeatherSetting(KFX_ConfigFile& config);
// Writes the colour override and the three colours back (the export options
// are never written back).
void SaveReportSettings(KFX_ConfigFile& config);
