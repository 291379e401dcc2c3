/*
 * Holds the state that one pass builds up and turns rates into colours. SetTarget derives a
 * product's limits from the factors in colors_ and SetActual compares the next rate with them, so
 * the factors must be set before the first target. An index outside the sections or products
 * changes neither list.
 */
#include "coverage/coverage_map.h"

#include <algorithm>
#include <cstring>

namespace coverage {

void CoverageMap::SetExtent(double maxLatitude, double maxLongitude, double minLatitude, double minLongitude) {
  maxLatitude_ = maxLatitude;
  maxLongitude_ = maxLongitude;
  minLatitude_ = minLatitude;
  minLongitude_ = minLongitude;
  plane_.SetOrigin(minLatitude, minLongitude);
}

// A null array leaves no sections, and the clamp keeps section numbers within the 32 bits of a
// product's mask.
bool CoverageMap::SetSections(int count, const FDAT_APPLRPT_BOOM* booms) {
  sections_.clear();
  count = std::clamp(count, 0, kMaxSections);
  for (int i = 0; booms && i < count; ++i) {
    CoverageSection s;
    s.width = booms[i].width;
    s.lateral = booms[i].rightOffset;
    s.foreAft = booms[i].forwardOffset;
    sections_.push_back(s);
  }
  return true;
}

bool CoverageMap::SetProducts(int count, const FDAT_PRODUCT_INFORMATION* products) {
  products_.clear();
  for (int i = 0; products && i < count; ++i) {
    CoverageProduct p;
    std::memcpy(p.name, products[i].name, sizeof products[i].name);  // 27 bytes; the 28th stays 0
    p.classify = products[i].singleColor == 0;
    p.color = colors_.ok;
    p.sectionMask = products[i].boomMask;
    products_.push_back(p);
  }
  return true;
}

void CoverageMap::SetClassifyAll(bool singleColour) {
  for (auto& p : products_) p.classify = !singleColour;
}

bool CoverageMap::Begin() {
  legend_.clear();
  return true;
}

void CoverageMap::SetSectionState(int index, bool on) {
  if (index >= 0 && index < static_cast<int>(sections_.size())) sections_[static_cast<std::size_t>(index)].on = on;
}

// With a high factor of 1.1 and a low factor of 0.9, a target of 100 gives limits of 110 and 90.
// The colour stays as it was until the next SetActual.
void CoverageMap::SetTarget(int index, double rate) {
  if (index < 0 || index >= static_cast<int>(products_.size())) return;
  CoverageProduct& p = products_[static_cast<std::size_t>(index)];
  p.target = rate;
  p.highLimit = rate * colors_.highFactor;
  p.lowLimit = rate * colors_.lowFactor;
}

void CoverageMap::SetActual(int index, double rate, bool zeroFlag) {
  zeroFlag_ = zeroFlag;
  if (index < 0 || index >= static_cast<int>(products_.size())) return;
  CoverageProduct& p = products_[static_cast<std::size_t>(index)];
  p.actual = rate;
  p.color = colors_.ok;
  if (!p.classify) return;
  // A rate equal to a limit is on target. With a target of 0 both limits are 0, so only the zero
  // flag makes a rate of 0 low.
  if (rate < p.lowLimit || (rate == 0.0 && zeroFlag)) {
    p.color = colors_.low;
  } else if (rate > p.highLimit) {
    p.color = colors_.high;
  }
}

void CoverageMap::AddScoutHeader(const FDAT_SCOUTHDR* header) {
  scoutHeader_.reset();
  if (!header) return;
  scoutHeader_ = std::make_unique<FDAT_SCOUTHDR>(*header);
  // Legend names are cut to 31 characters.
  std::string_view name = FDAT_Text(header->name);
  if (name.size() > sizeof(ScoutLegend::name) - 1) name = name.substr(0, sizeof(ScoutLegend::name) - 1);
  // The first colour met for a name stays; names that agree in their first 31 characters share one
  // entry.
  for (const ScoutLegend& entry : legend_)
    if (name == entry.name) return;
  ScoutLegend entry;
  std::memcpy(entry.name, name.data(), name.size());
  entry.color = header->color;
  legend_.push_back(entry);
}

}  // namespace coverage
