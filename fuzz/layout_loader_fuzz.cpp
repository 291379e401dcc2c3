// Fuzz target for the layout template loader: the input is a whole layout
// file. The loaded layout is then copied, grown to several products and
// searched, as the program does with every layout.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/program_services.h"
#include "fuzz/fuzz_support.h"
#include "report/template.h"
#include "report/layout_loader.h"

namespace {

std::string g_folder;

// Leaves nothing behind in the temporary folder.
void RemoveFolder() {
  if (g_folder.empty()) return;
  ::unlink((g_folder + "/layout.flyx").c_str());
  ::rmdir(g_folder.c_str());
}

std::string MakeFolder() {
  std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fdat-layout-XXXXXX" : "/tmp/fdat-layout-XXXXXX";
  char* made = mkdtemp(pattern.data());
  if (made) {
    g_folder = made;
    std::atexit(RemoveFolder);
  }
  return made ? made : "/tmp";
}

TALVO::REPORT::TEMPLATE& Master() {
  QuietProgramServices();
  static TALVO::REPORT::TEMPLATE master;
  return master;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = MakeFolder() + "/layout.flyx";
  TALVO::REPORT::TEMPLATE& master = Master();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A document copied from the previous layout must survive the master
  // loading this one.
  static std::unique_ptr<TALVO::REPORT::TEMPLATE> document;
  LoadLayout(master, path.c_str());
  if (document) {
    document->SetProductCount(2);
    document->GetPage().items.SetText("Customer.Name", "x");
    (void)document->GetPage().GetHeight();
  }
  document = master.Clone();
  document->SetProductCount(3);
  document->GetPage().items.SetHidden("Map.Legend.Label.Low", true);
  (void)document->GetPage().items.Find("Coverage.Map.Image");
  (void)document->GetPage().GetLeafCount();
  return 0;
}
