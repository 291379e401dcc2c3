// Fuzz target for the job log reader: the input is a whole job log. Every
// record is read and copied into every payload structure.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/program_services.h"
#include "joblog/fdat_input_file.h"
#include "fuzz/fuzz_support.h"

namespace {

template <class... T>
void CopyInto(const KFX_FDATInputFile& in) {
  (
      [&] {
        T record;
        in.GetRecord(record);
      }(),
      ...);
}

int Setup() {
  QuietProgramServices();
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int once = Setup();
  (void)once;
  // An in-memory file the reader can open by path.
  int fd = memfd_create("fdat", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  KFX_FDATInputFile in;
  if (in.Open(path.c_str())) {
    (void)in.FileType();
    (void)in.ProgramVersion();
    (void)in.InfoText2();
    int id;
    while ((id = in.LoadNext()) != 0) {
      char payload[64];
      in.GetPayload(sizeof payload, payload);
      CopyInto<FDAT_GPS_SOLUTION, FDAT_GPS_BOOMPOS, FDAT_CONSOLE_RATE, FDAT_CONSOLE_BOOMEVENT, FDAT_SRI_UNIT,
               FDAT_APPLRPT_CUSTOMER, FDAT_APPLRPT_FLDINFO, FDAT_APPLRPT_MISC, FDAT_PRODUCT_INFORMATION,
               FDAT_JOBCLOSE, FDAT_SCOUTHDR, FDAT_SCOUTPOINT, FDAT_APPLRPT_BOOM, FDAT_PRODCHAIN,
               FDAT_JOBDATA_WEATHERDATA>(in);
    }
  }
  close(fd);
  return 0;
}
