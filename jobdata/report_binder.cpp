/*
 * Turns a job's collected records into report texts, visibility flags and legend colours, written
 * by key through JobReportFields. Bind picks the items by the kind of record but reads the values
 * from the shared job model, so a record has to be collected before it is bound. Product records
 * go on to BindProduct, which needs the section that a job close record has made room for and
 * takes the channel numbering from the chain. Speed and coverage results are bound separately,
 * from the job facts and from a coverage pass.
 */
#include "jobdata/report_binder.h"

#include <locale.h>

#include <ctime>
#include <string>

#include "core/c_number.h"
#include "core/string_table.h"
#include "core/string_ids.h"
#include "core/unit_constants.h"
#include "jobdata/coverage_pass.h"

namespace {

using namespace kfx_units;

constexpr const char kDateFormat[] = "%b %d, %Y, %I:%M:%S %p";

// FDAT_Text results are string views, which do not convert to std::string implicitly; the setters
// take a std::string, so the copy is spelled out here.
std::string Str(std::string_view text) { return std::string(text); }

// strftime in the C locale, so month names and AM/PM stay English.
std::string FormatTime(const std::tm& tm) {
  // Created once, on the first call, and kept for the life of the process.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[64];
  // The result has a form such as "Mar 05, 2024, 02:07:09 PM", 25 characters, well inside the
  // buffer. strftime_l returns the length without the terminator, which is what the string is
  // built from.
  std::size_t n = strftime_l(buf, sizeof buf, kDateFormat, &tm, cLocale);
  return std::string(buf, n);
}

}  // namespace

// Only references are kept, so the four objects must outlive the binder. In return each call sees
// the job, facts and settings as they are at that moment, including what was collected since the
// last call.
JobReportBinder::JobReportBinder(JobReportFields& fields, const JobModel& job, const JobFacts& facts,
                                 const JobSettings& settings)
    : fields_(fields), job_(job), facts_(facts), settings_(settings) {}

// The logged fields are formatted as they stand, with no time zone conversion. A second of 60 is
// accepted, as struct tm allows it for leap seconds.
std::string JobReportBinder::JobTime(const FDAT_SYSTEMTIME& t) {
  bool valid = t.year >= 1900 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 &&
               t.minute <= 59 && t.second <= 60;
  std::tm tm{};
  if (valid) {
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_wday = t.dayOfWeek % 7;
  } else {
    // Time zero goes through the local time zone, so the text differs by place: five hours behind
    // UTC it reads "Dec 31, 1969, 07:00:00 PM".
    std::time_t zero = 0;
    localtime_r(&zero, &tm);
  }
  return FormatTime(tm);
}

std::string JobReportBinder::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return FormatTime(tm);
}

void JobReportBinder::BindFile(const std::string& fileName, const std::string& programVersion,
                               const std::string& now) {
  fields_.SetText("Title.File", fileName);
  fields_.SetText("Title.Version", programVersion);
  fields_.SetText("Title.StartDate", now);
  fields_.SetText("Title.EndDate", now);
}

// The record supplies only its kind, the product index and the section count; the texts come from
// the job model, which must already hold the record.
void JobReportBinder::Bind(const CollectedRecord& record, double formatVersion) {
  switch (record.kind) {
    case CollectedRecord::kJobClose:
      // The sections must exist before the product records arrive, because BindProduct does
      // nothing for a product without one.
      if (record.productsResized) fields_.SetProductSectionCount(record.productCount);
      fields_.SetText("Title.StartDate", JobTime(job_.jobClose.start));
      fields_.SetText("Title.EndDate", JobTime(job_.jobClose.end));
      break;
    case CollectedRecord::kCustomer:
      fields_.SetText("Customer.Name", Str(FDAT_Text(job_.customer.name)));
      fields_.SetText("Customer.Address", Str(FDAT_Text(job_.customer.address)));
      fields_.SetText("Customer.Number", Str(FDAT_Text(job_.customer.number)));
      break;
    case CollectedRecord::kApplicator:
      fields_.SetText("Operator.Name", Str(FDAT_Text(job_.applicator.name)));
      fields_.SetText("Operator.Address", Str(FDAT_Text(job_.applicator.address)));
      fields_.SetText("Operator.License", Str(FDAT_Text(job_.applicator.licence)));
      break;
    case CollectedRecord::kFieldCondition:
      // "ApplicaionType" is the key the layout files use; keep its spelling.
      fields_.SetText("Field.ApplicaionType", Str(FDAT_Text(job_.fieldCondition.applicationType)));
      fields_.SetText("Field.SoilCondition", Str(FDAT_Text(job_.fieldCondition.soilCondition)));
      fields_.SetText("Field.Moisture", Str(FDAT_Text(job_.fieldCondition.moisture)));
      break;
    case CollectedRecord::kFieldInfo: {
      const FDAT_APPLRPT_FLDINFO& f = job_.fieldInfo;
      fields_.SetText("Field.Name", Str(FDAT_Text(f.name)));
      fields_.SetText("Field.Section", Str(FDAT_Text(f.section)));
      fields_.SetText("Field.County", Str(FDAT_Text(f.county)));
      fields_.SetText("Field.Township", Str(FDAT_Text(f.township)));
      fields_.SetText("Field.Crop", Str(FDAT_Text(f.crop)));
      fields_.SetText("Field.Area", Str(FDAT_Text(f.area)));
      // Only format versions above 0.1 carry the boundary fields.
      fields_.SetText("Field.BoundaryArea", formatVersion > 0.1 ? Str(FDAT_Text(f.boundaryArea)) : "N/A");
      break;
    }
    case CollectedRecord::kMisc:
      fields_.SetText("Equipment.TipSize", Str(FDAT_Text(job_.misc.tipSize)));
      fields_.SetText("Notes.Notes", Str(FDAT_Text(job_.misc.notes)));
      break;
    case CollectedRecord::kWeather: {
      const FDAT_APPLRPT_WEATHER& w = job_.weather;
      fields_.SetText("Weather.ObservationTime", Str(FDAT_Text(w.observationTime)));
      fields_.SetText("Weather.Temperature", Str(FDAT_Text(w.temperature)));
      fields_.SetText("Weather.WindSpeed", Str(FDAT_Text(w.windSpeed)));
      fields_.SetText("Weather.Humidity", Str(FDAT_Text(w.humidity)));
      fields_.SetText("Weather.Direction", Str(FDAT_Text(w.windDirection)));
      break;
    }
    case CollectedRecord::kProduct:
      BindProduct(record.product);
      break;
    // The other kinds, booms and the product chain among them, set no item here. A chain shows
    // through the products bound after it, as BindProduct reads the chain afresh each time.
    default:
      break;
  }
}

// Walks the channels in order, passing over those chained under another channel, and returns the
// one at position j. With channels 0 and 1 chained, master 0 and channel 2 free, product 0 gives 0
// and product 1 gives 2. Without chaining the product index is the channel.
int JobReportBinder::ProductNumber(int j) const {
  if (!facts_.chainingActive) return j;
  const FDAT_PRODCHAIN& chain = job_.productChain;
  for (int n = 0, position = 0; n < FDAT_MAX_CHANNELS; ++n) {
    // A skipped channel does not advance the position, so later channels move up to fill its
    // place.
    if (chain.inChain[n] && n != facts_.chainMaster) continue;
    if (position++ == j) return n;
  }
  return -1;
}

std::string JobReportBinder::ProductTitle(int j) const {
  // Channels count from 0 and titles from 1, so channel 2 is shown as number 3; a result of -1 is
  // shown as 0.
  return KFX_FormatStringId(IDS_PRODUCT_NUMBER, static_cast<unsigned>(ProductNumber(j) + 1));
}

std::string JobReportBinder::AppliedArea(int j) const {
  // The index is not checked, so j must be below the job's product count.
  const FDAT_PRODUCT_INFORMATION& p = job_.products[static_cast<std::size_t>(j)];
  // The record holds square metres: 25000 reads as 2.5 hectares when units is 2.
  return settings_.units == 2 ? KFX_FormatStringId(IDS_AREA_HECTARES, p.appliedArea / kSquareMetresPerHectare)
                              : KFX_FormatStringId(IDS_AREA_ACRES, p.appliedArea / kSquareMetresPerAcre);
}

void JobReportBinder::BindProduct(int j) {
  if (!fields_.HasProductSection(j)) return;
  const FDAT_PRODUCT_INFORMATION& p = job_.products[static_cast<std::size_t>(j)];
  const std::string name = Str(FDAT_Text(p.name));
  if (name == "Not Available") fields_.SetProductSectionHidden(j, true);
  fields_.SetProductText(j, "Product.Title", ProductTitle(j));

  // The chain master's section lists the chained products in chain order.
  const FDAT_PRODCHAIN& chain = job_.productChain;
  if (facts_.chainingActive && ProductNumber(j) == facts_.chainMaster) {
    std::string chained;
    // The chain byte is the channel's place in the chain, and 0 never matches because order starts
    // at 1. Bytes 1, 3, 2 for the first three channels give "1, 3, 2": channel 1, then channel 3
    // with place 2, then channel 2 with place 3.
    for (int order = 1; order <= FDAT_MAX_CHANNELS; ++order)
      for (int n = 0; n < FDAT_MAX_CHANNELS; ++n)
        if (chain.inChain[n] == order) chained += (chained.empty() ? "" : ", ") + std::to_string(n + 1);
    fields_.SetProductText(j, "Product.Label.Chained", KFX_LoadString(IDS_CHAINED_PRODUCTS));
    fields_.SetProductText(j, "Product.Chained", chained);
    fields_.SetProductHidden(j, "Product.Label.Chained", false);
    fields_.SetProductHidden(j, "Product.Chained", false);
  } else {
    // Hidden explicitly, since an earlier record may have shown these items for the same section.
    fields_.SetProductHidden(j, "Product.Label.Chained", true);
    fields_.SetProductHidden(j, "Product.Chained", true);
  }
  fields_.SetProductText(j, "Product.Name", name);
  fields_.SetProductText(j, "Product.AppliedArea", AppliedArea(j));

  // A single-coloured product keeps only the OK entry of the legend; the low and high boxes and
  // labels are hidden, though their fills are still set below.
  const bool single = p.singleColor != 0;
  for (const char* key : {"Map.Legend.Label.Low", "Map.Legend.Box.Coverage.Low", "Map.Legend.Label.High",
                          "Map.Legend.Box.Coverage.High"})
    fields_.SetProductHidden(j, key, single);
  fields_.SetProductFill(j, "Map.Legend.Box.Coverage.Low", settings_.colors.low);
  fields_.SetProductFill(j, "Map.Legend.Box.Coverage.OK", settings_.colors.ok);
  fields_.SetProductFill(j, "Map.Legend.Box.Coverage.High", settings_.colors.high);

  // Items that describe one plain product. A mix hides them and a plain product shows them again,
  // so a later record can switch the section either way.
  static const char* const kProductOnly[] = {
      "Product.Label.Manufacturer", "Product.Label.EPA#",         "Product.Label.TargetPests",
      "Product.Label.NH3TankNumber", "Product.Manufacturer",      "Product.EPA#",
      "Product.TargetPests",        "Product.NH3TankNumberLine1", "Product.NH3TankNumberLine2"};
  // A layout may have no mix section; the product section is still set up as a mix then, without
  // the ingredient lines.
  const bool mix = fields_.HasMixSection(j);
  if (p.isMix) {
    fields_.SetProductHidden(j, "Product.Title.Mix", false);
    for (const char* key : kProductOnly) fields_.SetProductHidden(j, key, true);
    if (mix) {
      fields_.SetMixSectionHidden(j, false);
      fields_.SetMixText(j, "Product.Name", name);
      for (int i = 0; i < FDAT_INGREDIENTS; ++i) {
        const FDAT_INGREDIENT& g = p.ingredients[i];
        auto set = [&](const char* keyFormat, std::string_view value) {
          // The layout numbers ingredients from 1, so index 0 fills "Mix.Name.1".
          fields_.SetMixText(j, KFX_Format(keyFormat, i + 1).c_str(), Str(value));
        };
        set("Mix.Name.%d", FDAT_Text(g.name));
        set("Mix.Manufacturer.%d", FDAT_Text(g.manufacturer));
        set("Mix.EPA#.%d", FDAT_Text(g.epaNumber));
        set("Mix.TargetPests.%d", FDAT_Text(g.targetPests));
        set("Mix.Ratio.%d", FDAT_Text(g.ratio));
      }
    }
  } else {
    if (mix) fields_.SetMixSectionHidden(j, true);
    fields_.SetProductHidden(j, "Product.Title.Mix", true);
    for (const char* key : kProductOnly) fields_.SetProductHidden(j, key, false);
    fields_.SetProductText(j, "Product.Manufacturer", Str(FDAT_Text(p.manufacturer)));
    fields_.SetProductText(j, "Product.EPA#", Str(FDAT_Text(p.epaNumber)));
    fields_.SetProductText(j, "Product.TargetPests", Str(FDAT_Text(p.targetPests)));
    fields_.SetProductText(j, "Product.NH3TankNumberLine1", Str(FDAT_Text(p.tankNumber)));
    // The tank number goes on the first line only; the second is cleared of any earlier text.
    fields_.SetProductText(j, "Product.NH3TankNumberLine2", "");
  }
}

void JobReportBinder::BindSpeed() {
  // The average is in metres per second, so dividing by the value of one KPH or MPH converts it: 5
  // m/s reads "18.0 KPH" or "11.2 MPH".
  const double speed = facts_.averageSpeed;
  fields_.SetText("Equipment.Speed", settings_.units == 2 ? KFX_Format("%0.1lf KPH", speed / kMetresPerSecondPerKph)
                                                          : KFX_Format("%0.1lf MPH", speed / kMetresPerSecondPerMph));
}

void JobReportBinder::BindCoverageResults(const CoveragePass& pass) {
  const bool na = settings_.manualConsoleDisplay;
  for (int i = 0; i < pass.ProductCount(); ++i) {
    // The pass may count more products than the report has sections; those without one are passed
    // over.
    if (!fields_.HasProductSection(i)) continue;
    // The legend shows the colours the map was drawn with: the job's colour
    // block, which a product bound before the job's colours came could not.
    fields_.SetProductFill(i, "Map.Legend.Box.Coverage.Low", job_.misc.colorLow);
    fields_.SetProductFill(i, "Map.Legend.Box.Coverage.OK", job_.misc.colorOk);
    fields_.SetProductFill(i, "Map.Legend.Box.Coverage.High", job_.misc.colorHigh);
    const CoveragePass::ProductResult& r = pass.Result(i);
    fields_.SetProductText(i, "Product.TargetMin", na ? "N/A" : KFX_Format("%0.2lf", r.targetMinimum));
    // With a single target the minimum's label becomes the target rate label and the maximum is
    // hidden. The other branch sets the same label and flags back, so the results can be bound
    // again after a new pass.
    if (r.SingleTarget()) {
      fields_.SetProductText(i, "Product.Label.TargetMin", KFX_LoadString(IDS_TARGET_RATE));
      fields_.SetProductHidden(i, "Product.Label.TargetMax", true);
      fields_.SetProductHidden(i, "Product.TargetMax", true);
    } else {
      fields_.SetProductText(i, "Product.Label.TargetMin", KFX_LoadString(IDS_TARGET_MIN));
      fields_.SetProductText(i, "Product.TargetMax", KFX_Format("%0.2lf", r.targetMaximum));
      fields_.SetProductHidden(i, "Product.Label.TargetMax", false);
      fields_.SetProductHidden(i, "Product.TargetMax", false);
    }
    fields_.SetProductText(i, "Product.AppliedVolume", pass.AppliedVolumeText(i));
  }
}
