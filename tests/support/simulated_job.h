#pragma once
// A simulated job log described by the few options the export tests vary,
// written with fdatgen (tests that use it link fdat_simulator).

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/fdatgen/simulator.h"

namespace fdattest {

struct SimulatedJob {
  const char* what;
  uint64_t seed;
  int products;
  int booms;
  bool oldLengths;
  bool chain;
  fdatgen::Damage damage;

  fdatgen::SimulatorOptions Options(const std::string& output, int64_t records) const {
    fdatgen::SimulatorOptions options;
    options.seed = seed;
    options.output = output;
    options.products = products;
    options.booms = booms;
    options.records = records;
    options.oldLengths = oldLengths;
    options.chain = chain;
    options.damage = damage;
    return options;
  }
};

// Test names and failure messages show the job by its description.
inline void PrintTo(const SimulatedJob& job, std::ostream* os) { *os << job.what; }

}  // namespace fdattest
