// The job summary (app/job_summary.h) and the many-job form's reading of the
// command line and of folders (app/command_line.h, app/job_batch.h).

#include "app/job_summary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/fdat_viewer_doc.h"
#include "app/job_batch.h"
#include "app/master_report.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "platform/user_profile.h"
#include "quality/application_quality.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"

using fdattest::JobBuilder;
using fdattest::TempDir;

namespace {

// Writes small job logs into a temporary folder, has them summarised and searches the resulting
// JSON, CSV and text table for exact pieces. The fixture opens a log through the document class
// and hands back the filled summary, which the three kinds of output then turn into text. The
// master report is shared by the whole suite and carries the units setting, so it is prepared once
// and its units are put back after each test. Further tests, which need no fixture, cover turning
// bytes into displayable text, sorting command lines into kinds of request, and collecting job
// logs from folders.
class JobSummaryTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The layout path comes from an in-memory profile
  // pointing into the source tree, so no user settings are consulted for it.
  static void SetUpTestSuite() {
    KFX_MemoryProfile profile;
    profile.SetString("Layout", "Default", std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx");
    PrepareMasterReport(profile);
  }
  // The units test ends with units 2 in the shared report. Without this reset, a later test that
  // expects acres would get hectares.
  void TearDown() override { TheMasterReport().SetUnits(0); }

  // Uses EXPECT because GoogleTest's ASSERT macros cannot return from a function with a result.
  // After a failure the caller therefore goes on with whatever the summary holds.
  JobSummary Summarize(const std::string& path) {
    CFdatViewerDoc document;
    EXPECT_TRUE(document.OpenForExport(path));
    JobSummary summary;
    const KFX_Status status = SummarizeDocument(document, path, summary);
    EXPECT_TRUE(status.ok()) << status.Message();
    return summary;
  }

  TempDir dir;
  fdattest::CapturedReports captured;
};

// A job without worked positions is summarised with its logged figures; the
// application figures are null, empty and N/A, never zeros.
TEST_F(JobSummaryTest, AJobWithoutPositionsHasNoFiguresButItsFields) {
  JobBuilder b(dir.file("still.fdat"));
  // 4046.8564224 square metres is one acre. The same input therefore shows up as 4046.856422 in
  // the JSON, with ten significant digits, and as 1.0 Acres in the table.
  b.Boom(6, 0).JobClose(1).BareProduct("Water", 4046.8564224, 12.5).Fix(42, -93);
  ASSERT_TRUE(b.Close());
  const JobSummary s = Summarize(dir.file("still.fdat"));
  EXPECT_FALSE(s.hasFigures);

  const std::string json = SummaryJson(s);
  // Product indexes in the JSON count from 1. The logged area and volume must appear even though
  // the worked-out figures are null.
  for (const char* piece : {"\"gps\": false", "\"net_area_m2\": null", "\"working_s\": null",
                           "\"start\": \"2024-05-05T08:15:30\"", "\"index\": 1, \"name\": \"Water\"",
                           "\"logged_area_m2\": 4046.856422", "\"logged_volume\": 12.5", "\"share_ok\": null",
                           "\"hole_count\": null"})
    EXPECT_NE(json.find(piece), std::string::npos) << piece << " in " << json;
  // The last character is a line feed and the first line feed found is that same one, so the whole
  // JSON object stands on one line.
  EXPECT_EQ(json.back(), '\n');
  EXPECT_EQ(json.find('\n'), json.size() - 1);

  const std::string row = SummaryCsvRows(s);
  // rfind with position 0 can match only at the start, which makes this a test for a prefix. The
  // path passes through CsvField because the temporary folder's name is not fixed. The empty
  // fields after 12.5 are the missing figures.
  EXPECT_EQ(row.rfind(CsvField(dir.file("still.fdat")) + ",1,Water,1,12.5,,,,,,", 0), 0u) << row;
  const std::string season = SeasonCsvRows(s);
  // The expected tail is 12 characters long, counting the carriage return and line feed that end
  // the row.
  EXPECT_EQ(season.substr(season.size() - 12), ",1,12.5,,,\r\n") << season;

  const std::string table = SummaryTable(s);
  EXPECT_NE(table.find("Net area:  "), std::string::npos);
  EXPECT_NE(table.find("N/A (no GPS positions)"), std::string::npos) << table;
  EXPECT_NE(table.find(" 1.0 Acres\n"), std::string::npos) << table;
  EXPECT_NE(table.find("\nProduct 1\n  Name: "), std::string::npos) << table;
}

// The summary gives the engine's own figures, per product in job order, and
// the table follows the report's units.
TEST_F(JobSummaryTest, TheFiguresAreTheAnalysisOfTheJobLog) {
  fdatgen::SimulatorOptions options;
  options.seed = 9;
  options.records = 6000;
  options.products = 3;
  options.output = dir.file("day.fdat");
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
  // The expected values come from analysing the same file directly, so the test needs no fixed
  // numbers from the simulator.
  quality::JobQuality direct;
  ASSERT_TRUE(quality::AnalyzeJobLog(options.output.c_str(), {}, direct).ok());

  const JobSummary s = Summarize(options.output);
  ASSERT_TRUE(s.hasFigures);
  // The sizes are asserted before the values, so that a missing product stops the test here and
  // not in the middle of comparing.
  ASSERT_EQ(s.figures.products.size(), direct.products.size());
  ASSERT_EQ(s.job.products.size(), 3u);
  EXPECT_DOUBLE_EQ(s.figures.netArea, direct.netArea);
  const std::string json = SummaryJson(s);
  for (std::size_t i = 0; i < direct.products.size(); ++i) {
    char piece[128];
    // The loop counts from 0 and the JSON from 1, so products[0] must appear as index 1.
    std::snprintf(piece, sizeof piece, "\"index\": %zu, \"name\": \"%s\"", i + 1, direct.products[i].name.c_str());
    EXPECT_NE(json.find(piece), std::string::npos) << piece;
    // The format has to match the ten significant digits of the JSON, since the numbers are
    // compared as text.
    std::snprintf(piece, sizeof piece, "\"net_area_m2\": %.10g", direct.products[i].netArea);
    EXPECT_NE(json.find(piece), std::string::npos) << piece;
  }

  struct Case {
    int units;
    const char* area;
    const char* speed;
  };
  // The units are set before the log is summarised again, so both the summary and the table are
  // made under the setting being tested.
  for (const Case& c : {Case{0, " Acres\n", " MPH\n"}, Case{2, " Hectares\n", " KPH\n"}}) {
    TheMasterReport().SetUnits(c.units);
    const JobSummary in = Summarize(options.output);
    const std::string table = SummaryTable(in);
    EXPECT_NE(table.find(c.area), std::string::npos) << c.units;
    EXPECT_NE(table.find(c.speed), std::string::npos) << c.units;
    // The header takes the units as an argument: 0 gives the acre column and 2 the hectare column.
    EXPECT_NE(SummaryCsvHeader(c.units).find(c.units == 2 ? "net_area_ha" : "net_area_ac"), std::string::npos);
  }
}

// The job log's texts are Windows-1252: the outputs are UTF-8, and CSV
// quotes what needs it.
TEST_F(JobSummaryTest, TextsAreUtf8AndCsvQuotesWhatItMust) {
  JobBuilder b(dir.file("texts.fdat"));
  // The literal is split after \xF1 because a hex escape takes in every hex digit that follows,
  // and the next letter, a, is one.
  b.Boom(6, 0).JobClose(1).BareProduct("Ma\xF1" "ana, \"mix\"", 100, 1).Fix(42, -93);
  ASSERT_TRUE(b.Close());
  const JobSummary s = Summarize(dir.file("texts.fdat"));
  // The comma and the quotes force the field into quotes, and the quotes inside are doubled. The
  // single byte F1 becomes the two bytes C3 B1.
  EXPECT_NE(SummaryCsvRows(s).find(",\"Ma\xC3\xB1" "ana, \"\"mix\"\"\","), std::string::npos) << SummaryCsvRows(s);
  EXPECT_NE(SummaryJson(s).find("\"name\": \"Ma\xC3\xB1" "ana, \\\"mix\\\"\""), std::string::npos);
  EXPECT_EQ(CsvField("plain"), "plain");
  // A line break alone is enough to need quotes; the break itself stays in the field unchanged.
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
}

// A path need not be UTF-8: the outputs take its other bytes as
// Windows-1252, as the program reads 8-bit names. Texts with line breaks
// or escape sequences keep their escaping in JSON and CSV; the table, which
// goes to a terminal, shows them written out.
TEST_F(JobSummaryTest, PathsAndTextsComeOutAsUtf8AndTheTableShowsControlsVisibly) {
  // E9 is é in Windows-1252 and not valid UTF-8 here. The ESC ... BEL part is a sequence that sets
  // a terminal's title.
  const std::string path = dir.file("caf\xE9 \x1B]0;x\x07.fdat");
  JobBuilder b(path);
  b.Boom(6, 0).JobClose(1).BareProduct("two\r\nlines\x1B[2J", 100, 1).Fix(42, -93);
  ASSERT_TRUE(b.Close());
  const JobSummary s = Summarize(path);
  // The part of the path before the first control character, in the UTF-8 form the outputs must
  // use.
  const std::string shown = dir.file("caf\xC3\xA9 ");
  const std::string json = SummaryJson(s);
  EXPECT_NE(json.find("\"job_log\": \"" + shown + "\\u001b]0;x\\u0007.fdat\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"two\\r\\nlines\\u001b[2J\""), std::string::npos) << json;
  // The season rows come first, so the match at position 0 below is the start of a season row. The
  // path is unquoted there, as ESC and BEL do not call for quotes.
  const std::string rows = SeasonCsvRows(s) + SummaryCsvRows(s);
  EXPECT_EQ(rows.find(path), std::string::npos);
  EXPECT_EQ(rows.find(shown + "\x1B]0;x\x07.fdat,"), 0u) << rows;
  EXPECT_NE(rows.find(",\"two\r\nlines\x1B[2J\","), std::string::npos) << rows;
  const std::string table = SummaryTable(s);
  EXPECT_NE(table.find(shown + "\\x1b]0;x\\x07.fdat\n"), std::string::npos) << table;
  EXPECT_NE(table.find("two\\r\\nlines\\x1b[2J\n"), std::string::npos) << table;
  // Line feeds are not checked, because the table's own lines end with them.
  EXPECT_EQ(table.find('\x1B'), std::string::npos);
  EXPECT_EQ(table.find('\r'), std::string::npos);
}

TEST(TerminalText, BytesBecomeUtf8AndControlsVisible) {
  struct Case {
    const char* bytes;
    const char* utf8;
    const char* visible;
  };
  // Bytes that form no valid UTF-8 sequence are taken one at a time. In the fourth row 80 becomes
  // the euro sign, C3 B1 is valid and stays, and the final C3, with nothing after it, becomes C3
  // 83.
  const Case cases[] = {
      {"plain/a.fdat", "plain/a.fdat", "plain/a.fdat"},
      {"ma\xC3\xB1" "ana", "ma\xC3\xB1" "ana", "ma\xC3\xB1" "ana"},              // UTF-8 stays
      {"ma\xF1" "ana", "ma\xC3\xB1" "ana", "ma\xC3\xB1" "ana"},                   // Windows-1252
      {"\x80\xC3\xB1\xC3", "\xE2\x82\xAC\xC3\xB1\xC3\x83", "\xE2\x82\xAC\xC3\xB1\xC3\x83"},  // mixed, cut
      {"\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},    // overlong
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},    // surrogate
      {"a\nb\rc\td", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"x\x1B]0;PWNED\x07\x1B[2Jy", "x\x1B]0;PWNED\x07\x1B[2Jy", "x\\x1b]0;PWNED\\x07\\x1b[2Jy"},
      {"del\x7F", "del\x7F", "del\\x7f"},
      {"csi\xC2\x9B" "2J", "csi\xC2\x9B" "2J", "csi\\u009b2J"},                // C1 control
      {"\x81", "\xC2\x81", "\\u0081"},                                          // unassigned in 1252
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Utf8OfBytes(c.bytes), c.utf8);
    // VisibleText gets the raw bytes too, not the converted text, so it has to do the conversion
    // itself.
    EXPECT_EQ(VisibleText(c.bytes), c.visible);
  }
}

// Opening the file succeeds whatever its content; the refusal comes from SummarizeDocument, with
// both a status code and a message id.
TEST_F(JobSummaryTest, AFileThatIsNoJobLogIsRefused) {
  fdattest::WriteFile(dir.file("notes.fdat"), "not a job log at all");
  CFdatViewerDoc document;
  ASSERT_TRUE(document.OpenForExport(dir.file("notes.fdat")));
  JobSummary summary;
  const KFX_Status status = SummarizeDocument(document, "notes.fdat", summary);
  EXPECT_EQ(status.code(), KFX_Status::Code::kInvalidInput);
  EXPECT_EQ(status.MessageId(), IDS_SUMMARY_NOT_A_JOB_LOG);
}

// The many-job form and the forms it leaves as they were.
TEST(JobsCommandLine, TheFormsAreReadAsBefore) {
  using Kind = ProgramRequest::Kind;
  struct Case {
    std::vector<std::string> args;
    Kind kind;
  };
  // One file with one export option keeps its single-job form, while a second option or file makes
  // it Jobs. An option such as -x after the file leaves it to the shell, but --summary counts in
  // either place. -j on its own is refused because it asks for no output.
  const Case cases[] = {
      {{"-d", "a.fdat"}, Kind::ShapeExport},
      {{"-x", "a.fdat"}, Kind::XmlExport},
      {{"--pdf", "a.pdf", "a.fdat"}, Kind::PdfExport},
      {{"a.fdat"}, Kind::Shell},
      {{"/p", "a.fdat"}, Kind::Shell},
      {{"-d"}, Kind::Shell},
      {{"a.fdat", "-x"}, Kind::Shell},
      {{"-x", "-d", "a.fdat"}, Kind::Jobs},
      {{"-x", "a.fdat", "b.fdat"}, Kind::Jobs},
      {{"--summary", "a.fdat"}, Kind::Jobs},
      {{"a.fdat", "--summary"}, Kind::Jobs},
      {{"--pdf-dir", "out", "season"}, Kind::Jobs},
      {{"--season-csv", "s.csv", "season"}, Kind::Jobs},
      {{"--summary"}, Kind::BadArguments},
      {{"--summary", "--format", "yaml", "a.fdat"}, Kind::BadArguments},
      {{"--summary", "-j", "0", "a.fdat"}, Kind::BadArguments},
      {{"--summary", "-j"}, Kind::BadArguments},
      {{"-x", "--bogus", "a.fdat"}, Kind::BadArguments},
      {{"-j", "4", "a.fdat"}, Kind::BadArguments},
  };
  for (const Case& c : cases) {
    const ProgramRequest r = ParseCommandLine(c.args);
    EXPECT_EQ(r.kind, c.kind) << testing::PrintToString(c.args);
    EXPECT_EQ(r.IsCommandLine(), c.kind != Kind::Shell);
    // The single PDF export is a command-line form that still needs the desktop; the many-job form
    // does not, even with --pdf-dir.
    EXPECT_EQ(r.NeedsDesktop(), c.kind == Kind::Shell || c.kind == Kind::PdfExport);
  }
  // After -- nothing is read as an option, so -odd.fdat becomes an input despite its dash.
  const ProgramRequest all = ParseCommandLine(
      {"-x", "-d", "--summary", "--format", "csv", "--pdf-dir", "p", "--season-csv", "s.csv", "-j", "3", "a", "--",
       "-odd.fdat"});
  ASSERT_EQ(all.kind, Kind::Jobs);
  const JobsRequest& j = all.jobs;
  EXPECT_TRUE(j.xml && j.shape && j.summary);
  EXPECT_EQ(j.format, JobsRequest::Format::Csv);
  EXPECT_EQ(j.pdfFolder, "p");
  EXPECT_EQ(j.seasonCsv, "s.csv");
  EXPECT_EQ(j.parallel, 3);
  EXPECT_EQ(j.inputs, (std::vector<std::string>{"a", "-odd.fdat"}));
}

// Folders give their *.fdat files at any depth in byte order of the paths,
// after the files named before them; links to folders are not followed.
TEST(JobsCommandLine, FoldersGiveTheirJobLogsSorted) {
  TempDir dir;
  // Parents stand before their children because mkdir creates one level at a time.
  for (const char* folder : {"s", "s/b", "s/a", "s/a/deep", "empty"}) ::mkdir(dir.file(folder).c_str(), 0777);
  for (const char* file : {"s/z.fdat", "s/b/m.fdat", "s/a/deep/x.fdat", "s/a/B.fdat", "s/a/notes.txt", "s/a/c.FDAT",
                           "lone.fdat"})
    fdattest::WriteFile(dir.file(file), "x");
  // The link's name ends in .fdat, so it would pass a check by name alone. It leads to s/a, whose
  // files would be listed twice if it were followed.
  ASSERT_EQ(::symlink(dir.file("s/a").c_str(), dir.file("s/link.fdat").c_str()), 0);
  std::vector<std::string> empty;
  const std::vector<std::string> jobs =
      CollectJobLogs({dir.file("lone.fdat"), dir.file("s"), dir.file("empty"), dir.file("missing.fdat")}, empty);
  // B.fdat precedes deep because capitals sort first in byte order. c.FDAT is left out, as the
  // ending is matched with its case. A named file that does not exist is still passed on.
  EXPECT_EQ(jobs, (std::vector<std::string>{dir.file("lone.fdat"), dir.file("s/a/B.fdat"),
                                            dir.file("s/a/deep/x.fdat"), dir.file("s/b/m.fdat"),
                                            dir.file("s/z.fdat"), dir.file("missing.fdat")}));
  // Folders that gave no job log are reported here; the missing file is not among them.
  EXPECT_EQ(empty, (std::vector<std::string>{dir.file("empty")}));
}

}  // namespace
