// Reader throughput over a one-million-record simulated job log: LoadNext
// alone, LoadNext with a typed copy of every GPS fix, and, as the reference
// in the same run, reading the same file in 128 KiB blocks (what
// `dd bs=128k` does). Compare the times of BM_LoadNext and BM_ReadBlocks;
// the validity check is timed on its own too.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bench/simulated_job.h"
#include "joblog/fdat_input_file.h"

namespace {

constexpr int64_t kRecords = 1000000;

const std::string& JobLog() { return fdatbench::SimulatedJobLog(kRecords); }

void BM_ReadBlocks(benchmark::State& state) {
  constexpr std::size_t kBlock = 128 * 1024;
  auto block = std::make_unique<char[]>(kBlock);
  int64_t bytes = 0;
  for (auto _ : state) {
    int fd = ::open(JobLog().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the job log");
      break;
    }
    for (ssize_t n; (n = ::read(fd, block.get(), kBlock)) > 0;) bytes += n;
    ::close(fd);
  }
  benchmark::DoNotOptimize(block.get());
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadBlocks)->Unit(benchmark::kMillisecond);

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
