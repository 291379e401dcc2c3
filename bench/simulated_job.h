#pragma once
// Simulated job logs for the benchmarks: each size and product count is
// written once, in /dev/shm when it can be (else /tmp), and removed when the
// benchmark program ends.

#include <cstdint>
#include <string>

namespace fdatbench {

// The path of a job log of `records` records (fdatgen seed 7) whose console
// has `products` product channels.
const std::string& SimulatedJobLog(int64_t records, int products = 2);

}  // namespace fdatbench
