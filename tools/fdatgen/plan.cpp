/*
 * Draws the whole job from the seed before anything is driven, and converts field coordinates to
 * latitude and longitude. The steps build on each other: the implement's swath, antenna distance
 * and cruise speed size the headland and the field, and the swath and pass count give the width.
 * Products come last and are mapped to channels, several of which may feed one product. The
 * results stay in the simulator's members, where the writers and the drive read them.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/c_number.h"
#include "core/unit_constants.h"
#include "tools/fdatgen/calendar.h"
#include "tools/fdatgen/job_texts.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

using kfx_units::kMetresPerFoot;
using kfx_units::kPi;
using kfx_units::kTwoPi;
constexpr double kDeg = kfx_units::kRadiansPerDegree;

// Needs the earth frame and the field planned first. The result is in radians, on a flat
// approximation with scales fixed at the field's centre.
Simulator::LatLon Simulator::ToLatLon(double u, double v) const {
  // field frame -> east/north metres around the field's centre
  double x = u - width_ / 2, y = v - length_ / 2;
  // The bearing turns clockwise from north: at a quarter turn +v points east and +u points south.
  double sb = std::sin(bearing_), cb = std::cos(bearing_);
  double east = x * cb + y * sb;
  double north = -x * sb + y * cb;
  return {lat0_ + north / metresPerRadLat_, lon0_ + east / metresPerRadLon_};
}

void Simulator::Plan() {
  PlanEarthFrame();
  PlanImplement();
  PlanTimeAndPlace();
  PlanField();
  PlanProducts();
}

// Metres per radian of latitude and longitude around the field's centre.
void Simulator::PlanEarthFrame() {
  lat0_ = o_.latitude * kDeg;
  lon0_ = o_.longitude * kDeg;
  {
    // Semi-major axis and squared eccentricity of the WGS 84 ellipsoid.
    const double a = 6378137.0, e2 = 0.00669437999014;
    double s = std::sin(lat0_);
    double w = 1 - e2 * s * s;
    // The meridian's radius of curvature gives the north scale; the east scale below is the prime
    // vertical radius shrunk by the cosine of the latitude.
    metresPerRadLat_ = a * (1 - e2) / (w * std::sqrt(w));
    metresPerRadLon_ = a / std::sqrt(w) * std::cos(lat0_);
  }
}

void Simulator::PlanImplement() {
  // Implement: a boom of a common length split into equal sections, trailing
  // the antenna.
  const double boomFeet[] = {60, 80, 90, 100, 120};
  swath_ = rng_.Pick(boomFeet) * kMetresPerFoot;
  double sectionWidth = swath_ / o_.booms;
  back_ = rng_.Uniform(3.0, 6.0);
  boomBehind_ = rng_.Uniform(0.2, 1.2);
  for (int i = 0; i < o_.booms; ++i) {
    FDAT_APPLRPT_BOOM b{};
    b.width = sectionWidth;
    // Centre of section i, negative on the left. Three sections of 6 m on an 18 m boom sit at -6,
    // 0 and 6.
    b.rightOffset = -swath_ / 2 + sectionWidth * (i + 0.5);
    b.forwardOffset = -(back_ + boomBehind_);
    booms_.push_back(b);
  }
  cruise_ = rng_.Uniform(4.0, 7.0);
  turnSpeed_ = rng_.Uniform(2.2, 3.0);
}

void Simulator::PlanTimeAndPlace() {
  // Time and place.
  int year = 2023 + rng_.Int(2);
  int month = rng_.Int(4, 7);
  // Stopping at 28 gives a valid date in whichever month was drawn.
  int dayOfMonth = rng_.Int(1, 28);
  day_ = DaysFromCivil(year, month, dayOfMonth);
  startOfDay_ = 6 * 3600 + rng_.Int(0, 3 * 3600);
  altitude0_ = rng_.Uniform(260, 340);
  slopeE_ = rng_.Uniform(-0.004, 0.004);
  slopeN_ = rng_.Uniform(-0.004, 0.004);
}

void Simulator::PlanField() {
  // Field: mostly along the section lines, sometimes turned; half of the
  // fields are gently skewed.
  bearing_ = rng_.Chance(0.7) ? rng_.Int(4) * (kPi / 2) + rng_.Uniform(-2, 2) * kDeg : rng_.Uniform(0, kTwoPi);
  if (rng_.Chance(0.5)) {
    tanTop_ = std::tan(rng_.Uniform(-6, 6) * kDeg);
    tanBottom_ = std::tan(rng_.Uniform(-6, 6) * kDeg);
  }
  // Turns begin back_ + 3 metres into the headland and reach half a swath further, so the second
  // term leaves 3 m and a quarter swath to spare at a square edge. Swath 30 and back_ 5 give 36
  // against 33.5, so 36 is used.
  headland_ = std::max(1.2 * swath_, back_ + 6 + swath_ / 2 + 0.25 * swath_);

  // Size the field for the job: about one coverage in the planned time.
  int channels = o_.products;
  if (o_.duration > 0) {
    plannedSeconds_ = o_.duration;
  } else if (o_.records > 0) {
    double perSecond = o_.hz * (2.0 + channels) + 1.2 + channels / 20.0;
    // Turns a wanted record count into driving time by the estimated records per second; the floor
    // keeps small counts from giving a tiny or negative time.
    plannedSeconds_ = std::max(10.0, static_cast<double>(o_.records - 60) / perSecond);
  } else {
    plannedSeconds_ = SimulatorOptions::kDefaultDuration;
  }
  double distance = plannedSeconds_ * cruise_ * 0.85;
  double ratio = rng_.Uniform(0.5, 1.5);
  // Distance times swath is the area to cover, and ratio is width to length. 6000 m at 30 m with
  // ratio 0.5 gives a length of 600 m; a 36 m headland then leaves 528 m per pass, hence 11 passes
  // and a width of 330 m.
  length_ = std::clamp(std::sqrt(distance * swath_ / ratio), 250.0, 1600.0);
  length_ = std::max(length_, 2 * headland_ + 60);
  passes_ = std::clamp(static_cast<int>(std::lround(distance / (length_ - 2 * headland_))), 4, 80);
  width_ = passes_ * swath_;
  boundaryId_ = static_cast<uint32_t>(rng_.Int(1000, 99999));
}

void Simulator::PlanProducts() {
  int channels = o_.products;

  // Products. With chaining the last 2 or 3 channels apply one product.
  int chained = 0;
  if (o_.chain && channels >= 2) chained = (channels >= 4 && rng_.Chance(0.5)) ? 3 : 2;
  // Five channels with three chained give chainFirst_ 2 and three products; channels 2, 3 and 4
  // all apply product 2.
  chainFirst_ = chained ? channels - chained : -1;
  int productCount = chained ? channels - chained + 1 : channels;
  channels_.resize(channels);
  products_.resize(productCount);
  // Shifting a 32-bit value by 32 is undefined, so a full mask is a case of its own.
  uint32_t allBooms = o_.booms >= 32 ? 0xFFFFFFFFu : ((1u << o_.booms) - 1);
  for (int j = 0; j < productCount; ++j) {
    Product& p = products_[j];
    FDAT_PRODUCT_INFORMATION& r = p.record;
    bool mix = rng_.Chance(0.5);
    if (mix) {
      FDAT_SetText(r.name, kMixNames[rng_.Int(4)]);
      r.isMix = 1;
      int count = rng_.Int(2, 4);
      int first = rng_.Int(10);
      for (int i = 0; i < count; ++i) {
        // Steps of 3 through ten entries do not repeat within four picks: starting at 8 gives 8,
        // 1, 4, 7.
        const Chemical& c = kIngredients[(first + i * 3) % 10];
        FDAT_INGREDIENT& g = r.ingredients[i];
        FDAT_SetText(g.name, c.name);
        FDAT_SetText(g.manufacturer, rng_.Pick(kManufacturers));
        FDAT_SetText(g.epaNumber, KFX_Format("%d-%d", rng_.Int(100, 99999), rng_.Int(1, 999)));
        FDAT_SetText(g.ratio, c.ratio);
        FDAT_SetText(g.targetPests, rng_.Pick(kWeeds));
      }
      static const double kMixRates[] = {10, 12, 15, 17.5, 20};
      p.baseRate = rng_.Pick(kMixRates);
    } else {
      const SingleProduct& s = kSingles[rng_.Int(5)];
      FDAT_SetText(r.name, s.name);
      FDAT_SetText(r.manufacturer, rng_.Pick(kManufacturers));
      FDAT_SetText(r.epaNumber, KFX_Format("%d-%d", rng_.Int(100, 99999), rng_.Int(1, 999)));
      FDAT_SetText(r.targetPests, s.pests);
      p.baseRate = s.rate;
    }
    // Has to follow the choice of name above, which it shortens to 20 characters before adding the
    // tank count.
    if (j == chainFirst_) {
      FDAT_SetText(r.name, KFX_Format("%.20s (%d tanks)", FDAT_Text(r.name).data(), chained));
    }
    p.zoned = rng_.Chance(0.6);
    p.zonePhaseU = rng_.Uniform(0, kTwoPi);
    p.zonePhaseV = rng_.Uniform(0, kTwoPi);
    // Most products go on through every section; some only through a
    // contiguous run of at least half of them.
    p.mask = allBooms;
    if (j > 0 && o_.booms >= 4 && rng_.Chance(0.3)) {
      int n = rng_.Int((o_.booms + 1) / 2, o_.booms - 1);
      int first = rng_.Int(0, o_.booms - n);
      // With 8 booms, a run of 5 starting at section 2 gives 0x7C.
      p.mask = ((n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)) << first);
    }
    r.boomMask = p.mask;
  }
  double shareSum = 0;
  for (int c = 0; c < channels; ++c) {
    Channel& ch = channels_[c];
    ch.product = (chainFirst_ >= 0 && c >= chainFirst_) ? chainFirst_ : c;
    ch.share = 1;
    if (chainFirst_ >= 0 && c >= chainFirst_) {
      ch.share = rng_.Uniform(0.5, 1.5);
      shareSum += ch.share;
    }
  }
  // Scales the chained shares to a sum of 1, so 0.6 and 1.4 become 0.3 and 0.7. Without a chain
  // the loop starts at its end and never divides by the zero sum.
  for (int c = chainFirst_ >= 0 ? chainFirst_ : channels; c < channels; ++c) channels_[c].share /= shareSum;
  highFactor_ = rng_.Chance(0.5) ? 1.1 : 1.15;
  lowFactor_ = 2 - highFactor_;
}

}  // namespace fdatgen::sim
