#pragma once
// Where the simulator's records go: nowhere (the first run, which only
// counts and sums) or into the job log.

#include <cstdint>

#include "joblog/fdat_output_file.h"

namespace fdatgen::sim {

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual bool Put(uint16_t id, const void* payload, uint16_t length) = 0;
};

class CountingSink : public RecordSink {
 public:
  bool Put(uint16_t, const void*, uint16_t) override { return true; }
};

class FileSink : public RecordSink {
 public:
  explicit FileSink(KFX_FDATOutputFile& file) : file_(file) {}
  bool Put(uint16_t id, const void* payload, uint16_t length) override {
    return file_.WriteRecord(id, payload, length);
  }

 private:
  KFX_FDATOutputFile& file_;
};

}  // namespace fdatgen::sim
