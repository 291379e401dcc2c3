/*
 * Turns an opened job log into a JobSummary and writes that summary as a table, a JSON object or
 * CSV rows. SummarizeDocument fills the structure first; the writers only read it, so one summary
 * can be written in several forms. Logged texts are Windows-1252 and become UTF-8 as they are
 * written out. Areas are held in square metres: the table and the CSV convert most of them to the
 * summary's units, the JSON none. Whether an application figure is a number or that form's mark
 * for a missing one is decided by hasFigures and FiguresOf.
 */
#include "app/job_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/fdat_viewer_doc.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "core/unit_constants.h"
#include "platform/windows1252.h"
#include "report/template.h"

namespace {

using namespace kfx_units;

// For Windows-1252 text only, and only once: a byte E9 becomes C3 A9, and a second pass would turn
// those two bytes into two wrong characters.
std::string Utf8(std::string_view text) { return KFX_Windows1252ToUtf8(text); }

// The field is taken as a reference to its array, not as a pointer, so its size is still part of
// its type where FDAT_Text is called.
template <std::size_t N>
std::string Field(const char (&field)[N]) {
  return Utf8(FDAT_Text(field));
}

bool Metric(const JobSummary& s) { return s.units == 2; }

// Divides, since the constants are square metres per unit: 25000 square metres are 2.5 hectares.
double AreaInUnits(const JobSummary& s, double squareMetres) {
  return squareMetres / (Metric(s) ? kSquareMetresPerHectare : kSquareMetresPerAcre);
}

// The format must take exactly one double. A result longer than 63 characters is cut, not written
// past the buffer.
std::string Printf(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A JSON or CSV number: enough digits to read back the same double's
// figures for people ("%.10g"); JSON's null for what is not finite.
std::string Number(double value) { return std::isfinite(value) ? Printf("%.10g", value) : std::string("null"); }
// Writes every digit, where Number keeps ten: 12345678901 would come out of Number as
// 1.23456789e+10.
std::string Integer(long long value) { return std::to_string(value); }

// ISO 8601 local time of a logged time; empty when it holds none.
std::string IsoTime(const FDAT_SYSTEMTIME& t) {
  // A zeroed time already fails on its year. Second 60 is let through for a leap second.
  const bool valid = t.year >= 1900 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 &&
                     t.minute <= 59 && t.second <= 60;
  if (!valid) return "";
  char buffer[32];
  // Zero-padded so that the texts sort by time: 7 March 2021, 9:05 gives "2021-03-07T09:05:00". No
  // zone is added, because the time is local.
  std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

// Expects UTF-8. The loop variable is unsigned so that bytes from 0x80 up are not negative, which
// would put them below 0x20 and escape them as control characters.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// For values where empty means unknown, such as the times of IsoTime. The job's names go to
// JsonString directly, so an empty name stays "" there.
std::string JsonTextOrNull(const std::string& text) { return text.empty() ? std::string("null") : JsonString(text); }

// The labels of a packed string-table entry ("a|b|c"), UTF-8.
std::vector<std::string> Labels(const std::string& packed) {
  // Empty pieces are kept so that later labels do not move up: "a||c" gives three labels, and an
  // empty entry gives one empty label.
  std::vector<std::string> labels;
  std::size_t at = 0;
  for (;;) {
    const std::size_t bar = packed.find('|', at);
    labels.push_back(Utf8(packed.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return labels;
}

// An entry with fewer labels than the caller expects gives an empty label instead of a read past
// the end.
std::string Label(const std::vector<std::string>& labels, std::size_t i) { return i < labels.size() ? labels[i] : ""; }

// Rounds to whole seconds before splitting, so that the carry reaches the minutes and hours:
// 3599.6 gives "1:00:00", not "0:59:60". Hours are not wrapped into days: 90000 gives "25:00:00".
// Negative values count as 0, and so does NaN, but only because 0.0 is the first argument of
// std::max.
std::string Duration(double seconds) {
  const long long s = std::llround(std::max(0.0, seconds));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  return buffer;
}

// An area as the report writes it ("12.3 Hectares"), Windows-1252.
std::string AreaText1252(const JobSummary& s, double squareMetres) {
  return Metric(s) ? KFX_FormatStringId(IDS_AREA_HECTARES, squareMetres / kSquareMetresPerHectare)
                   : KFX_FormatStringId(IDS_AREA_ACRES, squareMetres / kSquareMetresPerAcre);
}

// The form for direct output. Text that goes into another string-table format takes AreaText1252
// instead and is converted with the whole.
std::string AreaText(const JobSummary& s, double squareMetres) { return Utf8(AreaText1252(s, squareMetres)); }

std::string SpeedText(const JobSummary& s, double metresPerSecond) {
  return Metric(s) ? Printf("%0.1lf KPH", metresPerSecond / kMetresPerSecondPerKph)
                   : Printf("%0.1lf MPH", metresPerSecond / kMetresPerSecondPerMph);
}

// Takes a share from 0 to 1: 0.125 gives "12.5 %".
std::string Percent(double share) { return Printf("%0.1lf %%", share * 100.0); }

// The CSV's area unit, for the header names.
const char* AreaUnit(int units) { return units == 2 ? "ha" : "ac"; }

// Quotes the fields itself, so callers pass them raw; a field already run through CsvField would
// get its quotes doubled. The last line of a file ends in CRLF as well.
void AddRow(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + CsvField(fields[i]);
  out += "\r\n";
}

std::string HeaderLine(const std::vector<std::string>& names) {
  std::string out;
  AddRow(out, names);
  return out;
}

// Pairs figures with products by index. Null when the job has no figures or the analysis gave
// fewer products than the job lists, so callers must test it. The pointer leads into the summary
// and is valid only as long as that is neither changed nor destroyed.
const quality::ProductQuality* FiguresOf(const JobSummary& s, std::size_t i) {
  return s.hasFigures && i < s.figures.products.size() ? &s.figures.products[i] : nullptr;
}

}  // namespace

// Inside the quotes a quote is doubled: a "b" becomes "a ""b""". Text with none of the four
// characters is returned unchanged, spaces included.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Checks one sequence at a time. A valid one is copied whole; otherwise a single byte is converted
// and the scan goes on at the next byte, so one bad byte does not spoil the text after it.
std::string Utf8OfBytes(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  for (std::size_t at = 0; at < n;) {
    const unsigned char c = b[at];
    std::size_t length = 0;
    char32_t low = 0;
    // The first byte gives the length and the smallest code that length may hold. Bytes 80 to BF
    // (continuations), C0 and C1 (always overlong) and F5 up (beyond U+10FFFF) keep length 0 and
    // are invalid.
    if (c < 0x80) length = 1;
    else if (c >= 0xC2 && c <= 0xDF) length = 2, low = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, low = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, low = 0x10000;
    // Tested before the loop below, which would otherwise read past the end when the text stops in
    // the middle of a sequence.
    bool valid = length > 0 && at + length <= n;
    // Keeps the payload bits of the first byte; each further byte adds six. C3 B1 gives 3, then 3
    // * 64 + 0x31 = 0xF1, which is ñ.
    char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (b[at + k] & 0xC0) == 0x80;
      code = (code << 6) | (b[at + k] & 0x3F);
    }
    // Refuses what has the right shape but is not UTF-8: overlong forms (E0 80 80 decodes to 0,
    // below 0x800), surrogates and codes above U+10FFFF.
    valid = valid && code >= low && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(bytes, at, length);
      at += length;
    } else {
      // Takes only the one byte, since those after it may be good text. In "Espa", F1, "ol" the F1
      // announces four bytes but three are left, so it becomes ñ and the "o" is read on its own.
      KFX_AppendWindows1252AsUtf8(out, c);
      ++at;
    }
  }
  return out;
}

// Converts first, so that the loop can rely on valid UTF-8, where C2 is always the first byte of a
// pair. A backslash in the text is not escaped, so the result is for reading, not for turning
// back.
std::string VisibleText(const std::string& text) {
  const std::string utf8 = Utf8OfBytes(text);
  std::string out;
  out.reserve(utf8.size());
  char buffer[16];
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(utf8[at]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else if (c == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[at + 1]) <= 0x9F) {
      // A C1 control (U+0080 to U+009F), which some terminals obey too.
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(utf8[++at]));
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Starts from an empty summary, so nothing of an earlier job is left in a reused one. The path is
// set before any check and is there after a failure too.
KFX_Status SummarizeDocument(const CFdatViewerDoc& document, const std::string& jobLog, JobSummary& summary,
                             int threads) {
  summary = JobSummary();
  summary.jobLog = jobLog;
  const TALVO::REPORT::TEMPLATE* report = document.Report();
  if (!report || !document.JobLogRead()) return KFX_Status(KFX_Status::Code::kInvalidInput, IDS_SUMMARY_NOT_A_JOB_LOG);
  summary.job = report->GetJobData();
  summary.units = report->GetUnits();
  quality::QualityOptions options;
  options.threads = threads;
  const KFX_Status status = quality::AnalyzeJob(report->GetJobData(), report->GetJobFacts(),
                                                report->GetSettings().manualConsoleDisplay, options, summary.figures);
  // No positions is a success without figures. The figures are cleared because the analysis was
  // given them to fill and may have left a part behind.
  if (status.code() == KFX_Status::Code::kNoGpsData) {
    summary.figures = quality::JobQuality();
    return KFX_Status();
  }
  if (!status.ok()) return status;
  // Set only once the analysis has succeeded; after another failure the job and units are filled
  // in but this stays false.
  summary.hasFigures = true;
  return KFX_Status();
}

// The numbers given to Label are positions in the packed string-table entries, so a row added or
// moved here needs the same change in those entries, in every language.
std::string SummaryTable(const JobSummary& s) {
  const std::vector<std::string> job = Labels(KFX_LoadString(IDS_SUMMARY_JOB_LABELS));
  const std::string na = Utf8(KFX_LoadString(IDS_SUMMARY_NO_GPS));
  std::vector<std::pair<std::string, std::string>> rows;
  const JobModel& m = s.job;
  // The path goes through Utf8OfBytes and not Utf8, because it may already be UTF-8. The second
  // pass inside VisibleText leaves valid UTF-8 as it is.
  rows.push_back({Label(job, 0), Utf8OfBytes(s.jobLog)});
  rows.push_back({Label(job, 1), IsoTime(m.jobClose.start)});
  rows.push_back({Label(job, 2), IsoTime(m.jobClose.end)});
  rows.push_back({Label(job, 3), Field(m.fieldInfo.name)});
  rows.push_back({Label(job, 4), Field(m.fieldInfo.crop)});
  rows.push_back({Label(job, 5), Field(m.customer.name)});
  rows.push_back({Label(job, 6), Field(m.applicator.name)});
  rows.push_back({Label(job, 7), Field(m.applicator.licence)});
  const quality::TimeFigures& t = s.figures.time;
  const bool f = s.hasFigures;
  rows.push_back({Label(job, 8), f ? AreaText(s, s.figures.netArea) : na});
  rows.push_back({Label(job, 9), f ? Duration(t.workingSeconds) : na});
  rows.push_back({Label(job, 10), f ? Duration(t.movingOffSeconds) : na});
  rows.push_back({Label(job, 11), f ? Duration(t.standingOffSeconds) : na});
  rows.push_back({Label(job, 12), f ? Duration(t.pausedSeconds) : na});
  rows.push_back({Label(job, 13), f ? SpeedText(s, t.averageWorkingSpeed) : na});
  // The area is put in as Windows-1252 and the finished text is converted once; AreaText here
  // would convert it twice. The temporary string lives until the whole expression is done, so its
  // c_str() stays valid for the call.
  rows.push_back({Label(job, 14), f ? Utf8(KFX_FormatStringId(IDS_PER_HOUR, AreaText1252(s, t.workedAreaPerHour).c_str())) : na});
  std::string out;
  // Values line up after the longest label (counted in characters).
  auto characters = [](const std::string& text) {
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuations (10xxxxxx), so "Año" is 3 characters
    // although it has 4 bytes.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
  };
  auto emit = [&out, &characters](const std::vector<std::pair<std::string, std::string>>& lines,
                                  const std::string& indent) {
    // The width is found for each block of lines, so every product lines up on its own. With
    // labels of 5 and 9 characters, 6 and 2 spaces follow the colons.
    std::size_t width = 0;
    for (const auto& line : lines) width = std::max(width, characters(line.first));
    for (const auto& line : lines)
      out += indent + line.first + ":" + std::string(width - characters(line.first) + 2, ' ') +
             VisibleText(line.second) + "\n";
  };
  emit(rows, "");
  for (std::size_t i = 0; i < m.products.size(); ++i) {
    const FDAT_PRODUCT_INFORMATION& p = m.products[i];
    const std::vector<std::string> l =
        Labels(KFX_FormatStringId(IDS_SUMMARY_PRODUCT_LABELS, static_cast<int>(i + 1)));
    const quality::ProductQuality* q = FiguresOf(s, i);
    std::vector<std::pair<std::string, std::string>> lines;
    // Label 0 is the block's heading, written below, so the values start at 1.
    lines.push_back({Label(l, 1), Field(p.name)});
    // Area and volume as logged do not depend on positions and are shown without figures too; the
    // rows after them need q.
    lines.push_back({Label(l, 2), AreaText(s, p.appliedArea)});
    lines.push_back({Label(l, 3), Printf("%0.1lf", p.appliedVolume)});
    lines.push_back({Label(l, 4), q ? AreaText(s, q->swathArea) : na});
    lines.push_back({Label(l, 5), q ? AreaText(s, q->netArea) : na});
    lines.push_back({Label(l, 6), q ? AreaText(s, q->overlapArea) + " (" + Percent(q->overlapShare) + ")" : na});
    lines.push_back({Label(l, 7), q ? std::to_string(q->holes.count) : na});
    // C2 B2 is the UTF-8 form of the superscript two. Holes are given in square metres whatever
    // the units setting.
    lines.push_back({Label(l, 8), q ? Printf("%0.1lf m\xC2\xB2", q->holes.totalArea) : na});
    lines.push_back({Label(l, 9), q ? Printf("%0.1lf m\xC2\xB2", q->holes.largestArea) : na});
    lines.push_back({Label(l, 10), q ? Percent(q->rates.lowShare) : na});
    lines.push_back({Label(l, 11), q ? Percent(q->rates.onTargetShare) : na});
    lines.push_back({Label(l, 12), q ? Percent(q->rates.highShare) : na});
    lines.push_back({Label(l, 13), q ? Percent(q->rates.within5Share) : na});
    lines.push_back({Label(l, 14), q ? Percent(q->rates.within10Share) : na});
    lines.push_back({Label(l, 15), q ? Printf("%0.2lf", q->rates.meanActual) : na});
    lines.push_back({Label(l, 16), q ? Printf("%0.2lf", q->rates.meanTarget) : na});
    lines.push_back({Label(l, 17), q ? Printf("%0.1lf", q->rates.impliedQuantity) : na});
    // The plus flag shows the sign of a surplus as well, such as +3.2.
    lines.push_back({Label(l, 18), q ? Printf("%+0.1lf", q->rates.quantityDifference) : na});
    out += "\n" + Label(l, 0) + "\n";
    emit(lines, "  ");
  }
  return out;
}

// Put together by hand on one line, keys in a fixed order. Every text must pass through JsonString
// and every double through Number, which keep quotes, control characters, infinities and NaN from
// breaking the JSON.
std::string SummaryJson(const JobSummary& s) {
  const JobModel& m = s.job;
  const quality::TimeFigures& t = s.figures.time;
  const bool f = s.hasFigures;
  // Its argument is read even without figures, which is harmless: s.figures is then still a
  // default object.
  auto fig = [f](double value) { return f ? Number(value) : std::string("null"); };
  std::string out = "{\"job\": {";
  out += "\"job_log\": " + JsonString(Utf8OfBytes(s.jobLog));
  out += ", \"start\": " + JsonTextOrNull(IsoTime(m.jobClose.start));
  out += ", \"end\": " + JsonTextOrNull(IsoTime(m.jobClose.end));
  out += ", \"field\": " + JsonString(Field(m.fieldInfo.name));
  out += ", \"crop\": " + JsonString(Field(m.fieldInfo.crop));
  out += ", \"customer\": " + JsonString(Field(m.customer.name));
  out += ", \"operator\": " + JsonString(Field(m.applicator.name));
  out += ", \"licence\": " + JsonString(Field(m.applicator.licence));
  out += ", \"gps\": " + std::string(f ? "true" : "false");
  out += ", \"net_area_m2\": " + fig(s.figures.netArea);
  out += ", \"working_s\": " + fig(t.workingSeconds);
  out += ", \"moving_off_s\": " + fig(t.movingOffSeconds);
  out += ", \"standing_off_s\": " + fig(t.standingOffSeconds);
  out += ", \"paused_s\": " + fig(t.pausedSeconds);
  out += ", \"total_s\": " + fig(t.totalSeconds);
  out += ", \"working_distance_m\": " + fig(t.workingDistance);
  out += ", \"average_working_speed_m_s\": " + fig(t.averageWorkingSpeed);
  out += ", \"worked_area_per_hour_m2\": " + fig(t.workedAreaPerHour);
  out += "}, \"products\": [";
  for (std::size_t i = 0; i < m.products.size(); ++i) {
    const FDAT_PRODUCT_INFORMATION& p = m.products[i];
    const quality::ProductQuality* q = FiguresOf(s, i);
    // The argument is evaluated before q is tested in here, so the calls below write "q ? value :
    // 0" to avoid reading through a null q. That 0 is never printed: null is.
    auto num = [q](double value) { return q ? Number(value) : std::string("null"); };
    // The comma goes before every product but the first, so a job without products gives an empty
    // array.
    out += i ? ", {" : "{";
    out += "\"index\": " + Integer(static_cast<long long>(i + 1));
    out += ", \"name\": " + JsonString(Field(p.name));
    out += ", \"manufacturer\": " + JsonString(Field(p.manufacturer));
    out += ", \"epa_number\": " + JsonString(Field(p.epaNumber));
    // Logged values skip num and are there without positions too.
    out += ", \"logged_area_m2\": " + Number(p.appliedArea);
    out += ", \"logged_volume\": " + Number(p.appliedVolume);
    out += ", \"swath_count\": " + (q ? Integer(q->swathCount) : std::string("null"));
    out += ", \"swath_area_m2\": " + num(q ? q->swathArea : 0);
    out += ", \"net_area_m2\": " + num(q ? q->netArea : 0);
    out += ", \"overlap_area_m2\": " + num(q ? q->overlapArea : 0);
    out += ", \"overlap_share\": " + num(q ? q->overlapShare : 0);
    out += ", \"hole_count\": " + (q ? Integer(q->holes.count) : std::string("null"));
    out += ", \"hole_area_m2\": " + num(q ? q->holes.totalArea : 0);
    out += ", \"largest_hole_m2\": " + num(q ? q->holes.largestArea : 0);
    out += ", \"share_low\": " + num(q ? q->rates.lowShare : 0);
    out += ", \"share_ok\": " + num(q ? q->rates.onTargetShare : 0);
    out += ", \"share_high\": " + num(q ? q->rates.highShare : 0);
    out += ", \"share_within_5\": " + num(q ? q->rates.within5Share : 0);
    out += ", \"share_within_10\": " + num(q ? q->rates.within10Share : 0);
    out += ", \"mean_actual_rate\": " + num(q ? q->rates.meanActual : 0);
    out += ", \"mean_target_rate\": " + num(q ? q->rates.meanTarget : 0);
    out += ", \"implied_quantity\": " + num(q ? q->rates.impliedQuantity : 0);
    out += ", \"quantity_difference\": " + num(q ? q->rates.quantityDifference : 0);
    out += ", \"working_s\": " + num(q ? q->workingSeconds : 0);
    out += "}";
  }
  out += "]}\n";
  return out;
}

// The columns must stay in the order of SummaryCsvRows. The rows convert by their own summary's
// units, so the value passed here must be the same.
std::string SummaryCsvHeader(int units) {
  const std::string a = AreaUnit(units);
  return HeaderLine({"job_log", "product_index", "product", "logged_area_" + a, "logged_volume",
                     "swath_area_" + a, "net_area_" + a, "overlap_area_" + a, "overlap_percent", "hole_count",
                     "hole_area_m2", "largest_hole_m2", "low_percent", "on_target_percent", "high_percent",
                     "within_5_percent", "within_10_percent", "mean_actual_rate", "mean_target_rate",
                     "implied_quantity", "quantity_difference", "working_s"});
}

// A job without products gives no line at all. Shares become percent, 0.035 giving 3.5, while the
// hole areas stay in square metres as their column names say.
std::string SummaryCsvRows(const JobSummary& s) {
  std::string out;
  for (std::size_t i = 0; i < s.job.products.size(); ++i) {
    const FDAT_PRODUCT_INFORMATION& p = s.job.products[i];
    const quality::ProductQuality* q = FiguresOf(s, i);
    // A missing figure is an empty cell here, where the JSON has null. The calls guard q as in
    // SummaryJson.
    auto num = [q](double value) { return q ? Number(value) : std::string(); };
    AddRow(out, {Utf8OfBytes(s.jobLog), Integer(static_cast<long long>(i + 1)), Field(p.name), Number(AreaInUnits(s, p.appliedArea)),
                 Number(p.appliedVolume), num(q ? AreaInUnits(s, q->swathArea) : 0),
                 num(q ? AreaInUnits(s, q->netArea) : 0), num(q ? AreaInUnits(s, q->overlapArea) : 0),
                 num(q ? q->overlapShare * 100 : 0), q ? Integer(q->holes.count) : "", num(q ? q->holes.totalArea : 0),
                 num(q ? q->holes.largestArea : 0), num(q ? q->rates.lowShare * 100 : 0),
                 num(q ? q->rates.onTargetShare * 100 : 0), num(q ? q->rates.highShare * 100 : 0),
                 num(q ? q->rates.within5Share * 100 : 0), num(q ? q->rates.within10Share * 100 : 0),
                 num(q ? q->rates.meanActual : 0), num(q ? q->rates.meanTarget : 0),
                 num(q ? q->rates.impliedQuantity : 0), num(q ? q->rates.quantityDifference : 0),
                 num(q ? q->workingSeconds : 0)});
  }
  return out;
}

// The columns must stay in the order of SeasonCsvRows, and one header serves the whole table, so
// the rows of every job in it need these units.
std::string SeasonCsvHeader(int units) {
  const std::string a = AreaUnit(units);
  return HeaderLine({"job_log", "start", "end", "field", "crop", "customer", "operator", "licence",
                     "product_index", "product", "manufacturer", "epa_registration_number", "target_pests",
                     "tip_size", "temperature", "wind_speed", "wind_direction", "humidity",
                     "logged_area_" + a, "logged_volume", "net_area_" + a, "overlap_percent",
                     "on_target_percent"});
}

// The job's fields are repeated on each product's line, so that every line can be sorted or
// filtered alone. Tip size and weather are written as the logged text, without conversion.
std::string SeasonCsvRows(const JobSummary& s) {
  const JobModel& m = s.job;
  std::string out;
  for (std::size_t i = 0; i < m.products.size(); ++i) {
    const FDAT_PRODUCT_INFORMATION& p = m.products[i];
    const quality::ProductQuality* q = FiguresOf(s, i);
    AddRow(out, {Utf8OfBytes(s.jobLog), IsoTime(m.jobClose.start), IsoTime(m.jobClose.end), Field(m.fieldInfo.name),
                 Field(m.fieldInfo.crop), Field(m.customer.name), Field(m.applicator.name),
                 Field(m.applicator.licence), Integer(static_cast<long long>(i + 1)), Field(p.name),
                 Field(p.manufacturer), Field(p.epaNumber), Field(p.targetPests), Field(m.misc.tipSize),
                 Field(m.weather.temperature), Field(m.weather.windSpeed), Field(m.weather.windDirection),
                 Field(m.weather.humidity), Number(AreaInUnits(s, p.appliedArea)), Number(p.appliedVolume),
                 q ? Number(AreaInUnits(s, q->netArea)) : "", q ? Number(q->overlapShare * 100) : "",
                 q ? Number(q->rates.onTargetShare * 100) : ""});
  }
  return out;
}
