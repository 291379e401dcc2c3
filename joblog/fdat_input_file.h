#pragma once
// KFX_FDATInputFile: walks a job log one record at a time.
//
//   KFX_FDATInputFile in;
//   if (!in.Open(path)) ...;            // checks the three opening records
//   while (int id = in.LoadNext()) {    // 0: end of stream
//     if (id < 0) continue;             // -1: nothing valid found (stream ends)
//     FDAT_GPS_SOLUTION fix;
//     if (id == KFX_FDAT_ID_GPS_SOLUTION) in.GetRecord(fix);
//   }
//
// Every header is checked against the table of valid identifiers and lengths
// (unless the writing program's version is below 2.03, whose files predate the
// table). After an invalid header the reader resynchronises: it scans forward
// byte by byte for a header followed by four more valid ones. Payloads over
// 10240 bytes are cut. Problems are reported as NonCritical errors of
// "LoadNext"; the reader never allocates per record and never throws.
//
// The file is read in large blocks into one fixed buffer. A record that lies
// whole inside the block is delivered in place (Payload() points into the
// block); only a record that straddles two blocks, or follows damage, is
// copied into a record buffer of its own. Either way the payload stays valid
// until the next LoadNext, Open or Close.
//
// Each pass over a job log uses its own reader; readers never seek for the
// caller and are not shared between threads.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "joblog/fdat_records.h"

class KFX_FDATInputFile {
 public:
  // Bytes read from the file at a time (the size of the read buffer).
  static constexpr std::size_t kBlockSize = 256 * 1024;

  KFX_FDATInputFile();
  virtual ~KFX_FDATInputFile();
  KFX_FDATInputFile(const KFX_FDATInputFile&) = delete;
  KFX_FDATInputFile& operator=(const KFX_FDATInputFile&) = delete;

  // Opens the job log and checks its opening records; false (and closed) when
  // the file cannot be read or is not a job log.
  bool Open(const char* path);
  // Reads the next record. Returns its identifier; 0 at the end of the stream
  // or after a fatal error (the file is then closed); -1 when no valid record
  // could be found (the stream then ends too).
  int LoadNext() {
    // The usual case, kept inline: a valid header whose whole payload is in
    // the block already read. Anything else (a block boundary, damage, a long
    // record, the end) takes the careful path.
    const std::size_t left = bufferLen_ - bufferPos_;
    if (left >= FDAT_HEADER_SIZE) {
      const uint8_t* p = readBuffer_ + bufferPos_;
      const uint16_t id = static_cast<uint16_t>(p[0] | (p[1] << 8));
      const uint16_t length = static_cast<uint16_t>(p[2] | (p[3] << 8));
      if (length <= left - FDAT_HEADER_SIZE && length <= FDAT_MAX_PAYLOAD && IsValidHeader(id, length)) {
        bufferPos_ += FDAT_HEADER_SIZE + length;
        payload_ = p + FDAT_HEADER_SIZE;
        id_ = id;
        length_ = length;
        return id;
      }
    }
    return LoadNextCarefully();
  }
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The record last read. The length is that of the payload held (at most
  // 10240 bytes).
  uint16_t GetId() const { return id_; }
  uint16_t GetLength() const { return length_; }
  const uint8_t* Payload() const { return payload_; }

  // Copies min(maximum, length) bytes of the current payload; returns the count.
  std::size_t GetPayload(std::size_t maximum, void* destination) const {
    std::size_t n = maximum < length_ ? maximum : length_;
    if (n > 0) std::memcpy(destination, payload_, n);
    return n;
  }

  // Typed copy: copies min(sizeof(T), length) bytes, zero-fills the rest of
  // `destination` and returns true only when the record had the full, newest
  // length. A false result is not an error: an older, shorter record leaves
  // its tail zero.
  template <class T>
  bool GetRecord(T& destination) const {
    static_assert(std::is_trivially_copyable_v<T>);
    if (length_ >= sizeof(T)) {  // the usual case: a copy of fixed size
      std::memcpy(&destination, payload_, sizeof(T));
      return true;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&destination);
    std::size_t n = GetPayload(sizeof(T), bytes);
    std::memset(bytes + n, 0, sizeof(T) - n);
    return false;
  }

  // The opening records, zero-filled until Open has read them.
  const FDAT_INIT_HEADER& InitHeader() const { return initHeader_; }
  const FDAT_INIT_PROGRAM& InitProgram() const { return initProgram_; }
  const FDAT_INIT_INFO& InitInfo() const { return initInfo_; }
  std::string_view FileType() const { return FDAT_Text(initHeader_.fileType); }
  std::string_view FormatVersion() const { return FDAT_Text(initHeader_.fdatVersion); }
  std::string_view ProgramName() const { return FDAT_Text(initProgram_.prgName); }
  std::string_view ProgramVersion() const { return FDAT_Text(initProgram_.prgVersion); }
  std::string_view InfoText1() const { return FDAT_Text(initInfo_.text1); }
  std::string_view InfoText2() const { return FDAT_Text(initInfo_.text2); }

  // Whether a header passes the checks that apply now (the table, or
  // everything for files of program versions below 2.03).
  bool IsValidHeader(uint16_t id, uint16_t length) const { return tableOff_ || FDAT_IsListedHeader(id, length); }

 private:
  int LoadNextCarefully();
  std::size_t Read(void* destination, std::size_t count);
  bool Fill();
  uint64_t Tell() const { return bufferStart_ + bufferPos_; }
  void Seek(uint64_t position);
  bool ReadHeader(uint16_t& id, uint16_t& length, bool& partial);
  int Resynchronise(uint64_t rejectedAt, uint16_t& id, uint16_t& length);
  int EndStream(int result);

  uint8_t* record_;      // payload of the current record when it is not read in place
  uint8_t* readBuffer_;  // file data
  const uint8_t* payload_;  // payload of the current record: in readBuffer_ or record_
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  uint64_t bufferStart_ = 0;  // file offset of readBuffer_[0]
  std::size_t bufferLen_ = 0;
  std::size_t bufferPos_ = 0;
  bool atEnd_ = false;
  bool tableOff_ = false;
  uint16_t id_ = 0;
  uint16_t length_ = 0;
  FDAT_INIT_HEADER initHeader_;
  FDAT_INIT_PROGRAM initProgram_;
  FDAT_INIT_INFO initInfo_;
};

// The numeric value of a program version text, read as the C runtime reads a
// decimal number from the text's start (0 when it does not begin with one).
double FDAT_VersionNumber(std::string_view text);
