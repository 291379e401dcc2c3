#pragma once
// The application figures as the user reads them: areas in the user's units
// (acres, or hectares with units 2), shares in per cent, quantities as the
// field computer logged them, and the report block's keys, set through
// JobReportFields in every product section:
//
//   Quality.SwathArea     the sum of the product's swath areas
//   Quality.NetArea       the product's net area (their union)
//   Quality.Overlap       overlap area's share of the net area, per cent
//   Quality.Holes         hole count and their total area
//   Quality.OnTarget      share of the swath area on target, per cent
//   Quality.Within10      share within ±10 % of the target rate, per cent
//   Quality.ProductUsed   the quantity the swaths imply beside the logged one
//
// Every key reads "N/A" without figures (a job without GPS data).

#include <string>

#include "jobdata/job_settings.h"
#include "jobdata/report_fields.h"
#include "quality/application_quality.h"

namespace quality {

inline constexpr const char* kQualityKeys[] = {"Quality.SwathArea", "Quality.NetArea",  "Quality.Overlap", "Quality.Holes",
                                               "Quality.OnTarget", "Quality.Within10", "Quality.ProductUsed"};

// Square metres as "12.3 Acres" or "5.0 Hectares".
std::string AreaText(double squareMetres, int units);
// A share (0 to 1) as "12.3 %".
std::string ShareText(double share);
// "2 (0.05 Acres)".
std::string HolesText(const HoleFigures& holes, int units);
// "495.8 implied / 497.0 logged"; the logged figure "N/A" with
// `manualConsoleDisplay`, as the report's applied volume.
std::string ProductUsedText(const RateAccuracy& rates, bool manualConsoleDisplay);
// Seconds as "1 h 05 min 09 s".
std::string DurationText(double seconds);
// Metres a second as "8.1 KPH" or "5.0 MPH".
std::string SpeedText(double metresPerSecond, int units);
// Square metres an hour as "3.2 Hectares/h" or "7.9 Acres/h".
std::string AreaRateText(double squareMetresPerHour, int units);

// Shows product i's figures in product section i; `figures` null shows
// "N/A" in every section.
void BindQualityFields(JobReportFields& fields, const JobQuality* figures, const JobSettings& settings);

}  // namespace quality
