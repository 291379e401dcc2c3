#pragma once
// KFX_FDATOutputFile: writes job log records.
//
// Create() starts a new job log with its three opening records; OpenAppend()
// adds records to the end of an existing one (the viewer never rewrites a job
// log in place). Records are buffered; Flush() and Close() push them to the
// disk and report whether everything written so far arrived.
//
// While suspended, only forced writes are performed.

#include <cstdint>
#include <cstdio>

#include "joblog/fdat_records.h"

class KFX_FDATOutputFile {
 public:
  KFX_FDATOutputFile() = default;
  virtual ~KFX_FDATOutputFile();
  KFX_FDATOutputFile(const KFX_FDATOutputFile&) = delete;
  KFX_FDATOutputFile& operator=(const KFX_FDATOutputFile&) = delete;

  // Creates (or empties) the file and writes the opening records: the file
  // type with format version `formatVersion`, the program name and version,
  // and the two info texts. Texts longer than their fields are cut.
  bool Create(const char* path, const char* programName, const char* programVersion, const char* info1,
              const char* info2, const char* formatVersion = "0.2");
  // Opens an existing file for appending (a missing file is created).
  bool OpenAppend(const char* path);

  // Appends one record. False when no file is open, when suspended and not
  // forced, or when the record could not be written whole.
  bool WriteRecord(uint16_t id, const void* payload, uint16_t length, bool force = false);

  template <class T>
  bool Write(const T& record, bool force = false) {
    return WriteRecord(FDAT_RecordId<T>::value, &record, static_cast<uint16_t>(sizeof(T)), force);
  }

  // Pushes buffered records to the disk; false when any write failed.
  bool Flush();
  // Flushes and closes; false when any write since opening failed. Closing a
  // writer that is not open returns true.
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }

  void Suspend() { suspended_ = true; }
  void Resume() { suspended_ = false; }
  bool IsSuspended() const { return suspended_; }

  static constexpr uint32_t kHeaderSize = FDAT_HEADER_SIZE;

 private:
  bool OpenFile(const char* path, const char* mode);

  bool suspended_ = false;
  bool failed_ = false;
  std::FILE* file_ = nullptr;
};
