/*
 * Turns the bytes of a job log into one record per LoadNext call, until the end or damage it
 * cannot get past closes the file. Open proves the file by loading its three opening records in
 * order, and the second decides whether later headers are checked. LoadNextCarefully takes over
 * where the inline path stops and draws bytes through ReadHeader and Read, which refill the block
 * through Fill. They share the block's start, length and position; start plus position is the
 * current file offset, and an empty block sends the inline path back to the careful one.
 */
#include "joblog/fdat_input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

#include "core/c_number.h"
#include "core/kfx_error.h"

namespace {
constexpr const char kModule[] = "KFX_FDATInputFile";

void ReportLoadNext(int line, const char* text) {
  KFX_Error("LoadNext", NonCritical, kModule, line, "%s", text).Report();
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// The value compares as a decimal, not part by part: "2.1" is above 2.03 and "2.02" below it. Text
// such as "beta" gives 0, which also counts as below.
double FDAT_VersionNumber(std::string_view text) {
  std::string copy(text);
  // Only plain decimal numbers count (no "inf", "nan" or hexadecimal forms).
  std::size_t i = 0;
  while (i < copy.size() && std::isspace(static_cast<unsigned char>(copy[i]))) ++i;
  if (i < copy.size() && (copy[i] == '+' || copy[i] == '-')) ++i;
  if (i >= copy.size()) return 0.0;
  bool digit = std::isdigit(static_cast<unsigned char>(copy[i]));
  bool pointDigit = copy[i] == '.' && i + 1 < copy.size() && std::isdigit(static_cast<unsigned char>(copy[i + 1]));
  if (!digit && !pointDigit) return 0.0;
  // "0x10" begins with a digit, so it needs its own test to be kept from the conversion.
  if (digit && i + 1 < copy.size() && (copy[i + 1] == 'x' || copy[i + 1] == 'X')) return 0.0;
  return KFX_StrToDouble(copy.c_str());
}

KFX_FDATInputFile::KFX_FDATInputFile()
    : record_(new uint8_t[FDAT_MAX_PAYLOAD]()), readBuffer_(new uint8_t[kBlockSize]), payload_(record_) {
  std::memset(&initHeader_, 0, sizeof initHeader_);
  std::memset(&initProgram_, 0, sizeof initProgram_);
  std::memset(&initInfo_, 0, sizeof initInfo_);
}

KFX_FDATInputFile::~KFX_FDATInputFile() {
  Close();
  delete[] record_;
  delete[] readBuffer_;
}

void KFX_FDATInputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // Nothing more is delivered from the block either.
  bufferStart_ += bufferPos_;
  // With no bytes left, the inline LoadNext falls through to LoadNextCarefully, which sees the
  // closed descriptor and returns 0. Adding the position to the start first keeps Tell()
  // unchanged.
  bufferLen_ = bufferPos_ = 0;
}

bool KFX_FDATInputFile::Open(const char* path) {
  Close();
  std::memset(record_, 0, FDAT_MAX_PAYLOAD);
  payload_ = record_;
  std::memset(&initHeader_, 0, sizeof initHeader_);
  std::memset(&initProgram_, 0, sizeof initProgram_);
  std::memset(&initInfo_, 0, sizeof initInfo_);
  id_ = length_ = 0;
  atEnd_ = false;
  tableOff_ = false;
  bufferStart_ = bufferLen_ = bufferPos_ = 0;
  if (!path) return false;

  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st;
  // Fill reads at absolute offsets and the excess check needs a real size, so directories, pipes
  // and devices are refused.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  fileSize_ = static_cast<uint64_t>(st.st_size);

  bool good = LoadNext() == FDAT_ID_INIT_HEADER;
  if (good) {
    GetRecord(initHeader_);
    // The file type must end within its record.
    good = std::memchr(&initHeader_, 0, sizeof initHeader_) != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(&initHeader_), FDAT_FILE_TYPE) == 0;
  }
  if (good) good = LoadNext() == FDAT_ID_INIT_PROGRAM;
  if (good) {
    GetRecord(initProgram_);
    std::string_view version = ProgramVersion();
    // Set only now, so the first two headers have been checked against the table whatever the
    // version. An empty version text keeps the table on.
    tableOff_ = !version.empty() && FDAT_VersionNumber(version) < 2.03;
  }
  if (good) good = LoadNext() == FDAT_ID_INIT_INFO;
  if (good) GetRecord(initInfo_);
  if (!good) Close();
  return IsOpen();
}

// Replaces a fully consumed block with the next one, overwriting readBuffer_ and thus any payload
// delivered in place. A read error returns false just as the end of the file does.
bool KFX_FDATInputFile::Fill() {
  bufferStart_ += bufferLen_;
  bufferLen_ = bufferPos_ = 0;
  for (;;) {
    ssize_t n = ::pread(fd_, readBuffer_, kBlockSize, static_cast<off_t>(bufferStart_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bufferLen_ = static_cast<std::size_t>(n);
    return true;
  }
}

std::size_t KFX_FDATInputFile::Read(void* destination, std::size_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  std::size_t got = 0;
  while (got < count) {
    if (bufferPos_ == bufferLen_ && !Fill()) break;
    std::size_t take = count - got;
    if (take > bufferLen_ - bufferPos_) take = bufferLen_ - bufferPos_;
    std::memcpy(out + got, readBuffer_ + bufferPos_, take);
    got += take;
    bufferPos_ += take;
  }
  // A short read marks the end for good: Seek does not clear this, only Open does.
  if (got < count) atEnd_ = true;
  return got;
}

// Moves only the position when the target lies in the block, its end included. Otherwise it
// empties the block at the target; Fill then adds a length of 0 and reads from exactly there.
void KFX_FDATInputFile::Seek(uint64_t position) {
  if (position >= bufferStart_ && position <= bufferStart_ + bufferLen_) {
    bufferPos_ = static_cast<std::size_t>(position - bufferStart_);
  } else {
    bufferStart_ = position;
    bufferLen_ = bufferPos_ = 0;
  }
}

bool KFX_FDATInputFile::ReadHeader(uint16_t& id, uint16_t& length, bool& partial) {
  if (bufferLen_ - bufferPos_ >= FDAT_HEADER_SIZE) {  // the usual case: no copy
    const uint8_t* p = readBuffer_ + bufferPos_;
    id = U16(p);
    length = U16(p + 2);
    bufferPos_ += FDAT_HEADER_SIZE;
    partial = false;
    return true;
  }
  uint8_t header[FDAT_HEADER_SIZE];
  std::size_t n = Read(header, sizeof header);
  // Tells a clean end (0 bytes left) from a header broken off after 1 to 3 bytes, which the caller
  // reports.
  partial = n > 0 && n < sizeof header;
  if (n < sizeof header) return false;
  id = U16(header);
  length = U16(header + 2);
  return true;
}

int KFX_FDATInputFile::EndStream(int result) {
  id_ = 0;
  length_ = 0;
  Close();
  return result;
}

// Scans forward from 5 bytes past a rejected header for a header that is
// followed by four more valid ones. Returns 1 with the accepted header read
// again, or the result that ends the stream (-1).
int KFX_FDATInputFile::Resynchronise(uint64_t rejectedAt, uint16_t& id, uint16_t& length) {
  // A header rejected at offset 1000 makes 1005 the first candidate.
  for (uint64_t candidate = rejectedAt + FDAT_HEADER_SIZE + 1;; ++candidate) {
    Seek(candidate);
    bool partial;
    if (!ReadHeader(id, length, partial)) return -1;
    if (!IsValidHeader(id, length)) continue;

    int inRow = 1;
    // Each header's length leads to the next: a candidate at 1005 with length 32 puts the next
    // header at 1041. One invalid header drops the candidate, but running out of file here ends
    // the whole search, so a record with fewer than four followers is not recovered.
    uint64_t next = candidate + FDAT_HEADER_SIZE + length;
    while (inRow < 5) {
      Seek(next);
      uint16_t nextId, nextLength;
      if (!ReadHeader(nextId, nextLength, partial)) return -1;
      if (!IsValidHeader(nextId, nextLength)) break;
      ++inRow;
      next += FDAT_HEADER_SIZE + nextLength;
    }
    if (inRow == 5) {
      // The look-ahead moved the position up to four records on, so the candidate is read again to
      // leave the position at its payload.
      Seek(candidate);
      ReadHeader(id, length, partial);
      return 1;
    }
  }
}

// Every case LoadNext does not handle inline: a header or payload across the
// end of the block, an invalid header, a payload over the limit, the end.
int KFX_FDATInputFile::LoadNextCarefully() {
  // After a result of -1 the file is closed, so the following call returns 0 here and a caller's
  // loop ends.
  if (fd_ < 0 || atEnd_) return EndStream(0);

  const uint64_t headerAt = Tell();
  uint16_t id, length;
  bool partial;
  if (!ReadHeader(id, length, partial)) {
    if (partial) ReportLoadNext(__LINE__, "Header size is wrong.");
    return EndStream(0);
  }
  if (!IsValidHeader(id, length)) {
    if (Resynchronise(headerAt, id, length) < 0) return EndStream(-1);
  }

  std::size_t excess = 0;
  // Identifier 100 reaches this even with the table on: a length of 19280 keeps 10240 bytes and
  // leaves an excess of 9040 to skip.
  if (length > FDAT_MAX_PAYLOAD) {
    ReportLoadNext(__LINE__, "Record is too large.");
    excess = length - FDAT_MAX_PAYLOAD;
    length = static_cast<uint16_t>(FDAT_MAX_PAYLOAD);
  }

  // Reading across a block boundary overwrites readBuffer_, so the payload is gathered in record_
  // instead.
  payload_ = record_;
  if (Read(record_, length) < length) {
    ReportLoadNext(__LINE__, "Record size is wrong.");
    return EndStream(0);
  }
  if (excess > 0) {
    // The cut-off tail must still be in the file.
    if (Tell() + excess > fileSize_) {
      ReportLoadNext(__LINE__, "Adjustment size is wrong.");
      return EndStream(0);
    }
    Seek(Tell() + excess);
  }
  id_ = id;
  length_ = length;
  return id;
}
