// Both exports fail the same way whichever write fails: the export reports
// the failure (which file, why), returns kFailed, and leaves the files of the
// earlier export byte for byte as they were, with nothing of its own behind.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "export/export_files.h"
#include "tests/export/failing_files.h"
#include "export/shapefile_export.h"
#include "export/xml_export.h"
#include "report/template.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::TempDir;
using TALVO::REPORT::TEMPLATE;

namespace {

using fdattest::FailingFiles;

// Every file of a folder but the job log: name and content.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  DIR* d = ::opendir(dir.path().c_str());
  while (dirent* e = d ? ::readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || name == "job.fdat") continue;
    files[name] = fdattest::ReadFile(dir.file(name));
  }
  if (d) ::closedir(d);
  return files;
}

struct ExportCase {
  const char* what;
  // Runs the export of `report` (into `files` when given).
  std::function<ExportStatus(TEMPLATE& report, ExportFiles* files)> run;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.what; }

class ExportFailure : public ::testing::TestWithParam<ExportCase> {};

INSTANTIATE_TEST_SUITE_P(
    Exports, ExportFailure,
    ::testing::Values(
        ExportCase{"shapefiles",
                   [](TEMPLATE& r, ExportFiles* files) {
                     return ExportJobShapeFiles(r.GetJobData(), r.GetJobFacts(), {true, true}, false,
                                                r.GetShapeFileName(), files);
                   },
                   },
        ExportCase{"XML",
                   [](TEMPLATE& r, ExportFiles* files) {
                     return ExportJobXML(r.GetJobFacts(), r.GetXMLFileName(), files);
                   },
                   }),
    [](const auto& info) { return info.index == 0 ? std::string("ShapeFiles") : std::string("Xml"); });

TEST_P(ExportFailure, TheNthWriteFailsTheExportAndKeepsTheEarlierFiles) {
  const ExportCase& c = GetParam();
  TempDir dir;
  CapturedReports quiet;
  const std::string jobPath = dir.file("job.fdat");
  fdattest::SimulatedJob job{"two products with weather", 3, 2, 4, false, false, fdatgen::Damage::None};
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(job.Options(jobPath, 3000), &error)) << error;
  TEMPLATE report;
  ASSERT_TRUE(report.LoadJob(jobPath.c_str()));

  ASSERT_EQ(c.run(report, nullptr), ExportStatus::kWritten);
  const auto earlier = Snapshot(dir);
  ASSERT_FALSE(earlier.empty());

  FailingFiles counting(0);
  ASSERT_EQ(c.run(report, &counting), ExportStatus::kWritten);
  ASSERT_TRUE(counting.Commit());
  ASSERT_EQ(Snapshot(dir), earlier) << "the same job exports the same bytes";
  const int total = counting.writes;
  ASSERT_GE(total, 3);

  for (int n : {1, 2, total / 2, total - 1, total}) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(total));
    CapturedReports captured;
    FailingFiles failing(n);
    EXPECT_EQ(c.run(report, &failing), ExportStatus::kFailed);
    EXPECT_FALSE(failing.Commit());
    EXPECT_EQ(Snapshot(dir), earlier);
    std::string told;
    for (const auto& m : captured.box.messages) told += m.text + "\n";
    // Which file and why.
    EXPECT_NE(told.find(dir.path() + "/job"), std::string::npos) << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
  }
}

// What a file set does with the name it is asked to replace: a regular file
// is replaced whole, a link keeps pointing at the new file, and a folder, a
// pipe or a device is never replaced.
TEST(ExportFilesTest, ReplacesOnlyRegularFiles) {
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir);  // makes dir/out
    bool replaced;
  } cases[] = {
      {"nothing there yet", [](const TempDir&) {}, true},
      {"a regular file", [](const TempDir& d) { fdattest::WriteFile(d.file("out"), "old"); }, true},
      {"a link to a file",
       [](const TempDir& d) {
         fdattest::WriteFile(d.file("target"), "old");
         ASSERT_EQ(::symlink("target", d.file("out").c_str()), 0);
       },
       true},
      {"a folder", [](const TempDir& d) { ASSERT_EQ(::mkdir(d.file("out").c_str(), 0700), 0); }, false},
      {"a pipe", [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.file("out").c_str(), 0600), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir);
    struct stat before {};
    ::lstat(dir.file("out").c_str(), &before);
    ExportFiles files;
    const bool written = files.WriteFile(dir.file("out"), "new");
    EXPECT_EQ(written, c.replaced);
    EXPECT_EQ(files.Commit(), c.replaced);
    struct stat after {};
    ASSERT_EQ(::lstat(dir.file("out").c_str(), &after), 0);
    if (c.replaced) {
      EXPECT_EQ(fdattest::ReadFile(dir.file("out")), "new");
      EXPECT_EQ(S_ISLNK(after.st_mode), S_ISLNK(before.st_mode));
    } else {
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_NE(files.Error().find("not a regular file"), std::string::npos) << files.Error();
    }
    // Nothing of the set stays behind.
    DIR* d = ::opendir(dir.path().c_str());
    while (dirent* e = ::readdir(d)) EXPECT_EQ(std::string(e->d_name).find(".part"), std::string::npos) << e->d_name;
    ::closedir(d);
  }
}

}  // namespace
