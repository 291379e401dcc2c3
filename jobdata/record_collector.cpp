/*
 * Sorts the records of a job log into the job model and the job facts, one call per record, and
 * tells the caller what was stored. The state kept between calls is the next product index and
 * whether booms were seen or the boom list is fixed. Job close records drive that state, so
 * records must arrive in log order. A result of kNone means there is nothing for the caller to
 * show.
 */
#include "jobdata/record_collector.h"

#include "core/program_services.h"
#include "jobdata/job_rules.h"
#include "joblog/fdat_input_file.h"

namespace {

// Copies the current record; a shorter one is used with the size warning
// under `warningName` (none when null).
template <class T>
bool Copy(const KFX_FDATInputFile& in, T& record, const char* warningName) {
  bool full = in.GetRecord(record);
  if (!full && warningName) FDAT_WarnSizeChange(warningName);
  return full;
}

}  // namespace

// The model and facts are held by reference and must outlive the collector.
JobRecordCollector::JobRecordCollector(JobModel& job, JobFacts& facts, double formatVersion)
    : job_(job), facts_(facts), formatVersion_(formatVersion) {}

CollectedRecord JobRecordCollector::Collect(int id, const KFX_FDATInputFile& in) {
  CollectedRecord r;
  switch (id) {
    case FDAT_ID_JOBCLOSE: {
      r.kind = CollectedRecord::kJobClose;
      r.full = Copy(in, job_.jobClose, "FDAT_ID_JOBCLOSE");
      r.productCount = FDAT_JobProductCount(job_.jobClose);
      // With the order job close, boom, boom, job close, the first close sizes the products and
      // empties the boom list, and the second sizes the products again and fixes both lists. A
      // further close leaves the sizes alone, even if its count differs, and productsResized stays
      // false.
      if (!boomsComplete_) {
        r.productsResized = true;
        job_.products.assign(static_cast<std::size_t>(r.productCount), FDAT_PRODUCT_INFORMATION{});
        if (boomsSeen_) {
          boomsComplete_ = true;
        } else {
          job_.boomCount = 0;
        }
      }
      // Reset even when the list is fixed, so the product records that follow replace the earlier
      // ones from index 0.
      productIndex_ = 0;
      break;
    }
    case FDAT_ID_APPLRPT_CUSTOMER:
      r.kind = CollectedRecord::kCustomer;
      r.full = Copy(in, job_.customer, "FDAT_ID_APPLRPT_CUSTOMER");
      break;
    case FDAT_ID_APPLRPT_APPLICATOR:
      r.kind = CollectedRecord::kApplicator;
      r.full = Copy(in, job_.applicator, "FDAT_ID_APPLRPT_APPLICATOR");
      break;
    case FDAT_ID_APPLRPT_FLDCOND:
      r.kind = CollectedRecord::kFieldCondition;
      r.full = Copy(in, job_.fieldCondition, "FDAT_ID_APPLRPT_FLDCOND");
      break;
    case FDAT_ID_APPLRPT_FLDINFO:
      r.kind = CollectedRecord::kFieldInfo;
      r.full = Copy(in, job_.fieldInfo, "FDAT_ID_APPLRPT_FLDINFO");
      // Only format versions above 0.1 carry the boundary fields.
      if (formatVersion_ > 0.1) facts_.boundaryId = job_.fieldInfo.boundaryId;
      break;
    case FDAT_ID_APPLRPT_MISC:
      r.kind = CollectedRecord::kMisc;
      r.full = Copy(in, job_.misc, "FDAT_ID_APPLRPT_MISC");
      break;
    case FDAT_ID_APPLRPT_WEATHER:
      r.kind = CollectedRecord::kWeather;
      r.full = Copy(in, job_.weather, "FDAT_ID_APPLRPT_WEATHER");
      break;
    case APPREPORT_PRODUCT_INFORMATION: {
      const int j = productIndex_;
      // Products beyond the job close count are dropped as kNone; with a count of 2 the third is
      // ignored. This also covers product records before any job close, when the list is empty.
      if (j >= job_.ProductCount()) break;
      r.kind = CollectedRecord::kProduct;
      r.product = j;
      FDAT_PRODUCT_INFORMATION& p = job_.products[static_cast<std::size_t>(j)];
      r.full = Copy(in, p, "APPREPORT_PRODUCT_INFORMATION");
      // A mask of 0 in a short record may just be the zeroed tail, so it is read as all booms. A
      // full record keeps its 0.
      if (!r.full && p.boomMask == 0) {
        theProgramServices.DebugPrint("...APPREPORT_PRODUCT_INFORMATION is being forced to show ALL booms");
        p.boomMask = 0xFFFFFFFF;
      }
      FDAT_MakeProductNameUnique(job_.products, j);
      if (!p.singleColor) facts_.multiColorAvailable = true;
      productIndex_ = j + 1;
      break;
    }
    case FDAT_ID_APPLRPT_BOOM: {
      if (boomsComplete_) break;
      if (job_.boomCount >= FDAT_MAX_BOOMS) {
        r.kind = CollectedRecord::kBoomOverLimit;
        theProgramServices.DebugPrint("FDAT BOOM EXCEEDED LIMIT");
        break;
      }
      r.kind = CollectedRecord::kBoom;
      r.full = Copy(in, job_.booms[job_.boomCount], "FDAT_ID_APPLRPT_BOOM");
      ++job_.boomCount;
      boomsSeen_ = true;
      break;
    }
    case FDAT_ID_APPLRPT_BOOMOFFSET:
      // Set before the check below, so HasBoomOffset also reports an offset record that comes too
      // late to be applied.
      boomOffsetSeen_ = true;
      if (boomsComplete_) break;
      r.kind = CollectedRecord::kBoomOffset;
      // The field computer's own name for this record in its warnings.
      r.full = Copy(in, job_.boomOffset, "FDAT_ID_APPLRPT_BOOM");
      FDAT_ApplyBoomOffset(job_.booms, job_.boomCount, job_.boomOffset);
      break;
    case FDAT_ID_PRODCHAIN: {
      // Read into a local so that a short record leaves the earlier chain, and the facts drawn
      // from it, untouched. The station weather below is handled the same way.
      FDAT_PRODCHAIN chain;
      if (!Copy(in, chain, nullptr)) break;
      r.kind = CollectedRecord::kProductChain;
      job_.productChain = chain;
      facts_.chainMaster = FDAT_ChainMaster(chain);
      facts_.chainingActive = facts_.chainMaster >= 0;
      break;
    }
    case FDAT_ID_JOBDATA_WEATHERDATA: {
      FDAT_JOBDATA_WEATHERDATA w;
      if (!Copy(in, w, nullptr)) break;
      r.kind = CollectedRecord::kStationWeather;
      job_.stationWeather = w;
      facts_.hasWeatherData = true;
      break;
    }
    case KFX_FDAT_ID_SRI_UNIT:
    case KFX_FDAT_ID_SRI_CONSTANTS:
    case KFX_FDAT_ID_SRI_CURRENTDATA:
      r.kind = CollectedRecord::kSensor;
      facts_.hasSensorData = true;
      break;
    default:
      break;
  }
  return r;
}
