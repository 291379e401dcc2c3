/*
 * Replays a job log into a coverage map, record by record, and works out each product's target
 * range on the way. Run copies the records it knows and turns them into calls on the map; boom
 * events and target rates also update the rate state per product, which decides whether a target
 * is handed on. The results are filled only after the whole log has been read.
 */
#include "jobdata/coverage_pass.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "core/c_number.h"
#include "core/debug_file.h"
#include "jobdata/job_rules.h"
#include "joblog/fdat_input_file.h"

namespace {

// The smallest positive and the largest target rate handed to the map.
struct TargetRange {
  // FLT_MAX left in place at the end means that no positive rate was added.
  float minimum = FLT_MAX;
  float maximum = -FLT_MAX;
  // A zero can raise the maximum but never becomes the minimum: 0, 12 and 8 give 8 to 12.
  void Add(float x) {
    if (x > 0 && x < minimum) minimum = x;
    if (x > maximum) maximum = x;
  }
  // Replaces the starting values when nothing was added, so that an unused product reads 0 to 0.
  void Finish() {
    if (minimum == FLT_MAX) minimum = 0;
    if (maximum < minimum) maximum = minimum;
  }
};

template <class T>
bool CopyRecord(const KFX_FDATInputFile& in, T& record) {
  if (in.GetRecord(record)) return true;
  FDAT_WarnSizeChange(FDAT_RecordName(in.GetId()));
  return false;
}

}  // namespace

// The job and the facts are kept by reference, so both must outlive the pass.
CoveragePass::CoveragePass(const JobModel& job, const JobFacts& facts, bool manualConsoleDisplay, DebugFile* trace)
    : job_(job), facts_(facts), manual_(manualConsoleDisplay), trace_(trace) {}

// Reads the job rather than the results of Run, so it does not depend on the pass having run. The
// product index must be within the job's products.
std::string CoveragePass::AppliedVolumeText(int product) const {
  if (manual_) return "N/A";
  return KFX_Format("%0.1lf", job_.products[static_cast<std::size_t>(product)].appliedVolume);
}

bool CoveragePass::Run(const char* path, coverage::CoverageMap& map) {
  // A second run would start from the first one's rate state.
  if (ran_) return false;
  // Set before the log is opened, so a failed opening uses up the object too.
  ran_ = true;
  KFX_FDATInputFile in;
  if (!path || !in.Open(path)) return false;
  const bool tracing = trace_ && trace_->IsEnabled();
  const double formatVersion = FDAT_VersionNumber(in.FormatVersion());
  const int n = job_.ProductCount();
  std::vector<TargetRange> ranges(static_cast<std::size_t>(n));
  double minimumActual[FDAT_MAX_CHANNELS];
  for (int i = 0; i < FDAT_MAX_CHANNELS; ++i) minimumActual[i] = job_.misc.zeroThreshold[i];
  const FDAT_PRODCHAIN& chain = job_.productChain;
  const bool chaining = facts_.chainingActive;
  const int master = facts_.chainMaster;
  // Ends as the highest-numbered channel of the chain: with channels 0, 2 and 3 chained it is 3.
  // It stays -1 when chaining is off.
  int lastChained = -1;
  for (int p = 0; p < FDAT_MAX_CHANNELS; ++p) {
    if (chaining && chain.inChain[p]) lastChained = p;
    if (tracing) trace_->Write(KFX_Format("LASTCHN Last Chained Product = %d", lastChained).c_str());
  }
  float chainSum = 0;
  // The records the map reads at the next fix stay here for the whole pass.
  FDAT_GPS_SOLUTION fix;
  FDAT_GPS_BOOMPOS boomPosition;
  FDAT_SRI_CURRENTDATA sensor;
  FDAT_JOBDATA_WEATHERDATA weather;

  for (int id; (id = in.LoadNext()) != 0;) {
    switch (id) {
      case FDAT_ID_SCOUTHDR: {
        FDAT_SCOUTHDR header;
        CopyRecord(in, header);
        // Only the job's own field boundary is drawn, unless it is marked hidden.
        if (formatVersion > 0.1 && (header.typeFlags & FDAT_SCOUT_BOUNDARY)) {
          if (!(header.typeFlags & FDAT_SCOUT_BOUNDARY_HIDDEN) && header.referenceId == facts_.boundaryId)
            map.AddScoutHeader(&header);
        } else {
          // Reached by headers that are not boundaries, and by every header of a log of format 0.1
          // or lower.
          map.AddScoutHeader(&header);
        }
        break;
      }
      case FDAT_ID_SCOUTPOINT: {
        FDAT_SCOUTPOINT point;
        CopyRecord(in, point);
        map.AddScoutPoint(point);
        break;
      }
      case KFX_FDAT_ID_GPS_SOLUTION:
        CopyRecord(in, fix);
        map.SetFix(&fix);
        map.AddFix();
        if (map.Failed()) {
          // Leaving here keeps results_ empty, so ProductCount() stays 0 after a failed map.
          in.Close();
          return false;
        }
        break;
      case KFX_FDAT_ID_GPS_BOOMPOS:
        CopyRecord(in, boomPosition);
        map.SetBoomPosition(&boomPosition);
        break;
      case KFX_FDAT_ID_SRI_CURRENTDATA:
        CopyRecord(in, sensor);
        map.SetSensorData(&sensor);
        break;
      case FDAT_ID_JOBDATA_WEATHERDATA:
        CopyRecord(in, weather);
        map.SetWeather(&weather);
        break;
      case KFX_FDAT_ID_CONSOLE_BOOMEVENT: {
        FDAT_CONSOLE_BOOMEVENT e;
        CopyRecord(in, e);
        // The modulo keeps the shift within the width of the 32-bit mask.
        const uint32_t bit = 1u << (e.boom % 32);
        // The rate state covers the console's five product channels.
        const int tracked = std::min(n, FDAT_MAX_CHANNELS);
        if (e.event == FDAT_BOOM_ON) {
          map.SetSectionState(e.boom, true);
          for (int i = 0; i < tracked; ++i) {
            RateState& state = rates_[i];
            if (job_.products[static_cast<std::size_t>(i)].boomMask & bit) state.boomsOnMask |= bit;
            // Targets that arrived while the booms were off were only remembered, so they are
            // handed over now. This goes to each tracked product with a boom on, not just those
            // fed by this boom.
            if (state.boomsOnMask) {
              map.SetTarget(i, state.lastTargetRate);
              ranges[static_cast<std::size_t>(i)].Add(state.lastTargetRate);
            }
          }
        } else if (e.event == FDAT_BOOM_OFF) {
          map.SetSectionState(e.boom, false);
          // No test of boomMask is needed: the bit was set only for products that have this boom.
          for (int i = 0; i < tracked; ++i) rates_[i].boomsOnMask &= ~bit;
        }
        break;
      }
      case KFX_FDAT_ID_CONSOLE_RATETARGET: {
        FDAT_CONSOLE_RATE r;
        CopyRecord(in, r);
        const int p = r.product;
        if (p >= FDAT_MAX_CHANNELS) break;
        if (rates_[p].boomsOnMask && p < n) {
          map.SetTarget(p, r.rate);
          ranges[static_cast<std::size_t>(p)].Add(r.rate);
        }
        // Kept even with the booms off: a target of 10 that arrives then reaches the map and the
        // range at the next boom that switches on.
        rates_[p].lastTargetRate = r.rate;
        break;
      }
      case KFX_FDAT_ID_CONSOLE_RATEACTUAL: {
        FDAT_CONSOLE_RATE r;
        CopyRecord(in, r);
        int p = r.product;
        if (p >= FDAT_MAX_CHANNELS) break;
        float rate = r.rate;
        // Chained channels apply one product: their rates add up and reach
        // the map as the master's, with the last channel of the chain.
        if (chaining && chain.inChain[p]) {
          // The master's rate starts a new sum, so it has to come before the others. With master 0
          // and channels 1 and 2, rates 5, 3 and 2 reach the map once, as 10 for product 0.
          if (p == master) {
            chainSum = rate;
            break;
          }
          chainSum += rate;
          if (p != lastChained) break;
          rate = chainSum;
          p = master;
        }
        // For a chain, p is the master by now, so the whole sum is compared with the master's
        // threshold. With a threshold of 0.5, a rate of 0.4 becomes 0 and 0.5 stays.
        map.SetActual(p, rate < minimumActual[p] ? 0.0 : rate, manual_);
        break;
      }
      default:
        break;
    }
  }
  in.Close();

  results_.assign(static_cast<std::size_t>(n), ProductResult{});
  for (int i = 0; i < n; ++i) {
    TargetRange& range = ranges[static_cast<std::size_t>(i)];
    range.Finish();
    results_[static_cast<std::size_t>(i)] = {range.minimum, range.maximum};
    if (tracing) trace_->Write(KFX_Format("Product.AppliedVolume=%s;", AppliedVolumeText(i).c_str()).c_str(), false);
  }
  return true;
}
