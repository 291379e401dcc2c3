/*
 * Small rules that turn raw record values into usable ones, either changing the caller's records
 * in place or returning a number, with no state kept between calls.
 */
#include "jobdata/job_rules.h"

#include <cstring>
#include <string>

#include "core/c_number.h"
#include "core/program_services.h"

int FDAT_JobProductCount(const FDAT_JOBCLOSE& jobClose) {
  int32_t count = jobClose.productCount;
  if (count < 0) return 0;
  if (count > FDAT_MAX_PRODUCTS) {
    theProgramServices.DebugPrintf("FDAT PRODUCT COUNT %d EXCEEDS %d: clamped", count, FDAT_MAX_PRODUCTS);
    return FDAT_MAX_PRODUCTS;
  }
  return count;
}

void FDAT_MakeProductNameUnique(std::vector<FDAT_PRODUCT_INFORMATION>& products, int j) {
  if (j <= 0 || j >= static_cast<int>(products.size())) return;
  std::string_view name = FDAT_Text(products[static_cast<std::size_t>(j)].name);
  // For names "A", "B", "A" and j = 2 the match at k = 0 gives "A(3)". The new text is built in
  // its own string first, because `name` may view the very buffer that is then overwritten.
  for (int k = 0; k < j; ++k) {
    if (FDAT_Text(products[static_cast<std::size_t>(k)].name) == name) {
      std::string renamed = KFX_Format("%.*s(%d)", static_cast<int>(name.size()), name.data(), j + 1);
      FDAT_SetText(products[static_cast<std::size_t>(j)].name, renamed);  // cut to 26 characters
      return;
    }
  }
}

// The booms are changed in place, so a second call with the same offset moves them again.
void FDAT_ApplyBoomOffset(FDAT_APPLRPT_BOOM* booms, int count, const FDAT_APPLRPT_BOOMOFFSET& offset) {
  if (count > FDAT_MAX_BOOMS) count = FDAT_MAX_BOOMS;
  for (int i = 0; i < count; ++i) {
    booms[i].rightOffset -= offset.rightOffset;
    booms[i].forwardOffset -= offset.forwardOffset;
  }
}

// Any nonzero byte counts: bytes 0, 0, 2, 1 give 2.
int FDAT_ChainMaster(const FDAT_PRODCHAIN& chain) {
  for (int i = 0; i < FDAT_MAX_CHANNELS; ++i)
    if (chain.inChain[i]) return i;
  return -1;
}

void FDAT_WarnSizeChange(const char* recordName) {
  std::string line = std::string("FDAT SIZE CHANGE WARNING:  ") + (recordName ? recordName : "");
  theProgramServices.DebugPrint(line.c_str());
}
