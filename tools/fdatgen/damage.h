#pragma once
// Damage to a written job log: random bytes between records, or an end
// inside a record.

#include <string>

#include "tools/fdatgen/simulator.h"

namespace fdatgen::sim {

// Damages the job log named by o.output as o.damage says. False with `error`
// set when the file cannot be read back or written, or has no record to cut.
bool ApplyDamage(const SimulatorOptions& o, std::string* error);

}  // namespace fdatgen::sim
