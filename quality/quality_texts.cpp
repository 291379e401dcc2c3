/*
 * Turns quality figures into the texts of the job report. The small formatters each convert from
 * metres or seconds to the unit shown, with units == 2 choosing hectares and KPH and any other
 * value acres and MPH. BindQualityFields calls those for area, share, holes and product used, and
 * writes the results into the fields of each product section.
 */
#include "quality/quality_texts.h"

#include <cmath>

#include "core/c_number.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "core/unit_constants.h"

namespace quality {

using namespace kfx_units;

std::string AreaText(double squareMetres, int units) {
  return units == 2 ? KFX_FormatStringId(IDS_AREA_HECTARES, squareMetres / kSquareMetresPerHectare)
                    : KFX_FormatStringId(IDS_AREA_ACRES, squareMetres / kSquareMetresPerAcre);
}

std::string ShareText(double share) {
  // The raster's net area may pass the exact swath area by a few cells: a
  // share that rounds to nothing reads 0.0, never -0.0.
  double percent = std::isfinite(share) ? share * 100 : 0;
  // A share of -0.0003 is -0.03 percent and becomes 0, while -0.002 is -0.2 percent and keeps its
  // sign. NaN and infinity were already turned into 0.
  if (std::fabs(percent) < 0.05) percent = 0;
  return KFX_FormatStringId(IDS_SUMMARY_PERCENT, percent);
}

std::string HolesText(const HoleFigures& holes, int units) {
  return units == 2 ? KFX_FormatStringId(IDS_QUALITY_HOLES_HECTARES, holes.count,
                                         holes.totalArea / kSquareMetresPerHectare)
                    : KFX_FormatStringId(IDS_QUALITY_HOLES_ACRES, holes.count, holes.totalArea / kSquareMetresPerAcre);
}

std::string ProductUsedText(const RateAccuracy& rates, bool manualConsoleDisplay) {
  // In this mode the logged volume is not read, and N/A stands in its place.
  if (manualConsoleDisplay) return KFX_Format("%0.1lf / N/A", rates.impliedQuantity);
  return KFX_FormatStringId(IDS_QUALITY_PRODUCT_USED, rates.impliedQuantity, rates.loggedVolume);
}

std::string DurationText(double seconds) {
  // Rounding to whole seconds comes before the split, so 3599.6 reads as 1 hour, 0 minutes, 0
  // seconds and not as 59 minutes and 60 seconds. Zero, negative and non-finite durations all give
  // 0.
  const long long total = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
  return KFX_FormatStringId(IDS_SUMMARY_DURATION, static_cast<int>(total / 3600), static_cast<int>(total / 60 % 60),
                            static_cast<int>(total % 60));
}

std::string SpeedText(double metresPerSecond, int units) {
  return units == 2 ? KFX_Format("%0.1lf KPH", metresPerSecond / kMetresPerSecondPerKph)
                    : KFX_Format("%0.1lf MPH", metresPerSecond / kMetresPerSecondPerMph);
}

std::string AreaRateText(double squareMetresPerHour, int units) {
  return units == 2 ? KFX_FormatStringId(IDS_SUMMARY_HECTARES_PER_HOUR, squareMetresPerHour / kSquareMetresPerHectare)
                    : KFX_FormatStringId(IDS_SUMMARY_ACRES_PER_HOUR, squareMetresPerHour / kSquareMetresPerAcre);
}

// Sections and products are matched by index. A null `figures` or a list shorter than the sections
// is allowed.
void BindQualityFields(JobReportFields& fields, const JobQuality* figures, const JobSettings& settings) {
  const int sections = fields.ProductSectionCount();
  for (int i = 0; i < sections; ++i) {
    if (!fields.HasProductSection(i)) continue;
    const ProductQuality* q =
        figures && i < static_cast<int>(figures->products.size()) ? &figures->products[static_cast<std::size_t>(i)]
                                                                  : nullptr;
    if (!q) {
      // A key set further down must also be in kQualityKeys, or its field gets no N/A when the
      // product has no figures.
      for (const char* key : kQualityKeys) fields.SetProductText(i, key, "N/A");
      continue;
    }
    fields.SetProductText(i, "Quality.SwathArea", AreaText(q->swathArea, settings.units));
    fields.SetProductText(i, "Quality.NetArea", AreaText(q->netArea, settings.units));
    fields.SetProductText(i, "Quality.Overlap", ShareText(q->overlapShare));
    fields.SetProductText(i, "Quality.Holes", HolesText(q->holes, settings.units));
    fields.SetProductText(i, "Quality.OnTarget", ShareText(q->rates.onTargetShare));
    fields.SetProductText(i, "Quality.Within10", ShareText(q->rates.within10Share));
    fields.SetProductText(i, "Quality.ProductUsed", ProductUsedText(q->rates, settings.manualConsoleDisplay));
  }
}

}  // namespace quality
