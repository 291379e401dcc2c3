/*
 * Writes a simulated job log once per process for each pair of record and product counts and hands
 * later calls the same path. The files stay until exit, so repeated benchmarks read the same one.
 */
#include "bench/simulated_job.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "tools/fdatgen/simulator.h"

namespace fdatbench {

namespace {

std::map<std::pair<int64_t, int>, std::string>& Written() {
  static std::map<std::pair<int64_t, int>, std::string> paths;
  return paths;
}

void RemoveAll() {
  for (const auto& [key, path] : Written()) ::unlink(path.c_str());
}

}  // namespace

const std::string& SimulatedJobLog(int64_t records, int products) {
  std::string& path = Written()[{records, products}];
  if (path.empty()) {
    // Registered after the map in Written() exists, so at exit RemoveAll runs before that map is
    // destroyed.
    static const bool cleanup = std::atexit(RemoveAll) == 0;
    (void)cleanup;
    path = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + std::string("fdat-bench-") +
           std::to_string(::getpid()) + "-" + std::to_string(records) + "-" + std::to_string(products) + ".fdat";
    fdatgen::SimulatorOptions options;
    options.output = path;
    options.records = records;
    options.seed = 7;
    options.products = products;
    std::string error;
    if (!fdatgen::WriteJobLog(options, &error)) std::abort();
  }
  return path;
}

}  // namespace fdatbench
