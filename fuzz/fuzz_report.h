#pragma once
// Shared by the fuzz targets that open a job log in the report: the master
// report with the default layout, loaded once, and a folder of the process's
// own for the job log file.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "report/template.h"
#include "report/layout_loader.h"
#include "report/report_job.h"

namespace fuzzreport {

inline std::string& JobLogPath() {
  static std::string path;
  return path;
}

inline void RemoveJobLog() {
  const std::string& path = JobLogPath();
  if (path.empty()) return;
  ::unlink(path.c_str());
  ::rmdir(path.substr(0, path.rfind('/')).c_str());
}

// The master report; aborts when the default layout does not load (the
// target would test nothing).
inline const TALVO::REPORT::TEMPLATE& Master() {
  static TALVO::REPORT::TEMPLATE* master = [] {
    QuietProgramServices();
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fdat-report-XXXXXX" : "/tmp/fdat-report-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    JobLogPath() = pattern + "/job.fdat";
    std::atexit(RemoveJobLog);
    auto* report = new TALVO::REPORT::TEMPLATE;
    if (!LoadLayout(*report, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx")) std::abort();
    return report;
  }();
  return *master;
}

// The input as a job log, read into a copy of the master; null when it could
// not be written or read.
inline std::unique_ptr<TALVO::REPORT::TEMPLATE> OpenJob(const uint8_t* data, size_t size) {
  const TALVO::REPORT::TEMPLATE& master = Master();
  const std::string& path = JobLogPath();
  if (!WriteFuzzInput(path, data, size)) return nullptr;
  std::unique_ptr<TALVO::REPORT::TEMPLATE> report = master.Clone();
  if (!LoadJob(*report, path.c_str())) return nullptr;
  return report;
}

}  // namespace fuzzreport
