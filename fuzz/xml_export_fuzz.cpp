// Fuzz target for the XML export: the input is a whole job log. It is loaded
// as a document loads it, then exported to a file in shared memory (the GPS
// extents are forced valid so that every input reaches the writer). The
// export must succeed and produce a document that ends properly.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/program_services.h"
#include "fuzz/fuzz_support.h"
#include "report/template.h"
#include "report/report_job.h"
#include "tests/support/report_exports.h"

namespace {

std::string outputDir;
std::string outputPath;

void RemoveOutput() {
  if (!outputDir.empty()) ::unlink((outputDir + ".job.fdat").c_str());
  if (!outputPath.empty()) ::unlink(outputPath.c_str());
  if (!outputDir.empty()) ::rmdir(outputDir.c_str());
}

int Setup() {
  QuietProgramServices();
  char pattern[] = "/dev/shm/fdat-xml-XXXXXX";
  if (!::mkdtemp(pattern)) std::abort();
  outputDir = pattern;
  outputPath = outputDir + "/export.xml";
  std::atexit(RemoveOutput);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int once = Setup();
  (void)once;
  static const std::string path = outputDir + ".job.fdat";
  if (!WriteFuzzInput(path, data, size)) return 0;

  TALVO::REPORT::TEMPLATE report;
  LoadJob(report, path.c_str());
  report.SetJobLogPath(path);
  GpsExtents& extents = report.GetExtents();
  extents.minLatitude = 0.73;
  extents.maxLatitude = 0.74;
  extents.minLongitude = -1.64;
  extents.maxLongitude = -1.63;
  if (!fdattest::ExportXML(report, outputPath.c_str())) std::abort();  // shared memory never fills here

  // A job log that opened gives a whole document; one that did not, only
  // the prolog.
  static const std::string kProlog = "<?xml version=\"1.0\"?>\r\n";
  static const std::string kEnd = "</logged_data>\r\n";
  std::FILE* out = std::fopen(outputPath.c_str(), "rb");
  if (!out) std::abort();
  std::fseek(out, 0, SEEK_END);
  long length = std::ftell(out);
  std::string tail(kProlog.size(), '\0');
  std::fseek(out, length > static_cast<long>(tail.size()) ? length - static_cast<long>(tail.size()) : 0, SEEK_SET);
  tail.resize(std::fread(tail.data(), 1, tail.size(), out));
  std::fclose(out);
  bool whole = tail.size() >= kEnd.size() && tail.compare(tail.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
  if (!whole && tail != kProlog) std::abort();

  return 0;
}
