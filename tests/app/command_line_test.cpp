#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/language_library.h"
#include "app/fdat_viewer_doc.h"
#include "core/config_file.h"
#include "app/master_report.h"
#include "core/program_services.h"
#include "core/status.h"
#include "core/string_ids.h"
#include "platform/program_paths.h"
#include "quality/application_quality.h"
#include "report/layout_loader.h"
#include "platform/recording_surface.h"
#include "platform/user_profile.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"
#include "tools/fdatgen/simulator.h"

using fdattest::JobBuilder;
using fdattest::TempDir;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// SetUpTestSuite loads the default layout into the master report once, before the first test; the
// members below are built anew for each test, as gtest makes a new fixture object every time.
class CommandLineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    KFX_MemoryProfile profile;
    profile.SetString("Layout", "Default", std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx");
    PrepareMasterReport(profile);
  }
  std::optional<int> Run(std::vector<std::string> args) { return RunCommandLine(args, hooks); }
  std::string SimulatedJob(const std::string& name) {
    fdatgen::SimulatorOptions options;
    options.seed = 5;
    options.output = dir.file(name);
    options.records = 3000;
    std::string error;
    // An ASSERT would return void, which a function with a result cannot do, so a failure is
    // recorded here and the caller still gets the path.
    EXPECT_TRUE(fdatgen::WriteJobLog(options, &error)) << error;
    return options.output;
  }

  TempDir dir;
  fdattest::CapturedReports captured;
  CommandLineHooks hooks;
};

TEST_F(CommandLineTest, HelpWordsShowTheUsage) {
  for (const char* word : {"help", "Help", "?", "/?"}) {
    captured.box.messages.clear();
    EXPECT_EQ(Run({word}), 0) << word;
    ASSERT_EQ(captured.box.messages.size(), 1u);
    EXPECT_EQ(captured.box.messages[0].caption, "Help");
    EXPECT_EQ(captured.box.messages[0].text.rfind("Command parameters: \n\t[Fdat Viewer executable path]", 0), 0u);
  }
  // Anything else is for the desktop window (-x with more than one job log
  // is the many-job form).
  for (std::vector<std::string> other : std::vector<std::vector<std::string>>{
           {}, {"HELP"}, {"help", "more"}, {"-X", "job.fdat"}, {"job.fdat", "-x"}, {"job.fdat"}})
    EXPECT_FALSE(Run(other).has_value());
}

// One reading of the arguments decides for both programs: what to do, and
// whether the program without the toolkit may do it.
TEST(ParseCommandLineTest, EveryRequestAndWhichProgramRunsIt) {
  using K = ProgramRequest::Kind;
  using S = ShellRequest::Kind;
  const struct {
    std::vector<std::string> args;
    K kind;
    bool desktop;  // needs the desktop program
    std::string job, output;
    S shell;
    std::string path, printer, driver, port;
  } cases[] = {
      {{"help"}, K::Usage, false, "", "", S::Nothing, "", "", "", ""},
      {{"Help"}, K::Usage, false, "", "", S::Nothing, "", "", "", ""},
      {{"?"}, K::Usage, false, "", "", S::Nothing, "", "", "", ""},
      {{"/?"}, K::Usage, false, "", "", S::Nothing, "", "", "", ""},
      {{"-d", "a.fdat"}, K::ShapeExport, false, "a.fdat", "", S::Nothing, "", "", "", ""},
      {{"-x", "/j/b.fdat"}, K::XmlExport, false, "/j/b.fdat", "", S::Nothing, "", "", "", ""},
      // Checked later, when the export runs: a job log of another type.
      {{"-x", "notes.txt"}, K::XmlExport, false, "notes.txt", "", S::Nothing, "", "", "", ""},
      {{"--pdf", "out.pdf", "c.fdat"}, K::PdfExport, true, "c.fdat", "out.pdf", S::Nothing, "", "", "", ""},
      {{"--register-desktop"}, K::RegisterDesktop, true, "", "", S::Nothing, "", "", "", ""},
      // Everything else is for the desktop window.
      {{}, K::Shell, true, "", "", S::Nothing, "", "", "", ""},
      {{"HELP"}, K::Shell, true, "", "", S::Open, "HELP", "", "", ""},
      {{"help", "more"}, K::Shell, true, "", "", S::Open, "help", "", "", ""},
      {{"-X", "job.fdat"}, K::Shell, true, "", "", S::Open, "job.fdat", "", "", ""},
      // Many job logs: the many-job form, without the toolkit.
      {{"-x", "a.fdat", "b.fdat"}, K::Jobs, false, "", "", S::Nothing, "", "", "", ""},
      {{"--summary", "a.fdat"}, K::Jobs, false, "", "", S::Nothing, "", "", "", ""},
      {{"a.fdat", "-x", "b.fdat"}, K::Shell, true, "", "", S::Open, "a.fdat", "", "", ""},
      {{"-d"}, K::Shell, true, "", "", S::Nothing, "", "", "", ""},
      {{"--pdf", "out.pdf"}, K::Shell, true, "", "", S::Open, "out.pdf", "", "", ""},
      {{"--register-desktop", "x"}, K::Shell, true, "", "", S::Open, "x", "", "", ""},
      {{"/data/job.fdat"}, K::Shell, true, "", "", S::Open, "/data/job.fdat", "", "", ""},
      {{"/p", "/data/job.fdat"}, K::Shell, true, "", "", S::Print, "/data/job.fdat", "", "", ""},
      {{"-p", "job.fdat"}, K::Shell, true, "", "", S::Print, "job.fdat", "", "", ""},
      {{"/pt", "job.fdat", "PDF", "cups", "lp0"}, K::Shell, true, "", "", S::PrintTo, "job.fdat", "PDF", "cups", "lp0"},
      // Without a printer, driver and port: printed on the default printer.
      {{"/pt", "job.fdat", "PDF"}, K::Shell, true, "", "", S::Print, "job.fdat", "", "", ""},
      {{"/es", "/data/job.fdat"}, K::Shell, true, "", "", S::Shape, "/data/job.fdat", "", "", ""},
      {{"/es"}, K::Shell, true, "", "", S::Nothing, "", "", "", ""},
      {{"/dde"}, K::Shell, true, "", "", S::Dde, "", "", "", ""},
      // A job log given with /dde is opened.
      {{"/dde", "job.fdat"}, K::Shell, true, "", "", S::Open, "job.fdat", "", "", ""},
      // "/" starts a path unless it is one of the four flags.
      {{"/x", "job.fdat"}, K::Shell, true, "", "", S::Open, "/x", "", "", ""},
  };
  for (const auto& c : cases) {
    std::string name;
    for (const std::string& arg : c.args) name += "[" + arg + "]";
    const ProgramRequest request = ParseCommandLine(c.args);
    EXPECT_EQ(request.kind, c.kind) << name;
    EXPECT_EQ(request.NeedsDesktop(), c.desktop) << name;
    EXPECT_EQ(request.IsCommandLine(), c.kind != K::Shell && c.kind != K::RegisterDesktop) << name;
    EXPECT_EQ(request.job, c.job) << name;
    EXPECT_EQ(request.output, c.output) << name;
    EXPECT_EQ(request.shell.kind, c.shell) << name;
    EXPECT_EQ(request.shell.path, c.path) << name;
    EXPECT_EQ(request.shell.printer, c.printer) << name;
    EXPECT_EQ(request.shell.driver, c.driver) << name;
    EXPECT_EQ(request.shell.port, c.port) << name;
  }
}

TEST_F(CommandLineTest, ExportsAreWrittenBesideTheJobLog) {
  // Only the last extension is replaced: day.one.fdat gives day.one.xml, and the shape file gets
  // GPS added to the name, day.oneGPS.shp.
  std::string job = SimulatedJob("day.one.fdat");
  EXPECT_EQ(Run({"-x", job}), 0);
  EXPECT_TRUE(Exists(dir.file("day.one.xml")));
  EXPECT_EQ(Run({"-d", job}), 0);
  EXPECT_TRUE(Exists(dir.file("day.oneGPS.shp")));
  // The streamed text is evaluated when the check fails, and then there is a first message, so
  // index 0 is valid.
  EXPECT_TRUE(captured.box.messages.empty()) << captured.box.messages[0].text;
}

TEST_F(CommandLineTest, BadRequestsGiveAMessageAndAFailingStatus) {
  fdattest::WriteFile(dir.file("notes.fdat"), "not a job log");
  JobBuilder b(dir.file("still.fdat"));
  b.Boom(6, 0).JobClose(1).Product("P").Fix(42, -93);
  ASSERT_TRUE(b.Close());
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-x", dir.file("job.FDAT")}, "Incorrect file type"},
      {{"-d", "fdat"}, "Incorrect file type"},
      {{"-d", dir.file("missing.fdat")}, "Failed to open document."},
      {{"-x", dir.file("notes.fdat")}, "Invalid GPS data found in FDat file.  The XML file cannot be exported."},
      {{"-d", dir.file("still.fdat")}, "Invalid GPS data found in FDat file.  The Shape File cannot be exported."},
      {{"--pdf", dir.file("out.pdf"), dir.file("still.fdat")}, "PDF output is not available in this build."},
  };
  for (const auto& c : cases) {
    captured.box.messages.clear();
    EXPECT_EQ(Run(c.args), 1) << c.args[1];
    bool found = false;
    for (const auto& m : captured.box.messages) {
      found = found || m.text.rfind(c.message, 0) == 0;
      // The wrong type's message keeps its own fixed caption.
      if (m.text == "Incorrect file type") EXPECT_EQ(m.caption, "Error !?!");
    }
    EXPECT_TRUE(found) << c.args[1] << ": " << (captured.box.messages.empty() ? "no message" : captured.box.messages[0].text);
  }
  EXPECT_FALSE(Exists(dir.file("notes.xml")));
}

// The one reading of an export's status, for the command line, /es and the
// window: the message when the status has one, with the caption Error, and
// the exit status.
TEST_F(CommandLineTest, AnExportStatusGivesItsMessageAndTheExitStatus) {
  using Code = KFX_Status::Code;
  const struct Case {
    KFX_Status status;
    int exit;
    const char* shown;  // nullptr: nothing
  } cases[] = {
      {KFX_Status::Ok(), 0, nullptr},
      {KFX_Status(Code::kNoGpsData, IDS_NO_GPS_FOR_SHAPE_FILE), 1,
       "Invalid GPS data found in FDat file.  The Shape File cannot be exported."},
      {KFX_Status(Code::kNoGpsData, IDS_NO_GPS_FOR_XML_FILE), 1,
       "Invalid GPS data found in FDat file.  The XML file cannot be exported."},
      // An export that told the user itself.
      {KFX_Status(Code::kIoError, 0), 1, nullptr},
      {KFX_Status(Code::kIoError, IDS_JOB_LOG_NOT_WRITABLE, {"/jobs/a.fdat", "Permission denied"}), 1,
       "The job log /jobs/a.fdat cannot be opened for writing: Permission denied"},
  };
  for (const Case& c : cases) {
    captured.box.messages.clear();
    EXPECT_EQ(ShowExportStatus(c.status), c.exit) << c.status.MessageId();
    if (!c.shown) {
      EXPECT_TRUE(captured.box.messages.empty()) << captured.box.messages[0].text;
      continue;
    }
    ASSERT_EQ(captured.box.messages.size(), 1u) << c.shown;
    EXPECT_EQ(captured.box.messages[0].text, c.shown);
    EXPECT_EQ(captured.box.messages[0].caption, "Error");
  }
}

// A layout without the quality block: opening leaves the figures, the job
// summary and the holes layer work them out when asked, once.
TEST_F(CommandLineTest, TheFiguresAreWorkedOutWhenALayoutWithoutTheBlockIsAskedForThem) {
  const std::string layout = dir.file("NoQuality.flyx");
  {
    std::ifstream in(FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx", std::ios::binary);
    std::ofstream out(layout, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
      if (line.find(",Quality.") == std::string::npos) out << line << '\n';
  }
  ASSERT_TRUE(LoadLayout(TheMasterReport(), layout.c_str()));
  KFX_RecordingSurface surface(0);
  CFdatViewerDoc document;
  ASSERT_TRUE(document.OnOpenDocument(SimulatedJob("day.fdat"), &surface));
  ASSERT_FALSE(document.Report()->IsQualityAnalysed());
  const quality::JobQuality* figures = document.EnsureQuality();
  ASSERT_NE(figures, nullptr) << document.Report()->QualityStatus().Message();
  EXPECT_FALSE(figures->products.empty());
  EXPECT_GT(figures->netArea, 0);
  EXPECT_EQ(document.EnsureQuality(), figures) << "worked out once";
  ASSERT_TRUE(LoadLayout(TheMasterReport(), (std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx").c_str()));
}

// A job without worked positions: the document says once, as it opens, that
// the coverage maps will not be shown; its page counts keep nothing back;
// its XML export writes nothing and gives the program's words for it.
TEST_F(CommandLineTest, AJobWithoutPositionsIsToldOnceAndExportsNoXml) {
  JobBuilder b(dir.file("still.fdat"));
  b.Boom(6, 0).JobClose(1).Product("P").Fix(42, -93);
  ASSERT_TRUE(b.Close());
  KFX_RecordingSurface surface(0);
  CFdatViewerDoc document;
  ASSERT_TRUE(document.OnOpenDocument(dir.file("still.fdat"), &surface));
  ASSERT_EQ(captured.box.messages.size(), 1u);
  EXPECT_EQ(captured.box.messages[0].text, "Invalid GPS data found in FDat file.  The Coverage Map will not be displayed.");
  EXPECT_EQ(captured.box.messages[0].caption, "Error");
  document.LayOutSheets(&surface);
  EXPECT_EQ(document.TakeDeferredMessage(), "");
  EXPECT_EQ(captured.box.messages.size(), 1u);

  const KFX_Status xml = document.ExportXML(dir.file("still.xml"));
  EXPECT_EQ(xml.code(), KFX_Status::Code::kNoGpsData);
  EXPECT_EQ(xml.MessageId(), IDS_NO_GPS_FOR_XML_FILE);
  EXPECT_FALSE(Exists(dir.file("still.xml")));
  EXPECT_EQ(captured.box.messages.size(), 1u) << "the document shows no export status itself";
}

}  // namespace

namespace {

TEST_F(CommandLineTest, EditedJobDataIsSavedAndReloaded) {
  std::string job = SimulatedJob("edit.fdat");
  CFdatViewerDoc document;
  KFX_RecordingSurface surface(0);
  ASSERT_TRUE(document.OnOpenDocument(job, &surface));
  EXPECT_GE(document.PageCount(), 2);
  FDAT_SetText(document.Report()->GetJobData().customer.name, "Corrected Customer");
  ASSERT_TRUE(document.SaveJobAndReload(&surface).ok());
  auto* name = static_cast<TALVO::REPORT::TEXT*>(
      document.Report()->GetPage().items.Find("Customer.Name", TALVO::REPORT::TYPE_TEXT));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->GetText(), "Corrected Customer");

  // Colour and export settings of the master reach documents opened later.
  TALVO::REPORT::ExportOptions saved = TheMasterReport().GetExportOptions();
  TheMasterReport().SetExportOptions({false, false});
  CFdatViewerDoc later;
  ASSERT_TRUE(later.OnOpenDocument(job, &surface));
  EXPECT_TRUE(later.ExportShapeFiles(dir.file("later.shp")).ok());
  EXPECT_FALSE(later.Report()->GetExportOptions().zeroRate);
  TheMasterReport().SetExportOptions(saved);

  CFdatViewerDoc none;
  EXPECT_EQ(none.GetShapeFileName(), "shape.shp");
  EXPECT_FALSE(none.SaveJobAndReload(&surface).ok());
}

// The settings a document changes reach the master report too, so documents
// opened later use them, while documents already open keep theirs; without a
// report only the master changes. Switches that clear the coverage maps
// rebuild them at once, so no paint ever has to.
TEST_F(CommandLineTest, DocumentSettingsReachTheMasterAndMapsAreRebuiltAtOnce) {
  const CoverageColors savedColors = TheMasterReport().GetCoverageColors();
  const ExportOptions savedOptions = TheMasterReport().GetExportOptions();
  const bool savedOverride = TheMasterReport().GetColorOverride();
  std::string job = SimulatedJob("settings.fdat");
  KFX_RecordingSurface surface(0);
  CFdatViewerDoc first, second, none;
  // The checks that can return early stand before the first change to the master, so the settings
  // are put back whatever the later ones find.
  ASSERT_TRUE(first.OnOpenDocument(job, &surface));
  ASSERT_TRUE(second.OnOpenDocument(job, &surface));
  ASSERT_TRUE(first.Report()->IsCoverageBuilt());

  const CoverageColors red{0x0000FF, 0x0000FF, 0x0000FF};
  first.SetCoverageColors(red);
  EXPECT_EQ(first.GetCoverageColors().ok, 0x0000FFu);
  EXPECT_EQ(TheMasterReport().GetCoverageColors().ok, 0x0000FFu);
  EXPECT_NE(second.GetCoverageColors().ok, 0x0000FFu) << "an open document keeps its colours";
  EXPECT_TRUE(first.Report()->IsCoverageBuilt()) << "the maps are rebuilt by the command, not by a paint";

  // The first value is zeroRate and the second filter: this turns zeroRate off, and the call on
  // `none` below turns it on again with filter off.
  first.SetExportOptions({false, true});
  first.SetColorOverride(true);
  EXPECT_FALSE(TheMasterReport().GetExportOptions().zeroRate);
  EXPECT_TRUE(TheMasterReport().GetColorOverride());
  none.SetExportOptions({true, false});
  EXPECT_TRUE(TheMasterReport().GetExportOptions().zeroRate);
  EXPECT_FALSE(none.GetExportOptions().filter);
  // The addresses are compared: without a report the document hands out the master's own job data,
  // not a copy.
  EXPECT_EQ(&none.GetJobData(), &TheMasterReport().GetJobData());
  EXPECT_FALSE(none.IsMultiColorAvailable());

  if (first.IsMultiColorAvailable()) {
    first.SetMultiColor(!first.IsMultiColor());
    EXPECT_TRUE(first.Report()->IsCoverageBuilt());
  }
  first.SetZeroRateShown(true);
  EXPECT_TRUE(first.IsZeroRateShown());
  EXPECT_TRUE(first.Report()->IsCoverageBuilt());
  EXPECT_EQ(first.TakeDeferredMessage(), "");

  TheMasterReport().SetCoverageColors(savedColors);
  TheMasterReport().SetExportOptions(savedOptions);
  TheMasterReport().SetColorOverride(savedOverride);
}

// A command-line run ends as the main window does: the edit mode, the
// default layout and the units are written back.
TEST_F(CommandLineTest, ACommandLineRunWritesTheMainWindowsSettings) {
  KFX_MemoryProfile profile;
  profile.SetString("Layout", "Default", std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx");
  profile.SetInt("Units", "Default", 2);
  PrepareMasterReport(profile);
  EXPECT_EQ(TheMasterReport().GetUnits(), 2);
  KFX_MemoryProfile empty;
  SaveMainFrameSettings(empty);
  EXPECT_EQ(empty.GetInt("Units", "Default", 0), 2);
  // The program's own layout is not kept in the profile: none of the user's.
  EXPECT_EQ(empty.GetString("Layout", "Default", "unset"), "");
  EXPECT_TRUE(theProgramServices.GetConfigFile().KeyExists("Edit.Mode"));
  TheMasterReport().SetUnits(0);
}

// Reports open with the program's layout in the current language unless the
// user's profile names a layout of the user's own; the program's own layouts
// in the profile (the first run writes the English one there) are none.
TEST(DefaultLayoutTest, TheLanguagesLayoutUnlessTheUserNamedOne) {
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  const std::string savedName = config.GetFileName();
  TempDir dir;
  const std::string settings = dir.file("settings.ini");
  config.SetFileName(settings.c_str());
  const std::string folder = KFX_ExecutableFolder();
  const std::string own = dir.file("my layout.flyx");
  const std::string copy = dir.file("media/");
  ASSERT_EQ(::mkdir(copy.c_str(), 0777), 0);
  fdattest::WriteFile(copy + "FdatViewer", "a copy of the program");
  fdattest::WriteFile(copy + "DefaultLayout.flyx", "#,Page,Letter,500,500\n");
  struct Case {
    const char* language;
    std::string profileLayout;  // empty: the profile names none
    std::string expected;
  } cases[] = {
      {"English", "", folder + "DefaultLayout.flyx"},
      {"Espa\xF1ol", "", folder + "DefaultLayout.es.flyx"},
      {"Portuguese", "", folder + "DefaultLayout.pt_BR.flyx"},
      {"Portuguese", folder + "DefaultLayout.flyx", folder + "DefaultLayout.pt_BR.flyx"},
      {"Espa\xF1ol", folder + "DefaultLayout.pt_BR.flyx", folder + "DefaultLayout.es.flyx"},
      {"English", folder + "DefaultLayout.es.flyx", folder + "DefaultLayout.flyx"},
      {"Portuguese", own, own},
      // The layout beside another copy of the program, as a first run from
      // shared media wrote it into the profile.
      {"Portuguese", copy + "DefaultLayout.flyx", folder + "DefaultLayout.pt_BR.flyx"},
      {"English", copy + "DefaultLayout.es.flyx", folder + "DefaultLayout.flyx"},
      {"Klingon", "", folder + "DefaultLayout.flyx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " / " + c.profileLayout);
    ASSERT_TRUE(WriteLanguageSetting(config, c.language));
    KFX_MemoryProfile profile;
    if (!c.profileLayout.empty()) profile.SetString("Layout", "Default", c.profileLayout);
    EXPECT_EQ(DefaultLayoutPath(profile), c.expected);
    EXPECT_TRUE(Exists(c.expected) || c.expected == own) << c.expected;
    // Only the user's own layout is kept in the profile.
    EXPECT_EQ(ProfileLayoutValue(c.profileLayout), c.expected == own ? own : "");
  }
  config.SetFileName(savedName.c_str());
}

// What a run leaves in the profile for its layout, written by the one
// function the main window and the command line share.
TEST(ProfileSettingsTest, TheUsersOwnLayoutIsKeptEvenWhenItIsMissingForNow) {
  KFX_ConfigFile& config = theProgramServices.GetConfigFile();
  const std::string savedName = config.GetFileName();
  TempDir dir;
  config.SetFileName(dir.file("settings.ini").c_str());
  const std::string program = KFX_ExecutableFolder() + "DefaultLayout.flyx";
  const std::string mine = dir.file("mine.flyx"), other = dir.file("other.flyx");
  const std::string unmounted = "/nowhere/share/theirs.flyx";
  fdattest::WriteFile(mine, "#,Page,Letter,500,500\n");
  fdattest::WriteFile(other, "#,Page,Letter,500,500\n");
  const struct {
    const char* what;
    std::string named;  // in the profile before the run ("" for none)
    std::string inUse;  // the layout the run used
    std::string kept;   // in the profile after it
  } cases[] = {
      {"the program's layout is none of the user's", "", program, ""},
      {"the user's layout", "", mine, mine},
      {"the user's layout, chosen anew", mine, other, other},
      {"back to the program's layout", mine, program, ""},
      {"the user's layout on a share not mounted", unmounted, program, unmounted},
      {"the program's layout named in the profile", program, program, ""},
  };
  for (const auto& c : cases) {
    KFX_MemoryProfile profile;
    if (!c.named.empty()) profile.SetString("Layout", "Default", c.named);
    SaveProfileSettings(profile, c.inUse, 1, true);
    EXPECT_EQ(profile.GetString("Layout", "Default", "unset"), c.kept) << c.what;
    EXPECT_EQ(profile.GetInt("Units", "Default", 0), 1) << c.what;
    // What is kept is what the next run opens with (or the program's own).
    EXPECT_EQ(LoadProfileSettings(profile).layout, c.kept.empty() ? LanguageDefaultLayoutPath() : c.kept) << c.what;
  }
  EXPECT_TRUE(config.GetBool("Edit.Mode", false, false));
  config.SetFileName(savedName.c_str());
}

}  // namespace
