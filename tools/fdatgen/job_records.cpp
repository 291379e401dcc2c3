/*
 * Emits the report part of the job log from what the plan left in the simulator: implement,
 * closing times, chain, products, then the descriptive texts. Figures known only after driving
 * come from the totals of an earlier run, and Plan() has to come first. Texts are drawn from the
 * shared generator while writing, so a draw added or moved here changes what later code gets from
 * the same seed. Emit drops records once the record cap is reached, but the draws go on.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "core/c_number.h"
#include "core/unit_constants.h"
#include "tools/fdatgen/calendar.h"
#include "tools/fdatgen/job_texts.h"
#include "tools/fdatgen/simulation.h"

namespace fdatgen::sim {

using kfx_units::kSquareMetresPerAcre;

void Simulator::WriteJobRecords() {
  // Booms, and where the boom reference point sits relative to the antenna.
  for (const auto& b : booms_) Emit(b);
  FDAT_APPLRPT_BOOMOFFSET offset{};
  offset.rightOffset = 0;
  offset.forwardOffset = -back_;
  Emit(offset);

  // Without totals from an earlier run the job closes at its own start time.
  double elapsed = known_ ? known_->lastElapsed : 0;
  FDAT_JOBCLOSE close{};
  close.start = MakeSystemTime(day_, startOfDay_);
  close.end = MakeSystemTime(day_, startOfDay_ + elapsed);
  close.productCount = static_cast<int32_t>(products_.size());
  Emit(close);

  // The field computer writes the chain ahead of the products it joins.
  if (chainFirst_ >= 0) {
    FDAT_PRODCHAIN chain{};
    // Order counts from 1, and 0 marks a channel outside the chain. With four channels and
    // chainFirst_ 2, entries 2 and 3 become 1 and 2. The bound is the channel count, as the
    // chained channels share one product record.
    for (int c = chainFirst_, order = 1; c < o_.products; ++c, ++order) chain.inChain[c] = static_cast<uint8_t>(order);
    chain.master = static_cast<int16_t>(chainFirst_);
    Emit(chain);
  }

  for (std::size_t j = 0; j < products_.size(); ++j) {
    // A copy, so the totals and the old-format changes below leave the planned record as it was.
    FDAT_PRODUCT_INFORMATION r = products_[j].record;
    if (known_ && j < known_->area.size()) {
      r.appliedArea = known_->area[j];
      r.appliedVolume = known_->volume[j];
    }
    if (o_.oldLengths) {
      // The older record has no boom mask: its bytes at the end of the short
      // form are zero, which readers take as "every boom".
      r.boomMask = 0;
      std::memset(r.tankNumber, 0, sizeof r.tankNumber);
    }
    Emit(r, o_.oldLengths ? FDAT_PRODUCT_OLD_SIZE : sizeof r);
  }

  FDAT_APPLRPT_MISC misc{};
  FDAT_SetText(misc.tipSize, rng_.Pick(kTips));
  FDAT_SetText(misc.notes, rng_.Pick(kNotes));
  misc.colorHigh = 0x00FF0000;  // blue
  misc.colorOk = 0x0000FF00;    // green
  misc.colorLow = 0x000000FF;   // red
  misc.highFactor = highFactor_;
  misc.lowFactor = lowFactor_;
  for (int c = 0; c < o_.products; ++c) misc.zeroThreshold[c] = 0.5;
  uint16_t miscLength = sizeof misc;
  // This draw is made only for old lengths, so the texts after it differ from those of a run with
  // the same seed and full lengths.
  if (o_.oldLengths) miscLength = rng_.Chance(0.5) ? 312 : 320;
  Emit(misc, miscLength);

  FDAT_APPLRPT_CUSTOMER customer{};
  FDAT_SetText(customer.name, rng_.Pick(kCustomers));
  FDAT_SetText(customer.address, std::string(rng_.Pick(kStreets)) + "\r\n" + rng_.Pick(kTowns));
  FDAT_SetText(customer.number, KFX_Format("C-%05d", rng_.Int(1, 99999)));
  Emit(customer);

  FDAT_APPLRPT_APPLICATOR op{};
  FDAT_SetText(op.name, rng_.Pick(kOperators));
  FDAT_SetText(op.address, std::string(rng_.Pick(kStreets)) + "\r\n" + rng_.Pick(kTowns));
  FDAT_SetText(op.licence, KFX_Format("IA-CA-%06d", rng_.Int(1, 999999)));
  Emit(op);

  // The top and bottom edges are straight but may slope, so the area is the width times the mean
  // length. Width 400, length 800, tanTop_ 0.1 and tanBottom_ 0 give a mean of 820 m and 328000
  // square metres, written as 81.1 ac and 81.05 ac.
  double acres = width_ * (length_ + width_ * (tanTop_ - tanBottom_) / 2) / kSquareMetresPerAcre;
  FDAT_APPLRPT_FLDINFO field{};
  FDAT_SetText(field.name, rng_.Pick(kFieldNames));
  FDAT_SetText(field.crop, rng_.Chance(0.6) ? "Corn" : "Soybeans");
  FDAT_SetText(field.area, KFX_Format("%.1f ac", acres));
  FDAT_SetText(field.section, KFX_Format("Sec %d", rng_.Int(1, 36)));
  FDAT_SetText(field.county, rng_.Pick(kCounties));
  FDAT_SetText(field.township, rng_.Pick(kTownships));
  // The same id goes into the boundary object that WriteScouting emits, which ties the two records
  // together.
  field.boundaryId = boundaryId_;
  FDAT_SetText(field.boundaryArea, KFX_Format("%.2f ac", acres));
  Emit(field, o_.oldLengths ? FDAT_FLDINFO_OLD_SIZE : sizeof field);

  FDAT_APPLRPT_FLDCOND cond{};
  FDAT_SetText(cond.applicationType, rng_.Pick(kApplicationTypes));
  FDAT_SetText(cond.soilCondition, rng_.Pick(kSoilConditions));
  FDAT_SetText(cond.moisture, rng_.Pick(kMoisture));
  Emit(cond);

  FDAT_APPLRPT_WEATHER weather{};
  // The observation lies 5 to 40 minutes before the start. A start at 07:10 is minute 430; less 30
  // it is 400, written as 06:40 AM. Planned starts are at 06:00 or later, so this stays positive.
  int minutes = static_cast<int>(startOfDay_ / 60) - rng_.Int(5, 40);
  int hour12 = (minutes / 60) % 12 == 0 ? 12 : (minutes / 60) % 12;
  FDAT_SetText(weather.observationTime,
               KFX_Format("%02d:%02d %s", hour12, minutes % 60, minutes / 60 < 12 ? "AM" : "PM"));
  FDAT_SetText(weather.humidity, KFX_Format("%d%%", rng_.Int(40, 90)));
  FDAT_SetText(weather.temperature, KFX_Format("%d F", rng_.Int(48, 82)));
  FDAT_SetText(weather.windDirection, rng_.Pick(kWindDirections));
  FDAT_SetText(weather.windSpeed, KFX_Format("%d mph", rng_.Int(2, 12)));
  Emit(weather);

  FDAT_SRI_UNIT unit{};
  FDAT_SetText(unit.manufacturer, "Fieldlight Sensors");
  FDAT_SetText(unit.model, "CS-210 active canopy sensor");
  FDAT_SetText(unit.serialNumber, KFX_Format("CS%08d", rng_.Int(1, 99999999)));
  FDAT_SetText(unit.firmwareVersion, "2.4.1");
  Emit(unit);
  FDAT_SRI_CONSTANTS constants{};
  constants.enabled = 1;
  Emit(constants);
}

}  // namespace fdatgen::sim
