// Both exports fail the same way whichever write fails, and wherever memory
// runs out: the export shows nothing, returns a status that says which file
// and why, and leaves the files of the earlier export byte for byte as they
// were, with nothing of its own behind.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "export/export_files.h"
#include "export/shape_writers.h"
#include "tests/export/failing_files.h"
#include "tests/export/failing_memory.h"
#include "export/shapefile_export.h"
#include "export/xml_export.h"
#include "report/template.h"
#include "tests/support/simulated_job.h"
#include "tests/support/test_support.h"
#include "report/report_job.h"

using fdattest::CapturedReports;
using fdattest::TempDir;
using TALVO::REPORT::TEMPLATE;

namespace {

using fdattest::FailingFiles;
using fdattest::RunningOutOfMemory;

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
  std::function<KFX_Status(TEMPLATE& report, ExportFiles* files)> run;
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
  ASSERT_TRUE(LoadJob(report, jobPath.c_str()));

  ASSERT_TRUE(c.run(report, nullptr).ok());
  const auto earlier = Snapshot(dir);
  ASSERT_FALSE(earlier.empty());

  FailingFiles counting(0);
  ASSERT_TRUE(c.run(report, &counting).ok());
  ASSERT_TRUE(counting.Commit());
  ASSERT_EQ(Snapshot(dir), earlier) << "the same job exports the same bytes";
  const int total = counting.writes;
  ASSERT_GE(total, 3);

  for (int n : {1, 2, total / 2, total - 1, total}) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(total));
    CapturedReports captured;
    FailingFiles failing(n);
    const KFX_Status status = c.run(report, &failing);
    EXPECT_EQ(status.code(), KFX_Status::Code::kIoError);
    EXPECT_FALSE(failing.Commit());
    EXPECT_EQ(Snapshot(dir), earlier);
    // The export says which file and why, and leaves the telling to its caller.
    const std::string told = status.Message();
    EXPECT_NE(told.find(dir.path() + "/job"), std::string::npos) << told;
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    EXPECT_TRUE(captured.box.messages.empty());
    EXPECT_TRUE(captured.reports.empty());
  }
}

TEST_P(ExportFailure, MemoryThatRunsOutFailsTheExportAndKeepsTheEarlierFiles) {
  const ExportCase& c = GetParam();
  TempDir dir;
  CapturedReports quiet;
  const std::string jobPath = dir.file("job.fdat");
  // Enough points that the XML export keeps large tables of them too.
  fdattest::SimulatedJob job{"two products with weather", 3, 2, 4, false, false, fdatgen::Damage::None};
  std::string error;
  ASSERT_TRUE(fdatgen::WriteJobLog(job.Options(jobPath, 20000), &error)) << error;
  TEMPLATE report;
  ASSERT_TRUE(LoadJob(report, jobPath.c_str()));
  ASSERT_TRUE(c.run(report, nullptr).ok());
  const auto earlier = Snapshot(dir);

  int total;
  {
    RunningOutOfMemory counting(0);
    ASSERT_TRUE(c.run(report, nullptr).ok());
    total = RunningOutOfMemory::mappings;
  }
  ASSERT_GE(total, 1);
  // The writer threads take spare blocks as they come free, so a run may map
  // a block fewer or more than another.
  bool offThread = false;
  for (int n = 1; n <= total + 2; ++n) {
    SCOPED_TRACE("mapping " + std::to_string(n) + " of " + std::to_string(total));
    CapturedReports captured;
    RunningOutOfMemory failing(n);
    const KFX_Status status = c.run(report, nullptr);
    EXPECT_EQ(Snapshot(dir), earlier);
    EXPECT_TRUE(captured.box.messages.empty());
    if (!RunningOutOfMemory::Failed()) {
      EXPECT_TRUE(status.ok()) << status.Message();
      continue;
    }
    EXPECT_EQ(status.code(), KFX_Status::Code::kNoMemory) << status.Message();
    EXPECT_NE(status.Message().find("Cannot allocate memory"), std::string::npos) << status.Message();
    offThread = offThread || RunningOutOfMemory::failedOffThread;
  }
  // The shapefiles' own buffers are made on the writer threads, where there are any.
  if (std::string(c.what) == "shapefiles" && TALVO::REPORT::ShapeWriters::LanesForThisMachine() > 0)
    EXPECT_TRUE(offThread);
}

// What a file set does with the name it is asked to replace: a regular file
// is replaced whole; a link is replaced by the new file and the file it
// points to stays as it was (a link planted in a shared folder must not
// redirect the export), as does a link planted under any temporary name;
// a folder, a pipe or a device is never replaced.
TEST(ExportFilesTest, ReplacesOnlyRegularFilesAndNeverWritesThroughLinks) {
  const std::string ownPart = "out." + std::to_string(::getpid()) + ".part";
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir, const std::string& ownPart);  // makes dir/out
    bool replaced;
  } cases[] = {
      {"nothing there yet", [](const TempDir&, const std::string&) {}, true},
      {"a regular file", [](const TempDir& d, const std::string&) { fdattest::WriteFile(d.file("out"), "old"); },
       true},
      {"a link to a file",
       [](const TempDir& d, const std::string&) { ASSERT_EQ(::symlink("victim", d.file("out").c_str()), 0); }, true},
      {"a dangling link", [](const TempDir& d, const std::string&) {
         ASSERT_EQ(::symlink("nowhere/victim", d.file("out").c_str()), 0);
       }, true},
      {"links planted under the temporary names this process would have used",
       [](const TempDir& d, const std::string& part) {
         ASSERT_EQ(::symlink("victim", d.file(part).c_str()), 0);
         for (const char* suffix : {".part", ".tmp", "~"})
           ASSERT_EQ(::symlink("victim", d.file(std::string("out") + suffix).c_str()), 0);
       },
       true},
      {"a folder", [](const TempDir& d, const std::string&) { ASSERT_EQ(::mkdir(d.file("out").c_str(), 0700), 0); },
       false},
      {"a pipe", [](const TempDir& d, const std::string&) { ASSERT_EQ(::mkfifo(d.file("out").c_str(), 0600), 0); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fdattest::WriteFile(dir.file("victim"), "victim's");
    ::chmod(dir.file("victim").c_str(), 0600);
    c.make(dir, ownPart);
    struct stat before {};
    ::lstat(dir.file("out").c_str(), &before);
    ExportFiles files;
    const bool written = files.WriteFile(dir.file("out"), "new");
    EXPECT_EQ(written, c.replaced);
    EXPECT_EQ(files.Commit(), c.replaced);
    struct stat after {};
    ASSERT_EQ(::lstat(dir.file("out").c_str(), &after), 0);
    EXPECT_EQ(fdattest::ReadFile(dir.file("victim")), "victim's");
    if (c.replaced) {
      EXPECT_TRUE(S_ISREG(after.st_mode));
      EXPECT_EQ(fdattest::ReadFile(dir.file("out")), "new");
    } else {
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_NE(files.Error().find("not a regular file"), std::string::npos) << files.Error();
    }
    // Nothing of the set stays behind but what was planted.
    DIR* d = ::opendir(dir.path().c_str());
    while (dirent* e = ::readdir(d)) {
      struct stat st {};
      ::lstat(dir.file(e->d_name).c_str(), &st);
      if (!S_ISLNK(st.st_mode)) EXPECT_EQ(std::string(e->d_name).find(".part"), std::string::npos) << e->d_name;
    }
    ::closedir(d);
  }
}

// Temporary files that killed exports left: those of this user's processes
// that no longer run go when the same file is exported again; those of a
// running process, links and names of other files stay.
TEST(ExportFilesTest, RemovesLeftoversOfDeadProcessesOnly) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string alive = std::to_string(::getppid());
  TempDir dir;
  struct Leftover {
    std::string name;
    bool link;
    bool removed;
  } leftovers[] = {
      {"out." + dead + ".part", false, true},            // as earlier versions named them
      {"out." + dead + "-0123456789abcdef.part", false, true},
      {"out." + dead + "-Xq7ZbA9kLm0PwR3t.part", false, true},  // as the installer's mktemp names them
      {"out." + alive + "-0123456789abcdef.part", false, false},
      {"out." + dead + "-not.a.name.part", false, false},  // not a leftover's name
      {"out." + dead + "-0123456789abcdee.part", true, false},  // a link
      {"other." + dead + ".part", false, false},          // another file's
  };
  fdattest::WriteFile(dir.file("victim"), "victim's");
  for (const Leftover& l : leftovers) {
    if (l.link)
      ASSERT_EQ(::symlink("victim", dir.file(l.name).c_str()), 0);
    else
      fdattest::WriteFile(dir.file(l.name), "left");
  }
  ExportFiles files;
  ASSERT_TRUE(files.WriteFile(dir.file("out"), "new"));
  ASSERT_TRUE(files.Commit());
  for (const Leftover& l : leftovers) {
    struct stat st {};
    EXPECT_EQ(::lstat(dir.file(l.name).c_str(), &st) != 0, l.removed) << l.name;
  }
  EXPECT_EQ(fdattest::ReadFile(dir.file("victim")), "victim's");
}

// In a folder every user may write, another user plants links under the
// final names and under every temporary name a guessable scheme would use;
// the export of this user writes none of the files they point to.
TEST(ExportFilesTest, LinksPlantedByAnotherUserAreNotFollowed) {
  if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string victim = dir.file("victim");
  fdattest::WriteFile(victim, "root's");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  std::string plant = "cd '" + dir.path() + "' && ln -s victim out";
  for (pid_t pid = ::getpid() - 5; pid <= ::getpid() + 5; ++pid)
    plant += " && ln -s victim out." + std::to_string(pid) + ".part";
  const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c \"" + plant + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ExportFiles files;
  ASSERT_TRUE(files.WriteFile(dir.file("out"), "new"));
  ASSERT_TRUE(files.Commit());
  EXPECT_EQ(fdattest::ReadFile(victim), "root's");
  struct stat st {};
  ASSERT_EQ(::lstat(dir.file("out").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(fdattest::ReadFile(dir.file("out")), "new");
}

}  // namespace
