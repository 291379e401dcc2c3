// Reader throughput: records per second of LoadNext over a simulated job log,
// plain and with a typed copy of every GPS fix, and the validity check alone.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/simulated_job.h"
#include "joblog/fdat_input_file.h"

namespace {

const std::string& JobLog() { return fdatbench::SimulatedJobLog(200000); }

void BM_LoadNext(benchmark::State& state) {
  int64_t records = 0;
  for (auto _ : state) {
    KFX_FDATInputFile in;
    in.Open(JobLog().c_str());
    while (in.LoadNext() != 0) ++records;
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_LoadNext)->Unit(benchmark::kMillisecond);

void BM_LoadNextWithTypedCopies(benchmark::State& state) {
  int64_t records = 0;
  double sum = 0;
  for (auto _ : state) {
    KFX_FDATInputFile in;
    in.Open(JobLog().c_str());
    for (int id; (id = in.LoadNext()) != 0; ++records) {
      if (id == KFX_FDAT_ID_GPS_SOLUTION) {
        FDAT_GPS_SOLUTION fix;
        in.GetRecord(fix);
        sum += fix.latitude;
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_LoadNextWithTypedCopies)->Unit(benchmark::kMillisecond);

void BM_ValidityCheck(benchmark::State& state) {
  uint32_t valid = 0;
  uint16_t id = 0, length = 0;
  for (auto _ : state) {
    valid += FDAT_IsListedHeader(id, length);
    id = static_cast<uint16_t>((id + 7) & 127);
    length = static_cast<uint16_t>(length + 13);
  }
  benchmark::DoNotOptimize(valid);
}
BENCHMARK(BM_ValidityCheck);

}  // namespace
