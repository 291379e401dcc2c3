/*
 * Simulates the sprayer's control side for one GPS fix: which boom sections are open, what rate
 * each channel is told and reaches, and how much product that puts down. Drive calls the three
 * steps in a fixed order, as each reads what the one before left. The section states in DriveState
 * decide whether a channel builds up or falls off, and the channels' actual rates then feed the
 * area and volume totals.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/unit_constants.h"
#include "joblog/fdat_records.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

using kfx_units::kSquareMetresPerAcre;

// Adds two waves across the field, one along u and one along v, so the sum lies between -2 and 2.
// With both phases 0, the point u = 0, v = 0 gives 0 + 1 = 1, above 0.8, hence 1.15 times the base
// rate.
double Simulator::ZoneFactor(const Product& p, double u, double v) {
  if (!p.zoned) return 1;
  double z = std::sin(u / 90 + p.zonePhaseU) + std::cos(v / 110 + p.zonePhaseV);
  return z > 0.8 ? 1.15 : z < -0.8 ? 0.85 : 1.0;
}

// Sections: on while their centre is inside the worked area.
void Simulator::SwitchSections(DriveState& d, const Pose& ref) {
  const int boomCount = o_.booms;
  const bool paused = d.paused;
  std::vector<bool>& sectionOn = d.sectionOn;
  double fu = std::sin(ref.heading), fv = std::cos(ref.heading);  // forward
  double ru = fv, rv = -fu;                                        // right
  for (int b = 0; b < boomCount; ++b) {
    // At heading 0 forward is +v and right is +u, so this gives ref.u + rightOffset, and the next
    // line ref.v - boomBehind_.
    double su = ref.u + booms_[b].rightOffset * ru - boomBehind_ * fu;
    double sv = ref.v + booms_[b].rightOffset * rv - boomBehind_ * fv;
    bool on = !paused && InWorkArea(su, sv);
    // Only changes are logged. A pause turns every open section off at its first fix.
    if (on != sectionOn[b]) {
      sectionOn[b] = on;
      FDAT_CONSOLE_BOOMEVENT e{};
      e.boom = static_cast<uint8_t>(b);
      e.event = on ? FDAT_BOOM_ON : FDAT_BOOM_OFF;
      Emit(e);
    }
  }
}

// Rates: the controller follows the target, with slow errors and now and
// then an episode of running low or high.
void Simulator::WriteRates(DriveState& d, const Pose& ref, double t, double stepDt) {
  const int boomCount = o_.booms;
  const int channelCount = o_.products;
  const std::vector<bool>& sectionOn = d.sectionOn;
  for (int c = 0; c < channelCount; ++c) {
    Channel& ch = channels_[c];
    Product& p = products_[ch.product];
    bool productOn = false;
    for (int b = 0; b < boomCount; ++b) productOn |= sectionOn[b] && (p.mask >> b & 1u);

    // The master of a chain shows the whole product's target; each
    // channel of the chain delivers its share of it.
    double productTarget = std::round(p.baseRate * ZoneFactor(p, ref.u, ref.v) * 100) / 100;
    double target = productTarget * ch.share;
    // Only the display differs for the chain's first channel: with a product target of 12 and a
    // share of 0.5 it shows 12 but delivers towards 6.
    double shown = c == chainFirst_ ? productTarget : std::round(target * 100) / 100;
    // An unchanged target is repeated after 30 seconds.
    if (shown != ch.lastWritten || t - ch.lastWrittenAt >= 30) {
      FDAT_CONSOLE_RATE r{};
      r.product = static_cast<uint8_t>(c);
      r.rate = static_cast<float>(shown);
      Emit(KFX_FDAT_ID_CONSOLE_RATETARGET, &r, sizeof r);
      ch.lastWritten = shown;
      ch.lastWrittenAt = t;
    }

    double rho = std::exp(-stepDt / 4);
    // The square root keeps the error's spread the same at any step length; at 0.2 s, rho is about
    // 0.95 and the new noise is weighted by 0.31.
    ch.error = rho * ch.error + std::sqrt(1 - rho * rho) * rng_.Normal(0.03);
    if (ch.biasLeft > 0) {
      ch.biasLeft -= stepDt;
      if (ch.biasLeft <= 0) ch.bias = 0;
    } else if (productOn && rng_.Chance(stepDt / 60)) {
      ch.biasLeft = rng_.Uniform(3, 15);
      ch.bias = (rng_.Chance(0.5) ? 1 : -1) * rng_.Uniform(0.14, 0.3);
    }
    if (productOn) {
      double want = target * (1 + ch.error + ch.bias);
      ch.actual += (want - ch.actual) * (1 - std::exp(-stepDt / 1.2));
    } else {
      // Falls off faster than it builds up (0.25 s against 1.2 s), then snaps to 0.
      ch.actual *= std::exp(-stepDt / 0.25);
      if (ch.actual < 0.05) ch.actual = 0;
    }
    FDAT_CONSOLE_RATE r{};
    r.product = static_cast<uint8_t>(c);
    r.rate = static_cast<float>(std::round(ch.actual * 100) / 100);
    Emit(KFX_FDAT_ID_CONSOLE_RATEACTUAL, &r, sizeof r);
  }
}

// What was applied, for the product records.
void Simulator::AddApplied(DriveState& d, double moved) {
  const int boomCount = o_.booms;
  const int channelCount = o_.products;
  const std::vector<bool>& sectionOn = d.sectionOn;
  std::vector<double>& productArea = d.productArea;
  std::vector<double>& productVolume = d.productVolume;
  if (moved > 0) {
    for (std::size_t j = 0; j < products_.size(); ++j) {
      double width = 0;
      for (int b = 0; b < boomCount; ++b)
        if (sectionOn[b] && (products_[j].mask >> b & 1u)) width += booms_[b].width;
      double area = width * moved;
      double rate = 0;
      // The channels of a chain share one product, so their rates add up while the area counts
      // once.
      for (int c = 0; c < channelCount; ++c)
        if (channels_[c].product == static_cast<int>(j)) rate += channels_[c].actual;
      productArea[j] += area;
      productVolume[j] += rate * area / kSquareMetresPerAcre;
    }
  }
}

}  // namespace fdatgen::sim
