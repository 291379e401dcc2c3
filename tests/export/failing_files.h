#pragma once
// An export file set whose write number `failAt` (counted from 1) fails with
// "no space left"; 0 never fails. It counts every write it is asked for, from
// any thread; a copy within a file is a write.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "export/export_files.h"

namespace fdattest {

class FailingFiles : public ExportFiles {
 public:
  explicit FailingFiles(int failAt) : failAt_(failAt) {}
  std::atomic<int> writes{0};

 protected:
  bool RawWrite(int fd, const void* data, std::size_t size, int64_t offset) override {
    if (Fails()) return false;
    return ExportFiles::RawWrite(fd, data, size, offset);
  }
  bool RawCopy(int fd, uint64_t from, std::size_t size) override {
    if (Fails()) return false;
    return ExportFiles::RawCopy(fd, from, size);
  }

 private:
  bool Fails() {
    if (++writes != failAt_) return false;
    errno = ENOSPC;
    return true;
  }

  int failAt_;
};

}  // namespace fdattest
