#pragma once
// WriteXMLFile: writes one job log as an XML document.
//
// The document holds the job's metadata (boom set-up, applicator, customer,
// field, conditions, weather, notes, units), then one block per product (at
// most five) with the product's metadata and a segment with a point for
// every GPS position of the job: the on booms' last actual and target rates
// and the position in GML notation.
//
//   ExportFiles files;
//   WriteXMLFile writer(outputPath, files);
//   if (!writer.Open()) ...;            // creates the file, writes the prolog
//   writer.WriteDocument(jobLogPath);   // metadata pass, document, point passes
//   if (!writer.Close()) ...;           // false when any write failed
//   files.Commit();                     // the file takes its final name
//
// The writer reads the job log with readers of its own: one metadata pass
// (through the job record collector, as the loading pass reads it), then one
// point pass per product. The boom states, the last rates and the last fix
// start at zero with the writer and carry over from one point pass to the
// next. Points come from the GPS fixes, or from the boom positions when the
// job log holds a boom offset record.
//
// Every product's pass reads the same records, so a pass whose carried state
// has become the state the previous pass had at the same point writes the
// previous pass's points from there on, byte for byte: those bytes are copied
// within the file instead of being formatted again.
//
// The file is UTF-8 with CR LF line ends. Texts are converted from the job
// log's Windows-1252, escaped, and stripped of characters XML 1.0 does not
// allow, so the document is well-formed whatever the job log holds. The
// first failure to create or write the file is kept as the writer's status
// (IDS_XML_NOT_CREATED or IDS_XML_FILE_NOT_WRITTEN, with the file and the
// system's reason); later writes are skipped.
//
// One export at a time; create a writer per export.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "export/populated_buffer.h"
#include "jobdata/job_model.h"
#include "joblog/fdat_records.h"

class ExportFiles;

namespace TALVO::REPORT {

class WriteXMLFile {
 public:
  // Products beyond the fifth are not exported; booms beyond the sixteenth
  // are not written.
  static constexpr int kMaxProducts = 5;

  // The file is created in `files` (not owned), which the caller commits.
  WriteXMLFile(std::string outputPath, ExportFiles& files);
  ~WriteXMLFile();
  WriteXMLFile(const WriteXMLFile&) = delete;
  WriteXMLFile& operator=(const WriteXMLFile&) = delete;

  // Creates the output file (replacing an existing one) and writes the
  // prolog. False, reported, when the file cannot be created.
  bool Open();

  // Reads the job log's metadata, then writes the whole document, reading the
  // job log once more per product. When the job log does not open, the file
  // is closed holding only the prolog. Returns whether the metadata pass
  // reached the end of the job log and every point pass ran.
  bool WriteDocument(const char* jobLogPath);

  // Flushes and closes the file (if open). False when the file could not be
  // created, or any write or the close failed; the failure has been reported.
  bool Close();

  bool HasFailed() const { return failed_; }
  // Why the file could not be created or written; ok without a failure.
  const KFX_Status& Status() const { return status_; }
  // 1: a point per GPS fix; 2: a point per boom position. Known after the
  // metadata pass.
  int PointMode() const { return pointMode_; }

 private:
  bool ReadMetadata(const char* jobLogPath);
  void WriteMetadata();
  bool WriteProduct(int index, const char* jobLogPath);
  // Writes the next point of the pass; false when the rest of the pass has
  // been copied from the previous one (the pass is over).
  bool WritePoint();
  // The data lines of the booms that are on, and the position lines.
  void WriteBoomLines();
  void WritePosition();
  // Where the next byte goes in the file.
  uint64_t Position() const { return written_ + used_; }

  // Output: everything goes through a buffer; the first failure stops it.
  void Put(std::string_view bytes);
  // Room for `size` more bytes at the end of the buffer (flushing it first
  // when needed); null after a failure or when the file is not open.
  char* Room(std::size_t size);
  void Tabs(int count);
  void EndLine() { Put("\r\n"); }
  // Windows-1252 text as UTF-8 element content or attribute value.
  void PutText(std::string_view text, bool attribute);
  void PutInt(long long value);
  void PutReal(double value);  // "%g"
  void PutPos(double value);   // "%3.12f"
  void Meta(int tabs, const char* name, std::string_view text);
  void MetaReal(int tabs, const char* name, double value);
  bool Flush();
  void Fail(uint32_t messageId, int error);

  std::string path_;
  ExportFiles& files_;
  int boomCount_ = 0;
  int productCount_ = 0;
  int fd_ = -1;
  bool failed_ = false;
  KFX_Status status_;
  std::string buffer_;    // its size is the buffer's capacity
  std::size_t used_ = 0;  // bytes waiting in buffer_
  uint64_t written_ = 0;  // bytes handed to the file

  // Metadata pass.
  JobModel job_;
  JobFacts facts_;
  int pointMode_ = 1;

  // Point passes; carried from one product's pass to the next.
  bool boomOn_[FDAT_MAX_BOOMS]{};
  float lastTargetRate_ = 0;
  float lastActualRate_ = 0;
  FDAT_GPS_SOLUTION lastFix_{};  // latitude and longitude in degrees
  FDAT_GPS_BOOMPOS lastBoomPos_{};

  // What a point's text depends on besides its own record.
  struct PointState {
    uint32_t boomsOn = 0;
    uint32_t target = 0, actual = 0;  // the rates' bits
    uint32_t fixTime = 0, fixSpeed = 0, fixHeading = 0;
    uint64_t fixLatitude = 0, fixLongitude = 0;
    bool operator==(const PointState&) const = default;
  };
  PointState State() const;
  // The carried state, as a pass ends.
  struct Carried {
    bool boomOn[FDAT_MAX_BOOMS]{};
    float lastTargetRate = 0, lastActualRate = 0;
    FDAT_GPS_SOLUTION lastFix{};
    FDAT_GPS_BOOMPOS lastBoomPos{};
  };
  // The previous pass: the state and the file position of its first points
  // (at most kMaxTracked), where its points end, and its end state.
  static constexpr std::size_t kMaxTracked = 1 << 16;
  std::vector<PointState, PopulatedAllocator<PointState>> passStates_;
  std::vector<uint64_t, PopulatedAllocator<uint64_t>> passOffsets_;
  uint64_t passEnd_ = 0;
  bool havePass_ = false;
  Carried passCarried_;
  std::size_t pointIndex_ = 0;  // of the pass being written
};

}  // namespace TALVO::REPORT

// The XML export of a loaded job: the job log at facts.jobLogPath written as
// XML to `outputPath`, under a temporary name until all of it is written (an
// earlier file of that name stays as it was when the export fails). Shows
// nothing: without valid worked extents nothing is written and the status is
// kNoGpsData with no message (number 0); a file that cannot be created or
// written is kIoError (kNoMemory when memory ran out) with
// IDS_XML_NOT_CREATED or IDS_XML_FILE_NOT_WRITTEN, the file and the reason.
// `files` replaces the export's own file set (tests make its writes fail).
KFX_Status ExportJobXML(const JobFacts& facts, const std::string& outputPath, ExportFiles* files = nullptr);
