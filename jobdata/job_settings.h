#pragma once
// The user's report settings that the passes over a job log read: the
// coverage colours and whether they override the job's own, the export
// switches and weather columns, the units of the applied areas and speed, and the display
// switches of the coverage maps.

#include <cstdint>

#include "coverage/coverage_map.h"

// Coverage colours, 0x00BBGGRR.
struct CoverageColors {
  uint32_t high = 0xFF0000;  // blue
  uint32_t ok = 0x00FF00;    // green
  uint32_t low = 0x0000FF;   // red
};

struct ExportOptions {
  ExportOptions() = default;
  ExportOptions(bool zeroRate, bool filter, coverage::WeatherExportMasks weather = {})
      : zeroRate(zeroRate), filter(filter), weather(weather) {}

  bool zeroRate = false;  // zero-rate shapes exported
  bool filter = false;    // boom overlap filtered
  // A polygon layer of each product's holes beside the product layers (the
  // settings store's "Export.HolesLayer"; off by default).
  bool holesLayer = false;
  // The weather columns of the shapefiles and the layers that get them (the
  // settings store's "Export.WeatherSettings"; by default "FF,2F").
  coverage::WeatherExportMasks weather;
};

struct JobSettings {
  CoverageColors colors;
  bool colorOverride = false;
  ExportOptions exportOptions;
  // 2: metric (hectares, KPH); anything else: acres and MPH.
  int units = 0;
  // Rates shown as the console shows them: applied volumes and target
  // ranges read "N/A", and zero rates are flagged to the maps.
  bool manualConsoleDisplay = false;
  // The coverage maps classify low and high (multicolour) or only "on".
  bool multiColor = false;
  bool zeroRateShown = false;
};
