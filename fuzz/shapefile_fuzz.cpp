// Fuzz target for the shapefile export: the input is a whole job log. It is
// loaded as a document loads it, then exported into a folder in shared
// memory (the GPS extents are forced valid so that every input reaches the
// writer). The export must succeed, and every file it writes must land in
// that folder; the folder is emptied after each input.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/program_services.h"
#include "fuzz/fuzz_support.h"
#include "report/template.h"
#include "report/layout_loader.h"
#include "report/report_job.h"
#include "tests/support/report_exports.h"

namespace {

std::string outputDir;

// Removes every entry of the output folder; aborts on anything but a plain
// file, which would mean a layer name escaped into a folder of its own.
void EmptyOutput(bool check) {
  DIR* dir = ::opendir(outputDir.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = outputDir + "/" + name;
    struct stat st;
    if (check && (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) std::abort();
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

void RemoveOutput() {
  if (!outputDir.empty()) ::unlink((outputDir + ".job.fdat").c_str());
  EmptyOutput(false);
  if (!outputDir.empty()) ::rmdir(outputDir.c_str());
}

int Setup() {
  QuietProgramServices();
  char pattern[] = "/dev/shm/fdat-shp-XXXXXX";
  if (!::mkdtemp(pattern)) std::abort();
  outputDir = pattern;
  std::atexit(RemoveOutput);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int once = Setup();
  (void)once;
  static const std::string path = outputDir + ".job.fdat";
  if (!WriteFuzzInput(path, data, size)) return 0;

  {
    // A document's copy of a master with the default layout, so that the
    // coverage maps are drawn too.
    static TALVO::REPORT::TEMPLATE master;
    static bool layout = LoadLayout(master, FDAT_SOURCE_DIR "/resources/DefaultLayout.flyx");
    (void)layout;
    std::unique_ptr<TALVO::REPORT::TEMPLATE> document = master.Clone();
    TALVO::REPORT::TEMPLATE& report = *document;
    LoadJob(report, path.c_str());
    report.SetJobLogPath(path);
    GpsExtents& extents = report.GetExtents();
    extents.minLatitude = 0.73;
    extents.maxLatitude = 0.74;
    extents.minLongitude = -1.64;
    extents.maxLongitude = -1.63;
    BuildCoverageMaps(report, nullptr).ok();
    const std::string output = outputDir + "/export.shp";
    if (!fdattest::ExportShapeFiles(report, output.c_str())) std::abort();
  }
  EmptyOutput(true);
  return 0;
}
