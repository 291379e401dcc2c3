/*
 * Appends a job's report records to an existing job log as one batch: the length taken beforehand
 * is where the log is cut back to if a write or the close fails, and one success flag makes the
 * first failure skip the remaining writes.
 */
#include "jobdata/job_saver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/string_ids.h"
#include "joblog/fdat_output_file.h"

KFX_Status SaveJobRecords(const JobModel& job, const JobFacts& facts, const std::string& jobLogPath) {
  const char* path = jobLogPath.c_str();
  struct stat st;
  if (jobLogPath.empty() || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    return KFX_Status(KFX_Status::Code::kIoError, IDS_JOB_LOG_NOT_FOUND, {jobLogPath});
  }
  const off_t originalLength = st.st_size;
  KFX_FDATOutputFile out;
  if (!out.OpenAppend(path)) {
    return KFX_Status(KFX_Status::Code::kIoError, IDS_JOB_LOG_NOT_WRITABLE, {jobLogPath, std::strerror(errno)});
  }
  bool ok = out.Write(job.jobClose, true) && out.Write(job.productChain, true) && out.Write(job.customer, true) &&
            out.Write(job.applicator, true) && out.Write(job.fieldInfo, true) && out.Write(job.fieldCondition, true) &&
            out.Write(job.misc, true) && out.Write(job.weather, true);
  for (int i = 0; ok && i < job.ProductCount(); ++i) {
    // The bound on i is tested before inChain is indexed, as there can be more products than
    // channels. With channels 0 and 1 chained under master 0, product 0 is written and product 1
    // is left out.
    bool chained = facts.chainingActive && i < FDAT_MAX_CHANNELS && job.productChain.inChain[i] &&
                   i != job.productChain.master;
    if (!chained) ok = out.Write(job.products[static_cast<std::size_t>(i)], true);
  }
  for (int i = 0; ok && i < job.boomCount && i < FDAT_MAX_BOOMS; ++i) ok = out.Write(job.booms[i], true);
  // Taken before Close, which may change errno.
  const int writeError = errno;
  // Close stands first so that it runs after a failed write too, and before the log is truncated.
  ok = out.Close() && ok;
  if (ok) return KFX_Status::Ok();

  // Half a set of records must not stay in the job log.
  const bool restored = ::truncate(path, originalLength) == 0;
  return KFX_Status(KFX_Status::Code::kIoError, restored ? IDS_JOB_DATA_NOT_SAVED : IDS_JOB_DATA_NOT_RESTORED,
                    {jobLogPath, std::strerror(writeError ? writeError : EIO)});
}
