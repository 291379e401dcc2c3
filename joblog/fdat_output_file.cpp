/*
 * Writes job log records through one buffered stdio stream. Create and OpenAppend both open it
 * through OpenFile, and each record then passes through WriteRecord, which puts the header before
 * the payload. A failed write is remembered in failed_ until the next open, so Flush and Close can
 * report it later.
 */
#include "joblog/fdat_output_file.h"

#include <unistd.h>

#include <cstring>

KFX_FDATOutputFile::~KFX_FDATOutputFile() { Close(); }

bool KFX_FDATOutputFile::OpenFile(const char* path, const char* mode) {
  Close();
  // Cleared after Close, which may set it for the previous file. The suspended state carries over
  // to the new file.
  failed_ = false;
  if (!path) return false;
  file_ = std::fopen(path, mode);
  if (file_) std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
  return file_ != nullptr;
}

bool KFX_FDATOutputFile::Create(const char* path, const char* programName, const char* programVersion,
                                const char* info1, const char* info2, const char* formatVersion) {
  if (!OpenFile(path, "wbe")) return false;

  FDAT_INIT_HEADER header{};
  FDAT_SetText(header.fileType, FDAT_FILE_TYPE);
  FDAT_SetText(header.fdatVersion, formatVersion ? formatVersion : "");
  FDAT_INIT_PROGRAM program{};
  FDAT_SetText(program.prgName, programName ? programName : "");
  FDAT_SetText(program.prgVersion, programVersion ? programVersion : "");
  FDAT_INIT_INFO info{};
  FDAT_SetText(info.text1, info1 ? info1 : "");
  FDAT_SetText(info.text2, info2 ? info2 : "");

  // Forced, so that a suspended writer still starts its file with the opening records; the first
  // failure stops the rest.
  return Write(header, true) && Write(program, true) && Write(info, true);
}

bool KFX_FDATOutputFile::OpenAppend(const char* path) { return OpenFile(path, "abe"); }

bool KFX_FDATOutputFile::WriteRecord(uint16_t id, const void* payload, uint16_t length, bool force) {
  if (!file_) return false;
  if (suspended_ && !force) return false;
  if (length > 0 && !payload) return false;
  // Low byte first: identifier 108 with length 96 becomes 108, 0, 96, 0.
  uint8_t header[kHeaderSize] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                 static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
  bool ok = std::fwrite(header, 1, sizeof header, file_) == sizeof header &&
            (length == 0 || std::fwrite(payload, 1, length, file_) == length);
  if (!ok) failed_ = true;
  return ok;
}

bool KFX_FDATOutputFile::Flush() {
  if (!file_) return false;
  // fflush hands the stdio buffer to the system and fsync then waits for the disk, so the order
  // matters.
  if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) failed_ = true;
  return !failed_;
}

bool KFX_FDATOutputFile::Close() {
  if (!file_) return true;
  bool ok = Flush();
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  return ok;
}
