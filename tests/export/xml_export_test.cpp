// The XML export: the document byte for byte on a small hand-built job, its
// well-formedness (checked with xmllint) on simulated and hostile job logs,
// the rules for booms, products and points, and the failure paths.

#include "export/xml_export.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/c_number.h"
#include "core/string_ids.h"
#include "joblog/fdat_input_file.h"
#include "joblog/fdat_records.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"
#include "report/layout_loader.h"
#include "report/report_job.h"
#include "tests/support/report_exports.h"

namespace {

using TALVO::REPORT::TEMPLATE;
using fdattest::CapturedReports;
using fdattest::JobBuilder;
using fdattest::ReadFile;
using fdattest::TempDir;

// The job logs these tests write: the info text names the export, and every
// fix is at the same altitude.
const fdattest::JobHeader kJob{.info2 = "xml export"};
constexpr float kAltitude = 300;  // metres

// A report object holding what the loading pass would leave: the job log
// path, the boom and product counts and valid GPS extents.
struct Report {
  // The export tests `minLatitude` against `maxLatitude` and the longitudes likewise before it
  // writes, so the extents here only need to span some distance. With equal or default extents no
  // file is written, and a test of the document would find nothing to read.
  Report(const std::string& jobLog, int booms, int products) {
    report.SetJobLogPath(jobLog);
    report.GetJobData().boomCount = booms;
    // Only the number of products is given here, each one zeroed. The names and amounts that tests
    // find in the document come from the job log, which the export reads for itself.
    report.GetJobData().products.assign(static_cast<std::size_t>(products), FDAT_PRODUCT_INFORMATION{});
    GpsExtents& e = report.GetExtents();
    e.minLatitude = 0.73;
    e.maxLatitude = 0.74;
    e.minLongitude = -1.64;
    e.maxLongitude = -1.63;
  }
  TEMPLATE report;
};

// Exports `jobLog` to `out`; the export's result.
bool Export(const std::string& jobLog, const std::string& out, int booms, int products) {
  // A fresh report is built for each call, so nothing carries over between two exports in one
  // test. Tests that must change the extents or look at the status build a `Report` themselves.
  Report r(jobLog, booms, products);
  return fdattest::ExportXML(r.report, out.c_str());
}

// Runs a command; its standard output and error, and its exit status.
struct Command {
  int status;
  std::string output;
};
// The command goes through the shell, with standard error joined to standard output so that a
// failure text explains itself. The status stays -1 when the pipe can't be opened.
Command Run(const std::string& command) {
  Command result{-1, ""};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.output.append(chunk, n);
  int status = ::pclose(pipe);
  // The exit code is defined only for a process that exited by itself. One ended by a signal gives
  // -1, which no caller can mistake for success.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Single quotes keep blanks, brackets and double quotes from the shell, as in "day 5.xml" or an
// XPath with `@name="Customer Number"`. The text itself must hold no single quote, since that
// would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// xmllint's verdict: empty when the file is well-formed XML.
std::string XmlLintProblems(const std::string& path) {
  // With `--noout` xmllint parses without printing the document, so the output is just its
  // complaints. If xmllint isn't installed the shell's nonzero status makes this return a text
  // too, and the test fails instead of passing unchecked.
  Command c = Run("xmllint --noout " + Quoted(path));
  return c.status == 0 ? std::string() : "xmllint exit " + std::to_string(c.status) + ":\n" + c.output;
}

// The value of an XPath number expression, evaluated by xmllint.
std::string XPath(const std::string& path, const std::string& expression) {
  // The exit status is not looked at: an error message lands in the returned text and then differs
  // from the number the caller expects. Line ends are stripped so that "20\n" compares equal to
  // "20".
  std::string value = Run("xmllint --xpath " + Quoted(expression) + " " + Quoted(path)).output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

// Matches don't overlap, as each search resumes after the last match. `what` must not be empty, or
// the search would stay at the same place for ever.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The text between `after` and the next `until`.
std::string Between(const std::string& text, const std::string& after, const std::string& until) {
  std::size_t from = text.find(after);
  // A missing start gives a marker text and not an empty one, so a test that expects an empty
  // value still fails when the element is absent.
  if (from == std::string::npos) return "<missing " + after + ">";
  from += after.size();
  // If `until` is not found, the length is far larger than the text and `substr` cuts it at the
  // end, so the whole rest is returned.
  return text.substr(from, text.find(until, from) - from);
}

// Gives the first match as it is written in the file, with its character references unresolved:
// "Smith &amp; Sons", not "Smith & Sons". It relies on `name` standing directly before `value`.
std::string MetaValue(const std::string& xml, const std::string& name) {
  return Between(xml, "<meta name=\"" + name + "\" value=\"", "\"/>");
}

// ---- the whole document ----------------------------------------------------

TEST(XmlExportGolden, TwoProductJobMatchesTheHandCheckedFile) {
  // Covers the metadata, duplicate product names, booms going on and off and ignored records in
  // one job. The comparison is by bytes, so any change in order, indentation, line ends or number
  // format means the golden file must change with it.
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    // The block ends the builder's life before the export opens the same path. Keep the export
    // outside it.
    JobBuilder job(jobPath, kJob);
    job.Boom(3, -1.5, 0.5).Boom(3, 1.5, 0.5).BareJobClose(2);
    FDAT_PRODUCT_INFORMATION p{};
    FDAT_SetText(p.name, "Atrazine 4L");
    FDAT_SetText(p.manufacturer, "Acme & Sons");
    FDAT_SetText(p.epaNumber, "100-497");
    FDAT_SetText(p.targetPests, "Broadleaf weeds");
    // An acre is 4046.8564224 square metres, so this is exactly 10 acres, and the second product's
    // 20234.282112 is exactly 5.
    p.appliedArea = 40468.564224;
    p.appliedVolume = 123.5;
    job.Add(p);
    // Same name as the first: exported as "Atrazine 4L(2)".
    FDAT_SetText(p.manufacturer, "Bayer");
    FDAT_SetText(p.epaNumber, "524-475");
    FDAT_SetText(p.targetPests, "Grasses");
    p.appliedArea = 20234.282112;
    p.appliedVolume = 60.25;
    job.Add(p);

    FDAT_APPLRPT_CUSTOMER customer{};
    FDAT_SetText(customer.name, "Smith Farms");
    FDAT_SetText(customer.address, "12 Elm St\r\nAmes");
    FDAT_SetText(customer.number, "C-00042");
    FDAT_APPLRPT_APPLICATOR applicator{};
    FDAT_SetText(applicator.name, "Pat Lee");
    FDAT_SetText(applicator.address, "1 Main St");
    FDAT_SetText(applicator.licence, "IA-1234");
    FDAT_APPLRPT_FLDINFO field{};
    FDAT_SetText(field.name, "North 40");
    FDAT_SetText(field.crop, "Corn");
    FDAT_SetText(field.area, "40.0 ac");
    FDAT_SetText(field.section, "Sec 12");
    FDAT_SetText(field.county, "Story");
    FDAT_SetText(field.township, "Franklin");
    FDAT_APPLRPT_FLDCOND condition{};
    FDAT_SetText(condition.applicationType, "Broadcast");
    FDAT_SetText(condition.soilCondition, "Dry");
    FDAT_SetText(condition.moisture, "Low");
    FDAT_APPLRPT_MISC misc{};
    FDAT_SetText(misc.notes, "Windy\r\nafternoon");
    FDAT_APPLRPT_WEATHER weather{};
    FDAT_SetText(weather.observationTime, "10:30 AM");
    FDAT_SetText(weather.humidity, "55%");
    FDAT_SetText(weather.temperature, "72F");
    FDAT_SetText(weather.windDirection, "NW");
    FDAT_SetText(weather.windSpeed, "8 mph");
    FDAT_JOBDATA_WEATHERDATA station{21.5, 55, 12.25, 1013.2, 3.5, 7.25, 315, 1, {}};
    job.Add(customer).Add(applicator).Add(field).Add(condition).Add(misc).Add(weather).Add(station);

    // The first argument of `Target` and `Actual` is the product, counted from 0, and not the
    // boom. The rates of the second product follow later, so the early points are written while
    // its rates are still unknown.
    job.Target(0, 10).Actual(0, 9.5);
    // The arguments are latitude, longitude, speed, heading, time and altitude. This log has no
    // boom offset record, so each fix gives a point. The first three fixes come with no boom on,
    // then boom 0, then booms 0 and 1.
    job.Fix(42.0125, -93.6185, 2.5, 0.5, 36000, kAltitude);
    job.BoomPos(42.0124, -93.6185, 0.5, 36000);  // no boom offset record: not a point
    job.BoomEvent(0, FDAT_BOOM_ON);
    job.Fix(42.0126, -93.6185, 2.75, 0.25, 36000.5, kAltitude);
    job.BoomEvent(1, FDAT_BOOM_ON).Actual(1, 20.125).Target(1, 20);
    job.BoomEvent(5, FDAT_BOOM_ON);   // beyond the job's two booms
    job.BoomEvent(20, FDAT_BOOM_ON);  // beyond any boom
    job.Fix(42.0127, -93.6186, 3, 6.25, 36001, kAltitude);
    job.BoomEvent(0, FDAT_BOOM_OFF);
    job.BoomEvent(1, 3);  // not an on or off event
    job.Fix(42.0128, -93.6186, 0, 0, 36001.5, kAltitude);
  }
  CapturedReports captured;
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 2, 2));
  std::string golden = ReadFile(std::string(FDAT_SOURCE_DIR) + "/tests/export/golden/two_products.xml");
  // Checked first, because an empty golden text would match an empty export.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(ReadFile(out), golden);
  EXPECT_TRUE(captured.reports.empty());
  EXPECT_EQ(XmlLintProblems(out), "");
}

// ---- texts ------------------------------------------------------------------

struct TextCase {
  const char* what;
  std::string input;  // Windows-1252
  std::string value;  // as written in the attribute, UTF-8
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of `TextCase`.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class XmlExportText : public ::testing::TestWithParam<TextCase> {};

// Some literals are split, as in "\x7F" "b", because a hex escape takes in every hex digit that
// follows. Written as one literal, "\x7Fb" would be a single escape too large for a char.
std::vector<TextCase> TextCases() {
  // Tab, carriage return and line feed are expected as references because an XML parser turns the
  // bare characters in an attribute into blanks. Bytes without a character in Windows-1252 and
  // control bytes are dropped, so "a", five such bytes and "z" give "az".
  return {
      {"ampersand", "Smith & Sons", "Smith &amp; Sons"},
      {"markup", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
      {"quotes", "\"Big\" Joe's", "&quot;Big&quot; Joe&apos;s"},
      {"accented letters", "Caf\xE9 \xC0 la cr\xE8me \xFF", "Caf\xC3\xA9 \xC3\x80 la cr\xC3\xA8me \xC3\xBF"},
      {"euro and other 0x80-0x9F bytes", "\x80 5 \x85 \x93q\x94 \x99 \x9F",
       "\xE2\x82\xAC 5 \xE2\x80\xA6 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x84\xA2 \xC5\xB8"},
      {"bytes Windows-1252 leaves undefined", "a\x81\x8D\x8F\x90\x9Dz", "az"},
      {"control bytes", "a\x01\x02\x1B\x1F\x7F" "b", "ab"},
      {"tab and line ends kept as references", "1 Elm\r\nAmes\tIA", "1 Elm&#13;&#10;Ames&#9;IA"},
      {"non-breaking space and degree sign", "\xA0" "20\xB0", "\xC2\xA0" "20\xC2\xB0"},
  };
}

// The tests are named by index since GoogleTest allows no blanks or punctuation in a test name. A
// new case put in the middle therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, XmlExportText, ::testing::ValuesIn(TextCases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The same input is used as a customer name and as a product name, so both attributes must come
// out with the same conversion and escaping.
TEST_P(XmlExportText, CustomerNameIsConvertedEscapedAndWellFormed) {
  const TextCase& c = GetParam();
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    FDAT_APPLRPT_CUSTOMER customer{};
    FDAT_SetText(customer.name, c.input);
    job.Boom(3, 0, 0).BareJobClose(1).BareProduct(c.input.c_str()).Add(customer);
    job.Fix(42, -93, 1, 0, 100, kAltitude).Fix(42.001, -93.001, 1, 0, 101, kAltitude);
  }
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 1, 1));
  std::string xml = ReadFile(out);
  EXPECT_EQ(MetaValue(xml, "Customer Name"), c.value) << c.what;
  EXPECT_EQ(Between(xml, "<product name=\"", "\" product_type"), c.value) << c.what;
  EXPECT_EQ(XmlLintProblems(out), "") << c.what;
}

// Every text field of the job at once, filled with hostile bytes, some
// without a terminator.
TEST(XmlExportTexts, HostileTextsInEveryFieldStayWellFormed) {
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  // The pattern is 20 bytes long. Five of them are dropped: 0x01, 0x81, 0x9D, 0x7F and 0x1F. It
  // also holds "]]>", which XML forbids in element text unless the ">" is escaped. A 25-byte field
  // takes the whole pattern plus its first five characters, so 20 characters remain.
  const std::string hostile = "&<>\"'\x01\x80\x81\xE9\x9D\r\n\t]]>--\x7F\x1F";
  std::string filled;
  while (filled.size() < 400) filled += hostile;
  // `field` must be the array itself, taken by reference, for `sizeof` to give its full size.
  // `filled` grows to 400 bytes, so a field longer than that would need a longer text here.
  auto fill = [&](auto& field) {
    std::memcpy(field, filled.data(), sizeof field);  // no terminator
  };
  {
    JobBuilder job(jobPath, kJob);
    FDAT_APPLRPT_CUSTOMER customer{};
    fill(customer.name), fill(customer.address), fill(customer.number);
    FDAT_APPLRPT_APPLICATOR applicator{};
    fill(applicator.name), fill(applicator.address), fill(applicator.licence);
    FDAT_APPLRPT_FLDINFO field{};
    fill(field.name), fill(field.crop), fill(field.area), fill(field.section), fill(field.county);
    fill(field.township);
    FDAT_APPLRPT_FLDCOND condition{};
    fill(condition.applicationType), fill(condition.soilCondition), fill(condition.moisture);
    FDAT_APPLRPT_MISC misc{};
    fill(misc.notes);
    FDAT_APPLRPT_WEATHER weather{};
    fill(weather.observationTime), fill(weather.humidity), fill(weather.temperature);
    fill(weather.windDirection), fill(weather.windSpeed);
    FDAT_PRODUCT_INFORMATION product{};
    fill(product.name), fill(product.manufacturer), fill(product.epaNumber), fill(product.targetPests);
    job.Boom(3, 0, 0).BareJobClose(1).Add(product);
    job.Add(customer).Add(applicator).Add(field).Add(condition).Add(misc).Add(weather);
    job.BoomEvent(0, FDAT_BOOM_ON).Fix(42, -93, 1, 0, 100, kAltitude).Fix(42.001, -93.001, 1, 0, 101, kAltitude);
  }
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 1, 1));
  EXPECT_EQ(XmlLintProblems(out), "");
  std::string xml = ReadFile(out);
  // A text that fills its field ends at the field: the customer number is the
  // first 25 bytes of the pattern less the 5 dropped ones, never running on.
  EXPECT_EQ(XPath(out, "string-length(//meta[@name=\"Customer Number\"]/@value)"), "20");
  // The notes stay on one line.
  std::string notes = Between(xml, "<notes>", "</notes>");
  // The pattern has a line end in each repeat, so a notes field that kept one would show it here.
  EXPECT_EQ(notes.find_first_of("\r\n"), std::string::npos);
  // Shows that markup characters are escaped. Dropping them would also satisfy xmllint, so the
  // check for well-formedness alone is not enough.
  EXPECT_NE(notes.find("&lt;&gt;"), std::string::npos);
}

// Notes are element content: line breaks become blanks, markup is escaped.
TEST(XmlExportTexts, NotesAreWrittenOnOneLine) {
  // Each line end character becomes one blank, so "\r\n" gives two blanks and a lone "\n" gives
  // one. A tab stays a tab here, while in an attribute it is written as a reference.
  struct Case {
    const char* notes;
    const char* written;
  } cases[] = {
      {"Windy\r\nafternoon", "Windy  afternoon"},
      {"first\nsecond\rthird", "first second third"},
      {"a < b & \"c\"", "a &lt; b &amp; &quot;c&quot;"},
      {"tab\there", "tab\there"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string jobPath = dir.file("job.fdat");
    {
      JobBuilder job(jobPath, kJob);
      FDAT_APPLRPT_MISC misc{};
      FDAT_SetText(misc.notes, c.notes);
      job.Add(misc).Fix(42, -93, 1, 0, 1, kAltitude);
    }
    std::string out = dir.file("job.xml");
    ASSERT_TRUE(Export(jobPath, out, 0, 0));
    // The line ends and the two tabs are part of the search, so the notes must stand alone on
    // their line with nothing added around the text.
    EXPECT_NE(ReadFile(out).find("\r\n\t\t<notes>" + std::string(c.written) + "</notes>\r\n"), std::string::npos)
        << c.notes;
  }
}

// ---- simulated jobs -----------------------------------------------------------

using SimulatedCase = fdattest::SimulatedJob;


class XmlExportSimulated : public ::testing::TestWithParam<SimulatedCase> {};

// As the case names show, the two numbers before the flags are the products and the booms. The
// first flag asks for older record lengths, the second for chained products.
INSTANTIATE_TEST_SUITE_P(
    Jobs, XmlExportSimulated,
    ::testing::Values(SimulatedCase{"two products, six booms", 1, 2, 6, false, false, fdatgen::Damage::None},
                      SimulatedCase{"five chained products, sixteen booms", 2, 5, 16, false, true,
                                    fdatgen::Damage::None},
                      SimulatedCase{"one product, older record lengths", 3, 1, 1, true, false, fdatgen::Damage::None},
                      SimulatedCase{"damaged stream", 4, 3, 8, false, false, fdatgen::Damage::Both}),
    [](const auto& info) { return "Job" + std::to_string(info.index); });

// Every exported product gets its own segment with the full list of points. The expected number is
// counted from the log itself, so the export is not compared with its own figures.
TEST_P(XmlExportSimulated, IsWellFormedWithASegmentOfEveryPositionPerProduct) {
  const SimulatedCase& c = GetParam();
  TempDir dir;
  const fdatgen::SimulatorOptions options = c.Options(dir.file("job.fdat"), 6000);
  std::string error;
  fdatgen::SimulatorSummary summary;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error, &summary)) << error;

  CapturedReports quiet;
  // The simulator logs a boom offset record, so the points come from the boom
  // positions; count them with a reader of our own.
  int positions = 0;
  {
    // `LoadNext` gives 0 at the end of the log, which ends the loop, and each boom position record
    // adds 1 through the comparison. The reader goes out of scope before the export opens the log.
    KFX_FDATInputFile in;
    ASSERT_TRUE(in.Open(options.output.c_str()));
    for (int id; (id = in.LoadNext()) != 0;) positions += id == KFX_FDAT_ID_GPS_BOOMPOS;
  }
  // With no positions in the log the counts below would agree at 0 and prove nothing.
  ASSERT_GT(positions, 0);

  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(options.output, out, c.booms, summary.productCount)) << c.what;
  EXPECT_EQ(XmlLintProblems(out), "") << c.what;
  // The export stops at five products, so a log with 7 would still give 5 blocks.
  int blocks = std::min(summary.productCount, 5);
  EXPECT_EQ(XPath(out, "count(/logged_data/product)"), std::to_string(blocks)) << c.what;
  EXPECT_EQ(XPath(out, "count(//boomsetup/boom)"), std::to_string(c.booms)) << c.what;
  for (int i = 1; i <= blocks; ++i) {
    // XPath counts from 1, and a segment carries the number of its product: the second product
    // must hold a segment numbered 2. A segment under the wrong product gives a count of 0.
    std::string segment = "/logged_data/product[" + std::to_string(i) + "]/segment[@number=" + std::to_string(i) + "]";
    EXPECT_EQ(XPath(out, "count(" + segment + "/point)"), std::to_string(positions)) << c.what << " product " << i;
  }
  // Reports from elsewhere are allowed, as one case has a damaged stream. Only a report made under
  // the name ExportXML fails the test.
  for (const auto& report : quiet.reports) EXPECT_NE(report.name, "ExportXML") << report.description;
}

// ---- rules --------------------------------------------------------------------

TEST(XmlExportRules, PointWithoutAnyBoomOnHasOnlyItsPosition) {
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    job.Boom(3, -1.5, 0).Boom(3, 1.5, 0).BareJobClose(1).BareProduct("P");
    // The rates are known before the first fix, so the absence of data elements below comes from
    // the booms being off and not from missing rates.
    job.Target(0, 10).Actual(0, 9);
    job.Fix(42, -93, 1, 0, 1, kAltitude);
    // What counts is the state when the point is written. A boom that went on and off between two
    // fixes leaves no trace in the next point.
    job.BoomEvent(0, FDAT_BOOM_ON).BoomEvent(0, FDAT_BOOM_OFF);  // on and off again
    job.BoomEvent(2, FDAT_BOOM_ON);                              // not one of the job's booms
    job.Fix(42.001, -93.001, 1, 0, 2, kAltitude);
  }
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 2, 1));
  std::string xml = ReadFile(out);
  EXPECT_EQ(Count(xml, "<point "), 2);
  EXPECT_EQ(Count(xml, "<gps "), 2);
  EXPECT_EQ(Count(xml, "<data "), 0);
}

// Once the log has a boom offset record before the job close, points come from the boom position
// records and not from the fixes. The fixes still matter, as they supply the speed.
TEST(XmlExportRules, BoomOffsetJobWritesBoomPositionsLatitudeFirst) {
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    job.Boom(4, -2, 1).Boom(4, 2, 1);
    // The record is subtracted from each boom: right -2 - 0.5 = -2.5 and 2 - 0.5 = 1.5, forward 1
    // - (-3) = 4 for both. These are the numbers expected in the boom setup below.
    job.Add(FDAT_APPLRPT_BOOMOFFSET{0.5, -3});  // moves both booms' offsets
    job.BareJobClose(1).BareProduct("P");
    job.Add(FDAT_APPLRPT_BOOMOFFSET{100, 100});  // after the booms are fixed: not applied
    // Boom 1 is on while the rates belong to product 0. The document counts booms from 1, so the
    // rates appear under boom_id 2, and the boom that is off gets no data element.
    job.BoomEvent(1, FDAT_BOOM_ON).Target(0, 12).Actual(0, 11.5);
    job.Fix(42.5, -93.25, 2.25, 0.75, 50, kAltitude);
    job.BoomPos(42.4999, -93.2501, 1.25, 50);
    job.Fix(42.6, -93.35, 3.5, 0.5, 51, kAltitude);  // a fix alone writes no point
  }
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 2, 1));
  std::string xml = ReadFile(out);
  EXPECT_NE(xml.find("\t\t\t<boom forwardoffset=\"4\" boom_id=\"1\" rightoffset=\"-2.5\" width=\"4\"/>\r\n"
                     "\t\t\t<boom forwardoffset=\"4\" boom_id=\"2\" rightoffset=\"1.5\" width=\"4\"/>\r\n"),
            std::string::npos)
      << xml;
  // Heading and time of the boom position, speed of the last fix.
  EXPECT_NE(xml.find("\t\t\t<point heading=\"1.25\" speed=\"2.25\" time=\"50\">\r\n"
                     "\t\t\t\t<data boom_id=\"2\" name=\"Actual Rate\" value=\"11.5\"/>\r\n"
                     "\t\t\t\t<data boom_id=\"2\" name=\"Target Rate\" value=\"12\"/>\r\n"
                     "\t\t\t\t<gps ref=\"gml:point\" srsName=\"EPSG:4326\" type=\"gml:pos\">"
                     "42.499900000000 -93.250100000000</gps>\r\n"
                     "\t\t\t</point>\r\n"),
            std::string::npos)
      << xml;
  EXPECT_EQ(Count(xml, "<point "), 1);
}

TEST(XmlExportRules, NumbersUseTheGeneralFormat) {
  // Amounts are written with six significant digits, so 1234.5678 becomes 1234.57, and 1234567
  // needs an exponent and becomes 1.23457e+06. Areas are first divided by 4046.8564224 to give
  // acres: 0.001 square metres is 2.47105e-07. Negative amounts keep their sign.
  struct Case {
    double area;  // square metres
    double volume;
    const char* acres;
    const char* written;
  } cases[] = {
      {40468.564224, 0, "10", "0"},
      {4046.8564224 * 2.5, 1234.5678, "2.5", "1234.57"},
      {4046.8564224e7, 1234567, "1e+07", "1.23457e+06"},
      {1e-3, 1e-5, "2.47105e-07", "1e-05"},
      {-4046.8564224, -0.5, "-1", "-0.5"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string jobPath = dir.file("job.fdat");
    {
      JobBuilder job(jobPath, kJob);
      job.BareJobClose(1).BareProduct("P", c.area, c.volume).Fix(42, -93, 1, 0, 1, kAltitude);
    }
    std::string out = dir.file("job.xml");
    ASSERT_TRUE(Export(jobPath, out, 0, 1));
    std::string xml = ReadFile(out);
    EXPECT_EQ(MetaValue(xml, "Applied Area"), c.acres) << c.area;
    EXPECT_EQ(MetaValue(xml, "Total Volume"), c.written) << c.volume;
  }
}

TEST(XmlExportRules, OnlyTheFirstFiveProductsAreExported) {
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    job.Boom(3, 0, 0).BareJobClose(7);
    for (const char* name : {"P1", "P2", "P3", "P4", "P5", "P6", "P7"}) job.BareProduct(name);
    job.Fix(42, -93, 1, 0, 1, kAltitude).Fix(42.001, -93.001, 1, 0, 2, kAltitude);
  }
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 1, 7));
  std::string xml = ReadFile(out);
  EXPECT_EQ(Count(xml, "<product name="), 5);
  EXPECT_NE(xml.find("<product name=\"P5\" product_type=\"\">\r\n"), std::string::npos);
  EXPECT_NE(xml.find("<segment number=\"5\">"), std::string::npos);
  EXPECT_EQ(xml.find("P6"), std::string::npos);
  // The two fixes appear once in each of the five products' segments: 2 x 5 = 10.
  EXPECT_EQ(Count(xml, "<point "), 10);
  EXPECT_EQ(XmlLintProblems(out), "");
}

// The product list follows the loading pass: a job close record starts the
// products from the first again, and the first one after the boom records
// fixes how many there are.
TEST(XmlExportRules, JobCloseRecordsRestartTheProductList) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*write)(JobBuilder&);
    int reportProducts;
    // The expected names in document order, where an empty string means a product element with a
    // blank name. The number added to a duplicate is its place in the list and not a count of
    // repeats: the second "X" stands third and becomes "X(3)".
    std::vector<std::string> names;
  } cases[] = {
      {"appended set replaces the first products",
       [](JobBuilder& j) {
         // The second close goes back to the first place, so "C" overwrites "A". No further
         // product follows, so "B" keeps the second place.
         j.Boom(3, 0, 0).BareJobClose(2).BareProduct("A").BareProduct("B").BareJobClose(2).BareProduct("C");
       },
       2, {"C", "B"}},
      {"the first close after the booms fixes the size",
       [](JobBuilder& j) {
         // The first close sets the size to 1. The second restarts the list but can't enlarge it
         // to 3, so "B" overwrites "A" and "C" has no place.
         j.Boom(3, 0, 0).BareJobClose(1).BareProduct("A").BareJobClose(3).BareProduct("B").BareProduct("C");
       },
       1, {"B"}},
      {"a close before any boom fixes nothing",
       [](JobBuilder& j) {
         // The early close comes before any boom and leaves the size open, so the later one can
         // set it to 2. The restart then lets "B" overwrite "A".
         j.BareJobClose(1).BareProduct("A").Boom(3, 0, 0).BareJobClose(2).BareProduct("B").BareProduct("C");
       },
       2, {"B", "C"}},
      {"products before any close are ignored",
       [](JobBuilder& j) { j.BareProduct("A").Boom(3, 0, 0).BareJobClose(1); }, 1, {""}},
      {"duplicate names get their number",
       [](JobBuilder& j) { j.Boom(3, 0, 0).BareJobClose(3).BareProduct("X").BareProduct("Y").BareProduct("X"); }, 3,
       {"X", "Y", "X(3)"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string jobPath = dir.file("job.fdat");
    {
      JobBuilder job(jobPath, kJob);
      c.write(job);
      job.Fix(42, -93, 1, 0, 1, kAltitude);
    }
    std::string out = dir.file("job.xml");
    ASSERT_TRUE(Export(jobPath, out, 1, c.reportProducts));
    std::string xml = ReadFile(out);
    // Each pass cuts the text at the element found, so that `Between`, which takes the first
    // match, reads this element's name and not an earlier one.
    std::vector<std::string> names;
    for (std::size_t at = xml.find("<product name=\""); at != std::string::npos;
         at = xml.find("<product name=\"", at + 1))
      names.push_back(Between(xml.substr(at), "<product name=\"", "\""));
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(XmlExportRules, MissingAndOlderMetadataRecords) {
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    // An older, shorter field information record is used; a cut-off station
    // weather record is not.
    FDAT_APPLRPT_FLDINFO field{};
    FDAT_SetText(field.name, "Old Field");
    // `Raw` takes the length separately from the struct, so the record can be written as short as
    // the older form. The name must lie within that length to be found below.
    job.Raw(FDAT_ID_APPLRPT_FLDINFO, &field, FDAT_FLDINFO_OLD_SIZE);
    FDAT_JOBDATA_WEATHERDATA station{21.5, 55, 12.25, 1013.2, 3.5, 7.25, 315, 1, {}};
    job.Raw(FDAT_ID_JOBDATA_WEATHERDATA, &station, 40);
    job.Fix(42, -93, 1, 0, 1, kAltitude);
  }
  CapturedReports quiet;
  std::string out = dir.file("job.xml");
  ASSERT_TRUE(Export(jobPath, out, 0, 0));
  std::string xml = ReadFile(out);
  EXPECT_EQ(MetaValue(xml, "Field Name"), "Old Field");
  // An element that is absent would give the marker text from `Between`, so an empty result shows
  // that it is written with an empty value. The names must match the exported spelling letter for
  // letter.
  for (const char* name : {"Appicator Name", "Customer Name", "Field Crop", "Moisture", "Observation Time"})
    EXPECT_EQ(MetaValue(xml, name), "") << name;
  // Unlike the texts above, this value is left out altogether when its record can't be used; it is
  // not written empty.
  EXPECT_EQ(xml.find("\"Temperature\""), std::string::npos);
  EXPECT_NE(xml.find("\t\t<boomsetup>\r\n\t\t</boomsetup>\r\n"), std::string::npos);
  EXPECT_NE(xml.find("\t\t<notes></notes>\r\n"), std::string::npos);
  EXPECT_EQ(Count(xml, "<product "), 0);
  EXPECT_EQ(XmlLintProblems(out), "");
}

// ---- nothing to export ------------------------------------------------------------

TEST(XmlExportNothing, NoValidGpsExtentsWritesNoFile) {
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    job.Fix(42, -93, 1, 0, 1, kAltitude);
  }
  CapturedReports captured;
  // Built by hand instead of through `Export`, because the extents must be replaced after
  // construction and before each call.
  Report r(jobPath, 0, 0);
  r.report.GetExtents() = GpsExtents{};
  std::string out = dir.file("job.xml");
  EXPECT_TRUE(fdattest::ExportXML(r.report, out.c_str()));
  // Having nothing to export counts as success, so the result alone can't tell this case apart.
  // The absence of the file is what shows it.
  EXPECT_FALSE(std::ifstream(out).good());
  // A single position: minimum and maximum are the same.
  r.report.GetExtents() = GpsExtents{0.73, -1.63, 0.73, -1.63};
  EXPECT_TRUE(fdattest::ExportXML(r.report, out.c_str()));
  EXPECT_FALSE(std::ifstream(out).good());
  EXPECT_TRUE(captured.reports.empty());
}

TEST(XmlExportNothing, UnreadableJobLogLeavesOnlyTheProlog) {
  TempDir dir;
  fdattest::WriteFile(dir.file("not-a-job.fdat"), "plain text, not a job log");
  // Both logs are exported to the same path. The exact comparison also shows that the second
  // export replaces the file of the first and doesn't append to it.
  for (std::string jobPath : {dir.file("missing.fdat"), dir.file("not-a-job.fdat")}) {
    CapturedReports captured;
    std::string out = dir.file("job.xml");
    // The job log is opened after the output has been started, so a log that can't be read leaves
    // a file with the XML declaration and still returns true.
    EXPECT_TRUE(Export(jobPath, out, 2, 1)) << jobPath;
    EXPECT_EQ(ReadFile(out), "<?xml version=\"1.0\"?>\r\n") << jobPath;
  }
}

// ---- failures -----------------------------------------------------------------------

struct FailureCase {
  const char* what;
  // A function and not a string, because the folder exists only once the test runs, while the
  // cases are made beforehand. It may also prepare the folder, as the second case does.
  std::string (*path)(const TempDir&);
  // Must appear within the status message. The part after the colon is the system's own error
  // text, so it tells the two causes apart.
  const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class XmlExportFailure : public ::testing::TestWithParam<FailureCase> {};

// The names depend on the index. A third case would be named "FileAsFolder" as well, and
// GoogleTest refuses duplicate names, so the naming must grow with the list.
INSTANTIATE_TEST_SUITE_P(
    Outputs, XmlExportFailure,
    ::testing::Values(FailureCase{"missing folder", [](const TempDir& d) { return d.file("no/such/folder/job.xml"); },
                                  "could not be created: No such file or directory"},
                      FailureCase{"file in the way of the folder", [](const TempDir& d) {
                                    // A plain file takes the name that the output path uses as a
                                    // folder, so creating the output fails at that step.
                                    fdattest::WriteFile(d.file("plain"), "a file, not a folder");
                                    return d.file("plain/job.xml");
                                  },
                                  "could not be created: Not a directory"}),
    [](const auto& info) { return info.index == 0 ? std::string("MissingFolder") : std::string("FileAsFolder"); });

TEST_P(XmlExportFailure, IsReportedAndNotClaimedAsSuccess) {
  const FailureCase& c = GetParam();
  TempDir dir;
  std::string jobPath = dir.file("job.fdat");
  {
    JobBuilder job(jobPath, kJob);
    job.Boom(3, 0, 0).BareJobClose(1).BareProduct("P");
    for (int i = 0; i < 50; ++i) job.Fix(42 + i * 1e-5, -93, 1, 0, static_cast<float>(i), kAltitude);
  }
  CapturedReports captured;
  // Called once, before both exports, since it may create the file that stands in the way. Both
  // calls then meet the same obstacle.
  std::string out = c.path(dir);
  // The export itself shows nothing: its status names the file and the reason.
  Report r(jobPath, 1, 1);
  const KFX_Status status = ExportJobXML(r.report.GetJobFacts(), out);
  EXPECT_EQ(status.code(), KFX_Status::Code::kIoError);
  EXPECT_EQ(status.MessageId(), IDS_XML_NOT_CREATED);
  // Stops the test here if there are no arguments, because the next line reads the first one.
  ASSERT_FALSE(status.Args().empty());
  EXPECT_EQ(status.Args()[0], out);
  EXPECT_NE(status.Message().find(c.reason), std::string::npos) << status.Message();
  EXPECT_TRUE(captured.box.messages.empty());
  EXPECT_TRUE(captured.reports.empty());
  // Exported as the document exports it, it is not claimed as a success
  // (the program shows the status: tests/app).
  EXPECT_FALSE(Export(jobPath, out, 1, 1)) << c.what;
  EXPECT_TRUE(captured.box.messages.empty());
  // For a path below a plain file `exists` returns false and doesn't throw, as "not a directory"
  // counts as not found.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// ---- through the loading pass -------------------------------------------------------

// A simulated job loaded as a document loads it, exported, then saved with
// edits (a second set of job records appended) and exported again.
TEST(XmlExportLoadedJob, WritesTheBoomsAndProductsTheReportLoaded) {
  TempDir dir;
  CapturedReports quiet;
  // The layout is loaded once and cloned for each report, so the edits and the loaded job of one
  // pass don't reach the next.
  TEMPLATE master;
  ASSERT_TRUE(LoadLayout(master, (std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx").c_str()));
  fdatgen::SimulatorOptions options;
  options.seed = 5;
  // The blank in the name is deliberate work for the path handling: the XML name must keep it and
  // change just the extension, and the xmllint calls must quote it.
  options.output = dir.file("day 5.fdat");
  options.products = 3;
  options.booms = 8;
  options.records = 5000;
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;

  // The first pass exports the log as simulated. The second edits and saves it before loading, so
  // it runs on the same file with appended records and must come last.
  for (bool saved : {false, true}) {
    if (saved) {
      std::unique_ptr<TEMPLATE> editing = master.Clone();
      ASSERT_TRUE(LoadJob(*editing, options.output.c_str()));
      FDAT_SetText(editing->GetJobData().products[0].name, "Renamed");
      ASSERT_TRUE(SaveJob(*editing).ok());
    }
    std::unique_ptr<TEMPLATE> report = master.Clone();
    ASSERT_TRUE(LoadJob(*report, options.output.c_str()));
    // A copy and not a reference, so that it keeps the state from before the export for the
    // comparison at the end.
    const JobModel before = report->GetJobData();
    ASSERT_EQ(before.boomCount, 8);
    ASSERT_EQ(before.ProductCount(), 3);

    std::string out = report->GetXMLFileName();
    EXPECT_EQ(out, dir.file("day 5.xml"));
    ASSERT_TRUE(fdattest::ExportXML(*report, out.c_str()));
    EXPECT_EQ(XmlLintProblems(out), "");
    std::string xml = ReadFile(out);

    std::string booms = "\t\t<boomsetup>\r\n";
    // The expected block is built from the booms the report loaded, with the same general number
    // format, so it shows that the export's own reading of the log agrees with the loading pass.
    for (int n = 0; n < before.boomCount; ++n) {
      const FDAT_APPLRPT_BOOM& b = before.booms[n];
      booms += KFX_Format("\t\t\t<boom forwardoffset=\"%g\" boom_id=\"%d\" rightoffset=\"%g\" width=\"%g\"/>\r\n",
                          b.forwardOffset, n + 1, b.rightOffset, b.width);
    }
    booms += "\t\t</boomsetup>\r\n";
    EXPECT_NE(xml.find(booms), std::string::npos) << "saved " << saved << "\n" << booms;
    EXPECT_EQ(XPath(out, "count(/logged_data/product)"), "3");
    for (int i = 0; i < before.ProductCount(); ++i) {
      // The name is searched for as it is stored, without escaping or conversion. This works for
      // plain ASCII names without markup characters, so the simulated names must stay that way.
      std::string name(FDAT_Text(before.products[static_cast<std::size_t>(i)].name));
      EXPECT_NE(xml.find("\t<product name=\"" + name + "\" product_type=\"\">\r\n"), std::string::npos) << name;
    }
    if (saved) EXPECT_NE(xml.find("<product name=\"Renamed\""), std::string::npos);

    // The export reads into a job of its own: the report's job is untouched.
    const JobModel& after = report->GetJobData();
    // Compares the whole boom array, including the places beyond `boomCount`, so a stray write
    // there would show as well.
    EXPECT_EQ(std::memcmp(before.booms, after.booms, sizeof before.booms), 0);
    EXPECT_EQ(std::memcmp(&before.customer, &after.customer, sizeof before.customer), 0);
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(after.products.size(), before.products.size());
    for (std::size_t i = 0; i < before.products.size(); ++i)
      EXPECT_EQ(std::memcmp(&before.products[i], &after.products[i], sizeof before.products[i]), 0);
  }
}

}  // namespace
