/*
 * Exercises SaveJob against a job log file on disk. The fixture writes a small log and loads one
 * layout; a test then clones that layout, fills the clone from the log, edits its job data and
 * saves. Results are checked from the file itself, either as raw record headers, as a fresh load,
 * or byte by byte. Saving adds to the log that was loaded, so the state left by one save is the
 * input of the next load.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "core/string_ids.h"
#include "joblog/fdat_input_file.h"
#include "report/template.h"
#include "tests/support/job_builder.h"
#include "tests/support/test_support.h"
#include "report/layout_loader.h"
#include "report/report_job.h"

using namespace TALVO::REPORT;
using fdattest::JobBuilder;
using fdattest::ReadFile;
using fdattest::TempDir;

namespace {

const std::string kLayout = std::string(FDAT_SOURCE_DIR) + "/resources/DefaultLayout.flyx";

class SaveJobTest : public ::testing::Test {
 protected:
  SaveJobTest() {
    EXPECT_TRUE(LoadLayout(master, kLayout.c_str()));
    JobBuilder b(path);
    FDAT_PRODCHAIN chain{};
    chain.inChain[1] = 1;
    chain.inChain[2] = 2;
    chain.master = 1;
    FDAT_APPLRPT_FLDINFO oldField{};
    FDAT_SetText(oldField.name, "Old field");
    b.Boom(6, -3).Boom(6, 3).Add(chain).JobClose(3);
    // Only the first FDAT_FLDINFO_OLD_SIZE bytes go in, so loading meets the shorter form of this
    // record while a save is expected to write the full 624 bytes.
    b.Raw(FDAT_ID_APPLRPT_FLDINFO, &oldField, FDAT_FLDINFO_OLD_SIZE);
    b.Product("A").Product("B").Product("C");
    EXPECT_TRUE(b.Close());
  }
  std::unique_ptr<TEMPLATE> Open() {
    auto r = master.Clone();
    EXPECT_TRUE(LoadJob(*r, path.c_str()));
    return r;
  }
  // Identifier and length of every record after the opening ones.
  std::vector<std::pair<int, int>> Records() {
    KFX_FDATInputFile in;
    std::vector<std::pair<int, int>> out;
    EXPECT_TRUE(in.Open(path.c_str()));
    // Stops at 0, the end of the stream, and also at -1, which the reader gives for damage it
    // cannot get past.
    for (int id; (id = in.LoadNext()) > 0;) out.push_back({id, in.GetLength()});
    return out;
  }

  TempDir dir;
  // Built from dir, so dir must stay declared above it.
  std::string path = dir.file("job.fdat");
  fdattest::CapturedReports captured;
  TEMPLATE master;
};

TEST_F(SaveJobTest, AppendsAFullSetOfRecordsInOrder) {
  auto r = Open();
  std::size_t before = Records().size();
  FDAT_SetText(r->GetJobData().customer.name, "New Customer");
  ASSERT_TRUE(SaveJob(*r).ok());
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
  // The second pass loads a log that already holds one appended set, so the checks below need
  // later records to win over earlier ones.
  for (const char* name : {"First Save", "Second Save"}) {
    auto r = Open();
    FDAT_SetText(r->GetJobData().customer.name, name);
    FDAT_SetText(r->GetJobData().fieldInfo.name, std::string(name) + " field");
    ASSERT_TRUE(SaveJob(*r).ok());
  }
  auto reopened = Open();
  EXPECT_EQ(FDAT_Text(reopened->GetJobData().customer.name), "Second Save");
  EXPECT_EQ(static_cast<TEXT*>(reopened->GetPage().items.Find("Field.Name"))->GetText(), std::string("Second Save field"));
  EXPECT_EQ(reopened->GetJobData().boomCount, 2);  // appended booms are ignored
  // Each save wrote product records again; B still being at index 1 shows they did not shift the
  // list.
  EXPECT_EQ(FDAT_Text(reopened->GetJobData().products[1].name), "B");
}

TEST_F(SaveJobTest, AFailedSaveLeavesTheJobLogAsItWas) {
  const std::string before = ReadFile(path);
  auto r = Open();
  // In a child limited to a file a little longer than the job log, the
  // records cannot all be written.
  auto saveWithTinyLimit = [&] {
    // By default this signal ends the process; ignored, the write fails with an error that SaveJob
    // can return.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // With 4-byte headers the full set takes 5679 bytes. The first four records need 620, so 700
    // runs out inside the fifth, after some data could have been written.
    limit.rlim_cur = limit.rlim_max = before.size() + 700;
    setrlimit(RLIMIT_FSIZE, &limit);
    const KFX_Status saved = SaveJob(*r);
    // Which file and why, in the string table's words.
    const bool told = saved.code() == KFX_Status::Code::kIoError && saved.MessageId() == IDS_JOB_DATA_NOT_SAVED &&
                      saved.Message() == "The job data could not be saved to " + path + ": File too large";
    // The exit code carries the verdict to the parent, and _Exit skips the child's destructors.
    std::_Exit(told ? 0 : 1);
  };
  // Runs in a child process, so the limit and ignored signal don't reach the parent, which then
  // compares the file both share.
  EXPECT_EXIT(saveWithTinyLimit(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFile(path), before);

  // A job log that is gone gives its status too; nothing is shown or
  // reported from here.
  const std::string gone = dir.file("gone.fdat");
  r->SetJobLogPath(gone);
  const KFX_Status status = SaveJob(*r);
  EXPECT_EQ(status.code(), KFX_Status::Code::kIoError);
  EXPECT_EQ(status.Message(), "The job log " + gone + " cannot be found.");
  EXPECT_TRUE(captured.reports.empty());
  EXPECT_TRUE(captured.box.messages.empty());
}

}  // namespace
