// The coverage pass: the job log read again for a coverage map (the report's
// bitmaps or the shapefile export), and the values it leaves in the report.

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "core/c_number.h"
#include "core/range_values.h"
#include "coverage/coverage_map_bitmap.h"
#include "core/program_services.h"
#include "core/string_table.h"
#include "jobdata/job_rules.h"
#include "joblog/fdat_input_file.h"
#include "report/template.h"

namespace TALVO::REPORT {

namespace {

// The smallest positive and the largest target rate handed to the map.
struct TargetRange {
  // The limits start inverted so that the first positive rate replaces both.
  float minimum = FLT_MAX;
  float maximum = -FLT_MAX;
  // Zero can raise the maximum but never becomes the minimum: rates 0, 12.5 and 10 give 10 to
  // 12.5.
  void Add(float x) {
    if (x > 0 && x < minimum) minimum = x;
    if (x > maximum) maximum = x;
  }
  // Needed before the values are printed: without a positive rate the starting limits would
  // remain, and both ends become 0 instead.
  void Finish() {
    if (minimum == FLT_MAX) minimum = 0;
    if (maximum < minimum) maximum = minimum;
  }
  bool Single() const { return minimum == maximum; }
};

// A record that GetRecord cannot fill is reported by name as a size change; the pass does not stop
// for it.
template <class T>
bool CopyRecord(const KFX_FDATInputFile& in, T& record) {
  if (in.GetRecord(record)) return true;
  FDAT_WarnSizeChange(FDAT_RecordName(in.GetId()));
  return false;
}

}  // namespace

// Reads the log once, in file order, and turns its records into calls on the map, collecting each
// product's target range on the way. The ranges and applied volumes go into the product sections
// after the last record. The caller must have begun the map and finishes it afterwards. False
// means there was no path or job, or the log did not open.
bool TEMPLATE::FeedCoverage(const char* path, coverage::CoverageMap& map) {
  KFX_FDATInputFile in;
  if (!path || !job_ || !in.Open(path)) return false;
  const double formatVersion = FDAT_VersionNumber(in.FormatVersion());
  const int n = job_->ProductCount();
  std::vector<TargetRange> ranges(static_cast<std::size_t>(n));
  double minimumActual[FDAT_MAX_CHANNELS];
  // An actual rate below its channel's threshold reaches the map as 0.
  for (int i = 0; i < FDAT_MAX_CHANNELS; ++i) minimumActual[i] = job_->misc.zeroThreshold[i];
  const FDAT_PRODCHAIN& chain = job_->productChain;
  int lastChained = -1;
  for (int p = 0; p < FDAT_MAX_CHANNELS; ++p) {
    // The loop runs upward, so the highest chained channel wins: with 0, 2 and 3 chained the
    // result is 3. It stays -1 while chaining is off.
    if (chainingActive_ && chain.inChain[p]) lastChained = p;
    if (trace_->IsEnabled()) trace_->Write(KFX_Format("LASTCHN Last Chained Product = %d", lastChained).c_str());
  }
  float chainSum = 0;
  const bool zeroFlag = manualConsoleDisplay_;
  // The records the map reads at the next fix stay here for the whole pass.
  FDAT_GPS_SOLUTION fix;
  FDAT_GPS_BOOMPOS boomPosition;
  FDAT_SRI_CURRENTDATA sensor;
  FDAT_JOBDATA_WEATHERDATA weather;

  // File order matters: AddFix works with the state set by earlier records, so a rate logged after
  // a fix first counts at the next one. Id 0 ends the loop.
  for (int id; (id = in.LoadNext()) != 0;) {
    switch (id) {
      case FDAT_ID_SCOUTHDR: {
        FDAT_SCOUTHDR header;
        CopyRecord(in, header);
        // Only the job's own field boundary is drawn, unless it is marked hidden.
        if (formatVersion > 0.1 && (header.typeFlags & FDAT_SCOUT_BOUNDARY)) {
          if (!(header.typeFlags & FDAT_SCOUT_BOUNDARY_HIDDEN) && header.referenceId == boundaryId_)
            map.AddScoutHeader(&header);
        } else {
          // Headers without the boundary flag pass unfiltered, as does every header of a log up to
          // format 0.1.
          map.AddScoutHeader(&header);
        }
        break;
      }
      case FDAT_ID_SCOUTPOINT: {
        FDAT_SCOUTPOINT point;
        CopyRecord(in, point);
        extents_.Extend(point.latitude, point.longitude);
        map.AddScoutPoint(point);
        break;
      }
      case KFX_FDAT_ID_GPS_SOLUTION:
        CopyRecord(in, fix);
        map.SetFix(&fix);
        map.AddFix();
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
        // The remainder keeps the shift inside 32 bits; boom 33 therefore shares bit 1 with boom
        // 1.
        const uint32_t bit = 1u << (e.boom % 32);
        // The rate state covers the console's five product channels.
        const int tracked = std::min(n, FDAT_MAX_CHANNELS);
        if (e.event == FDAT_BOOM_ON) {
          map.SetSectionState(e.boom, true);
          for (int i = 0; i < tracked; ++i) {
            ProductRateState& state = rateState_[i];
            if (job_->products[static_cast<std::size_t>(i)].boomMask & bit) state.boomsOnMask |= bit;
            // A target logged while the product's booms were off has only been remembered. It
            // takes effect here: with 12 remembered, the first boom on sends 12 to the map and
            // adds it to the range.
            if (state.boomsOnMask) {
              map.SetTarget(i, state.lastTargetRate);
              ranges[static_cast<std::size_t>(i)].Add(state.lastTargetRate);
            }
          }
        } else if (e.event == FDAT_BOOM_OFF) {
          map.SetSectionState(e.boom, false);
          // No look at boomMask is needed, since clearing a bit that was never set changes
          // nothing.
          for (int i = 0; i < tracked; ++i) rateState_[i].boomsOnMask &= ~bit;
        }
        break;
      }
      case KFX_FDAT_ID_CONSOLE_RATETARGET: {
        FDAT_CONSOLE_RATE r;
        CopyRecord(in, r);
        const int p = r.product;
        if (p >= FDAT_MAX_CHANNELS) break;
        // A target set with no boom on stays out of the map and the printed range until a boom-on
        // event picks it up. The test against n guards `ranges`, which has one entry per product.
        if (rateState_[p].boomsOnMask && p < n) {
          map.SetTarget(p, r.rate);
          ranges[static_cast<std::size_t>(p)].Add(r.rate);
        }
        rateState_[p].lastTargetRate = r.rate;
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
        if (chainingActive_ && chain.inChain[p]) {
          // The master's record starts a new sum, so the sum relies on the master being logged
          // before the other channels and the last chained channel at the end. With master 0 and
          // channels 0, 1 and 2 at rates 5, 3 and 2, the sum runs 5, 8, 10, and only the 10 is
          // sent, as product 0.
          if (p == chainMaster_) {
            chainSum = rate;
            break;
          }
          chainSum += rate;
          if (p != lastChained) break;
          rate = chainSum;
          p = chainMaster_;
        }
        // For a chain, p is the master by now, so the whole sum is compared with the master's
        // threshold.
        map.SetActual(p, rate < minimumActual[p] ? 0.0 : rate, zeroFlag);
        break;
      }
      default:
        break;
    }
  }
  in.Close();

  // Products beyond the tracked channels have had nothing added to their range, so their minimum
  // prints as 0.00 unless the display is manual.
  for (int i = 0; i < n; ++i) {
    SECTION* section = GetProductSection(i);
    TargetRange& range = ranges[static_cast<std::size_t>(i)];
    range.Finish();
    const std::string volume = zeroFlag ? std::string("N/A")
                                        : KFX_Format("%0.1lf", job_->products[static_cast<std::size_t>(i)].appliedVolume);
    if (section) {
      ITEM_ARRAY& items = section->items;
      items.SetText("Product.TargetMin", zeroFlag ? "N/A" : KFX_Format("%0.2lf", range.minimum).c_str());
      // One distinct value needs one line: the minimum's label changes its wording and the
      // maximum's pair is hidden.
      if (range.Single()) {
        items.SetText("Product.Label.TargetMin", KFX_LoadString(61631).c_str());
        items.SetHidden("Product.Label.TargetMax", true);
        items.SetHidden("Product.TargetMax", true);
      } else {
        items.SetText("Product.Label.TargetMin", KFX_LoadString(61537).c_str());
        items.SetText("Product.TargetMax", KFX_Format("%0.2lf", range.maximum).c_str());
        // Shown explicitly, because an earlier pass with a single target may have hidden them.
        items.SetHidden("Product.Label.TargetMax", false);
        items.SetHidden("Product.TargetMax", false);
      }
      items.SetText("Product.AppliedVolume", volume.c_str());
    }
    // The volume is traced even for a product without a section.
    if (trace_->IsEnabled()) trace_->Write(KFX_Format("Product.AppliedVolume=%s;", volume.c_str()).c_str(), false);
  }
  return true;
}

// Gives each product's map item a fresh image, prepares the map for the job area, and runs Begin,
// FeedCoverage and Finish in that order. Scale and legend are filled in only when all three
// succeed, which is also what the result reports.
bool TEMPLATE::BuildCoverageMaps(const char* path, KFX_DrawingSurface* surface) {
  KFX_GraphicsFactory& graphics = KFX_Graphics();
  // The two scouting images are only lent to the map. They outlive it because the map sits in an
  // inner block and is destroyed first.
  std::unique_ptr<KFX_Image> scoutColor = graphics.CreateImage();
  std::unique_ptr<KFX_Image> scoutMask = graphics.CreateImage();
  const int n = job_->ProductCount();
  if (!job_->loaded || n < 1) return false;

  bool built = false;
  if (extents_.IsValid()) {
    // The south-west corner of the job area marks the map.
    char latitude[64], longitude[64];
    KFX_Latitude(extents_.minLatitude).ToString(latitude, sizeof latitude);
    KFX_Longitude(extents_.minLongitude).ToString(longitude, sizeof longitude);
    products_->SetText("Coverage.Map.Mark", KFX_Format("%s, %s", latitude, longitude).c_str());

    // One image per product, held by the product's map item from now on.
    std::vector<KFX_Image*> images(static_cast<std::size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
      SECTION* section = GetProductSection(i);
      ITEM* item = section ? section->items.Find("Coverage.Map.Image", TYPE_IMAGE) : nullptr;
      // The product's entry stays nullptr, so positions in `images` still match product numbers.
      if (!item) continue;
      std::unique_ptr<KFX_Image> image = graphics.CreateImage();
      // The pointer must be taken before the move, which leaves `image` empty. The item owns the
      // image from then on and must keep it until the map is finished.
      images[static_cast<std::size_t>(i)] = image.get();
      static_cast<IMAGE*>(item)->SetBitmap(std::move(image));
    }

    coverage::CoverageMapBitmap map;
    map.SetProducts(n, job_->products.data());
    map.SetSections(job_->boomCount, job_->booms);
    map.SetColors({job_->misc.colorHigh, job_->misc.colorOk, job_->misc.colorLow, job_->misc.highFactor,
                   job_->misc.lowFactor});
    map.PrepareSurfaces(surface);
    // The maps are drawn for the size of the first product's map item; a
    // layout without one gets no maps.
    SECTION* first = GetProductSection(0);
    ITEM* sizeItem = first ? first->items.Find("Coverage.Map.Image", TYPE_IMAGE) : nullptr;
    bool prepared = false;
    if (sizeItem) {
      const auto* region = static_cast<const IMAGE*>(sizeItem);
      prepared = map.CreateProductImages(images, region->width, region->height) &&
                 map.CreateScoutingImages(scoutColor.get(), scoutMask.get(), region->width, region->height);
    }
    // The map's own setting is left alone when the two flags agree. Otherwise it receives the
    // opposite of multiColor_: available but not chosen gives true.
    if (multiColorAvailable_ != multiColor_) map.SetClassifyAll(!multiColor_);
    if (prepared) {
      map.SetExtent(extents_.maxLatitude, extents_.maxLongitude, extents_.minLatitude, extents_.minLongitude);
      // Each step runs only if the one before succeeded. When Begin fails the log is not read, and
      // the sections' target and volume texts stay as they were.
      built = map.Begin() && FeedCoverage(path, map) && map.Finish();
    }
    if (built) {
      products_->SetText("Map.Scale.Metric", KFX_Format("1 : %.3f", map.MetricScale()).c_str());
      products_->SetText("Map.Scale.English", KFX_Format("1 : %.3f", map.EnglishScale()).c_str());
      const auto& legend = map.Legend();
      // The layout numbers its legend places from 1, the legend from 0. With three entries, places
      // 1 to 3 are filled and 4 to 16 hidden; entries past the sixteenth have no place.
      for (int j = 1; j <= 16; ++j) {
        const std::string label = KFX_Format("Scouting.Legend.Label.%d", j);
        const std::string box = KFX_Format("Scouting.Legend.Box.%d", j);
        const bool shown = j <= static_cast<int>(legend.size());
        for (int i = 0; i < products_->GetCount(); ++i) {
          SECTION* section = GetProductSection(i);
          if (!section) continue;
          if (shown) section->items.SetText(label.c_str(), legend[static_cast<std::size_t>(j - 1)].name);
          section->items.SetHidden(label.c_str(), !shown);
          ITEM* item = section->items.Find(box.c_str());
          // Find matches by name alone, so the type is checked before the cast to RECTANGLE.
          if (item && item->GetType() == TYPE_RECTANGLE) {
            if (shown) static_cast<RECTANGLE*>(item)->fillColor = legend[static_cast<std::size_t>(j - 1)].color;
            item->SetHidden(!shown);
          }
        }
      }
    }
  } else {
    theProgramServices.ShowMessage(KFX_LoadString(61451).c_str(), KFX_LoadString(61450).c_str(),
                                   KFX_MessageIcon::Error);
    theProgramServices.DebugPrint("FDAT COVERAGE MAP:  No GPS data collected provide to a Coverage Map.");
  }
  // Set after a failed attempt too; only the early return for an unloaded job or one without
  // products leaves it unchanged.
  built_ = true;
  return built;
}

}  // namespace TALVO::REPORT
