/*
 * Checks that saving a report appends its records to the job log it was loaded from, that a later
 * load picks up the saved values, and that a failed save leaves the file unchanged. The fixture
 * writes a small job log and loads a layout into a master template; each test then loads the log
 * into a clone of that master and saves from the clone. Results are judged from the file itself,
 * the reloaded data and the captured reports.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "joblog/fdat_input_file.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"

using namespace TALVO::REPORT;
using fdattest::JobBuilder;
using fdattest::ReadFile;
using fdattest::TempDir;

namespace {

const std::string kLayout = std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx";

class SaveJobTest : public ::testing::Test {
 protected:
  SaveJobTest() {
    EXPECT_TRUE(master.LoadTemplate(kLayout.c_str()));
    JobBuilder b(path);
    FDAT_PRODCHAIN chain{};
    chain.inChain[1] = 1;
    chain.inChain[2] = 2;
    chain.master = 1;
    FDAT_APPLRPT_FLDINFO oldField{};
    FDAT_SetText(oldField.name, "Old field");
    b.Boom(6, -3).Boom(6, 3).Add(chain).JobClose(3);
    // Writes just the leading FDAT_FLDINFO_OLD_SIZE bytes, so loading meets the old form of this
    // record, while a save must append the full 624 bytes.
    b.Raw(FDAT_ID_APPLRPT_FLDINFO, &oldField, FDAT_FLDINFO_OLD_SIZE);
    b.Product("A").Product("B").Product("C");
    EXPECT_TRUE(b.Close());
  }
  std::unique_ptr<TEMPLATE> Open() {
    auto r = master.Clone();
    EXPECT_TRUE(r->LoadJob(path.c_str()));
    return r;
  }
  // Identifier and length of every record after the opening ones.
  std::vector<std::pair<int, int>> Records() {
    KFX_FDATInputFile in;
    std::vector<std::pair<int, int>> out;
    EXPECT_TRUE(in.Open(path.c_str()));
    // Stops at 0, the end of the stream, and also at -1, which LoadNext returns for damage it
    // cannot get past.
    for (int id; (id = in.LoadNext()) > 0;) out.push_back({id, in.GetLength()});
    return out;
  }

  // Must stay ahead of path, whose initialiser calls dir.file.
  TempDir dir;
  std::string path = dir.file("job.fdat");
  fdattest::CapturedReports captured;
  TEMPLATE master;
};

TEST_F(SaveJobTest, AppendsAFullSetOfRecordsInOrder) {
  auto r = Open();
  std::size_t before = Records().size();
  FDAT_SetText(r->GetJobData().customer.name, "New Customer");
  ASSERT_TRUE(r->SaveJobRecords());
  auto records = Records();
  std::vector<std::pair<int, int>> appended(records.begin() + static_cast<long>(before), records.end());
  // Product 2 (index 2) is chained under master 1 and is not written.
  std::vector<std::pair<int, int>> expected = {
      {FDAT_ID_JOBCLOSE, 96},         {FDAT_ID_PRODCHAIN, 8},         {FDAT_ID_APPLRPT_CUSTOMER, 250},
      {FDAT_ID_APPLRPT_APPLICATOR, 250}, {FDAT_ID_APPLRPT_FLDINFO, 624}, {FDAT_ID_APPLRPT_FLDCOND, 225},
      {FDAT_ID_APPLRPT_MISC, 352},    {FDAT_ID_APPLRPT_WEATHER, 66},  {APPREPORT_PRODUCT_INFORMATION, 1856},
      {APPREPORT_PRODUCT_INFORMATION, 1856}, {FDAT_ID_APPLRPT_BOOM, 24}, {FDAT_ID_APPLRPT_BOOM, 24},
  };
  EXPECT_EQ(appended, expected);
  EXPECT_TRUE(captured.reports.empty());
}

TEST_F(SaveJobTest, ReopeningShowsTheLastSave) {
  for (const char* name : {"First Save", "Second Save"}) {
    auto r = Open();
    FDAT_SetText(r->GetJobData().customer.name, name);
    FDAT_SetText(r->GetJobData().fieldInfo.name, std::string(name) + " field");
    ASSERT_TRUE(r->SaveJobRecords());
  }
  auto reopened = Open();
  EXPECT_EQ(FDAT_Text(reopened->GetJobData().customer.name), "Second Save");
  EXPECT_EQ(static_cast<TEXT*>(reopened->GetPage().items.Find("Field.Name"))->GetText(), std::string("Second Save field"));
  // The log now holds six boom records, two from the fixture and two from each save.
  EXPECT_EQ(reopened->GetJobData().boomCount, 2);  // appended booms are ignored
  EXPECT_EQ(FDAT_Text(reopened->GetJobData().products[1].name), "B");
}

TEST_F(SaveJobTest, AFailedSaveLeavesTheJobLogAsItWas) {
  const std::string before = ReadFile(path);
  auto r = Open();
  // In a child limited to a file a little longer than the job log, the
  // records cannot all be written.
  auto saveWithTinyLimit = [&] {
    // The signal's default action would kill the child; ignored, the oversized write fails with an
    // error that SaveJobRecords can return.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // With 4-byte headers the first four appended records take 620 bytes, so 700 ends inside the
    // field record.
    limit.rlim_cur = limit.rlim_max = before.size() + 700;
    setrlimit(RLIMIT_FSIZE, &limit);
    bool saved = r->SaveJobRecords();
    // Exit code 0 means the save failed, as wanted.
    std::_Exit(saved ? 1 : 0);
  };
  EXPECT_EXIT(saveWithTinyLimit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(path), before);

  // A job log that is gone reports the failure too.
  r->SetJobLogPath(dir.file("gone.fdat"));
  EXPECT_FALSE(r->SaveJobRecords());
  // Reports raised in the child stay in its own memory, so this one comes from the missing log.
  ASSERT_EQ(captured.reports.size(), 1u);
  EXPECT_EQ(captured.reports[0].severity, UserInformative);
  EXPECT_EQ(captured.box.messages.size(), 1u);
}

}  // namespace
