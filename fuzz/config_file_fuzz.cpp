// Fuzz target for the settings store: the input is a settings file followed,
// after the first zero byte, by a key and a value to write. Reads, searches and
// writes run on it; the file lives on a memory file system when there is one.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <string>

#include "core/config_file.h"

namespace {

std::string g_folder;

// Leaves nothing behind in the temporary folder.
void RemoveFolder() {
  if (g_folder.empty()) return;
  ::unlink((g_folder + "/settings.ini").c_str());
  ::rmdir(g_folder.c_str());
}

std::string MakeFolder() {
  std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/fdat-fuzz-XXXXXX" : "/tmp/fdat-fuzz-XXXXXX";
  char* made = mkdtemp(pattern.data());
  if (made) {
    g_folder = made;
    std::atexit(RemoveFolder);
  }
  return made ? made : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = MakeFolder();
  static const std::string path = folder + "/settings.ini";
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string file = input, key = "ProgramServices.DebugMode", value = "1";
  auto zero = input.find('\0');
  if (zero != std::string::npos) {
    file = input.substr(0, zero);
    std::string rest = input.substr(zero + 1);
    auto eq = rest.find('\0');
    key = rest.substr(0, eq);
    value = eq == std::string::npos ? "" : rest.substr(eq + 1);
    if (auto z = value.find('\0'); z != std::string::npos) value.resize(z);
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  KFX_ConfigFile config;
  config.SetFileName(path.c_str());
  (void)config.GetString(key.c_str(), "default", false);
  (void)config.GetInt(key.c_str(), 3, false);
  (void)config.GetBool(key.c_str(), true, false);
  (void)config.GetDouble(key.c_str(), 1.5, false);
  (void)config.GetColor(key.c_str(), 0xFF);
  (void)config.KeyExists(key.c_str());
  config.SetString(key.c_str(), value.c_str());
  (void)config.GetString(key.c_str(), "", false);
  config.SetColor("CoverageMap.Colors.low", 255);
  (void)config.GetInt("Missing.Key", 4, true);
  return 0;
}
