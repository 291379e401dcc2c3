#pragma once
// JobRecordCollector: the one place where a pass over a job log collects the
// job's own records into a JobModel. The loading pass and the XML export both
// walk the job log through it, so they agree on the product list, the booms
// and the latest of every report record:
//   - a job close record starts the products again from the first; the first
//     one after the boom records fixes the list's size (and the boom list),
//   - product records fill the list in order; a duplicate name gets "(n)",
//   - boom records fill the boom list (at most FDAT_MAX_BOOMS) until it is
//     fixed; a boom offset record moves the booms collected so far,
//   - the other report records replace what came before.
// A shorter record of an older layout is still used; its tail stays zero and
// the size warning goes to the debug output.
//
//   JobRecordCollector collector(job, facts, FDAT_VersionNumber(in.FormatVersion()));
//   while (int id = in.LoadNext()) {
//     CollectedRecord r = collector.Collect(id, in);
//     ...
//   }

#include "jobdata/job_model.h"

class KFX_FDATInputFile;

struct CollectedRecord {
  enum Kind {
    kNone,  // not a record of the job's report data
    kJobClose,
    kCustomer,
    kApplicator,
    kFieldCondition,
    kFieldInfo,
    kMisc,
    kWeather,
    kProduct,
    kBoom,
    kBoomOverLimit,  // a boom beyond FDAT_MAX_BOOMS, dropped
    kBoomOffset,
    kProductChain,
    kStationWeather,
    kSensor,
  };
  Kind kind = kNone;
  // kJobClose: the product list was sized anew (to `productCount`).
  bool productsResized = false;
  int productCount = 0;
  // kProduct: the product's index.
  int product = -1;
  // The record had the newest full length.
  bool full = true;
};

class JobRecordCollector {
 public:
  // `formatVersion` is the job log's format version as a number; only
  // versions above 0.1 carry a field boundary.
  JobRecordCollector(JobModel& job, JobFacts& facts, double formatVersion);

  // Collects the reader's current record (identifier `id`).
  CollectedRecord Collect(int id, const KFX_FDATInputFile& in);

  // The boom list is fixed: later boom and boom offset records are ignored.
  bool BoomsComplete() const { return boomsComplete_; }
  // A boom offset record was seen (wherever it was).
  bool HasBoomOffset() const { return boomOffsetSeen_; }

 private:
  JobModel& job_;
  JobFacts& facts_;
  double formatVersion_;
  int productIndex_ = 0;
  bool boomsSeen_ = false;
  bool boomsComplete_ = false;
  bool boomOffsetSeen_ = false;
};
