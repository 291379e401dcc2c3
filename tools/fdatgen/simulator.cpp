#include "tools/fdatgen/simulator.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/c_number.h"
#include "joblog/fdat_output_file.h"
#include "tools/fdatgen/damage.h"
#include "tools/fdatgen/record_sink.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen {

namespace sim {

// Plan has to run first because the other steps read what it sets. Leaving out the scouting also
// leaves out its draws, so Drive then follows different numbers for the same seed.
void Simulator::Run() {
  Plan();
  WriteJobRecords();
  if (o_.scouting) WriteScouting();
  Drive();
  totals.records = written_;
}

}  // namespace sim

using sim::ApplyDamage;
using sim::CountingSink;
using sim::FileSink;
using sim::Simulator;

bool WriteJobLog(const SimulatorOptions& options, std::string* error, SimulatorSummary* summary) {
  std::string problem = CheckOptions(options);
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }

  // A first run without output learns the job's end and the applied areas
  // and volumes that the records at the start of the file carry.
  CountingSink counter;
  Simulator dry(options, counter, nullptr);
  dry.Run();

  KFX_FDATOutputFile file;
  std::string info2 = KFX_Format("seed %llu, %d Hz, %d channels, %d sections",
                                 static_cast<unsigned long long>(options.seed), options.hz, options.products,
                                 options.booms);
  // Creates the file together with the opening records that the simulator counts as already
  // written.
  if (!file.Create(options.output.c_str(), "fdatgen field simulator", options.programVersion.c_str(),
                   "Simulated job", info2.c_str(), options.formatVersion.c_str())) {
    // The message is built before Close, which could change errno.
    if (error) *error = "cannot create " + options.output + ": " + std::strerror(errno);
    file.Close();
    return false;
  }
  FileSink sink(file);
  Simulator sim(options, sink, &dry.totals);
  sim.Run();
  bool ok = !sim.Failed();
  // Close is called even after a failed write, and its own failure counts as one.
  if (!file.Close()) ok = false;
  if (!ok) {
    if (error) *error = "cannot write " + options.output;
    return false;
  }
  // Comes after Close, because the damage step opens the file again by its path.
  if (options.damage != Damage::None && !ApplyDamage(options, error)) return false;

  // Describes the simulated job, before any damage, and is left untouched when an earlier step
  // fails.
  if (summary) {
    summary->records = sim.totals.records;
    summary->fixes = sim.totals.fixes;
    summary->seconds = sim.totals.lastElapsed;
    summary->productCount = sim.ProductCount();
  }
  return true;
}

}  // namespace fdatgen
