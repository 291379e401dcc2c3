// Both exports fail the same way whichever write fails: the export reports
// the failure (which file, why), returns kFailed, and leaves the files of the
// earlier export byte for byte as they were, with nothing of its own behind.

#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "export/export_files.h"
#include "export/shapefile_export.h"
#include "export/xml_export.h"
#include "report/template.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"

using fdattest::CapturedReports;
using fdattest::TempDir;
using TALVO::REPORT::TEMPLATE;

namespace {

// Fails write number `failAt` (counted from 1) with "no space left"; 0 never
// fails. Counts every write it is asked for.
class FailingFiles : public ExportFiles {
 public:
  explicit FailingFiles(int failAt) : failAt_(failAt) {}
  int writes = 0;

 protected:
  ssize_t RawWrite(int fd, const void* data, std::size_t size, int64_t offset) override {
    if (++writes == failAt_) {
      errno = ENOSPC;
      return -1;
    }
    return ExportFiles::RawWrite(fd, data, size, offset);
  }

 private:
  int failAt_;
};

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

}  // namespace
